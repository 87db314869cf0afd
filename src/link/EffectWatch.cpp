#include "EffectWatch.h"

#include <limits>

bool EffectWatch::Reports::armed() const
{
    // Armed is the safety-armed bit alone (MAV_MODE_FLAG_SAFETY_ARMED).
    return heartbeat && (baseMode & 0x80) != 0;
}

EffectWatch::EffectWatch(QObject *parent) : QObject(parent)
{
    m_clock.start();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &EffectWatch::expire);
}

int EffectWatch::indexOf(int command) const
{
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries.at(i).effect.command == command)
            return i;
    return -1;
}

void EffectWatch::requested(const Effect &e)
{
    withdraw(e.command);
    Entry entry;
    entry.effect = e;
    m_entries.append(entry);
}

void EffectWatch::accepted(int command)
{
    const int at = indexOf(command);
    if (at < 0 || m_entries.at(at).accepted)
        return;
    Entry &e = m_entries[at];
    if (e.effect.shown(m_reports)) {
        m_entries.remove(at);
        return;
    }
    e.accepted = true;
    e.deadline = m_clock.elapsed()
                 + qMax(1, e.effect.slow ? m_timings.slowShowWithinMs : m_timings.showWithinMs);
    armTimer();
}

void EffectWatch::withdraw(int command)
{
    const int at = indexOf(command);
    if (at < 0)
        return;
    m_entries.remove(at);
    armTimer();
}

void EffectWatch::heartbeat(uint8_t baseMode, uint32_t customMode)
{
    m_reports.heartbeat = true;
    m_reports.baseMode = baseMode;
    m_reports.customMode = customMode;
    judge();
}

void EffectWatch::position(int32_t relativeAltMm)
{
    m_reports.position = true;
    m_reports.relativeAltMm = relativeAltMm;
    judge();
}

void EffectWatch::mountOrientation(float pitchDeg, float yawDeg)
{
    m_reports.mount = true;
    m_reports.mountPitch = pitchDeg;
    m_reports.mountYaw = yawDeg;
    judge();
}

void EffectWatch::servoOutputs(uint16_t servo9)
{
    m_reports.servoOutputs = true;
    m_reports.servo9 = servo9;
    judge();
}

void EffectWatch::judge()
{
    // Only accepted effects count: a command not yet answered may still be
    // refused, and the state it asks for may come from elsewhere.
    for (int i = 0; i < m_entries.size();) {
        const Entry &e = m_entries.at(i);
        if (e.accepted && e.effect.shown(m_reports)) {
            const bool said = e.said;
            const int command = e.effect.command;
            m_entries.remove(i);
            if (said)
                emit shownLate(command);
        } else {
            ++i;
        }
    }
    armTimer();
}

void EffectWatch::expire()
{
    const qint64 now = m_clock.elapsed();
    for (int i = 0; i < m_entries.size(); ++i) {
        Entry &e = m_entries[i];
        if (!e.accepted || e.said || e.deadline > now)
            continue;
        const QString words = e.effect.words(m_reports);
        if (words.isEmpty()) {
            // Nothing reported to judge by: neither said nor kept.
            m_entries.remove(i--);
            continue;
        }
        e.said = true;
        emit notShown(e.effect.command, words);
    }
    armTimer();
}

void EffectWatch::armTimer()
{
    qint64 first = std::numeric_limits<qint64>::max();
    for (const Entry &e : m_entries)
        if (e.accepted && !e.said)
            first = qMin(first, e.deadline);
    if (first == std::numeric_limits<qint64>::max()) {
        m_timer.stop();
        return;
    }
    m_timer.start(int(qBound<qint64>(0, first - m_clock.elapsed(), 24 * 3600 * 1000)));
}

void EffectWatch::forget()
{
    m_entries.clear();
    m_reports = Reports();
    m_timer.stop();
}

bool EffectWatch::waiting() const
{
    for (const Entry &e : m_entries)
        if (e.accepted && !e.said)
            return true;
    return false;
}

bool EffectWatch::waiting(int command) const
{
    const int at = indexOf(command);
    return at >= 0 && m_entries.at(at).accepted && !m_entries.at(at).said;
}
