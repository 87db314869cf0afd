#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

#include <skyhold/mavlink.h>

#include "CalibrationClock.h"
#include "ParamConfirmation.h"
#include "ReadDatabase.h"

class CompassCalWorkerThread;
class MySerialPort;

// The controller of the station's compass calibration, on the GUI thread:
// asks the vehicle for its raw-sensor stream, feeds the IMU messages into the
// worker's records, starts and cancels the worker, and writes the offsets the
// worker fits to the vehicle. Building one starts nothing and touches no link.
//
// Every run ends the same way, whatever ends it (done, failed, cancelled,
// the link lost): the IMU slots are let go and the raw-sensor stream goes
// back to its idle rate, once (unless the link is gone: nobody would hear). A run that wrote offsets counts as done only
// when the vehicle echoed every write it made (the offsets and COMPASS_LEARN);
// otherwise it ends NotConfirmed, with the words of the confirmation in
// unconfirmedText().
class CompassCal : public QObject
{
    Q_OBJECT
public:
    // The raw-sensor stream and its rates while calibrating and afterwards.
    static constexpr int kRawSensorStream = 1;
    static constexpr int kCalibrationRateHz = 10;
    // The link's default raw-sensor rate; a run ends at the operator's own.
    static constexpr int kIdleRateHz = 2;
    // Component id in the header of the stream requests.
    static constexpr uint8_t kStreamRequestComponent = 9;

    explicit CompassCal(QObject *parent = nullptr);
    // Cancels a running worker and waits for it: no thread outlives this object.
    ~CompassCal() override;

    // Starts a calibration; a worker still running is cancelled and waited
    // for first, so that none is ever left unreachable.
    void startCalibration();
    void cancelCalibration();
    // The link is gone: the worker is stopped without a word to the vehicle
    // (a request on a closed link reaches nobody; the next vehicle starts at
    // its own rates). Its run ends with no calibrationFinished.
    void abandonCalibration();
    void requestRawSensorStream(int streamId, int rate);

    // Test seam: the clock of the workers started from now on.
    void setClock(std::shared_ptr<CalibrationClock> clock) { m_clock = std::move(clock); }
    CompassCalWorkerThread *worker() const { return m_worker; }
    bool isRunning() const;
    // The run's writes were sent and their echoes are awaited.
    bool awaitingConfirmation() const { return m_confirming; }
    // What the vehicle confirmed and did not, for a NotConfirmed end.
    QString unconfirmedText() const { return m_unconfirmedText; }
    // Test seam: how long the echoes of a run's writes are awaited.
    void setConfirmationTimeouts(const ParamConfirmation::Timeouts &t) { m_confirmation.setTimeouts(t); }

public slots:
    void handleMavlinkRawImu(mavlink_message_t msg);
    void handleMavlinkScaledImu2(mavlink_message_t msg);
    void handleMavlinkScaledImu3(mavlink_message_t msg);
    void emitVehicleTextCompassMessage(QString text);

signals:
    // Every "[cal]" line of the controller and the worker (severity 6).
    void vehicleTextCompassMessage(int severity, QString text);
    // The worker's run ended with a CompassCalWorkerThread::Result, after its
    // last line and, for Done, after the vehicle echoed every write of the run
    // (NotConfirmed when it did not).
    void calibrationFinished(int result);

private:
    void writeOffsets(int compass, float x, float y, float z, bool nonZero);
    void workerFinished(int result);
    void confirmationReported(const QString &message);
    // Forgets the run's writes: no outcome of theirs is awaited any more.
    void dropConfirmation();
    // Lets go of the IMU slots; back to the idle rate when `tellVehicle`.
    void endStream(bool tellVehicle);
    void stopWorker();
    void storeScaled(int compass, const mavlink_message_t &msg);

    MySerialPort *m_link;
    ReadDatabase m_reader;
    CompassCalWorkerThread *m_worker = nullptr;
    quint64 m_run = 0; // the run whose worker's signals count
    std::shared_ptr<CalibrationClock> m_clock;
    bool m_streamRaised = false;
    // The run's writes (between the first offsets and the worker's end).
    ParamConfirmation m_confirmation;
    bool m_batchOpen = false;
    bool m_confirming = false;
    QString m_confirmedMarker;
    QString m_unconfirmedText;
};
