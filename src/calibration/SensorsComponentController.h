#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QTimer>

#include <array>

#include "CommandOutcome.h"
#include "CompassCal.h"
#include "ReadDatabase.h"
#include "SensorsComponent.h"
#include "UAS.h"

class MySerialPort;

// The sensor calibrations the vehicle runs itself (six-position
// accelerometer, onboard compass, level horizon, ground pressure), the
// station's own compass calibration when the vehicle refuses the onboard one,
// and the reboot. A calibration listens to the vehicle's status texts and
// command results only while it runs, and turns them into properties and
// signals for the sensor pages: pictures, side flags and a running log.
//
// One instance per page that declares it; everything runs on the GUI thread.
class SensorsComponentController : public QObject
{
    Q_OBJECT

    Q_PROPERTY(QQuickItem *statusLog READ statusLog WRITE setStatusLog)
    Q_PROPERTY(QQuickItem *progressBar READ progressBar WRITE setProgressBar)
    Q_PROPERTY(QQuickItem *nextButton READ nextButton WRITE setNextButton)
    Q_PROPERTY(QQuickItem *cancelButton READ cancelButton WRITE setCancelButton)
    Q_PROPERTY(QQuickItem *orientationCalAreaHelpText READ orientationCalAreaHelpText WRITE setOrientationCalAreaHelpText)
    Q_PROPERTY(bool compassSetupNeeded READ compassSetupNeeded NOTIFY setupNeededChanged)
    Q_PROPERTY(bool accelSetupNeeded READ accelSetupNeeded NOTIFY setupNeededChanged)
    Q_PROPERTY(bool levelHorizonSetupNeeded READ levelHorizonSetupNeeded NOTIFY setupNeededChanged)
    Q_PROPERTY(bool pressureSetupNeeded READ pressureSetupNeeded NOTIFY setupNeededChanged)
    Q_PROPERTY(bool showOrientationCalArea READ showOrientationCalArea WRITE
                   setShowOrientationCalArea NOTIFY showOrientationCalAreaChanged)
    Q_PROPERTY(bool orientationCalDownSideDone READ orientationCalDownSideDone WRITE setOrientationCalDownSideDone NOTIFY orientationCalSidesDoneChanged)
    Q_PROPERTY(bool orientationCalUpsideDownSideDone READ orientationCalUpsideDownSideDone WRITE setOrientationCalUpsideDownSideDone NOTIFY orientationCalSidesDoneChanged)
    Q_PROPERTY(bool orientationCalLeftSideDone READ orientationCalLeftSideDone WRITE setOrientationCalLeftSideDone NOTIFY orientationCalSidesDoneChanged)
    Q_PROPERTY(bool orientationCalRightSideDone READ orientationCalRightSideDone WRITE setOrientationCalRightSideDone NOTIFY orientationCalSidesDoneChanged)
    Q_PROPERTY(bool orientationCalNoseDownSideDone READ orientationCalNoseDownSideDone WRITE setOrientationCalNoseDownSideDone NOTIFY orientationCalSidesDoneChanged)
    Q_PROPERTY(bool orientationCalTailDownSideDone READ orientationCalTailDownSideDone WRITE setOrientationCalTailDownSideDone NOTIFY orientationCalSidesDoneChanged)
    Q_PROPERTY(bool orientationCalDownSideVisible READ orientationCalDownSideVisible WRITE setOrientationCalDownSideVisible NOTIFY orientationCalSidesVisibleChanged)
    Q_PROPERTY(bool orientationCalUpsideDownSideVisible READ orientationCalUpsideDownSideVisible WRITE setOrientationCalUpsideDownSideVisible NOTIFY orientationCalSidesVisibleChanged)
    Q_PROPERTY(bool orientationCalLeftSideVisible READ orientationCalLeftSideVisible WRITE setOrientationCalLeftSideVisible NOTIFY orientationCalSidesVisibleChanged)
    Q_PROPERTY(bool orientationCalRightSideVisible READ orientationCalRightSideVisible WRITE setOrientationCalRightSideVisible NOTIFY orientationCalSidesVisibleChanged)
    Q_PROPERTY(bool orientationCalNoseDownSideVisible READ orientationCalNoseDownSideVisible WRITE setOrientationCalNoseDownSideVisible NOTIFY orientationCalSidesVisibleChanged)
    Q_PROPERTY(bool orientationCalTailDownSideVisible READ orientationCalTailDownSideVisible WRITE setOrientationCalTailDownSideVisible NOTIFY orientationCalSidesVisibleChanged)
    Q_PROPERTY(bool orientationCalDownSideInProgress READ orientationCalDownSideInProgress WRITE setOrientationCalDownSideInProgress NOTIFY orientationCalSidesInProgressChanged)
    Q_PROPERTY(bool orientationCalUpsideDownSideInProgress READ orientationCalUpsideDownSideInProgress WRITE setOrientationCalUpsideDownSideInProgress NOTIFY orientationCalSidesInProgressChanged)
    Q_PROPERTY(bool orientationCalLeftSideInProgress READ orientationCalLeftSideInProgress WRITE setOrientationCalLeftSideInProgress NOTIFY orientationCalSidesInProgressChanged)
    Q_PROPERTY(bool orientationCalRightSideInProgress READ orientationCalRightSideInProgress WRITE setOrientationCalRightSideInProgress NOTIFY orientationCalSidesInProgressChanged)
    Q_PROPERTY(bool orientationCalNoseDownSideInProgress READ orientationCalNoseDownSideInProgress WRITE setOrientationCalNoseDownSideInProgress NOTIFY orientationCalSidesInProgressChanged)
    Q_PROPERTY(bool orientationCalTailDownSideInProgress READ orientationCalTailDownSideInProgress WRITE setOrientationCalTailDownSideInProgress NOTIFY orientationCalSidesInProgressChanged)
    Q_PROPERTY(bool orientationCalDownSideRotate READ orientationCalDownSideRotate WRITE setOrientationCalDownSideRotate NOTIFY orientationCalSidesRotateChanged)
    Q_PROPERTY(bool orientationCalUpsideDownSideRotate READ orientationCalUpsideDownSideRotate WRITE setOrientationCalUpsideDownSideRotate NOTIFY orientationCalSidesRotateChanged)
    Q_PROPERTY(bool orientationCalLeftSideRotate READ orientationCalLeftSideRotate WRITE setOrientationCalLeftSideRotate NOTIFY orientationCalSidesRotateChanged)
    Q_PROPERTY(bool orientationCalRightSideRotate READ orientationCalRightSideRotate WRITE setOrientationCalRightSideRotate NOTIFY orientationCalSidesRotateChanged)
    Q_PROPERTY(bool orientationCalNoseDownSideRotate READ orientationCalNoseDownSideRotate WRITE setOrientationCalNoseDownSideRotate NOTIFY orientationCalSidesRotateChanged)
    Q_PROPERTY(bool orientationCalTailDownSideRotate READ orientationCalTailDownSideRotate WRITE setOrientationCalTailDownSideRotate NOTIFY orientationCalSidesRotateChanged)
    Q_PROPERTY(bool waitingForCancel READ waitingForCancel WRITE setWaitingForCancel NOTIFY waitingForCancelChanged)
    Q_PROPERTY(bool compass1CalSucceeded READ compass1CalSucceeded NOTIFY compass1CalSucceededChanged)
    Q_PROPERTY(bool compass2CalSucceeded READ compass2CalSucceeded NOTIFY compass2CalSucceededChanged)
    Q_PROPERTY(bool compass3CalSucceeded READ compass3CalSucceeded NOTIFY compass3CalSucceededChanged)
    Q_PROPERTY(double compass1CalFitness READ compass1CalFitness NOTIFY compass1CalFitnessChanged)
    Q_PROPERTY(double compass2CalFitness READ compass2CalFitness NOTIFY compass2CalFitnessChanged)
    Q_PROPERTY(double compass3CalFitness READ compass3CalFitness NOTIFY compass3CalFitnessChanged)
    // The LocalStrings key of what the last calibration that failed says
    // about why: "sensorCalFailed", or "sensorCalNoCompass" (no compass
    // declared), "sensorCalNoCompassInUse" (none in use), "sensorCalNoOffsets"
    // (the station's found no offsets to write), "sensorCalNotConfirmed" (the
    // vehicle did not echo the offsets) and "sensorCalLinkLost" (the link
    // went while it ran). The name stays from when only the compass had one.
    Q_PROPERTY(QString compassFailureKey READ compassFailureKey NOTIFY compassFailureKeyChanged)

public:
    enum CalType {
        CalTypeAccel = 0,
        CalTypeOnboardCompass = 1,
        CalTypeOffboardCompass = 2,
        CalTypeLevelHorizon = 3,
        CalTypePressure = 4,
        CalTypeNone = 5,
    };
    Q_ENUM(CalType)

    enum FinishCode { FinishSuccess, FinishFailed, FinishCancelled };

    // Side order of the orientation flags.
    enum SideIndex { SideDown, SideUpsideDown, SideLeft, SideRight, SideNoseDown, SideTailDown, SideCount };

    // How long a cancelled accelerometer or pressure calibration waits for
    // the vehicle's "calibration cancelled" before it ends on its own.
    static constexpr int kCancelWaitMs = 5000;
    // An on-board compass calibration reports its progress several times a
    // second: one that reports none for this long after its start was
    // accepted is not running, and is ended in words.
    static constexpr int kCompassSilenceMs = 20000;

    explicit SensorsComponentController(QObject *parent = nullptr);
    ~SensorsComponentController() override;

    // The item references; a page binds them, the controller stores them.
    QQuickItem *statusLog() const { return m_statusLog; }
    void setStatusLog(QQuickItem *item) { m_statusLog = item; }
    QQuickItem *progressBar() const { return m_progressBar; }
    void setProgressBar(QQuickItem *item) { m_progressBar = item; }
    QQuickItem *nextButton() const { return m_nextButton; }
    void setNextButton(QQuickItem *item) { m_nextButton = item; }
    QQuickItem *cancelButton() const { return m_cancelButton; }
    void setCancelButton(QQuickItem *item) { m_cancelButton = item; }
    QQuickItem *orientationCalAreaHelpText() const { return m_orientationCalAreaHelpText; }
    void setOrientationCalAreaHelpText(QQuickItem *item) { m_orientationCalAreaHelpText = item; }

    bool compassSetupNeeded() const;
    // One compass's state (slot 1 to 3): the same judgement as
    // compassSetupNeeded, for the dashboard's rows. The values are
    // SensorsComponent's, named for QML.
    enum CompassState {
        CompassAbsent = SensorsComponent::CompassAbsent,
        CompassNotUsed = SensorsComponent::CompassNotUsed,
        CompassCalibrated = SensorsComponent::CompassCalibrated,
        CompassNeedsCalibration = SensorsComponent::CompassNeedsCalibration
    };
    Q_ENUM(CompassState)
    Q_INVOKABLE int compassState(int slot) const;
    bool accelSetupNeeded() const;
    bool levelHorizonSetupNeeded() const;
    bool pressureSetupNeeded() const;

    bool showOrientationCalArea() const { return m_showOrientationCalArea; }
    void setShowOrientationCalArea(bool v);
    bool waitingForCancel() const { return m_waitingForCancel; }
    void setWaitingForCancel(bool v);

#define SK_SIDE_ACCESSORS(SIDE, INDEX)                                                             \
    bool orientationCal##SIDE##SideDone() const { return m_done[INDEX]; }                          \
    void setOrientationCal##SIDE##SideDone(bool v)                                                 \
    {                                                                                              \
        setFlag(m_done, INDEX, v, &SensorsComponentController::orientationCalSidesDoneChanged);    \
    }                                                                                              \
    bool orientationCal##SIDE##SideVisible() const { return m_visible[INDEX]; }                    \
    void setOrientationCal##SIDE##SideVisible(bool v)                                              \
    {                                                                                              \
        setFlag(m_visible, INDEX, v,                                                               \
                &SensorsComponentController::orientationCalSidesVisibleChanged);                   \
    }                                                                                              \
    bool orientationCal##SIDE##SideInProgress() const { return m_inProgress[INDEX]; }              \
    void setOrientationCal##SIDE##SideInProgress(bool v)                                           \
    {                                                                                              \
        setFlag(m_inProgress, INDEX, v,                                                            \
                &SensorsComponentController::orientationCalSidesInProgressChanged);                \
    }                                                                                              \
    bool orientationCal##SIDE##SideRotate() const { return m_rotate[INDEX]; }                      \
    void setOrientationCal##SIDE##SideRotate(bool v)                                               \
    {                                                                                              \
        setFlag(m_rotate, INDEX, v, &SensorsComponentController::orientationCalSidesRotateChanged); \
    }

    SK_SIDE_ACCESSORS(Down, SideDown)
    SK_SIDE_ACCESSORS(UpsideDown, SideUpsideDown)
    SK_SIDE_ACCESSORS(Left, SideLeft)
    SK_SIDE_ACCESSORS(Right, SideRight)
    SK_SIDE_ACCESSORS(NoseDown, SideNoseDown)
    SK_SIDE_ACCESSORS(TailDown, SideTailDown)
#undef SK_SIDE_ACCESSORS

    bool compass1CalSucceeded() const { return m_compassCalSucceeded[0]; }
    bool compass2CalSucceeded() const { return m_compassCalSucceeded[1]; }
    bool compass3CalSucceeded() const { return m_compassCalSucceeded[2]; }
    double compass1CalFitness() const { return m_compassCalFitness[0]; }
    double compass2CalFitness() const { return m_compassCalFitness[1]; }
    double compass3CalFitness() const { return m_compassCalFitness[2]; }
    QString compassFailureKey() const { return m_compassFailureKey; }
    // The words of that failure: the key's text, and for writes the vehicle
    // did not confirm, which ones.
    Q_INVOKABLE QString failureText() const;
    // Why the vehicle must not be rebooted now, in words: it is armed (its
    // heartbeat's armed bit), so a restart would stop its motors wherever it
    // is. Empty when nothing stands in the way. A page asks it at the press
    // and again at the operator's Yes.
    Q_INVOKABLE QString rebootRefusal() const;

    // Inspection for tests and tools.
    int calTypeInProgress() const { return m_calTypeInProgress; }
    QString statusLogText() const { return m_statusLogText; }
    CompassCal *compassCal() { return &m_compassCal; }
    // Shortens the wait for the vehicle's answer to a cancel.
    void setCancelWaitMs(int ms) { m_cancelWait.setInterval(ms); }
    // Shortens the wait for an on-board compass calibration's progress.
    void setCompassSilenceMs(int ms) { m_compassSilence.setInterval(ms); }

    // The ends of the reboot and of the accelerometer calibration's start
    // and cancel this controller sent (its signal `refused` with the
    // sender's words naming the command): the outcome line says them; a
    // dialog that must leave its waiting state follows it. A refused reboot
    // leaves no reboot expected on the next link loss; a refused start ends
    // the calibration as failed.
    Q_INVOKABLE QObject *commandOutcome() { return &m_commands; }

signals:
    void showGyroCalAreaChanged();
    void showOrientationCalAreaChanged();
    void orientationCalSidesDoneChanged();
    void orientationCalSidesVisibleChanged();
    void orientationCalSidesInProgressChanged();
    void orientationCalSidesRotateChanged();
    void resetStatusTextArea();
    void waitingForCancelChanged();
    void setupNeededChanged();
    void calibrationComplete(SensorsComponentController::CalType calType);
    void compass1CalSucceededChanged(bool compass1CalSucceeded);
    void compass2CalSucceededChanged(bool compass2CalSucceeded);
    void compass3CalSucceededChanged(bool compass3CalSucceeded);
    void compass1CalFitnessChanged(double compass1CalFitness);
    void compass2CalFitnessChanged(double compass2CalFitness);
    void compass3CalFitnessChanged(double compass3CalFitness);
    void compassFailureKeyChanged();
    void setAllCalButtonsEnabled(bool enabled);
    void accelCalSuccessfullSignal();
    void accelCalFailedSignal();
    void accelCalCancelSignal();
    void magCalSuccessfullSignal();
    void magCalFailedSignal();
    // The operator cancelled the vehicle's own compass calibration.
    void magCalCancelledSignal();
    void levelHorizonCompletedSignal();
    void pressureCalCompletedSignal();
    void accelTextAppendSignal();
    void cancleLevelHorizonCalibrationSignal();
    void accelCompletSignal();
    void leftStart();
    void rightStart();
    void calibrationFailed();
    void updatePressrImage();
    void updtLevlImage();
    void levelMsgStart();
    void leftMsgStart();
    void rightMsgStart();
    void downMsgStart();
    void upMsgStart();
    void backMsgStart();
    void emptyImage();

public slots:
    void handleStatusTextMessage(int severity, QString text);
    void calibrateAccel();
    void calibrateCompass();
    void calibratelevelHorizon();
    void calibratePressure();
    void cancelCalibration();
    void nextClicked();
    // answerWaitMs: the command path's wait for this reboot's answer (0:
    // the sender's bound), for a page that names its own.
    void rebootVehicle(int answerWaitMs = 0);

private slots:
    void handleCompassCalLine(int severity, QString text);
    void handleCompassCalFinished(int result);
    void cancelWaitExpired();
    void handleLinkLost(bool vehicleSilent);

private:
    void connectLinkSignals();
    void disconnectLinkSignals();
    void appendStatusLog(const QString &text, bool closingNote = false);
    void beginCalibration();
    void finishCalibration(FinishCode code);
    void markAllSidesDone();
    void startOrientationRun();
    void trackOrientation(const QString &lower);
    // quiet: the station's own question whether the vehicle calibrates on
    // board, whose every end the page says (a refusal is no failure: the
    // station's own calibration takes over).
    void sendMagCalCommand(bool quiet = false);
    void sendStartMagCal(float mask);
    void sendCommand(uint16_t standardCommand, const std::array<float, 7> &params, bool quiet = false,
                     int waitMs = 0);
    void setCancelButtonEnabled(bool enabled);
    float readParam(const QString &name);
    void setFlag(bool *flags, int index, bool v, void (SensorsComponentController::*notify)());
    void setCompassFailureKey(const QString &key);
    // The vehicle's answer to the question whether it calibrates its
    // compass on board, and to the level-horizon calibration; each told by
    // the sender's end of that one exchange.
    void compassQuestionAnswered(bool accepted);
    void levelHorizonAnswered(bool accepted);
    // Ends the calibration in progress as failed, for the given reason.
    void failCalibration(const QString &key);

    // Guarded: an item of a closed page must not be written through.
    QPointer<QQuickItem> m_statusLog;
    QPointer<QQuickItem> m_progressBar;
    QPointer<QQuickItem> m_nextButton;
    QPointer<QQuickItem> m_cancelButton;
    QPointer<QQuickItem> m_orientationCalAreaHelpText;

    bool m_compassCalSucceeded[3] = {false, false, false};
    float m_compassCalFitness[3] = {0, 0, 0};
    QString m_compassFailureKey = QStringLiteral("sensorCalFailed");

    bool m_done[SideCount] = {};
    bool m_visible[SideCount] = {};
    bool m_inProgress[SideCount] = {};
    bool m_rotate[SideCount] = {};

    QString m_statusLogText;
    bool m_showOrientationCalArea = false;
    int m_calTypeInProgress = CalTypeNone;
    bool m_waitingForCancel = false;

    UAS m_uas;
    CompassCal m_compassCal;
    MySerialPort *m_link;
    ReadDatabase m_reader;
    SensorsComponent *m_sensorsComponent;

    // The placeholders stand in for items no page bound; owned here.
    QQuickItem m_placeholderStatusLog;
    QQuickItem m_placeholderNextButton;
    QQuickItem m_placeholderCancelButton;

    QTimer m_cancelWait;
    QTimer m_compassSilence;
    // Calibrate asked the vehicle whether it calibrates its compass itself
    // and waits for the answer.
    bool m_compassAsked = false;
    CommandOutcome m_commands {this};
};
