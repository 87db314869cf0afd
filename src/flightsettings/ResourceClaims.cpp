#include "ResourceClaims.h"
#include "ParamValueCodec.h"

#include "WriteEffects.h"

#include <QStringList>

#include <cmath>

#include "LocalStrings.h"
#include "ParamBinding.h"
#include "RcOption.h"
#include "RcOptionMeanings.h"
#include "ReportedParams.h"

namespace {

QString text(const char *key)
{
    return LocalStrings::getInstance()->getLocalTextValue(QString::fromLatin1(key));
}

QString number(double value)
{
    return ParamValueCodec::text(value);
}

// A radio function by its name; a code the table lacks by its number, as
// "Unknown" would name nothing the operator could look up.
QString optionName(double value)
{
    const QString name = RcOptionMeanings::nameOfValue(float(value));
    return name == QLatin1String("Unknown") ? number(value) : name;
}

// The two are one function: codes are whole, a fraction is cut as the
// vehicle cuts it.
bool sameFunction(double a, double b)
{
    return std::trunc(a) == std::trunc(b);
}

bool vehicleValue(const QString &name, double *value)
{
    return ReportedParams::value(name, value);
}

} // namespace

ResourceClaims *ResourceClaims::s_instance = nullptr;

ResourceClaims *ResourceClaims::instance()
{
    if (!s_instance)
        s_instance = new ResourceClaims();
    return s_instance;
}

ResourceClaims::ResourceClaims(QObject *parent) : QObject(parent) {}

ResourceClaims::~ResourceClaims()
{
    if (s_instance == this)
        s_instance = nullptr;
}

QString ResourceClaims::optionLoss(const Lookup &lookup, int channel, double value, int ownFunction)
{
    if (channel < RcOption::kFirstChannel || channel > RcOption::kLastChannel || !std::isfinite(value))
        return QString();
    QStringList losses;
    double held = 0;
    if (lookup(RcOption::parameterName(channel), &held) && std::trunc(held) != 0 && !sameFunction(held, value))
        losses.append(text("lossOptionHeld").arg(channel).arg(optionName(held)));
    if (std::trunc(value) != 0) {
        // A stick's channel carries the stick whatever its option says; a
        // switch function there fires with the stick (an emergency stop on
        // the throttle stops the motors at full throttle).
        static const char *const kSticks[][2] = {{"RCMAP_ROLL", "roll"}, {"RCMAP_PITCH", "pitch"},
                                                 {"RCMAP_THROTTLE", "throttle"}, {"RCMAP_YAW", "yaw"}};
        for (const auto &stick : kSticks) {
            double mapped = 0;
            if (lookup(QString::fromLatin1(stick[0]), &mapped) && std::trunc(mapped) == channel)
                losses.append(text("lossStickChannel")
                                  .arg(channel)
                                  .arg(text(stick[1]), QString::fromLatin1(stick[0]), optionName(value)));
        }
        if (!sameFunction(value, ownFunction))
            losses.append(text("lossOptionTyped").arg(number(value), optionName(value), optionName(ownFunction)));
    }
    return losses.join(QLatin1Char('\n'));
}

QString ResourceClaims::outputLoss(const Lookup &lookup, int output, double value)
{
    if (output < 1 || !std::isfinite(value))
        return QString();
    const QString name = QStringLiteral("SERVO%1_FUNCTION").arg(output);
    double held = 0;
    if (!lookup(name, &held) || std::trunc(held) == 0 || sameFunction(held, value))
        return QString();
    // The vehicle's documentation names its output functions ("8
    // (Mount1Roll)"); the station keeps no second table of them.
    ParamBinding documented;
    documented.setName(name);
    const QString meaning = documented.meaningOf(held);
    return text("lossOutputHeld").arg(output).arg(meaning.isEmpty() ? number(held) : meaning);
}

QString ResourceClaims::optionLoss(int channel, double value, int ownFunction) const
{
    const QString losses = optionLoss(vehicleValue, channel, value, ownFunction);
    if (!losses.isEmpty() || channel < RcOption::kFirstChannel || channel > RcOption::kLastChannel)
        return losses;
    // What the one write would hold back besides (the flight-mode switch or
    // the signal strength input on the channel): the page asks about it too.
    return WriteEffectsModel::instance()->effectOf(RcOption::parameterName(channel), value);
}

QString ResourceClaims::outputLoss(int output, double value) const
{
    return outputLoss(vehicleValue, output, value);
}

QString ResourceClaims::question(const QString &losses) const
{
    return losses + QStringLiteral("\n\n") + text("lossQuestion");
}
