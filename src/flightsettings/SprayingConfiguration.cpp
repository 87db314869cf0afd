#include "SprayingConfiguration.h"
#include "ParamValueCodec.h"

#include <QDebug>
#include <QJsonValue>

#include <cmath>

#include "MavlinkAdapter.h"
#include "MySerialPort.h"
#include "ParamConfirmation.h"
#include "ParamWrite.h"
#include "PumpSettingsStore.h"
#include "CommandSender.h"
#include "LocalStrings.h"
#include "AdvanceSetting.h"
#include "RcOption.h"
#include "RcOptionMeanings.h"
#include "ReportedParams.h"
#include "SettingsHandler.h"
#include "UIUpdater.h"
#include "WriteConsent.h"

namespace {
// Radio channel functions.
constexpr int kSprayer = RcOptionMeanings::kSprayer;
constexpr int kMotorEmergencyStop = RcOptionMeanings::kMotorEmergencyStop;
// The pump and flow parameters go as this type (UINT16 of the autopilot's
// sprayer and capacity parameters) where the tables do not know their own.
constexpr uint8_t kPumpParamType = 2;

// The flow calibration's test values of SPRAY_PUMP_RATE and SPRAY_PUMP_MIN.
constexpr double kPumpTestValue = 100.0;
const char *const kPumpNames[] = {"SPRAY_PUMP_RATE", "SPRAY_PUMP_MIN"};

// The settings that switch the sprayer as a whole off, 0 meaning off: with
// one of them off (or absent, the vehicle built without a sprayer) DO_SPRAYER
// is taken and nothing runs.
const char *const kSprayerSwitches[] = {"SPRAY_ENABLE"};

QString local(const char *key)
{
    return LocalStrings::getInstance()->getLocalTextValue(QString::fromLatin1(key));
}

QString droneId()
{
    return MySerialPort::getInstance()->droneIdProperty();
}

const char kOptionKey[] = "Spraying_RCx_OPTION";
const char kIndexKey[] = "Spraying_ChannIndex";
} // namespace

SprayingConfiguration *SprayingConfiguration::s_instance = nullptr;

SprayingConfiguration *SprayingConfiguration::instance()
{
    if (!s_instance)
        s_instance = new SprayingConfiguration();
    return s_instance;
}

SprayingConfiguration::SprayingConfiguration(QObject *parent)
    : QObject(parent)
{
    MySerialPort *link = MySerialPort::getInstance();
    m_pumpWrites = new ParamConfirmation(this);
    connect(m_pumpWrites, &ParamConfirmation::reported, this, &SprayingConfiguration::pumpWritesReported);
    // Settings kept without a drone id are the vehicle's on this link only,
    // and so is what its writes came to.
    connect(link, &MySerialPort::vehicleLinkClosed, this, [this]() {
        m_pumpWrites->abandon();
        // What a press came to was that vehicle's.
        m_press = PumpPress();
        m_pumpBeforeOn.clear();
        m_pumpGivenBack = false;
        emit keptPumpChanged();
    });
    connect(link, &MySerialPort::droneIdPropertyChanged, this, [this]() {
        storeUnkeptPump();
        emit keptPumpChanged();
    });
    connect(link, &MySerialPort::paramUpdated, this, [this](const QString &name, float) {
        followPumpReport(name);
        followPress(name);
    });
    connect(link, &MySerialPort::paramWriteShown, this, [this](const QString &name) {
        if (m_press.active)
            m_press.left.insert(name);
    });
    connect(link, &MySerialPort::paramDownloadSuccessfully, this,
            [this]() { followPumpReport(QString::fromLatin1(kPumpNames[0])); });
}

PumpSettingsStore::Reading SprayingConfiguration::readKeptPump() const
{
    // The store gives back only what the pump owns, and within the ranges
    // the connected kind documents: anything else in the file is no
    // setting of the operator's to write back.
    PumpSettingsStore::Reading r = PumpSettingsStore::read(
        droneId(), {QString::fromLatin1(kPumpNames[0]), QString::fromLatin1(kPumpNames[1])});
    const AdvanceSetting *editor = AdvanceSetting::instance();
    for (int i = r.values.size() - 1; i >= 0; --i) {
        const ParamWrite::Value &v = r.values.at(i);
        const ParamMetaRecord record = editor->documented(v.name);
        // Both are a share of the pump's output: without the documentation
        // the whole share is the range.
        double min = 0, max = kPumpTestValue;
        const bool documented = ParamMetaData::rangeOf(record, &min, &max);
        if (v.value < min || v.value > max) {
            const QString range = documented ? ParamMetaData::rangeText(record)
                                             : QStringLiteral("%1 - %2").arg(min).arg(max);
            r.problems.prepend(LocalStrings::getInstance()
                                   ->getLocalTextValue(QStringLiteral("pumpKeptOutOfRange"))
                                   .arg(v.name, QString::number(v.value), range));
            r.values.removeAt(i);
        }
    }
    return r;
}

QVector<ParamWrite::Value> SprayingConfiguration::keptPump() const
{
    const QVector<ParamWrite::Value> stored = readKeptPump().values;
    return stored.isEmpty() ? m_pumpBeforeOn : stored;
}

QString SprayingConfiguration::keptPumpProblem() const
{
    if (!m_pumpBeforeOn.isEmpty())
        return QString();
    return readKeptPump().problems.join(QLatin1Char(' '));
}

void SprayingConfiguration::storeUnkeptPump()
{
    if (m_pumpBeforeOn.isEmpty() || !MySerialPort::isAcceptableDroneId(droneId())
        || !PumpSettingsStore::kept(droneId()).isEmpty())
        return;
    if (PumpSettingsStore::keep(droneId(), m_pumpBeforeOn))
        m_pumpBeforeOn.clear();
}

// Kept until the vehicle itself reports every kept value again: given back
// only on its word, never on a write that may not have been taken.
void SprayingConfiguration::followPumpReport(const QString &name)
{
    if (name != QLatin1String(kPumpNames[0]) && name != QLatin1String(kPumpNames[1]))
        return;
    const QVector<ParamWrite::Value> kept = keptPump();
    bool back = !kept.isEmpty();
    for (const ParamWrite::Value &v : kept) {
        double held = 0;
        back = back && ReportedParams::value(v.name, &held) && held == v.value;
    }
    if (back) {
        m_pumpBeforeOn.clear();
        PumpSettingsStore::forget(droneId());
    }
    emit keptPumpChanged();
}

QVariantMap SprayingConfiguration::keptPumpSettings() const
{
    QVariantMap map;
    for (const ParamWrite::Value &v : keptPump())
        map.insert(v.name, v.value);
    return map;
}

bool SprayingConfiguration::vehicleHoldsPumpTest() const
{
    for (const char *name : kPumpNames) {
        double held = 0;
        if (!ReportedParams::value(QString::fromLatin1(name), &held) || held != kPumpTestValue)
            return false;
    }
    return true;
}

SprayingConfiguration::~SprayingConfiguration()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

void SprayingConfiguration::setParamToEnableSpray(float value)
{
    ParamWrite::write(m_parameters, QStringLiteral("SPRAY_ENABLE"), value);
}

void SprayingConfiguration::setServoAsPump(int value)
{
    const QString name = QStringLiteral("SERVO9_FUNCTION");
    // A value the link refused is not kept either.
    if (ParamWrite::write(m_parameters, name, value))
        m_pumpFunction = value;
}

void SprayingConfiguration::setServoAsSprayingPumpMinValue(float value)
{
    ParamWrite::write(m_parameters, QStringLiteral("SERVO9_MIN"), value);
}

void SprayingConfiguration::setServoAsSprayingPumpMaxValue(float value)
{
    ParamWrite::write(m_parameters, QStringLiteral("SERVO9_MAX"), value);
}

void SprayingConfiguration::setServoAsSpinner(float value)
{
    ParamWrite::write(m_parameters, QStringLiteral("SERVO10_FUNCTION"), value);
}

void SprayingConfiguration::setServoAsSprayingSpinnerMinValue(float value)
{
    ParamWrite::write(m_parameters, QStringLiteral("SERVO10_MIN"), value);
}

void SprayingConfiguration::setServoAsSprayingSpinnerMaxValue(float value)
{
    ParamWrite::write(m_parameters, QStringLiteral("SERVO10_MAX"), value);
}

void SprayingConfiguration::setSpraySpinner(float value)
{
    ParamWrite::write(m_parameters, QStringLiteral("SPRAY_SPINNER"), value);
}

void SprayingConfiguration::setSpraySpeedMin(float value)
{
    ParamWrite::write(m_parameters, QStringLiteral("SPRAY_SPEED_MIN"), value);
}

void SprayingConfiguration::setBattAmp(float value)
{
    ParamWrite::write(m_parameters, QStringLiteral("BATT2_AMP_PERVLT"), value);
}

void SprayingConfiguration::setBattCapacityParamValue(int value)
{
    // An integer product, as a double so that no digit is lost on the way.
    ParamWrite::write(m_parameters, QStringLiteral("BATT2_CAPACITY"), double(qint64(value) * 1000),
                      kPumpParamType);
}

void SprayingConfiguration::beginPumpWrites(bool on)
{
    m_pumpWritesOn = on;
    // The wait of the moment, as a page made now would have it: the one
    // object outlives any change of it.
    m_pumpWrites->setTimeouts(ParamConfirmation::defaultTimeouts());
    m_pumpWrites->begin();
}

void SprayingConfiguration::pumpWritesReported(const QString &message)
{
    const QString success = local(m_pumpWritesOn ? "pumpTestRateSet" : "pumpSettingsBack");
    // A Pump Off the vehicle did not wholly take gives back again at the
    // next one: the values stay kept until it reports them.
    if (message != success && !m_pumpWritesOn)
        m_pumpGivenBack = false;
    if (!m_press.active)
        return;
    m_press.writesDue = true;
    m_press.confirmed = message == success;
    sayPress();
}

QString SprayingConfiguration::sprayerOffSetting(QString *value)
{
    const MySerialPort *link = MySerialPort::getInstance();
    for (const char *name : kSprayerSwitches) {
        const QString setting = QString::fromLatin1(name);
        double held = 0;
        if (ReportedParams::value(setting, &held)) {
            if (held == 0) {
                *value = ParamValueCodec::text(held, uint8_t(qMax(0, ReportedParams::type(setting))));
                return setting;
            }
            continue;
        }
        // Absent from a whole list: the vehicle has no sprayer. Before its
        // list is whole, nothing is known.
        if (link->paramDownloadComplete() && !link->reportedParams().isEmpty()) {
            value->clear();
            return setting;
        }
    }
    return QString();
}

QString SprayingConfiguration::pressWords(bool *taken) const
{
    *taken = true;
    if (!m_press.active)
        return QString();
    const QString press = local(m_press.on ? "pumpOn" : "pumpOff");
    QStringList parts;
    QString value;
    if (!m_press.offName.isEmpty() && sprayerOffSetting(&value) == m_press.offName) {
        *taken = false;
        parts << (value.isEmpty() ? local("pumpNoSprayer").arg(press, m_press.offName)
                                  : local("pumpSprayingOff").arg(press, m_press.offName, value));
    }
    if (m_press.sent.isEmpty() || !m_press.writesDue)
        return parts.join(QLatin1Char(' '));
    // Each write as the vehicle stands now: no word since it left (not
    // confirmed), its value echoed (confirmed), another value answered, a
    // write that never left, a name it lacks (not taken).
    QStringList confirmed, unheard, otherValue, notSent, lacking;
    bool holds = true;
    for (const ParamWrite::Value &v : m_press.sent) {
        double held = 0;
        const bool reported = ReportedParams::value(v.name, &held);
        const bool echoes = reported && ParamConfirmation::echoes(v.name, v.value, float(held));
        holds = holds && echoes;
        if (!m_press.left.contains(v.name))
            (reported ? notSent : lacking) << v.name;
        else if (!m_press.answered.contains(v.name))
            unheard << v.name;
        else if (echoes)
            confirmed << v.name;
        else
            otherValue << QStringLiteral("%1 %2").arg(v.name, ParamValueCodec::text(held, kPumpParamType));
    }
    const QString success = local(m_press.on ? "pumpTestRateSet" : "pumpSettingsBack");
    // Confirmed once, the success holds while the vehicle holds the values
    // and leaves when it stops: the words never turn into a failure of a
    // write it took.
    if (m_press.confirmed || confirmed.size() == m_press.sent.size()) {
        if (holds)
            parts << success;
        return parts.join(QLatin1Char(' '));
    }
    *taken = false;
    const QString comma = QStringLiteral(", ");
    QStringList said;
    if (!confirmed.isEmpty())
        said << local("paramsConfirmedOnly").arg(confirmed.join(comma));
    if (!otherValue.isEmpty())
        said << local("pumpWritesOtherValue").arg(otherValue.join(comma));
    if (!notSent.isEmpty())
        said << local("pumpWritesNotSent").arg(notSent.join(comma));
    if (!lacking.isEmpty())
        said << local("paramsMissing").arg(lacking.join(comma)) + QLatin1Char('.');
    if (!unheard.isEmpty())
        said << local("pumpWritesUnheard").arg(unheard.join(comma));
    const QString details = said.join(QLatin1Char(' '));
    // Only names not heard of: whether the vehicle took them is unknown.
    const bool onlyUnheard = otherValue.isEmpty() && notSent.isEmpty() && lacking.isEmpty();
    const char *key = m_press.on ? (onlyUnheard ? "pumpTestRateNotConfirmed" : "pumpTestRateNotSet")
                                 : (onlyUnheard ? "pumpSettingsNotConfirmed" : "pumpSettingsNotBack");
    parts << local(key).arg(details);
    return parts.join(QLatin1Char(' '));
}

void SprayingConfiguration::followPress(const QString &name)
{
    if (!m_press.active)
        return;
    bool concerned = false;
    for (const char *setting : kSprayerSwitches)
        concerned = concerned || name == QLatin1String(setting);
    for (const ParamWrite::Value &v : qAsConst(m_press.sent)) {
        if (v.name != name)
            continue;
        concerned = true;
        if (m_press.left.contains(name))
            m_press.answered.insert(name);
    }
    if (concerned)
        sayPress();
}

void SprayingConfiguration::sayPress()
{
    if (m_press.writesDue && !m_press.confirmed && !m_press.sent.isEmpty()) {
        bool all = true;
        for (const ParamWrite::Value &v : qAsConst(m_press.sent))
            all = all && m_press.answered.contains(v.name) && ParamWrite::holds(v.name, v.value);
        m_press.confirmed = all;
    }
    bool taken = true;
    const QString words = pressWords(&taken);
    CommandSender *line = CommandSender::instance();
    // The station's line follows the words, once the command's own end is
    // on it: words that no longer hold leave it.
    const QString onLine = !taken && m_press.commandEnded ? words : QString();
    if (onLine != m_press.onLine) {
        if (!m_press.onLine.isEmpty())
            line->withdrawVerdict(m_press.onLine);
        if (!onLine.isEmpty())
            line->showVerdict(onLine);
        m_press.onLine = onLine;
    }
    if (words == m_press.said)
        return;
    m_press.said = words;
    emit pumpOutcome(words, taken);
}

void SprayingConfiguration::makeSprayerOnOff(int value, const QString &askedIn)
{
    // The question holds only for the state it was asked in; an armed
    // vehicle's pump runs only on a Yes given armed.
    const QString now = WriteConsent::stateNow();
    const bool armed = MySerialPort::getInstance()->armedFlag() == 1;
    if ((!askedIn.isEmpty() && askedIn != now) || (armed && askedIn.isEmpty())) {
        const QString key = askedIn.isEmpty() ? QStringLiteral("pumpArmedNotSent")
                                              : QStringLiteral("pumpStateMovedNotSent");
        CommandSender::instance()->showStationRefusal(LocalStrings::getInstance()->getLocalTextValue(key));
        return;
    }
    const float counter = float(UIUpdater::getInstance()->getConsumedVolume());
    const bool on = value == 1;
    if (on)
        m_readingAtOn = counter;
    else
        m_readingAtOff = counter;
    // A new press: the words of the last one said nothing of it.
    if (!m_press.onLine.isEmpty())
        CommandSender::instance()->withdrawVerdict(m_press.onLine);
    const bool wasSaid = !m_press.said.isEmpty();
    m_press = PumpPress();
    m_press.active = true;
    m_press.on = on;
    QString offValue;
    m_press.offName = sprayerOffSetting(&offValue);
    const int serial = ++m_pressSerial;
    if (wasSaid)
        emit pumpOutcome(QString(), true);
    // The calibration runs the pump at full rate; Pump Off then gives the
    // vehicle back the rate and minimum the operator had, rather than leaving
    // the spraying settings rewritten by a measurement. With the sprayer
    // switched off nothing runs at the test rate: none is written.
    if (on && m_press.offName.isEmpty()) {
        if (keptPump().isEmpty() && !vehicleHoldsPumpTest()) {
            QVector<ParamWrite::Value> before;
            for (const char *name : kPumpNames) {
                double held = 0;
                if (ReportedParams::value(QString::fromLatin1(name), &held))
                    before.append({QString::fromLatin1(name), held, kPumpParamType});
            }
            if (!before.isEmpty() && !PumpSettingsStore::keep(droneId(), before))
                m_pumpBeforeOn = before;
        }
        const QVector<ParamWrite::Value> test = {{QString::fromLatin1(kPumpNames[0]), kPumpTestValue, kPumpParamType},
                                                 {QString::fromLatin1(kPumpNames[1]), kPumpTestValue, kPumpParamType}};
        m_press.sent = test;
        beginPumpWrites(true);
        m_pumpWrites->expect({QString::fromLatin1(kPumpNames[0]), QString::fromLatin1(kPumpNames[1])});
        ParamWrite::writeAll(m_parameters, test);
        m_pumpWrites->finish(local("pumpTestRateSet"));
        emit keptPumpChanged();
        m_pumpGivenBack = false;
    } else if (!on && !m_pumpGivenBack) {
        // Once per Pump On on this link: the writes are out, and the entry
        // goes when the vehicle reports them.
        QVector<ParamWrite::Value> back;
        for (ParamWrite::Value v : keptPump()) {
            v.type = kPumpParamType;
            // Only over the test value Pump On wrote (or the kept value
            // itself, its echo not come yet): a value another station set
            // since is that station's, and stays.
            double held = 0;
            if (ReportedParams::value(v.name, &held) && held != kPumpTestValue && held != v.value) {
                CommandSender::instance()->showStationRefusal(
                    local("pumpKeptNotWritten")
                        .arg(v.name, ParamValueCodec::text(held, kPumpParamType),
                             ParamValueCodec::text(v.value, kPumpParamType)));
                continue;
            }
            back.append(v);
        }
        // What the store could not give back is said, not passed over.
        const QString problem = keptPumpProblem();
        if (!problem.isEmpty())
            CommandSender::instance()->showStationRefusal(problem);
        if (!back.isEmpty()) {
            m_press.sent = back;
            beginPumpWrites(false);
            QStringList names;
            for (const ParamWrite::Value &v : qAsConst(back))
                names.append(v.name);
            m_pumpWrites->expect(names);
            if (ParamWrite::writeAll(m_parameters, back))
                m_pumpGivenBack = true;
            m_pumpWrites->finish(local("pumpSettingsBack"));
        }
        // The note follows what Pump Off found: a store found broken or
        // another drone's promises nothing any more.
        emit keptPumpChanged();
    }
    MavlinkAdapter::getInstance()->sendDoSprayerCommand(value);
    // The command's own end comes first on the station's line; what the
    // press came to follows it there.
    CommandSender::instance()->whenLatestEnded(MAV_CMD_DO_SPRAYER, this, [this, serial](int, int, const QString &) {
        if (serial != m_pressSerial)
            return;
        m_press.commandEnded = true;
        sayPress();
    });
    sayPress();
}

bool SprayingConfiguration::calculateAmpPerVolt()
{
    const QString name = QStringLiteral("BATT2_AMP_PERVLT");
    m_parameters.readFromDatabase(name);
    const float current = m_parameters.getParamValue();
    const float flowed = m_readingAtOff - m_readingAtOn;
    const float scale = float(m_selectedLitres * 1000) / flowed * current;
    if (m_selectedLitres <= 0 || !(flowed > 0) || !std::isfinite(scale) || !(scale > 0)) {
        qWarning() << "Flow meter scale not written: litres" << m_selectedLitres << "counted" << flowed
                   << "current scale" << current;
        return false;
    }
    if (!ParamWrite::write(m_parameters, name, scale))
        return false;
    m_newAmpPerVolt = scale;
    return true;
}

int SprayingConfiguration::findRCChannelWithValue15()
{
    return RcOption::findChannel(m_parameters, kSprayer);
}

int SprayingConfiguration::findRCChannelWithValue31()
{
    return RcOption::findChannel(m_parameters, kMotorEmergencyStop);
}

void SprayingConfiguration::moveOption(int function, int channel, const QString &value)
{
    bool ok = false;
    float number = value.trimmed().toFloat(&ok);
    if (!ok)
        number = 0;
    RcOption::move(m_parameters, function, channel, number);
}

void SprayingConfiguration::setRCOptionValue(int channel, QString value)
{
    moveOption(kSprayer, channel, value);
}

void SprayingConfiguration::setMotorEmergRCOptionValue(int channel, QString value)
{
    moveOption(kMotorEmergencyStop, channel, value);
}

void SprayingConfiguration::storeRCxOption(int channel)
{
    SettingsHandler *settings = SettingsHandler::getInstance();
    if (!settings->writeKeyedValue(QString::fromLatin1(kOptionKey), RcOption::parameterName(channel)))
        return;
    SettingsHandler::storeKeyedInt(QString::fromLatin1(kIndexKey), channel);
}

QString SprayingConfiguration::getRCxOptionTitle()
{
    return SettingsHandler::keyedValue(QString::fromLatin1(kOptionKey)).toString();
}

int SprayingConfiguration::getRCxOptionIndex()
{
    return SettingsHandler::keyedInt(QString::fromLatin1(kIndexKey), -1);
}
