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
        m_pumpBeforeOn.clear();
        m_pumpGivenBack = false;
        emit keptPumpChanged();
    });
    connect(link, &MySerialPort::droneIdPropertyChanged, this, [this]() {
        storeUnkeptPump();
        emit keptPumpChanged();
    });
    connect(link, &MySerialPort::paramUpdated, this,
            [this](const QString &name, float) { followPumpReport(name); });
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
    LocalStrings *strings = LocalStrings::getInstance();
    const QString success = strings->getLocalTextValue(
        QString::fromLatin1(m_pumpWritesOn ? "pumpTestRateSet" : "pumpSettingsBack"));
    if (message == success) {
        emit pumpOutcome(message, true);
        return;
    }
    // A Pump Off the vehicle did not wholly take gives back again at the
    // next one: the values stay kept until it reports them.
    if (!m_pumpWritesOn)
        m_pumpGivenBack = false;
    QString what = message.trimmed();
    if (!what.endsWith(QLatin1Char('.')))
        what += QLatin1Char('.');
    const QString words = strings->getLocalTextValue(
        QString::fromLatin1(m_pumpWritesOn ? "pumpTestRateNotSet" : "pumpSettingsNotBack")).arg(what);
    // Said where the command's own end is said, so that its yes is not
    // read as the whole press.
    CommandSender::instance()->showStationRefusal(words);
    emit pumpOutcome(words, false);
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
    // The calibration runs the pump at full rate; Pump Off then gives the
    // vehicle back the rate and minimum the operator had, rather than leaving
    // the spraying settings rewritten by a measurement.
    if (on) {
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
        beginPumpWrites(true);
        m_pumpWrites->expect({QString::fromLatin1(kPumpNames[0]), QString::fromLatin1(kPumpNames[1])});
        ParamWrite::writeAll(m_parameters, {{QString::fromLatin1(kPumpNames[0]), kPumpTestValue, kPumpParamType},
                                            {QString::fromLatin1(kPumpNames[1]), kPumpTestValue, kPumpParamType}});
        m_pumpWrites->finish(LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("pumpTestRateSet")));
        emit keptPumpChanged();
        m_pumpGivenBack = false;
    } else if (!m_pumpGivenBack) {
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
                    LocalStrings::getInstance()
                        ->getLocalTextValue(QStringLiteral("pumpKeptNotWritten"))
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
            beginPumpWrites(false);
            QStringList names;
            for (const ParamWrite::Value &v : qAsConst(back))
                names.append(v.name);
            m_pumpWrites->expect(names);
            if (ParamWrite::writeAll(m_parameters, back))
                m_pumpGivenBack = true;
            m_pumpWrites->finish(
                LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("pumpSettingsBack")));
        }
        // The note follows what Pump Off found: a store found broken or
        // another drone's promises nothing any more.
        emit keptPumpChanged();
    }
    MavlinkAdapter::getInstance()->sendDoSprayerCommand(value);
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
