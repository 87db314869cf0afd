#include "RcOption.h"

#include <cmath>

#include "LocalStrings.h"
#include "ParamConfirmation.h"
#include "ParamFollowUp.h"
#include "ParamWrite.h"
#include "RcOptionMeanings.h"
#include "ReadDatabase.h"

namespace RcOption {

QString parameterName(int channel)
{
    return QStringLiteral("RC%1_OPTION").arg(channel);
}

namespace {

// The channel's option as the accessor holds it; false when it holds none.
bool optionOf(ReadDatabase &tables, int channel, double *value)
{
    const QString name = parameterName(channel);
    tables.readFromDatabase(name);
    // Only this very name's record: a channel the vehicle lacks must never
    // be read as the value looked up before it.
    if (tables.getParamId() != name)
        return false;
    *value = double(tables.getParamValue());
    return true;
}

// Compared as a double: a float beyond an int's range has no defined
// conversion and is no function code anyway.
bool holds(double value, int function)
{
    return std::trunc(value) == double(function);
}

} // namespace

QVector<int> channelsOf(ReadDatabase &tables, int function)
{
    QVector<int> found;
    double value = 0;
    for (int n = kFirstChannel; n <= kLastChannel; ++n)
        if (optionOf(tables, n, &value) && holds(value, function))
            found.append(n);
    return found;
}

int findChannel(ReadDatabase &tables, int function)
{
    const QVector<int> found = channelsOf(tables, function);
    return found.isEmpty() ? -1 : found.first();
}

QString whereIs(int function)
{
    ReadDatabase vehicle;
    vehicle.setReportedOnly(true);
    const QVector<int> at = channelsOf(vehicle, function);
    const QString name = RcOptionMeanings::name(function);
    LocalStrings *strings = LocalStrings::getInstance();
    if (at.isEmpty())
        return strings->getLocalTextValue(QStringLiteral("optionOnNoChannel")).arg(name);
    QStringList numbers;
    for (int n : at)
        numbers.append(QString::number(n));
    return strings->getLocalTextValue(at.size() == 1 ? QStringLiteral("optionOnChannel")
                                                     : QStringLiteral("optionOnChannels"))
        .arg(name, numbers.join(QStringLiteral(", ")));
}

bool move(ReadDatabase &tables, int function, int channel, float value)
{
    const QVector<int> holders = channelsOf(tables, function);
    QVector<ParamWrite::Value> clears;
    for (int n : holders)
        if (n != channel)
            clears.append({parameterName(n), 0.0});
    const bool toChannel = channel >= kFirstChannel && channel <= kLastChannel;
    double current = 0;
    const bool setNeeded = toChannel
                           && !(optionOf(tables, channel, &current) && current == double(value));
    if (!setNeeded && clears.isEmpty())
        return false;
    ParamConfirmation::noteOutcomeLine([function] { return whereIs(function); });
    // Removing the function, or the chosen channel has it already: the
    // clears are all there is to do.
    if (!setNeeded)
        return ParamWrite::writeAll(tables, clears);
    const QString name = parameterName(channel);
    if (!ParamWrite::write(tables, name, double(value)))
        return false;
    ParamFollowUp::writeAfter(name, double(value), clears);
    return true;
}

} // namespace RcOption
