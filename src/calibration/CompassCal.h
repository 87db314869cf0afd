#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

#include <skyhold/mavlink.h>

#include "CalibrationClock.h"
#include "ReadDatabase.h"

class CompassCalWorkerThread;
class MySerialPort;

// The controller of the station's compass calibration, on the GUI thread:
// asks the vehicle for its raw-sensor stream, feeds the IMU messages into the
// worker's records, starts and cancels the worker, and writes the offsets the
// worker fits to the vehicle. Building one starts nothing and touches no link.
class CompassCal : public QObject
{
    Q_OBJECT
public:
    // The raw-sensor stream and its rates while calibrating and afterwards.
    static constexpr int kRawSensorStream = 1;
    static constexpr int kCalibrationRateHz = 10;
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
    void requestRawSensorStream(int streamId, int rate);

    // Test seam: the clock of the workers started from now on.
    void setClock(std::shared_ptr<CalibrationClock> clock) { m_clock = std::move(clock); }
    CompassCalWorkerThread *worker() const { return m_worker; }
    bool isRunning() const;

public slots:
    void handleMavlinkRawImu(mavlink_message_t msg);
    void handleMavlinkScaledImu2(mavlink_message_t msg);
    void handleMavlinkScaledImu3(mavlink_message_t msg);
    void emitVehicleTextCompassMessage(QString text);

signals:
    // Every "[cal]" line of the controller and the worker (severity 6).
    void vehicleTextCompassMessage(int severity, QString text);
    // The worker's run ended with a CompassCalWorkerThread::Result, after its
    // last line and after its offsets were written.
    void calibrationFinished(int result);

private:
    void writeOffsets(int compass, float x, float y, float z, bool nonZero);
    void stopWorker();
    void storeScaled(int compass, const mavlink_message_t &msg);

    MySerialPort *m_link;
    ReadDatabase m_reader;
    CompassCalWorkerThread *m_worker = nullptr;
    quint64 m_run = 0; // the run whose worker's signals count
    std::shared_ptr<CalibrationClock> m_clock;
};
