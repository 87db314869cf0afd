#include "SensorsComponentController.h"

#include "CompassCalWorkerThread.h"
#include "CommandSender.h"
#include "FramePacker.h"
#include "LocalStrings.h"
#include "MySerialPort.h"
#include "ParamWrite.h"
#include "SensorsComponent.h"
#include "UIUpdater.h"

#include <QRegularExpression>

namespace {

const QString kPlaceLevel = QStringLiteral("Place vehicle level and press any key.");
const QString kPlaceLeft = QStringLiteral("Place vehicle on its LEFT side and press any key.");
const QString kPlaceRight = QStringLiteral("Place vehicle on its RIGHT side and press any key.");
const QString kPlaceNoseDown = QStringLiteral("Place vehicle nose DOWN and press any key.");
const QString kPlaceNoseUp = QStringLiteral("Place vehicle nose UP and press any key.");
const QString kPlaceBack = QStringLiteral("Place vehicle on its BACK and press any key.");
const QString kInitialising = QStringLiteral("Initialising Tillwin");

} // namespace

SensorsComponentController::SensorsComponentController(QObject *parent)
    : QObject(parent), m_link(MySerialPort::getInstance()),
      m_sensorsComponent(new SensorsComponent())
{
    m_statusLog = &m_placeholderStatusLog;
    m_nextButton = &m_placeholderNextButton;
    m_cancelButton = &m_placeholderCancelButton;

    // The station's compass calibration speaks only through its lines; they
    // count while it is the calibration in progress.
    connect(&m_compassCal, &CompassCal::vehicleTextCompassMessage, this,
            &SensorsComponentController::handleCompassCalLine);
    connect(&m_compassCal, &CompassCal::calibrationFinished, this,
            &SensorsComponentController::handleCompassCalFinished);

    // A calibration does not outlive its link: with the vehicle gone no
    // outcome can come, and the next vehicle must not finish this one.
    // A vehicle that fell silent on a link still open ends the run in the
    // silence's words: connecting again is not what the operator must do.
    connect(m_link, &MySerialPort::vehicleLinkClosed, this, [this] { handleLinkLost(false); });
    connect(m_link, &MySerialPort::commLostFromTransmitter, this, [this] { handleLinkLost(true); });

    m_cancelWait.setSingleShot(true);
    m_cancelWait.setInterval(kCancelWaitMs);
    connect(&m_cancelWait, &QTimer::timeout, this, &SensorsComponentController::cancelWaitExpired);

    // An accepted on-board compass calibration that never reports progress
    // would keep the dialog at 0 % with Close disabled: it is ended, the
    // vehicle told to stop, the operator told why.
    m_compassSilence.setSingleShot(true);
    m_compassSilence.setInterval(kCompassSilenceMs);
    connect(&m_compassSilence, &QTimer::timeout, this, [this] {
        if (m_calTypeInProgress != CalTypeOnboardCompass)
            return;
        sendMagCalCommand();
        failCalibration(QStringLiteral("sensorCalCompassNoProgress"));
    });
    connect(&m_commands, &CommandOutcome::accepted, this, [this](int command) {
        if (command == MAV_CMD_DO_CANCEL_MAG_CAL && m_compassAsked)
            compassQuestionAnswered(true);
        else if (command == MAV_CMD_DO_START_MAG_CAL && m_calTypeInProgress == CalTypeOnboardCompass)
            m_compassSilence.start();
        else if (command == MAV_CMD_PREFLIGHT_CALIBRATION && m_calTypeInProgress == CalTypeLevelHorizon)
            levelHorizonAnswered(true);
    });
    connect(UIUpdater::getInstance(), &UIUpdater::magCalProgressReported, this, [this] {
        if (m_compassSilence.isActive())
            m_compassSilence.start();
    });

    connect(&m_commands, &CommandOutcome::refused, this, [this](const QString &, int command) {
        if (command == MAV_CMD_DO_CANCEL_MAG_CAL && m_compassAsked) {
            compassQuestionAnswered(false);
        } else if (command == MAV_CMD_PREFLIGHT_CALIBRATION
                   && m_calTypeInProgress == CalTypeLevelHorizon) {
            levelHorizonAnswered(false);
        } else if (command == MAV_CMD_PREFLIGHT_CALIBRATION
                   && m_calTypeInProgress == CalTypeAccel && !m_waitingForCancel) {
            // Nothing runs on the vehicle: nothing to cancel.
            setCancelButtonEnabled(false);
            finishCalibration(FinishFailed);
            emit accelCalFailedSignal();
            disconnectLinkSignals();
        } else if (command == MAV_CMD_DO_START_MAG_CAL
                   && m_calTypeInProgress == CalTypeOnboardCompass) {
            // The vehicle runs no calibration: none to wait for.
            failCalibration(QStringLiteral("sensorCalStartRefused"));
        }
    });
    // A compass request the vehicle never answered (the question whether it
    // calibrates on board, or the start) ends the run with words, and
    // Calibrate works again.
    connect(&m_commands, &CommandOutcome::unanswered, this, [this](const QString &, int command) {
        const bool asking = command == MAV_CMD_DO_CANCEL_MAG_CAL && m_compassAsked
                            && m_calTypeInProgress == CalTypeNone;
        const bool starting = command == MAV_CMD_DO_START_MAG_CAL
                              && m_calTypeInProgress == CalTypeOnboardCompass;
        if (!asking && !starting)
            return;
        m_compassAsked = false;
        m_calTypeInProgress = CalTypeOnboardCompass;
        // A request cut off by the link's end was not left unanswered by
        // the vehicle: the words say the link was lost.
        failCalibration(MySerialPort::getInstance()->isSerialPortOpen()
                            ? QStringLiteral("sensorCalCompassNoAnswer")
                            : QStringLiteral("sensorCalLinkLost"));
    });
}

SensorsComponentController::~SensorsComponentController()
{
    delete m_sensorsComponent;
}

// ------------------------------------------------------------ properties

bool SensorsComponentController::compassSetupNeeded() const
{
    return m_sensorsComponent->compassSetupNeeded();
}

int SensorsComponentController::compassState(int slot) const
{
    return m_sensorsComponent->compassState(slot);
}

bool SensorsComponentController::accelSetupNeeded() const
{
    return m_sensorsComponent->accelSetupNeeded();
}

bool SensorsComponentController::levelHorizonSetupNeeded() const
{
    return m_sensorsComponent->levelHorizonSetupNeeded();
}

bool SensorsComponentController::pressureSetupNeeded() const
{
    return m_sensorsComponent->pressureSetupNeeded();
}

void SensorsComponentController::setShowOrientationCalArea(bool v)
{
    if (v == m_showOrientationCalArea)
        return;
    m_showOrientationCalArea = v;
    emit showOrientationCalAreaChanged();
}

void SensorsComponentController::setWaitingForCancel(bool v)
{
    if (v == m_waitingForCancel)
        return;
    m_waitingForCancel = v;
    emit waitingForCancelChanged();
}

void SensorsComponentController::setFlag(bool *flags, int index, bool v,
                                         void (SensorsComponentController::*notify)())
{
    if (flags[index] == v)
        return;
    flags[index] = v;
    emit(this->*notify)();
}

// ------------------------------------------------------------ link

void SensorsComponentController::connectLinkSignals()
{
    connect(m_link, &MySerialPort::mavlinkStatusText, this,
            &SensorsComponentController::handleStatusTextMessage, Qt::UniqueConnection);
}

void SensorsComponentController::disconnectLinkSignals()
{
    disconnect(m_link, &MySerialPort::mavlinkStatusText, this,
               &SensorsComponentController::handleStatusTextMessage);
}

void SensorsComponentController::sendCommand(uint16_t standardCommand,
                                             const std::array<float, 7> &params, bool quiet,
                                             int waitMs)
{
    // Numbered by the link's writer with every other frame of the station's
    // identity (one counter per identity), not by a counter of this class.
    CommandSender::Command c;
    c.command = standardCommand;
    c.params = params;
    c.quiet = quiet;
    c.waitMs = waitMs;
    CommandSender::instance()->send(c);
}

void SensorsComponentController::sendMagCalCommand(bool quiet)
{
    sendCommand(MAV_CMD_DO_CANCEL_MAG_CAL, {0, 0, 0, 0, 0, 0, 0}, quiet);
}

void SensorsComponentController::sendStartMagCal(float mask)
{
    sendCommand(MAV_CMD_DO_START_MAG_CAL, {mask, 0, 1, 0, 0, 0, 0});
}

float SensorsComponentController::readParam(const QString &name)
{
    return SensorsComponent::parameterOrZero(m_reader, name);
}

// ------------------------------------------------------------ log and state

void SensorsComponentController::appendStatusLog(const QString &text, bool closingNote)
{
    if (!closingNote && m_calTypeInProgress > CalTypePressure)
        return;
    m_statusLogText += text + QStringLiteral("\n\n");
    QQuickItem *log = m_statusLog ? m_statusLog.data() : &m_placeholderStatusLog;
    log->setProperty("text", m_statusLogText + QStringLiteral("\n\n"));
    if (m_calTypeInProgress == CalTypeAccel)
        emit accelTextAppendSignal();
}

void SensorsComponentController::setCancelButtonEnabled(bool enabled)
{
    QQuickItem *button = m_cancelButton ? m_cancelButton.data() : &m_placeholderCancelButton;
    button->setEnabled(enabled);
}

void SensorsComponentController::beginCalibration()
{
    m_showOrientationCalArea = false;
    emit showOrientationCalAreaChanged();
    emit setAllCalButtonsEnabled(false);
    // Both compass calibrations and the accelerometer's can be cancelled from
    // the start: a vehicle that never sends its first request must not hold
    // the dialog.
    setCancelButtonEnabled(m_calTypeInProgress == CalTypeOnboardCompass
                           || m_calTypeInProgress == CalTypeOffboardCompass
                           || m_calTypeInProgress == CalTypeAccel);
}

void SensorsComponentController::markAllSidesDone()
{
    for (int i = 0; i < SideCount; ++i) {
        m_done[i] = true;
        m_inProgress[i] = false;
        m_rotate[i] = false;
    }
    emit orientationCalSidesRotateChanged();
    emit orientationCalSidesDoneChanged();
    emit orientationCalSidesInProgressChanged();
}

void SensorsComponentController::finishCalibration(FinishCode code)
{
    m_cancelWait.stop();
    m_compassSilence.stop();
    emit setAllCalButtonsEnabled(true);
    // A finished calibration has nothing left to cancel, however it ended.
    setCancelButtonEnabled(false);
    const CalType finished = static_cast<CalType>(m_calTypeInProgress);
    switch (code) {
    case FinishSuccess:
        markAllSidesDone();
        // The station's own compass calibration wrote it with its offsets
        // and succeeds only on its echo.
        if (finished != CalTypeOffboardCompass)
            ParamWrite::write(m_reader, QStringLiteral("COMPASS_LEARN"), 0);
        m_waitingForCancel = false;
        emit waitingForCancelChanged();
        emit resetStatusTextArea();
        emit calibrationComplete(finished);
        if (finished == CalTypeOnboardCompass || finished == CalTypeOffboardCompass) {
            emit magCalSuccessfullSignal();
            appendStatusLog(QStringLiteral("Compass calibrated requires reboot."));
        }
        break;
    case FinishFailed:
        m_waitingForCancel = false;
        emit waitingForCancelChanged();
        m_showOrientationCalArea = false;
        emit showOrientationCalAreaChanged();
        appendStatusLog(QStringLiteral("Calibration failed"));
        break;
    case FinishCancelled:
        m_waitingForCancel = false;
        emit waitingForCancelChanged();
        emit resetStatusTextArea();
        m_showOrientationCalArea = false;
        emit showOrientationCalAreaChanged();
        break;
    }
    m_calTypeInProgress = CalTypeNone;
}

// ------------------------------------------------------------ starts

void SensorsComponentController::calibrateAccel()
{
    setCompassFailureKey(QStringLiteral("sensorCalFailed"));
    connectLinkSignals();
    m_calTypeInProgress = CalTypeAccel;
    beginCalibration();
    m_uas.startCalibration(UAS::StartCalibrationAccel);
    m_commands.expect(MAV_CMD_PREFLIGHT_CALIBRATION);
}

void SensorsComponentController::calibratelevelHorizon()
{
    connectLinkSignals();
    m_calTypeInProgress = CalTypeLevelHorizon;
    beginCalibration();
    appendStatusLog(tr("Hold the vehicle in its level flight position."));
    emit updtLevlImage();
    m_uas.startCalibration(UAS::StartCalibrationLevel);
    // Only the answer to this calibration command counts, not that of
    // whatever else the station sent meanwhile, nor a late or repeated one.
    m_commands.expect(MAV_CMD_PREFLIGHT_CALIBRATION);
}

void SensorsComponentController::calibratePressure()
{
    connectLinkSignals();
    m_calTypeInProgress = CalTypePressure;
    beginCalibration();
    appendStatusLog(tr("Requesting pressure calibration..."));
    m_uas.startCalibration(UAS::StartCalibrationPressure);
}

void SensorsComponentController::calibrateCompass()
{
    setCompassFailureKey(QStringLiteral("sensorCalFailed"));
    connectLinkSignals();
    // The calibration itself starts when the vehicle answers this command.
    m_compassAsked = true;
    sendMagCalCommand(true);
    m_commands.expect(MAV_CMD_DO_CANCEL_MAG_CAL);
}

void SensorsComponentController::compassQuestionAnswered(bool accepted)
{
    m_compassAsked = false;

    if (!accepted) {
        // The vehicle runs no compass calibration of its own: the station's
        // takes over. It speaks through its own lines only, so the vehicle's
        // calibration texts are no longer listened to.
        disconnectLinkSignals();
        m_calTypeInProgress = CalTypeOffboardCompass;
        beginCalibration();
        m_compassCal.startCalibration();
        return;
    }

    m_calTypeInProgress = CalTypeOnboardCompass;
    beginCalibration();
    static const char *const kNames[3][2] = {{"COMPASS_DEV_ID", "COMPASS_USE"},
                                             {"COMPASS_DEV_ID2", "COMPASS_USE2"},
                                             {"COMPASS_DEV_ID3", "COMPASS_USE3"}};
    int mask = 0;
    bool declared = false;
    for (int c = 0; c < 3; ++c) {
        const float devId = readParam(QString::fromLatin1(kNames[c][0]));
        const float use = readParam(QString::fromLatin1(kNames[c][1]));
        declared = declared || devId > 0;
        if (devId > 0 && use == 1.0f) {
            mask |= 1 << c;
        } else {
            // A compass left out of the calibration has nothing to wait for.
            m_compassCalSucceeded[c] = true;
            m_compassCalFitness[c] = 0;
        }
    }
    // Mask 0 asks the vehicle for every compass it has: never sent for a
    // vehicle that declares none, or none in use.
    if (mask == 0) {
        failCalibration(declared ? QStringLiteral("sensorCalNoCompassInUse")
                                 : QStringLiteral("sensorCalNoCompass"));
        return;
    }
    sendStartMagCal(static_cast<float>(mask));
    m_commands.expect(MAV_CMD_DO_START_MAG_CAL);
}

void SensorsComponentController::levelHorizonAnswered(bool accepted)
{
    if (accepted) {
        appendStatusLog(QStringLiteral("Level Horizon Completed"));
        emit updtLevlImage();
        emit levelHorizonCompletedSignal();
    } else {
        appendStatusLog(QStringLiteral(
            "Please hold the vehicle in its level flight position and click on Calibrate button"));
        emit updtLevlImage();
    }
}

// ------------------------------------------------------------ operator

void SensorsComponentController::nextClicked()
{
    mavlink_command_ack_t ack {};
    ack.command = 0;
    ack.result = 1;
    ack.progress = 0;
    ack.result_param2 = 0;
    ack.target_system = 0;
    ack.target_component = 0;
    m_link->sendMaskedBytes(SK_PACK(MySerialPort::getMavlinkSystemIDValue(),
                                    MySerialPort::getMavlinkComponentID(), COMMAND_ACK, ack));
    emit accelCompletSignal();
    if (m_calTypeInProgress == CalTypeLevelHorizon) {
        finishCalibration(FinishSuccess);
        emit levelHorizonCompletedSignal();
    }
}

void SensorsComponentController::cancelCalibration()
{
    setCancelButtonEnabled(false);
    switch (m_calTypeInProgress) {
    case CalTypeNone:
        // Nothing runs: a stop command would be a command of its own, and a
        // cancel waiting for an answer would wait for ever.
        break;
    case CalTypeOnboardCompass:
        sendMagCalCommand();
        // Ended by the operator: said as cancelled, not as a failure.
        setCompassFailureKey(QStringLiteral("sensorCalCancelled"));
        emit magCalCancelledSignal();
        finishCalibration(FinishCancelled);
        appendStatusLog(QStringLiteral("Compass calibration cancel"), true);
        disconnectLinkSignals();
        break;
    case CalTypeOffboardCompass:
        // Ends when the worker has stopped (handleCompassCalFinished).
        m_waitingForCancel = true;
        emit waitingForCancelChanged();
        m_compassCal.cancelCalibration();
        disconnectLinkSignals();
        break;
    case CalTypeLevelHorizon:
        finishCalibration(FinishCancelled);
        emit cancleLevelHorizonCalibrationSignal();
        appendStatusLog(QStringLiteral("Level horizon calibration cancel"), true);
        disconnectLinkSignals();
        break;
    default:
        m_waitingForCancel = true;
        emit waitingForCancelChanged();
        m_uas.stopCalibration();
        if (m_calTypeInProgress == CalTypeAccel)
            m_commands.expect(MAV_CMD_PREFLIGHT_CALIBRATION);
        if (m_calTypeInProgress == CalTypeAccel || m_calTypeInProgress == CalTypePressure) {
            // The vehicle confirms with "calibration cancelled" (or "failed");
            // keep listening for it, but not for ever.
            m_cancelWait.start();
        } else {
            disconnectLinkSignals();
        }
        break;
    }
}

void SensorsComponentController::cancelWaitExpired()
{
    if (!m_waitingForCancel
        || (m_calTypeInProgress != CalTypeAccel && m_calTypeInProgress != CalTypePressure))
        return;
    finishCalibration(FinishCancelled);
    // The vehicle never said it stopped: the station stops waiting, and says
    // that the vehicle's own state is not known (a note of the station's,
    // after the run: no word of the vehicle).
    appendStatusLog(LocalStrings::getInstance()->getLocalTextValue(
                        QStringLiteral("sensorCalCancelNotConfirmed")),
                    true);
    emit accelCalCancelSignal();
    disconnectLinkSignals();
}

void SensorsComponentController::rebootVehicle(int answerWaitMs)
{
    disconnectLinkSignals();
    // A reboot the sender refuses (the vehicle armed now, or nobody asked the
    // operator) leaves the vehicle up and the link open; the sender says why.
    CommandSender::Command c;
    c.command = MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN;
    c.params = {1, 0, 0, 0, 0, 0, 0};
    if (!CommandSender::instance()->refusalOf(c).isEmpty()) {
        sendCommand(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN, c.params, false, answerWaitMs);
        m_commands.expect(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN);
        return;
    }
    // The reboot is expected of the vehicle as the request leaves, and ends
    // with it (the vehicle model's): this controller may be gone by then
    // (the parameter reset's is destroyed at once).
    sendCommand(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN, {1, 0, 0, 0, 0, 0, 0}, false, answerWaitMs);
    m_commands.expect(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN);
    // The link is let go only after the command has left: a write handed over
    // from another thread is queued on the link's thread before this call, and
    // the link still has its event-loop turn to push the bytes out. Nothing of
    // this controller is captured, as the parameter reset destroys it at once.
    MySerialPort *link = m_link;
    QMetaObject::invokeMethod(
        link, [link] { link->disconnectDevice(true); }, Qt::QueuedConnection);
}

// ------------------------------------------------------------ status texts

void SensorsComponentController::startOrientationRun()
{
    emit setAllCalButtonsEnabled(false);
    setCancelButtonEnabled(true);
    markAllSidesDone();
    for (int i = 0; i < SideCount; ++i) {
        m_done[i] = false;
        m_inProgress[i] = false;
        m_visible[i] = true;
    }
    emit orientationCalSidesDoneChanged();
    emit orientationCalSidesVisibleChanged();
    emit orientationCalSidesInProgressChanged();
    m_showOrientationCalArea = true;
    emit showOrientationCalAreaChanged();
}

void SensorsComponentController::trackOrientation(const QString &lower)
{
    if (lower == QLatin1String("place vehicle level and press any key."))
        startOrientationRun();
    static const QString kPrefix = QStringLiteral("place vehicle ");
    if (!lower.startsWith(kPrefix))
        return;
    const QString rest = lower.mid(kPrefix.size());
    struct Row
    {
        const char *start;
        int done;       // -1: none
        int inProgress; // the side now asked for
    };
    static const Row kRows[] = {
        {"level", -1, SideDown},
        {"on its left", SideDown, SideLeft},
        {"on its right", SideLeft, SideRight},
        {"nose down", SideRight, SideNoseDown},
        {"nose up", SideNoseDown, SideTailDown},
        {"on its back", SideTailDown, SideUpsideDown},
    };
    for (const Row &row : kRows) {
        if (!rest.startsWith(QLatin1String(row.start)))
            continue;
        if (row.done >= 0) {
            m_done[row.done] = true;
            m_inProgress[row.done] = false;
        }
        m_inProgress[row.inProgress] = true;
        if (row.inProgress == SideRight)
            emit rightStart();
        break;
    }
    emit orientationCalSidesDoneChanged();
    emit orientationCalSidesInProgressChanged();
    emit orientationCalSidesRotateChanged();
}

void SensorsComponentController::handleStatusTextMessage(int severity, QString text)
{
    Q_UNUSED(severity)
    if (text.contains(QLatin1String("PreArm:")) || text.contains(QLatin1String("EKF")))
        return;

    static const QStringList kLeftStart = {kInitialising, kPlaceLevel, kPlaceLeft, kPlaceRight,
                                           kPlaceNoseDown, kPlaceNoseUp, kPlaceBack,
                                           QStringLiteral("eg"), QStringLiteral("deg"),
                                           QStringLiteral("iomcu_fail")};
    if (kLeftStart.contains(text))
        emit leftStart();
    else if (text == QLatin1String("Calibration FAILED"))
        emit calibrationFailed();

    if (text == QLatin1String("Hold the vehicle in its level flight position.")
        || text == kInitialising || text == QLatin1String("trim over maximum of 10 degrees")
        || text.contains(QLatin1String("Level Horizon Completed"))
        || text.contains(QLatin1String("Trim OK:")))
        emit updtLevlImage();
    else if (text == QLatin1String("Requesting pressure calibration...")
             || text == QLatin1String("Updating barometer calibration")
             || text == QLatin1String("Barometer calibration complete"))
        emit updatePressrImage();

    if (text == kPlaceLevel)
        emit levelMsgStart();
    else if (text == kPlaceLeft)
        emit leftMsgStart();
    else if (text == kPlaceRight)
        emit rightMsgStart();
    else if (text == kPlaceNoseDown)
        emit downMsgStart();
    else if (text == kPlaceNoseUp)
        emit upMsgStart();
    else if (text == kPlaceBack)
        emit backMsgStart();
    else if (text == kInitialising || text == QLatin1String("eg") || text == QLatin1String("deg"))
        emit emptyImage();

    const QString lower = text.toLower();
    if (m_calTypeInProgress == CalTypeAccel)
        trackOrientation(lower);

    QString logged = text;
    logged.replace(QLatin1String("any"), QLatin1String("Next"));
    appendStatusLog(logged);

    if (lower.contains(QLatin1String("calibration successful"))) {
        finishCalibration(FinishSuccess);
        emit accelCalSuccessfullSignal();
        appendStatusLog(QStringLiteral("Accels calibrated requires reboot."), true);
        disconnectLinkSignals();
    } else if (lower.startsWith(QLatin1String("calibration cancelled"))) {
        finishCalibration(m_waitingForCancel ? FinishCancelled : FinishFailed);
        emit accelCalCancelSignal();
        disconnectLinkSignals();
    } else if (lower.startsWith(QLatin1String("calibration failed"))) {
        // A failure that answers our cancel is the end of the cancel.
        if (m_waitingForCancel) {
            finishCalibration(FinishCancelled);
            emit accelCalCancelSignal();
        } else {
            finishCalibration(FinishFailed);
            emit accelCalFailedSignal();
        }
        disconnectLinkSignals();
    } else if (m_calTypeInProgress == CalTypePressure
               && lower.startsWith(QLatin1String("barometer calibration complete"))) {
        emit pressureCalCompletedSignal();
        disconnectLinkSignals();
    } else if (m_calTypeInProgress == CalTypeOnboardCompass) {
        static const QRegularExpression kGood(QStringLiteral("^mag\\([012]\\) good orientation"));
        static const QRegularExpression kBad(
            QStringLiteral("^mag\\([012]\\) internal bad orientation"));
        if (kGood.match(lower).hasMatch()) {
            appendStatusLog(lower);
            emit magCalSuccessfullSignal();
            appendStatusLog(QStringLiteral("Compass Calibration requires reboot"));
            disconnectLinkSignals();
        }
        if (kBad.match(lower).hasMatch()) {
            emit magCalFailedSignal();
            disconnectLinkSignals();
        }
    }
}

// ------------------------------------------------------------ station compass calibration

void SensorsComponentController::setCompassFailureKey(const QString &key)
{
    if (key == m_compassFailureKey)
        return;
    m_compassFailureKey = key;
    emit compassFailureKeyChanged();
}

void SensorsComponentController::handleCompassCalLine(int severity, QString text)
{
    Q_UNUSED(severity)
    if (m_calTypeInProgress != CalTypeOffboardCompass)
        return;
    appendStatusLog(text);
    static const QRegularExpression kProgress(QStringLiteral("progress <(\\d+)>"));
    const QRegularExpressionMatch m = kProgress.match(text);
    if (m.hasMatch())
        UIUpdater::getInstance()->setcompassProgressVal(m.captured(1).toInt());
}

void SensorsComponentController::handleCompassCalFinished(int result)
{
    if (m_calTypeInProgress != CalTypeOffboardCompass)
        return;
    switch (result) {
    case CompassCalWorkerThread::Done:
        finishCalibration(FinishSuccess);
        break;
    case CompassCalWorkerThread::Failed:
        emit magCalFailedSignal();
        finishCalibration(FinishFailed);
        break;
    case CompassCalWorkerThread::NoCompass:
        failCalibration(QStringLiteral("sensorCalNoCompass"));
        break;
    case CompassCalWorkerThread::NoOffsets:
        failCalibration(QStringLiteral("sensorCalNoOffsets"));
        break;
    case CompassCalWorkerThread::NoImu:
        failCalibration(QStringLiteral("sensorCalNoImu"));
        break;
    case CompassCalWorkerThread::NotConfirmed:
        failCalibration(QStringLiteral("sensorCalNotConfirmed"));
        break;
    default:
        finishCalibration(FinishCancelled);
        appendStatusLog(QStringLiteral("Compass calibration cancel"), true);
        break;
    }
}

void SensorsComponentController::failCalibration(const QString &key)
{
    setCompassFailureKey(key);
    const int kind = m_calTypeInProgress;
    if (kind == CalTypeOnboardCompass || kind == CalTypeOffboardCompass)
        emit magCalFailedSignal();
    else
        emit accelCalFailedSignal();
    finishCalibration(FinishFailed);
    disconnectLinkSignals();
}

QString SensorsComponentController::rebootRefusal() const
{
    return m_link->armedFlag() == 1 ? LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("rebootRefusedArmed"))
                                    : QString();
}

QString SensorsComponentController::failureText() const
{
    const QString text = LocalStrings::getInstance()->getLocalTextValue(m_compassFailureKey);
    if (m_compassFailureKey == QLatin1String("sensorCalNotConfirmed"))
        return text + QLatin1Char(' ') + m_compassCal.unconfirmedText();
    return text;
}

void SensorsComponentController::handleLinkLost(bool vehicleSilent)
{
    if (m_calTypeInProgress == CalTypeNone) {
        // A compass start still waiting for the vehicle's answer has none to
        // wait for now.
        disconnectLinkSignals();
        return;
    }
    if (m_calTypeInProgress == CalTypeOffboardCompass)
        m_compassCal.abandonCalibration();
    failCalibration(vehicleSilent ? QStringLiteral("sensorCalVehicleSilent") : QStringLiteral("sensorCalLinkLost"));
}
