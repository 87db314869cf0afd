/*
 * Turns a battery monitor type value into its text: one table pairs each code with a LocalStrings
 * key, name() looks a code up in it, and meaning() puts that text in parentheses after the value's
 * number text.
 */
#include "BatteryMonitorMeanings.h"
#include "ParamValueCodec.h"

#include "LocalStrings.h"

#include <cmath>

namespace BatteryMonitorMeanings {

const QVector<Entry> &table()
{
    // Built once, on the first call, and shared by every later call; codes 1, 2 and 30 to 39 have
    // no entry.
    static const QVector<Entry> entries {
        {0, "disabled"}, {3, "analogVoltageOnly"}, {4, "analogVandI"}, {5, "solo"}, {6, "bebop"},
        {7, "sMBusGeneric"}, {8, "droneCANBatteryInfo"}, {9, "eSC"}, {10, "sumOfSelectedMonitors"},
        {11, "fuelFlow"}, {12, "fuelLevelPWM"}, {13, "sMBUS-SUI3"}, {14, "sMBUS-SUI6"},
        {15, "neoDesign"}, {16, "sMBus-Maxell"}, {17, "generator-Elec"}, {18, "generator-Fuel"},
        {19, "rotoye"}, {20, "mPPT"}, {21, "iNA2XX"}, {22, "lTC2946"}, {23, "torqeedo"},
        {24, "fuelLevelAnalog"}, {25, "syntheticI&AnalogV"}, {26, "iNA239_SPI"}, {27, "eFI"},
        {28, "aD7091R5"}, {29, "scripting"}, {40, "canBms"}, {41, "canBmsNexus"}};
    return entries;
}

QString name(int code)
{
    for (const Entry &e : table())
        if (e.code == code)
            return LocalStrings::getInstance()->getLocalTextValue(QString::fromLatin1(e.key));
    return QString();
}

QString meaning(double value)
{
    const QString number = ParamValueCodec::text(value);
    // Fractions, infinities, NaN and magnitudes beyond a million keep just their number text, so
    // int(value) below always gets a whole number that fits an int.
    if (!std::isfinite(value) || value != std::trunc(value) || std::fabs(value) > 1e6)
        return number;
    // A whole code the table lacks, such as 2, gets an empty name and so returns the number alone.
    const QString text = name(int(value));
    return text.isEmpty() ? number : QStringLiteral("%1 (%2)").arg(number, text);
}

} // namespace BatteryMonitorMeanings
