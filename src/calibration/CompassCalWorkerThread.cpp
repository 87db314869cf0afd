/*
 * Runs one compass calibration on its own thread and reports through signals. The GUI thread
 * stores IMU messages under m_sampleLock, and the worker reads them under the same lock. run()
 * calls calibrate(), which allocates sample buffers for each present compass. sideLoop() then has
 * the operator hold the vehicle still on each of the six sides, found from the accelerometer by
 * detectOrientation(), and collectSide() records magnetometer points while the vehicle turns. Each
 * compass's points are fitted to a sphere and checked by fitFault(). The negated centres go out
 * through compassOffsetsReady, and calibrationFinished is emitted last.
 */
#include "CompassCalWorkerThread.h"

#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Magnitudes below this count as zero when dividing in the sphere fit.
constexpr float kFitEpsilon = 1.1920929e-7f;

} // namespace

CompassCalWorkerThread::CompassCalWorkerThread(QObject *parent)
    : QThread(parent), m_clock(CalibrationClock::wallClock())
{
}

CompassCalWorkerThread::~CompassCalWorkerThread()
{
    // The owner waits for the run to end before releasing the object; this
    // is the last guard should it not have.
    requestCancel();
    wait();
}

void CompassCalWorkerThread::setPresent(int compass, bool present)
{
    // Only slots 0 to 2 exist; any other index is ignored.
    if (compass >= 0 && compass < 3)
        m_present[compass] = present;
}

void CompassCalWorkerThread::setClock(std::shared_ptr<CalibrationClock> clock)
{
    // A null clock leaves the current one in place, which is the wall clock from the constructor.
    if (clock)
        m_clock = std::move(clock);
}

void CompassCalWorkerThread::storeRawImu(const mavlink_raw_imu_t &raw)
{
    QMutexLocker lock(&m_sampleLock);
    // sideLoop() ends the run with NoImu when this count is still zero after kNoImuLimitMs.
    ++m_rawSamples;
    m_raw = raw;
    // Compass 0 gets its readings from RAW_IMU. Its fields are copied into the same record type
    // the other compasses use, so collectSide() reads all three alike. time_boot_ms and
    // temperature are not copied.
    mavlink_scaled_imu2_t &first = m_compass[0];
    first.xacc = raw.xacc;
    first.yacc = raw.yacc;
    first.zacc = raw.zacc;
    first.xgyro = raw.xgyro;
    first.ygyro = raw.ygyro;
    first.zgyro = raw.zgyro;
    first.xmag = raw.xmag;
    first.ymag = raw.ymag;
    first.zmag = raw.zmag;
}

void CompassCalWorkerThread::storeScaledImu(int compass, const mavlink_scaled_imu2_t &scaled)
{
    // Slots 1 and 2 come from the scaled messages; slot 0 is filled only by storeRawImu().
    if (compass < 1 || compass > 2)
        return;
    QMutexLocker lock(&m_sampleLock);
    m_compass[compass] = scaled;
}

CompassCalWorkerThread::Side CompassCalWorkerThread::classify(int x, int y, int z)
{
    // A side needs one axis beyond ±800 and the other two within ±199. For example, (950, 20,
    // -100) is Back. (600, 0, 0) is Invalid, because no axis passes 800. (-900, 250, 0) is
    // Invalid, because y is not level.
    auto level = [](int v) { return v >= -199 && v <= 199; };
    if (x > 800 && level(y) && level(z))
        return Back;
    if (x < -800 && level(y) && level(z))
        return Front;
    if (y > 800 && level(x) && level(z))
        return Left;
    if (y < -800 && level(x) && level(z))
        return Right;
    if (z > 800 && level(x) && level(y))
        return Up;
    if (z < -800 && level(x) && level(y))
        return Down;
    return Invalid;
}

QString CompassCalWorkerThread::sideName(int side)
{
    static const char *const kNames[] = {"back", "front", "left", "right", "up", "down", "error"};
    // The table is indexed by the side's value, and any value outside Back..Invalid gives "error".
    return QString::fromLatin1(kNames[side >= Back && side <= Invalid ? side : Invalid]);
}

void CompassCalWorkerThread::sphereFit(const float *x, const float *y, const float *z, int n,
                                       int maxIterations, float threshold, float *a, float *b,
                                       float *c)
{
    // Sums the powers and cross products of the samples, then averages them by n; the iteration
    // below uses only these moments. With n of 0, every mean is 0/0, so the centre comes out NaN,
    // which calibrate() reports.
    float xSum = 0, ySum = 0, zSum = 0;
    float x2Sum = 0, y2Sum = 0, z2Sum = 0;
    float x3Sum = 0, y3Sum = 0, z3Sum = 0;
    float xySum = 0, xzSum = 0, yzSum = 0;
    float x2ySum = 0, x2zSum = 0, y2xSum = 0, y2zSum = 0, z2xSum = 0, z2ySum = 0;
    for (int i = 0; i < n; ++i) {
        const float x2 = x[i] * x[i];
        const float y2 = y[i] * y[i];
        const float z2 = z[i] * z[i];
        xSum += x[i];
        ySum += y[i];
        zSum += z[i];
        x2Sum += x2;
        y2Sum += y2;
        z2Sum += z2;
        x3Sum += x2 * x[i];
        y3Sum += y2 * y[i];
        z3Sum += z2 * z[i];
        xySum += x[i] * y[i];
        xzSum += x[i] * z[i];
        yzSum += y[i] * z[i];
        x2ySum += x2 * y[i];
        x2zSum += x2 * z[i];
        y2xSum += y2 * x[i];
        y2zSum += y2 * z[i];
        z2xSum += z2 * x[i];
        z2ySum += z2 * y[i];
    }
    const float N = static_cast<float>(n);
    const float mx = xSum / N, my = ySum / N, mz = zSum / N;
    const float mx2 = x2Sum / N, my2 = y2Sum / N, mz2 = z2Sum / N;
    const float mx3 = x3Sum / N, my3 = y3Sum / N, mz3 = z3Sum / N;
    const float mxy = xySum / N, mxz = xzSum / N, myz = yzSum / N;
    const float mx2y = x2ySum / N, mx2z = x2zSum / N, my2x = y2xSum / N, my2z = y2zSum / N,
                mz2x = z2xSum / N, mz2y = z2ySum / N;

    const float F0 = mx2 + my2 + mz2;
    const float F1 = 0.5f * F0;
    const float F2 = -8.0f * (mx3 + my2x + mz2x);
    const float F3 = -8.0f * (mx2y + my3 + mz2y);
    const float F4 = -8.0f * (mx2z + my2z + mz3);

    // The centre starts at the centroid of the samples.
    float A = mx, B = my, C = mz;
    float QS = A * A + B * B + C * C;
    float QB = -2.0f * (A * mx + B * my + C * mz);
    float R = F0 + QB + QS;
    float Q0 = 0.5f * (QS - R);
    float Q1 = F1 + Q0;
    float Q2 = 8.0f * (QS - R + QB + F0);

    for (int i = 0; i < maxIterations; ++i) {
        float dA = Q2 + 16.0f * (A * A - 2.0f * A * mx + mx2);
        float dB = Q2 + 16.0f * (B * B - 2.0f * B * my + my2);
        float dC = Q2 + 16.0f * (C * C - 2.0f * C * mz + mz2);
        // A divisor near zero is replaced by 1, so a step never divides by almost nothing.
        if (std::fabs(dA) < kFitEpsilon)
            dA = 1.0f;
        if (std::fabs(dB) < kFitEpsilon)
            dB = 1.0f;
        if (std::fabs(dC) < kFitEpsilon)
            dC = 1.0f;
        const float An =
            A - (F2 + 16.0f * (B * mxy + C * mxz + mx * (-A * A - Q0) + A * (mx2 + Q1 - C * mz - B * my)))
                    / dA;
        const float Bn =
            B - (F3 + 16.0f * (A * mxy + C * myz + my * (-B * B - Q0) + B * (my2 + Q1 - A * mx - C * mz)))
                    / dB;
        const float Cn =
            C - (F4 + 16.0f * (A * mxz + B * myz + mz * (-C * C - Q0) + C * (mz2 + Q1 - A * mx - B * my)))
                    / dC;
        // This is the squared length of the step. calibrate() passes a threshold of 0, so there
        // the loop stops early only on a step of exactly zero; otherwise it runs all
        // kFitIterations.
        const float change = (An - A) * (An - A) + (Bn - B) * (Bn - B) + (Cn - C) * (Cn - C);
        if (change <= threshold)
            break;
        A = An;
        B = Bn;
        C = Cn;
        // The Q terms depend on the centre, so they are recomputed for the next step.
        QS = A * A + B * B + C * C;
        QB = -2.0f * (A * mx + B * my + C * mz);
        R = F0 + QB + QS;
        Q0 = 0.5f * (QS - R);
        Q1 = F1 + Q0;
        Q2 = 8.0f * (QS - R + QB + F0);
    }
    *a = A;
    *b = B;
    *c = C;
}

namespace {

// Eigenvalues of a symmetric 3 x 3 matrix (closed form), the smallest first.
void symmetricEigenvalues(const double m[3][3], double out[3])
{
    // p1 is the sum of the squared off-diagonal entries. When it is zero, the matrix is diagonal
    // and its sorted diagonal is the answer; for example, diag(1, 4, 2) gives {1, 2, 4}.
    const double p1 = m[0][1] * m[0][1] + m[0][2] * m[0][2] + m[1][2] * m[1][2];
    const double q = (m[0][0] + m[1][1] + m[2][2]) / 3.0;
    if (p1 == 0.0) {
        double d[3] = {m[0][0], m[1][1], m[2][2]};
        std::sort(d, d + 3);
        std::copy(d, d + 3, out);
        return;
    }
    const double p2 = (m[0][0] - q) * (m[0][0] - q) + (m[1][1] - q) * (m[1][1] - q)
                      + (m[2][2] - q) * (m[2][2] - q) + 2.0 * p1;
    const double p = std::sqrt(p2 / 6.0);
    double b[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            b[i][j] = (m[i][j] - (i == j ? q : 0.0)) / p;
    const double det = b[0][0] * (b[1][1] * b[2][2] - b[1][2] * b[2][1])
                       - b[0][1] * (b[1][0] * b[2][2] - b[1][2] * b[2][0])
                       + b[0][2] * (b[1][0] * b[2][1] - b[1][1] * b[2][0]);
    // B = (M - qI)/p has eigenvalues 2cos(phi + 2πk/3). Clamping det(B)/2 to [-1, 1] keeps acos
    // defined when rounding pushes it past the bound.
    const double r = std::clamp(det / 2.0, -1.0, 1.0);
    const double phi = std::acos(r) / 3.0;
    const double pi = 3.14159265358979323846;
    const double largest = q + 2.0 * p * std::cos(phi);
    const double smallest = q + 2.0 * p * std::cos(phi + 2.0 * pi / 3.0);
    out[0] = smallest;
    // The trace equals 3q, so the middle eigenvalue is the trace minus the other two.
    out[1] = 3.0 * q - largest - smallest;
    out[2] = largest;
}

} // namespace

QString CompassCalWorkerThread::fitFault(const float *x, const float *y, const float *z, int n,
                                         float a, float b, float c)
{
    // Returns an empty string when the fit is acceptable, and otherwise the reason. The radius is
    // the mean distance of the samples from the centre. It must lie within kMinRadius..kMaxRadius,
    // and the RMS deviation from it must stay within kMaxResidualShare of it.
    if (n <= 0)
        return QStringLiteral("no samples");
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c))
        return QStringLiteral("NaN in sphere fit");
    double sum = 0;
    double mean[3] = {};
    for (int i = 0; i < n; ++i) {
        const double dx = double(x[i]) - a, dy = double(y[i]) - b, dz = double(z[i]) - c;
        sum += std::sqrt(dx * dx + dy * dy + dz * dz);
        mean[0] += double(x[i]) / n;
        mean[1] += double(y[i]) / n;
        mean[2] += double(z[i]) / n;
    }
    const double radius = sum / n;
    double squares = 0;
    double spread[3][3] = {};
    for (int i = 0; i < n; ++i) {
        const double dx = double(x[i]) - a, dy = double(y[i]) - b, dz = double(z[i]) - c;
        const double off = std::sqrt(dx * dx + dy * dy + dz * dz) - radius;
        squares += off * off;
        const double p[3] = {double(x[i]) - mean[0], double(y[i]) - mean[1], double(z[i]) - mean[2]};
        // spread is the covariance of the samples about their own mean, not about the fitted
        // centre.
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                spread[r][k] += p[r] * p[k] / n;
    }
    const double residual = std::sqrt(squares / n);
    if (radius < kMinRadius || radius > kMaxRadius)
        return QStringLiteral("field strength %1 outside %2 to %3")
            .arg(qRound(radius))
            .arg(double(kMinRadius))
            .arg(double(kMaxRadius));
    if (residual > kMaxResidualShare * radius)
        return QStringLiteral("samples stray %1 from the fitted sphere of radius %2")
            .arg(qRound(residual))
            .arg(qRound(radius));
    double eigen[3];
    symmetricEigenvalues(spread, eigen);
    // The smallest eigenvalue is the variance along the flattest direction. If every sample has
    // the same z, that variance is 0 and the run fails. The limit scales with radius squared, so
    // it is independent of the field strength.
    if (eigen[0] < kMinSpread * radius * radius)
        return QStringLiteral("samples do not go round the sphere (turn the vehicle on every side)");
    return QString();
}

void CompassCalWorkerThread::run()
{
    // The side flags, progress and sample counts start from zero on the worker thread before
    // calibrate() reads them.
    m_sidesDone = 0;
    m_rawSamples = 0;
    for (int i = 0; i < 3; ++i)
        m_sampleCount[i] = 0;
    for (bool &done : m_sideDone)
        done = false;

    const int result = calibrate();
    // The closing lines are only for Done. Because the signal is emitted last, the controller
    // receives it after every line of the run.
    if (result == Done) {
        say(QStringLiteral("[cal] progress <100>"));
        say(QStringLiteral("[cal] calibration done: mag"));
    }
    m_result = result;
    emit calibrationFinished(result);
}

int CompassCalWorkerThread::calibrate()
{
    // With no compass present, the run ends before anything is allocated.
    if (!m_present[0] && !m_present[1] && !m_present[2]) {
        say(QStringLiteral("[cal] ERROR: no compass present (COMPASS_DEV_ID, COMPASS_DEV_ID2 and "
                           "COMPASS_DEV_ID3 are 0)"));
        return NoCompass;
    }
    float *buffers[3][3] = {};
    int result = Done;
    for (int c = 0; c < 3; ++c) {
        if (!m_present[c])
            continue;
        for (int axis = 0; axis < 3; ++axis) {
            // With nothrow, a failed allocation gives Failed instead of an exception. Allocation
            // still goes on for the remaining buffers, and release() frees them all. An absent
            // compass keeps null buffers.
            buffers[c][axis] = new (std::nothrow) float[kMaxPoints];
            if (!buffers[c][axis]) {
                say(QStringLiteral("[cal] ERROR: out of memory"));
                result = Failed;
            }
        }
    }
    // Called on every path after allocation; delete[] on a null pointer does nothing.
    auto release = [&buffers] {
        for (auto &compass : buffers) {
            for (float *&axis : compass) {
                delete[] axis;
                axis = nullptr;
            }
        }
    };
    if (result != Done) {
        release();
        return result;
    }

    result = sideLoop(buffers);
    if (result != Done) {
        release();
        return result;
    }

    float centre[3][3] = {};
    for (int c = 0; c < 3; ++c) {
        if (!m_present[c])
            continue;
        // Each compass is fitted to its own m_sampleCount points. An absent compass keeps a centre
        // of (0, 0, 0).
        sphereFit(buffers[c][0], buffers[c][1], buffers[c][2], static_cast<int>(m_sampleCount[c]),
                  kFitIterations, 0.0f, &centre[c][0], &centre[c][1], &centre[c][2]);
        if (std::isnan(centre[c][0]) || std::isnan(centre[c][1]) || std::isnan(centre[c][2])) {
            say(QStringLiteral("[cal] ERROR: NaN in sphere fit for mag %1").arg(c));
            result = Failed;
            continue;
        }
        // A stuck sensor or samples that do not go round fit some centre all
        // the same: such offsets would be garbage, and nothing is written.
        const QString fault = fitFault(buffers[c][0], buffers[c][1], buffers[c][2],
                                       static_cast<int>(m_sampleCount[c]), centre[c][0],
                                       centre[c][1], centre[c][2]);
        if (!fault.isEmpty()) {
            say(QStringLiteral("[cal] ERROR: mag %1: %2").arg(c).arg(fault));
            // A fault in one compass does not stop the others being checked, so each one gets its
            // own line. The run is still Failed, and no offsets are emitted.
            result = Failed;
        }
    }
    release();

    if (result == Done) {
        int handedOn = 0;
        for (int c = 0; c < 3; ++c) {
            if (!m_present[c])
                continue;
            // The offsets are the negated centre. For example, a centre of (120, -40, 300) gives
            // x:-120 y:40 z:-300.
            const float x = -centre[c][0], y = -centre[c][1], z = -centre[c][2];
            say(QStringLiteral("[cal] mag #%1 off: x:%2 y:%3 z:%4")
                    .arg(c)
                    .arg(QString::number(x, 'g', 6), QString::number(y, 'g', 6),
                         QString::number(z, 'g', 6)));
            const bool nonZero = centre[c][0] != 0 || centre[c][1] != 0 || centre[c][2] != 0;
            // Emitted for every present compass; nonZero tells the controller whether to write
            // them.
            emit compassOffsetsReady(c, x, y, z, nonZero);
            handedOn += nonZero ? 1 : 0;
        }
        // Offsets of (0, 0, 0) are not written: a run that writes none has
        // calibrated nothing.
        if (handedOn == 0) {
            say(QStringLiteral("[cal] ERROR: no offsets to write"));
            result = NoOffsets;
        }
    }
    return result;
}

int CompassCalWorkerThread::sideLoop(float *buffers[3][3])
{
    // Skipped once after the pause that follows a side, since the flag was tested just before it.
    bool checkCancel = true;
    const qint64 startMs = m_clock->nowMs();
    for (;;) {
        if (checkCancel && m_cancel)
            return Cancelled;
        // Without the accelerometer no side is ever told: said, not waited
        // for in a loop of "hold still".
        if (m_rawSamples == 0 && m_clock->nowMs() - startMs >= kNoImuLimitMs) {
            say(QStringLiteral("[cal] ERROR: the vehicle sent no raw IMU readings in %1 s")
                    .arg(kNoImuLimitMs / 1000));
            return NoImu;
        }
        checkCancel = true;
        bool allDone = true;
        QString pending;
        // Collects the names of the sides not yet done, for example " left up", indexed by Side
        // value.
        for (int s = 0; s < kSides; ++s) {
            if (!m_sideDone[s]) {
                allDone = false;
                pending += QLatin1Char(' ') + sideName(s);
            }
        }
        if (allDone)
            return Done;
        say(QStringLiteral("[cal] pending:%1").arg(pending));
        say(QStringLiteral("[cal] hold vehicle still on a pending side"));

        // Blocks until the vehicle has been still long enough or a cancel arrives. An Invalid side
        // loops back and prints the pending list again.
        const Side side = detectOrientation();
        if (side == Invalid) {
            say(QStringLiteral("[cal] detected motion, hold still..."));
            continue;
        }
        if (m_sideDone[side]) {
            say(QStringLiteral("%1 side already completed").arg(sideName(side)));
            say(QStringLiteral("rotate to a pending side"));
            continue;
        }
        say(QStringLiteral("[cal] %1 orientation detected").arg(sideName(side)));
        // A Cancelled result from the collection ends the loop; the side is marked done only after
        // a full collection.
        const int collected = collectSide(side, buffers);
        if (collected != Done)
            return collected;
        say(QStringLiteral("[cal] %1 side done, rotate to a different side").arg(sideName(side)));
        m_sideDone[side] = true;
        sleepUs(kPauseAfterSideUs);
        if (m_cancel)
            return Cancelled;
        checkCancel = false; // just tested
    }
}

CompassCalWorkerThread::Side CompassCalWorkerThread::detectOrientation()
{
    // The previous reading starts at (0, 0, 0), so the first pass counts as still only when the
    // reading is near zero.
    int px = 0, py = 0, pz = 0;
    bool still = false;
    qint64 stillSince = 0;
    for (;;) {
        int x, y, z;
        {
            QMutexLocker lock(&m_sampleLock);
            x = m_raw.xacc;
            y = m_raw.yacc;
            z = m_raw.zacc;
        }
        // A reading counts as still when every axis is within kStillTolerance of the previous one.
        // Any movement restarts the still period.
        const bool isStill = std::abs(x - px) <= kStillTolerance
                             && std::abs(y - py) <= kStillTolerance
                             && std::abs(z - pz) <= kStillTolerance;
        bool decide = false;
        if (isStill && still) {
            // The side is decided once stillness has lasted longer than kStillPeriodMs. A cancel
            // forces a decision on the current reading, and the caller then sees the cancel at its
            // next check.
            decide = m_clock->nowMs() - stillSince > kStillPeriodMs || m_cancel;
        } else if (isStill) {
            still = true;
            stillSince = m_clock->nowMs();
        } else {
            still = false;
        }
        if (decide || m_cancel) {
            const Side side = classify(x, y, z);
            if (side == Invalid)
                say(QStringLiteral("[cal] ERROR: invalid orientation"));
            return side;
        }
        px = x;
        py = y;
        pz = z;
        sleepUs(1000);
    }
}

int CompassCalWorkerThread::collectSide(int side, float *buffers[3][3])
{
    const QString name = sideName(side);
    say(QStringLiteral("[cal] Rotate vehicle around the detected orientation"));
    say(QStringLiteral("[cal] Continue rotation for %1 seconds").arg(kSecondsPerSide));
    // Spreads kPointsPerSide points evenly over kSecondsPerSide seconds.
    const qint64 intervalUs = qint64(kSecondsPerSide) * 1000000 / kPointsPerSide;
    if (m_cancel)
        return Cancelled;
    for (int k = 1; k <= kPointsPerSide; ++k) {
        for (int c = 0; c < 3; ++c) {
            // A full buffer only stops that compass collecting; the side's timing still goes on.
            if (!m_present[c] || m_sampleCount[c] >= quint32(kMaxPoints))
                continue;
            int16_t mx, my, mz;
            {
                QMutexLocker lock(&m_sampleLock);
                mx = m_compass[c].xmag;
                my = m_compass[c].ymag;
                mz = m_compass[c].zmag;
            }
            // Takes the latest stored reading, so the same values are recorded again if no new
            // message arrived in the interval.
            const quint32 i = m_sampleCount[c]++;
            buffers[c][0][i] = static_cast<float>(mx);
            buffers[c][1][i] = static_cast<float>(my);
            buffers[c][2][i] = static_cast<float>(mz);
        }
        // Progress combines the sides already done with the share of this side. For example, with
        // 2 sides done and k = 20, int(33.33) + int(8.0) gives 41.
        const int progress = static_cast<int>(static_cast<float>(m_sidesDone) * 100.0f / 6.0f)
                             + static_cast<int>(static_cast<float>(k) / 40.0f * 16.0f);
        say(QStringLiteral("[cal] %1 side calibration: progress <%2>").arg(name).arg(progress));
        sleepUs(intervalUs);
        // After the last point, the side ends once its interval has passed, with no further cancel
        // check.
        if (k == kPointsPerSide)
            break;
        if (m_cancel)
            return Cancelled;
    }
    say(QStringLiteral("[cal] %1 side done, rotate to a different side").arg(name));
    // Counts completed sides for progress; the sixth side gives 100.
    ++m_sidesDone;
    say(QStringLiteral("[cal] progress <%1>")
            .arg(static_cast<int>(static_cast<float>(m_sidesDone) * 100.0f / 6.0f)));
    return Done;
}
