#pragma once

// A virtual clock for the station's compass calibration that moves in
// lock-step with the simulated vehicle: when the worker sleeps, the clock asks
// the vehicle for the IMU samples of every 100 ms tick up to the end of the
// sleep, waits until each has come back through the real link and the real
// intake slots, and only then lets the worker go on. A minute of calibration
// runs in a fraction of a second and always takes the same course.
//
// Hooks run on the GUI thread at a chosen virtual time, before the worker
// wakes past it (to cancel or destroy mid-run).

#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QPointer>
#include <QWaitCondition>

#include <functional>
#include <map>

#include "CalibrationClock.h"
#include "MySerialPort.h"
#include "SimVehicleCalibration.h"

class LockstepClock : public QObject, public CalibrationClock
{
    Q_OBJECT
public:
    static constexpr qint64 kTickUs = 100000; // the vehicle's 10 Hz

    LockstepClock(SimCalibration *sim, MySerialPort *link) : m_sim(sim)
    {
        // Queued: by the time this runs, the intake slot connected directly
        // to the same signal has taken the sample.
        connect(link, &MySerialPort::mavlinkScaledImu3, this, &LockstepClock::imuArrived,
                Qt::QueuedConnection);
    }

    qint64 nowMs() override
    {
        QMutexLocker lock(&m_mutex);
        return m_nowUs / 1000;
    }

    void sleepUs(qint64 us, const std::atomic_bool &cancel) override
    {
        QMutexLocker lock(&m_mutex);
        const qint64 target = m_nowUs + us;
        m_targetUs = target;
        QMetaObject::invokeMethod(this, &LockstepClock::advance, Qt::QueuedConnection);
        // The short real-time slices let a cancel (or a teardown) through.
        while (m_nowUs < target && !cancel)
            m_moved.wait(&m_mutex, 2);
    }

    qint64 nowUs() const
    {
        QMutexLocker lock(&m_mutex);
        return m_nowUs;
    }

    // Runs fn on the GUI thread once the clock is to pass timeUs.
    void at(qint64 timeUs, std::function<void()> fn) { m_hooks.emplace(timeUs, std::move(fn)); }

private:
    void advance()
    {
        // A step queued by a run that ended may arrive after its vehicle
        // went (the next case connects another): nothing to drive then.
        if (m_waitingForTick || !m_sim)
            return;
        qint64 target;
        {
            QMutexLocker lock(&m_mutex);
            target = m_targetUs;
            if (target <= m_nowUs)
                return;
        }
        if (m_nextTickUs <= target) {
            m_waitingForTick = true;
            m_sim->sendImuAt(m_nextTickUs);
            return;
        }
        while (!m_hooks.empty() && m_hooks.begin()->first <= target) {
            auto fn = m_hooks.begin()->second;
            m_hooks.erase(m_hooks.begin());
            fn();
        }
        QMutexLocker lock(&m_mutex);
        m_nowUs = qMax(m_nowUs, target);
        m_moved.wakeAll();
    }

    void imuArrived(mavlink_message_t msg)
    {
        if (!m_waitingForTick
            || mavlink_msg_scaled_imu3_get_time_boot_ms(&msg) != quint32(m_nextTickUs / 1000))
            return;
        m_waitingForTick = false;
        m_nextTickUs += kTickUs;
        advance();
    }

    QPointer<SimCalibration> m_sim;
    mutable QMutex m_mutex;
    QWaitCondition m_moved;
    qint64 m_nowUs = 0;
    qint64 m_targetUs = 0;
    // GUI thread only.
    qint64 m_nextTickUs = 0;
    bool m_waitingForTick = false;
    std::multimap<qint64, std::function<void()>> m_hooks;
};
