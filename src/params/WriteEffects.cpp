#include "WriteEffects.h"

#include "AdvanceSetting.h"
#include "CommandSender.h"
#include "LocalStrings.h"
#include "MySerialPort.h"
#include "RcOptionMeanings.h"
#include "ReportedParams.h"
#include "WriteConsent.h"

#include <QRegularExpression>

#include <algorithm>

#include <array>
#include <cmath>

namespace {

QString local(const char *key)
{
    return LocalStrings::getInstance()->getLocalTextValue(QString::fromLatin1(key));
}

QString number(double value)
{
    return QString::number(value, 'g', 10);
}

// Radio functions that stop the motors at a switch's flip.
constexpr int kMotorEmergencyStop = 31;
constexpr int kArmEmergencyStop = 165;
// Radio channels an option can name.
constexpr int kMaxChannels = 16;

bool isEmergencyStop(int option)
{
    return option == kMotorEmergencyStop || option == kArmEmergencyStop;
}

// Protections whose value 0 turns them off, with their words. Battery
// entries cover the second and later monitors (BATT2_..., BATT9_...).
struct Protection
{
    const char *pattern;
    const char *what;
};
const Protection kProtections[] = {
    {"^BATT\\d?_MONITOR$", "the battery monitor"},
    {"^FS_THR_ENABLE$", "the radio failsafe"},
    {"^THR_FAILSAFE$", "the radio failsafe"},
    {"^FS_GCS_ENABLE?$", "the ground station failsafe"},
    {"^BATT\\d?_FS_LOW_ACT$", "the low battery failsafe action"},
    {"^BATT\\d?_FS_CRT_ACT$", "the critical battery failsafe action"},
    {"^FS_CRASH_CHECK$", "the crash check"},
    {"^FENCE_ENABLE$", "the fence"},
    {"^FS_VIBE_ENABLE$", "the vibration failsafe"},
    {"^FS_EKF_ACTION$", "the position estimate failsafe"},
};

// A failsafe the documentation lists with a choice that disables it:
// its kin among the failsafes our list does not name.
bool documentedFailsafeOff(const QString &name, double value, QString *what)
{
    static const QRegularExpression failsafe(QStringLiteral("(^FS_|_FS_|FAILSAFE)"));
    if (!failsafe.match(name).hasMatch())
        return false;
    const ParamMetaRecord record = AdvanceSetting::instance()->metaData().record(name);
    if (record.name.isEmpty())
        return false;
    const QStringList pairs = record.values.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &pair : pairs) {
        const int colon = pair.indexOf(QLatin1Char(':'));
        if (colon < 0 || pair.left(colon).trimmed().toDouble() != value)
            continue;
        const QString label = pair.mid(colon + 1).trimmed();
        if (!label.startsWith(QLatin1String("Disable"), Qt::CaseInsensitive))
            return false;
        *what = record.displayName.isEmpty() ? name : record.displayName;
        return true;
    }
    return false;
}

WriteEffects::Effect protectionOff(const QString &name, double value, const WriteEffects::Lookup &values)
{
    WriteEffects::Effect e;
    if (name == QLatin1String("ARMING_CHECK")) {
        // 1 is every check; any other value keeps only its own bits. Unknown
        // counts as every check, as the autopilot's default.
        double now = 1;
        values(name, &now);
        const quint32 held = now == 1 ? 0xFFFFFFFFu : quint32(qint64(now));
        const quint32 asked = value == 1 ? 0xFFFFFFFFu : quint32(qint64(value));
        if ((held & ~asked) != 0) {
            e.kind = WriteEffects::Kind::ProtectionOff;
            e.words = local("effectArmingBits") + QStringLiteral(" (%1)").arg(name);
        }
        return e;
    }
    QString what;
    if (value == 0) {
        for (const Protection &p : kProtections) {
            if (QRegularExpression(QString::fromLatin1(p.pattern)).match(name).hasMatch()) {
                what = QString::fromLatin1(p.what);
                break;
            }
        }
    }
    if (what.isEmpty() && !documentedFailsafeOff(name, value, &what))
        return e;
    e.kind = WriteEffects::Kind::ProtectionOff;
    e.words = local("effectProtectionOff").arg(what) + QStringLiteral(" (%1)").arg(name);
    return e;
}

// Every function a radio channel holds by the vehicle's values, but the one
// `writing` gives now (it changes).
QStringList holdersOf(int channel, const QString &writing, const WriteEffects::Lookup &values)
{
    QStringList holders;
    auto holds = [&](const QString &name) {
        double v = 0;
        return name != writing && values(name, &v) && int(v) == channel;
    };
    static const std::array<std::pair<const char *, const char *>, 4> sticks {{
        {"RCMAP_ROLL", "roll"}, {"RCMAP_PITCH", "pitch"}, {"RCMAP_THROTTLE", "throttle"},
        {"RCMAP_YAW", "yaw"}}};
    for (const auto &stick : sticks)
        if (holds(QString::fromLatin1(stick.first)))
            holders.append(local("effectHolderStick")
                               .arg(QString::fromLatin1(stick.second), QString::fromLatin1(stick.first)));
    for (const char *modeChannel : {"FLTMODE_CH", "MODE_CH"})
        if (holds(QString::fromLatin1(modeChannel)))
            holders.append(local("effectHolderModeSwitch").arg(QString::fromLatin1(modeChannel)));
    if (holds(QStringLiteral("RSSI_CHANNEL")))
        holders.append(local("effectHolderRssi").arg(QStringLiteral("RSSI_CHANNEL")));
    const QString option = QStringLiteral("RC%1_OPTION").arg(channel);
    double function = 0;
    if (option != writing && values(option, &function) && function != 0)
        holders.append(local("effectHolderOption")
                           .arg(RcOptionMeanings::nameOfValue(float(function)), option));
    return holders;
}

// The channel a write gives a function, and the function in words; 0 when
// the write gives none.
int channelGiven(const QString &name, double value, QString *function)
{
    static const QRegularExpression option(QStringLiteral("^RC(\\d{1,2})_OPTION$"));
    const QRegularExpressionMatch m = option.match(name);
    if (m.hasMatch()) {
        if (value == 0)
            return 0;
        *function = RcOptionMeanings::nameOfValue(float(value));
        return m.captured(1).toInt();
    }
    if (value <= 0)
        return 0;
    if (name == QLatin1String("FLTMODE_CH") || name == QLatin1String("MODE_CH")) {
        *function = local("effectModeSwitchFunction");
        return int(value);
    }
    if (name == QLatin1String("RSSI_CHANNEL")) {
        *function = local("effectRssiFunction");
        return int(value);
    }
    static const QRegularExpression stick(QStringLiteral("^RCMAP_(ROLL|PITCH|THROTTLE|YAW)$"));
    const QRegularExpressionMatch s = stick.match(name);
    if (s.hasMatch()) {
        *function = local("effectStickFunction").arg(s.captured(1).toLower());
        return int(value);
    }
    return 0;
}

WriteEffects::Effect functionTaken(const QString &name, double value, const WriteEffects::Lookup &values)
{
    WriteEffects::Effect e;
    static const QRegularExpression output(QStringLiteral("^SERVO(\\d{1,2})_FUNCTION$"));
    const QRegularExpressionMatch o = output.match(name);
    if (o.hasMatch()) {
        // Clearing an output gives it no function (a move clears the old one).
        double now = 0;
        if (value != 0 && values(name, &now) && now != 0 && now != value) {
            e.kind = WriteEffects::Kind::Function;
            e.words = local("effectOutputTaken").arg(o.captured(1), number(value), number(now));
        }
        return e;
    }
    QString function;
    const int channel = channelGiven(name, value, &function);
    if (channel <= 0)
        return e;
    const QStringList holders = holdersOf(channel, name, values);
    if (holders.isEmpty())
        return e;
    e.kind = WriteEffects::Kind::Function;
    e.words = local("effectChannelTaken")
                  .arg(function, QString::number(channel), holders.join(QStringLiteral(", ")));
    return e;
}

WriteEffects::Effect estopRemoved(const QString &name, double value, const WriteEffects::Lookup &values)
{
    WriteEffects::Effect e;
    static const QRegularExpression option(QStringLiteral("^RC(\\d{1,2})_OPTION$"));
    const QRegularExpressionMatch m = option.match(name);
    double now = 0;
    if (!m.hasMatch() || !values(name, &now) || !isEmergencyStop(int(now)) || int(now) == int(value))
        return e;
    // A stop that another channel holds (a move's new channel, set first)
    // is not removed by clearing this one.
    for (int channel = 1; channel <= kMaxChannels; ++channel) {
        const QString other = QStringLiteral("RC%1_OPTION").arg(channel);
        double function = 0;
        if (other != name && values(other, &function) && int(function) == int(now))
            return e;
    }
    e.kind = WriteEffects::Kind::ProtectionOff;
    e.words = local("effectEstopRemoved").arg(m.captured(1)) + QStringLiteral(" (%1)").arg(name);
    return e;
}

// Values the autopilot expects in order, lowest first. `strict`: the two
// may not be equal. `zeroOff`: a 0 in either turns the pair's check off
// (a disabled level, a range the autopilot takes from elsewhere).
struct Order
{
    const char *low;
    const char *high;
    bool strict;
    bool zeroOff;
};
const Order kOrders[] = {
    {"BATT_CRT_VOLT", "BATT_LOW_VOLT", true, true},
    {"BATT_CRT_MAH", "BATT_LOW_MAH", true, true},
    {"MOT_SPIN_ARM", "MOT_SPIN_MIN", false, false},
    {"MOT_SPIN_MIN", "MOT_SPIN_MAX", true, false},
    {"MOT_BAT_VOLT_MIN", "MOT_BAT_VOLT_MAX", true, true},
    {"MOT_PWM_MIN", "MOT_PWM_MAX", true, true},
};

WriteEffects::Effect orderBroken(const QString &name, double value, const WriteEffects::Lookup &values)
{
    WriteEffects::Effect e;
    // The second and later battery monitors keep the same orders.
    static const QRegularExpression battery(QStringLiteral("^BATT(\\d)_"));
    const QRegularExpressionMatch b = battery.match(name);
    const QString prefix = b.hasMatch() ? QStringLiteral("BATT%1_").arg(b.captured(1)) : QString();
    const QString generic = b.hasMatch() ? QStringLiteral("BATT_") + name.mid(prefix.size()) : name;
    auto real = [&](const char *n) {
        const QString s = QString::fromLatin1(n);
        return prefix.isEmpty() ? s : prefix + s.mid(5);
    };
    for (const Order &o : kOrders) {
        const bool isLow = generic == QLatin1String(o.low);
        if (!isLow && generic != QLatin1String(o.high))
            continue;
        const QString other = real(isLow ? o.high : o.low);
        double otherValue = 0;
        if (!values(other, &otherValue))
            continue;
        const double low = isLow ? value : otherValue;
        const double high = isLow ? otherValue : value;
        if (o.zeroOff && (low == 0 || high == 0))
            continue;
        if (o.strict ? low < high : low <= high)
            continue;
        e.kind = WriteEffects::Kind::Order;
        e.words = local(o.strict ? "effectOrderBelow" : "effectOrderNotAbove")
                      .arg(real(o.low), number(low), real(o.high), number(high));
        return e;
    }
    return e;
}

} // namespace

namespace WriteEffects {

Effect ofParam(const QString &name, double value, const Lookup &given)
{
    // The name's own value is the vehicle's (a set's lookup would answer
    // with the very value judged); the others as the caller sees them.
    const Lookup vehicle = vehicleValues();
    const Lookup values = [&](const QString &n, double *v) {
        return n == name ? vehicle(n, v) : given(n, v);
    };
    // What the vehicle holds already changes nothing.
    double now = 0;
    if (values(name, &now) && now == value && !MySerialPort::getInstance()->paramWriteUnconfirmed(name))
        return {};
    Effect e = orderBroken(name, value, values);
    if (e.kind != Kind::None)
        return e;
    e = estopRemoved(name, value, values);
    if (e.kind != Kind::None)
        return e;
    e = protectionOff(name, value, values);
    if (e.kind != Kind::None)
        return e;
    return functionTaken(name, value, values);
}

Effect ofParam(const QString &name, double value)
{
    return ofParam(name, value, vehicleValues());
}

namespace {
QHash<QString, double> &pendingSet()
{
    static QHash<QString, double> values;
    return values;
}
} // namespace

void setPending(const QHash<QString, double> &values)
{
    pendingSet() = values;
}

Lookup vehicleValues()
{
    return [](const QString &n, double *v) {
        const auto pending = pendingSet().constFind(n);
        if (pending != pendingSet().constEnd()) {
            *v = pending.value();
            return true;
        }
        // A value on its way (its echo not in yet) stands for the vehicle's:
        // a pair written one value after the other is judged as it will be.
        const MySerialPort *link = MySerialPort::getInstance();
        if (link->paramWriteUnconfirmed(n)) {
            const int index = link->paramIndexOf(n);
            bool ok = false;
            const double shown = index >= 0 ? link->paramValueText(index).toDouble(&ok) : 0;
            if (ok) {
                *v = shown;
                return true;
            }
        }
        return ReportedParams::value(n, v);
    };
}

Lookup withSet(const QVector<ParamWrite::Value> &set)
{
    return [set](const QString &n, double *v) {
        for (const ParamWrite::Value &mine : set) {
            if (mine.name == n) {
                *v = mine.value;
                return true;
            }
        }
        return vehicleValues()(n, v);
    };
}

Effect ofCommand(int command, const float params[7])
{
    std::array<float, 7> p {};
    std::copy(params, params + 7, p.begin());
    Effect e;
    e.words = CommandSender::restartEffect(command, p);
    if (!e.words.isEmpty())
        e.kind = Kind::Restart;
    return e;
}

QString refusalText(const QString &name, double value, const Effect &effect)
{
    if (effect.refused())
        return local("effectOrderRefused").arg(name, number(value), effect.words);
    return local("effectNeedsConsent").arg(name, number(value), effect.words);
}

} // namespace WriteEffects

WriteEffectsModel *WriteEffectsModel::s_instance = nullptr;

WriteEffectsModel *WriteEffectsModel::instance()
{
    if (!s_instance)
        s_instance = new WriteEffectsModel();
    return s_instance;
}

WriteEffectsModel::WriteEffectsModel(QObject *parent) : QObject(parent)
{
    // A held write belongs to its vehicle: it is never sent to the next.
    connect(MySerialPort::getInstance(), &MySerialPort::vehicleLinkClosed, this,
            [this] { dropHeld(); });
}

QString WriteEffectsModel::questionFor(const QVector<ParamWrite::Value> &set) const
{
    const WriteEffects::Lookup lookup = WriteEffects::withSet(set);
    QStringList lines;
    for (const ParamWrite::Value &v : set) {
        const WriteEffects::Effect e = WriteEffects::ofParam(v.name, v.value, lookup);
        if (e.needsConsent())
            lines.append(local("effectConsentQuestion").arg(v.name, number(v.value), e.words));
    }
    return lines.join(QLatin1Char('\n'));
}

void WriteEffectsModel::beginSet(const QStringList &names, const QVariantList &values)
{
    QHash<QString, double> pending;
    for (int i = 0; i < names.size() && i < values.size(); ++i)
        pending.insert(names.at(i), values.at(i).toDouble());
    WriteEffects::setPending(pending);
}

void WriteEffectsModel::endSet()
{
    WriteEffects::setPending({});
}

void WriteEffectsModel::hold(const QVector<ParamWrite::Value> &set)
{
    // Writes held in one go (an Update's values, one after the other) make
    // one question: the operator answers for all of them.
    QVector<ParamWrite::Value> all = set;
    if (m_heldEpoch == MySerialPort::getInstance()->vehicle().epoch()) {
        for (const ParamWrite::Value &earlier : qAsConst(m_held)) {
            const bool again = std::any_of(all.cbegin(), all.cend(), [&](const ParamWrite::Value &v) {
                return v.name == earlier.name;
            });
            if (!again)
                all.prepend(earlier);
        }
    }
    const QString question = questionFor(all);
    if (question.isEmpty())
        return;
    m_held = all;
    m_heldQuestion = question;
    m_heldEpoch = MySerialPort::getInstance()->vehicle().epoch();
    emit consentWanted(question);
}

void WriteEffectsModel::sendHeld()
{
    const QVector<ParamWrite::Value> set = m_held;
    const QString asked = m_heldQuestion;
    const int epoch = m_heldEpoch;
    dropHeld();
    if (set.isEmpty() || epoch != MySerialPort::getInstance()->vehicle().epoch())
        return;
    const QString now = questionFor(set);
    if (now != asked) {
        // Not what the operator read: asked again in today's words.
        hold(set);
        return;
    }
    const WriteEffects::Lookup lookup = WriteEffects::withSet(set);
    for (const ParamWrite::Value &v : set) {
        const WriteEffects::Effect e = WriteEffects::ofParam(v.name, v.value, lookup);
        if (e.needsConsent())
            WriteConsent::instance()->giveParam(v.name, v.value, e.words);
    }
    if (set.size() == 1)
        ParamWrite::write(m_tables, set.first().name, set.first().value, set.first().type);
    else
        ParamWrite::writeAll(m_tables, set);
}

void WriteEffectsModel::dropHeld()
{
    m_held.clear();
    m_heldQuestion.clear();
    m_heldEpoch = -1;
}

WriteEffectsModel::~WriteEffectsModel()
{
    if (s_instance == this)
        s_instance = nullptr;
}

QString WriteEffectsModel::effectOf(const QString &name, double value) const
{
    const WriteEffects::Effect e = WriteEffects::ofParam(name, value);
    return e.needsConsent() ? e.words : QString();
}

QString WriteEffectsModel::question(const QString &name, double value) const
{
    const QString words = effectOf(name, value);
    return words.isEmpty() ? QString() : local("effectConsentQuestion").arg(name, number(value), words);
}

QString WriteEffectsModel::refusalOf(const QString &name, double value) const
{
    const WriteEffects::Effect e = WriteEffects::ofParam(name, value);
    return e.refused() ? WriteEffects::refusalText(name, value, e) : QString();
}

void WriteEffectsModel::consent(const QString &name, double value)
{
    const WriteEffects::Effect e = WriteEffects::ofParam(name, value);
    if (e.needsConsent())
        WriteConsent::instance()->giveParam(name, value, e.words);
}

void WriteEffectsModel::consentCommand(int command)
{
    // Whatever its parameters, a restart command's effect is the same words.
    const float any[7] = {1, 0, 0, 0, 0, 0, 0};
    const float reset[7] = {2, 0, 0, 0, 0, 0, 0};
    const WriteEffects::Effect e =
        WriteEffects::ofCommand(command, command == MAV_CMD_PREFLIGHT_STORAGE ? reset : any);
    if (e.kind == WriteEffects::Kind::Restart)
        WriteConsent::instance()->giveCommand(command, e.words);
}
