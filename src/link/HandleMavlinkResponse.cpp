/*
 * Turns the vehicle's status texts and command outcomes into what the operator sees and hears.
 * Each status text from the serial link goes into a buffer that keeps only the latest characters.
 * A text that differs from the last one recorded is stamped and added to the warning list.
 * Failsafe, arming and mode texts are spoken aloud, and a few texts raise signals of their own.
 * The command outcomes that CommandSender reports are fanned out as one signal per command kind.
 * When the vehicle link closes, all per-vehicle text state is cleared.
 */
#include "HandleMavlinkResponse.h"

#include "AudioModule.h"
#include "CommandSender.h"
#include "LinkConstants.h"
#include "LinkHooks.h"
#include "MySerialPort.h"

#include <QDebug>
#include <QTime>

HandleMavlinkResponse *HandleMavlinkResponse::s_instance = nullptr;

// The instance is created on the first call, with no parent, and lives until it is deleted; the
// destructor clears the pointer only if it still names that instance.
HandleMavlinkResponse *HandleMavlinkResponse::getInstance()
{
    if (!s_instance)
        s_instance = new HandleMavlinkResponse();
    return s_instance;
}

HandleMavlinkResponse::HandleMavlinkResponse(QObject *parent)
    : QObject(parent), m_warnings(new WarningList(kMaxWarnings, this))
{
    MySerialPort *link = MySerialPort::getInstance();
    connect(link, &MySerialPort::mavlinkStatusText, this,
            &HandleMavlinkResponse::handleStatusTextMessageNew);
    connect(CommandSender::instance(), &CommandSender::ended, this,
            &HandleMavlinkResponse::handleMissionCommands);
    connect(link, &MySerialPort::vehicleLinkClosed, this, &HandleMavlinkResponse::forgetVehicle);
}

HandleMavlinkResponse::~HandleMavlinkResponse()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void HandleMavlinkResponse::setErrorMessagesList(const QStringList &list)
{
    if (m_warnings->entries() == list)
        return;
    m_warnings->replace(list);
    emit errorMessageListChanged();
}

void HandleMavlinkResponse::setErrorMessage(const QString &message)
{
    if (m_errorMessage == message)
        return;
    storeErrorMessage(message);
}

// Both text properties read m_errorMessage, so both of their signals fire. Unlike setErrorMessage,
// this stores and emits even when the text is unchanged.
void HandleMavlinkResponse::storeErrorMessage(const QString &message)
{
    m_errorMessage = message;
    emit m_errorMessageChanged();
    emit errorMessageChanged();
}

// A text is recorded only while the port is open and only when it differs from the previous one.
// m_lastRecordedText is updated even when the port is closed, so the same text arriving twice in a
// row gives one entry. An entry reads as the text, then "_", then the time, e.g. "Low
// battery_12:03:07:045".
void HandleMavlinkResponse::errorMessages()
{
    MySerialPort *link = MySerialPort::getInstance();
    if (link->isSerialPortOpen()) {
        const QString time = QTime::currentTime().toString(QStringLiteral("hh:mm:ss:zzz"));
        if (m_currentStatusText != m_lastRecordedText) {
            const LinkHooks &hooks = LinkHooks::instance();
            if (hooks.warningNotification) {
                const QString name = hooks.currentDroneName ? hooks.currentDroneName() : QString();
                hooks.warningNotification(link->droneIdProperty(), name, m_currentStatusText);
            }
            const QString entry = m_currentStatusText + QLatin1Char('_') + time;
            m_warnings->prepend(entry);
            emit errorMessageListChanged();
            storeErrorMessage(entry);
        }
    }
    m_lastRecordedText = m_currentStatusText;
}

void HandleMavlinkResponse::clearErrorMessage()
{
    m_warnings->replace(QStringList());
    emit errorMessageListChanged();
}

// Clearing m_lastRecordedText lets the first text of the next vehicle be recorded even if it
// equals the last vehicle's last text.
void HandleMavlinkResponse::forgetVehicle()
{
    m_currentStatusText.clear();
    m_lastRecordedText.clear();
    m_statusTextBuffer.clear();
    m_checksumText.clear();
    m_checksumPending = false;
    if (!m_errorMessage.isEmpty())
        storeErrorMessage(QString());
    if (m_warnings->rowCount() > 0)
        clearErrorMessage();
}

void HandleMavlinkResponse::appendToBuffer(const QString &text)
{
    m_statusTextBuffer.append(text);
    // Only the newest kMaxBufferedChars are kept: a 500-character buffer plus a 20-character text
    // makes 520, so the first 8 characters are dropped.
    if (m_statusTextBuffer.size() > kMaxBufferedChars)
        m_statusTextBuffer.remove(0, m_statusTextBuffer.size() - kMaxBufferedChars);
}

void HandleMavlinkResponse::handleStatusTextMessageNew(int severity, QString text)
{
    Q_UNUSED(severity);
    // The text joins the buffer before any check, so the phrases looked for in the buffer further
    // down may span several texts.
    appendToBuffer(text);
    m_currentStatusText = text;
    errorMessages();
    emit preArmError(text);

    AudioModule *audio = AudioModule::getInstance();
    if (text.contains(QLatin1String("Failsafe")) || text.contains(QLatin1String("failsafe")))
        audio->speak(text, true);
    // These are plain substring matches. A text that contains both "failsafe" and "arm" is spoken
    // twice.
    if (text.contains(QLatin1String("Arm")) || text.contains(QLatin1String("arm"))
        || text.contains(QLatin1String("Mode change to")) || text.contains(QLatin1String("Breached"))) {
        audio->speak(text, true);
        m_statusTextBuffer.clear();
    }

    if (text.contains(QLatin1String("DigiCamCtrl"))) {
        emit camTriggeredSignal();
        return;
    }
    if (text.contains(QLatin1String("Frame:"))) {
        m_statusTextBuffer.clear();
        return;
    }
    if (text.contains(QLatin1String("Rangefinder 1: No Data"))) {
        emit rngFND1data();
        return;
    }
    if (text.contains(QLatin1String("Rangefinder 2: No Data"))) {
        emit rngFND2data();
        return;
    }
    if (text.contains(QLatin1String("Rangefinder 3: No Data"))) {
        emit rngFND3data();
        return;
    }
    if (text.contains(QLatin1String("SetCamTrigDst"))) {
        m_statusTextBuffer.clear();
        return;
    }
    // The early returns above take precedence. The checksum rules further down only see texts that
    // none of them matched.
    static const QString verifyFailed = QStringLiteral("Firmware checksum verification failed");
    const int at = m_statusTextBuffer.indexOf(verifyFailed);
    if (at >= 0) {
        qDebug() << "originalMessageText.indexOf(Firmware checksum verification failed..." << at;
        m_statusTextBuffer.clear();
        return;
    }
    // "checksum failed" holds the text and waits for the next one. That next text completes the
    // message emitted further down.
    if (m_statusTextBuffer.contains(QLatin1String("checksum failed"))) {
        m_checksumText = text;
        m_statusTextBuffer.clear();
        m_checksumPending = true;
        return;
    }
    if (m_statusTextBuffer.contains(QLatin1String("Firmware signature:"))) {
        emit firmwareUpgradeMsg(text);
        m_statusTextBuffer.clear();
        return;
    }
    if (text == QLatin1String("Flight plan received")) {
        emit flightPlanRecived();
        m_statusTextBuffer.clear();
        return;
    }
    // Only a text that reaches this point takes the pending flag. If the next text hits an earlier
    // return, the flag stays set for a later text.
    if (m_checksumPending) {
        m_checksumPending = false;
        if (m_checksumText.contains(QLatin1String("checksum failed"))) {
            m_checksumText.append(text);
            emit firmwareChecksum(m_checksumText);
            m_statusTextBuffer.clear();
            m_checksumText.clear();
        }
    }
}

void HandleMavlinkResponse::handleMissionCommands(int command, int outcome)
{
    // The vehicle's answer to a command the station sent, once per command:
    // a duplicate, late or foreign acknowledgement ends no exchange, and a
    // command that was never answered has no answer to tell.
    if (outcome != CommandSender::Accepted && outcome != CommandSender::Refused)
        return;
    // Only these five commands have a signal. The outcome itself is not passed on, so a listener
    // learns only that an answer came.
    switch (command) {
    case MAV_CMD_NAV_RETURN_TO_LAUNCH:
        emit rtlPropertyChanged();
        break;
    case MAV_CMD_NAV_LAND:
        emit landPropertyChanged();
        break;
    case MAV_CMD_NAV_TAKEOFF:
        emit takeOffPropertyChanged();
        break;
    case MAV_CMD_DO_PAUSE_CONTINUE:
        emit pauseResumePropertyChanged();
        break;
    case MAV_CMD_COMPONENT_ARM_DISARM:
        emit armingPropertyChanged();
        break;
    default:
        break;
    }
}
