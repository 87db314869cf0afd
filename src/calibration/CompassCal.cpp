#include "CompassCal.h"

#include "CompassCalWorkerThread.h"
#include "CompassSensorParameters.h"
#include "FramePacker.h"
#include "LocalStrings.h"
#include "MySerialPort.h"
#include "ParamWrite.h"
#include "SensorsComponent.h"
#include "VehicleIds.h"

CompassCal::CompassCal(QObject *parent)
    : QObject(parent), m_link(MySerialPort::getInstance()), m_clock(CalibrationClock::wallClock())
{
    connect(&m_confirmation, &ParamConfirmation::reported, this, &CompassCal::confirmationReported);
}

CompassCal::~CompassCal()
{
    stopWorker();
}

bool CompassCal::isRunning() const
{
    return m_worker && m_worker->isRunning();
}

void CompassCal::stopWorker()
{
    if (!m_worker)
        return;
    // The worker looks at its cancel flag at least every 250 ms, and its
    // sleeps end early on it: a bounded wait, and no thread left behind.
    m_worker->requestCancel();
    m_worker->wait();
    delete m_worker;
    m_worker = nullptr;
}

void CompassCal::requestRawSensorStream(int streamId, int rate)
{
    // Addressed to the vehicle, as the link's own stream requests are: an
    // autopilot of system 1 ignores a request for any other system.
    mavlink_request_data_stream_t r {};
    r.req_message_rate = static_cast<uint16_t>(rate);
    r.target_system = VehicleIds::system();
    r.target_component = VehicleIds::kAutopilot;
    r.req_stream_id = static_cast<uint8_t>(streamId);
    // A negative rate: the stream is stopped (the operator asks for none).
    r.start_stop = rate < 0 ? 0 : 1;
    if (rate < 0)
        r.req_message_rate = 0;
    m_link->sendMaskedBytes(SK_PACK(MySerialPort::getMavlinkSystemIDValue(),
                                    kStreamRequestComponent, REQUEST_DATA_STREAM, r));
}

void CompassCal::endStream(bool tellVehicle)
{
    disconnect(m_link, &MySerialPort::mavlinkRawImu, this, &CompassCal::handleMavlinkRawImu);
    disconnect(m_link, &MySerialPort::mavlinkScaledImu2, this,
               &CompassCal::handleMavlinkScaledImu2);
    disconnect(m_link, &MySerialPort::mavlinkScaledImu3, this,
               &CompassCal::handleMavlinkScaledImu3);
    // Back to the rate the operator chose in the link settings, or stopped
    // when the operator asks for none.
    if (m_streamRaised && tellVehicle)
        requestRawSensorStream(kRawSensorStream, m_link->rawSensorsStreamRate());
    m_streamRaised = false;
}

void CompassCal::startCalibration()
{
    stopWorker();
    if (m_batchOpen || m_confirming)
        dropConfirmation();
    m_unconfirmedText.clear();

    requestRawSensorStream(kRawSensorStream, kCalibrationRateHz);
    m_streamRaised = true;
    connect(m_link, &MySerialPort::mavlinkRawImu, this, &CompassCal::handleMavlinkRawImu,
            Qt::UniqueConnection);
    connect(m_link, &MySerialPort::mavlinkScaledImu2, this, &CompassCal::handleMavlinkScaledImu2,
            Qt::UniqueConnection);
    connect(m_link, &MySerialPort::mavlinkScaledImu3, this, &CompassCal::handleMavlinkScaledImu3,
            Qt::UniqueConnection);
    emitVehicleTextCompassMessage(QStringLiteral("[cal] calibration started: mag"));

    m_worker = new CompassCalWorkerThread();
    // All three are queued to this thread, in the order the worker emits them:
    // a compass's offsets are written before the closing lines arrive. What a
    // replaced worker said last may still be queued; it belongs to its own
    // run and is dropped.
    const quint64 run = ++m_run;
    connect(m_worker, &CompassCalWorkerThread::vehicleTextThreadMessage, this,
            [this, run](int severity, const QString &text) {
                if (run == m_run)
                    emit vehicleTextCompassMessage(severity, text);
            });
    connect(m_worker, &CompassCalWorkerThread::compassOffsetsReady, this,
            [this, run](int compass, float x, float y, float z, bool nonZero) {
                if (run == m_run)
                    writeOffsets(compass, x, y, z, nonZero);
            });
    connect(m_worker, &CompassCalWorkerThread::calibrationFinished, this, [this, run](int result) {
        if (run == m_run)
            workerFinished(result);
    });

    static const char *const kDevIds[3] = {"COMPASS_DEV_ID", "COMPASS_DEV_ID2", "COMPASS_DEV_ID3"};
    for (int c = 0; c < 3; ++c)
        m_worker->setPresent(c, SensorsComponent::parameterOrZero(m_reader,
                                                                  QString::fromLatin1(kDevIds[c]))
                                    > 0);
    m_worker->setClock(m_clock);
    m_worker->start(QThread::InheritPriority);
}

void CompassCal::cancelCalibration()
{
    if (m_worker)
        m_worker->requestCancel();
    endStream(true);
    if (m_confirming) {
        // The worker is done; only the echoes were awaited. Their report is
        // no longer asked for, and the run ends here as cancelled.
        dropConfirmation();
        emitVehicleTextCompassMessage(QStringLiteral("[cal] calibration cancelled"));
        emit calibrationFinished(CompassCalWorkerThread::Cancelled);
        return;
    }
    emitVehicleTextCompassMessage(QStringLiteral("[cal] calibration cancelled"));
}

void CompassCal::abandonCalibration()
{
    // The run's later lines and its end belong to no run any more. The
    // worker is waited for (a bounded wait) rather than left running: it
    // must not outlive the clock and the samples of the run it served.
    ++m_run;
    stopWorker();
    endStream(false);
    if (m_batchOpen || m_confirming)
        dropConfirmation();
}

void CompassCal::dropConfirmation()
{
    m_batchOpen = false;
    m_confirming = false;
    // An empty set closes at once; its report finds nothing awaited.
    m_confirmation.begin();
    m_confirmation.finish(QString());
}

void CompassCal::workerFinished(int result)
{
    endStream(true);
    if (result != CompassCalWorkerThread::Done || !m_batchOpen) {
        if (m_batchOpen)
            dropConfirmation();
        emit calibrationFinished(result);
        return;
    }
    // Learning would overwrite the new offsets in flight: turned off with
    // them, and confirmed with them.
    ParamWrite::write(m_reader, QStringLiteral("COMPASS_LEARN"), 0);
    m_batchOpen = false;
    m_confirming = true;
    m_confirmedMarker = QStringLiteral("confirmed:%1").arg(m_run);
    m_confirmation.finish(m_confirmedMarker);
}

void CompassCal::confirmationReported(const QString &message)
{
    if (!m_confirming)
        return;
    m_confirming = false;
    // The vehicle held every value already: nothing was sent, and it has the
    // calibration.
    const QString nothingChanged =
        LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("nothingChanged"));
    if (message == m_confirmedMarker || message == nothingChanged) {
        emit calibrationFinished(CompassCalWorkerThread::Done);
        return;
    }
    m_unconfirmedText = message;
    emit calibrationFinished(CompassCalWorkerThread::NotConfirmed);
}

void CompassCal::handleMavlinkRawImu(mavlink_message_t msg)
{
    if (!m_worker)
        return;
    mavlink_raw_imu_t raw;
    mavlink_msg_raw_imu_decode(&msg, &raw); // zero-extends a short payload
    m_worker->storeRawImu(raw);
}

void CompassCal::handleMavlinkScaledImu2(mavlink_message_t msg)
{
    if (!m_worker)
        return;
    mavlink_scaled_imu2_t scaled;
    mavlink_msg_scaled_imu2_decode(&msg, &scaled);
    m_worker->storeScaledImu(1, scaled);
}

void CompassCal::handleMavlinkScaledImu3(mavlink_message_t msg)
{
    if (!m_worker)
        return;
    mavlink_scaled_imu3_t s3;
    mavlink_msg_scaled_imu3_decode(&msg, &s3);
    mavlink_scaled_imu2_t scaled {};
    scaled.time_boot_ms = s3.time_boot_ms;
    scaled.xacc = s3.xacc;
    scaled.yacc = s3.yacc;
    scaled.zacc = s3.zacc;
    scaled.xgyro = s3.xgyro;
    scaled.ygyro = s3.ygyro;
    scaled.zgyro = s3.zgyro;
    scaled.xmag = s3.xmag;
    scaled.ymag = s3.ymag;
    scaled.zmag = s3.zmag;
    scaled.temperature = s3.temperature;
    m_worker->storeScaledImu(2, scaled);
}

void CompassCal::emitVehicleTextCompassMessage(QString text)
{
    emit vehicleTextCompassMessage(6, text);
}

void CompassCal::writeOffsets(int compass, float x, float y, float z, bool nonZero)
{
    if (!nonZero)
        return;
    // The run's writes are one set: the first opens it, the worker's end
    // closes it and waits for the echoes.
    if (!m_batchOpen) {
        m_confirmation.begin();
        m_batchOpen = true;
    }
    CompassSensorParameters *params = CompassSensorParameters::instance();
    switch (compass) {
    case 0: params->setCompassOffset1(x, y, z); break;
    case 1: params->setCompassOffset2(x, y, z); break;
    case 2: params->setCompassOffset3(x, y, z); break;
    default: break;
    }
}
