#pragma once

#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

#include <skyhold/mavlink.h>

#include "CalibrationClock.h"

// The station's own compass calibration, on a thread of its own: guides the
// operator through the six sides by "[cal]" lines, samples the magnetometers
// while the vehicle turns about each side, fits a sphere per compass and hands
// the negated centres on as offsets.
//
// The worker touches no timer and no link object. Everything it says leaves
// through its signals (queued to the GUI thread by whoever connects them);
// the samples come in through the store functions, called on the GUI thread
// under the sample lock.
class CompassCalWorkerThread : public QThread
{
    Q_OBJECT
public:
    // NoCompass: no compass is present, so the run ends at once (six sides
    // turned for nothing would end in a success that wrote nothing).
    // NoOffsets: the fit ran, but no compass had offsets to hand on.
    // NotConfirmed is the controller's (CompassCal): the offsets were handed
    // on, but the vehicle did not echo every write.
    // NoImu: the vehicle sent no RAW_IMU within kNoImuLimitMs, so no side
    // can ever be told.
    enum Result { Done = 0, Failed = 1, Cancelled = 2, NoCompass = 3, NoOffsets = 4, NotConfirmed = 5,
                  NoImu = 6 };
    enum Side { Back = 0, Front, Left, Right, Up, Down, Invalid };

    static constexpr int kSides = 6;
    static constexpr int kPointsPerSide = 40;
    static constexpr int kSecondsPerSide = 10;
    static constexpr int kMaxPoints = kSides * kPointsPerSide;
    static constexpr int kFitIterations = 100;
    // A still reading differs from the one before by at most this on every axis.
    static constexpr int kStillTolerance = 99;
    // A side must be held still for longer than this before it is taken.
    static constexpr qint64 kStillPeriodMs = 1000;
    static constexpr qint64 kPauseAfterSideUs = 200000;
    // The raw IMU stream is asked at 10 Hz when the run starts: none within
    // this long means the vehicle does not send it.
    static constexpr qint64 kNoImuLimitMs = 10000;

    explicit CompassCalWorkerThread(QObject *parent = nullptr);
    ~CompassCalWorkerThread() override;

    // Set before start(), only read afterwards.
    void setPresent(int compass, bool present);
    bool isPresent(int compass) const { return m_present[compass]; }
    void setClock(std::shared_ptr<CalibrationClock> clock);

    void requestCancel() { m_cancel = true; }
    bool isCancelRequested() const { return m_cancel; }

    // Sample intake: RAW_IMU fills the raw record and the first compass's
    // record, SCALED_IMU2 the second's, SCALED_IMU3 the third's.
    void storeRawImu(const mavlink_raw_imu_t &raw);
    void storeScaledImu(int compass, const mavlink_scaled_imu2_t &scaled);

    // Counts and result of the last run (read after the thread finished).
    quint32 sampleCount(int compass) const { return m_sampleCount[compass]; }
    int result() const { return m_result; }

    // The side a still accelerometer reading selects (Invalid for none).
    static Side classify(int x, int y, int z);
    static QString sideName(int side);
    // Least-squares sphere centre of n points, in single precision.
    static void sphereFit(const float *x, const float *y, const float *z, int n, int maxIterations,
                          float threshold, float *a, float *b, float *c);
    // Why a fitted centre cannot be trusted, or empty when it can: the mean
    // distance of the points from it (the field strength) lies outside
    // kMinRadius..kMaxRadius, the points stray from that sphere by more than
    // kMaxResidualShare of its radius (root mean square), or the points do
    // not go round it (a stuck sensor, a flat ring, a narrow cap): along
    // some direction their variance is below kMinSpread times the radius
    // squared (points spread over the whole sphere give 1/3 in every one).
    static QString fitFault(const float *x, const float *y, const float *z, int n, float a,
                            float b, float c);
    // The field strengths the autopilot's own calibration accepts, in its
    // units (milligauss).
    static constexpr float kMinRadius = 150.0f;
    static constexpr float kMaxRadius = 950.0f;
    static constexpr float kMaxResidualShare = 0.15f;
    static constexpr double kMinSpread = 0.025;

signals:
    // Every line of the worker, always with severity 6.
    void vehicleTextThreadMessage(int severity, QString text);
    // The offsets of one present compass (the negated centre), emitted right
    // after its offsets line; nonZero is false for a centre of (0, 0, 0).
    void compassOffsetsReady(int compass, float x, float y, float z, bool nonZero);
    // The run ended (after all its lines) with a Result.
    void calibrationFinished(int result);

protected:
    void run() override;

private:
    int calibrate();
    int sideLoop(float *buffers[3][3]);
    Side detectOrientation();
    int collectSide(int side, float *buffers[3][3]);
    void say(const QString &text) { emit vehicleTextThreadMessage(6, text); }
    void sleepUs(qint64 us) { m_clock->sleepUs(us, m_cancel); }

    bool m_present[3] = {false, false, false};
    mutable QMutex m_sampleLock;
    mavlink_raw_imu_t m_raw {};
    mavlink_scaled_imu2_t m_compass[3] {};
    std::atomic_bool m_cancel {false};
    std::atomic<quint32> m_rawSamples {0};
    std::shared_ptr<CalibrationClock> m_clock;

    // Per run.
    quint32 m_sidesDone = 0;
    quint32 m_sampleCount[3] = {0, 0, 0};
    bool m_sideDone[kSides] = {};
    int m_result = Done;
};
