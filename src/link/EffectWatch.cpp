#include "EffectWatch.h"

bool EffectWatch::Reports::armed() const
{
    // Armed is the safety-armed bit alone (MAV_MODE_FLAG_SAFETY_ARMED).
    return heartbeat && (baseMode & 0x80) != 0;
}

EffectWatch::EffectWatch(QObject *parent) : QObject(parent)
{
    m_clock.start();
}

int EffectWatch::indexOf(int command, bool said) const
{
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries.at(i).effect.command == command
            && (m_entries.at(i).state == State::Said) == said)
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
    const int at = indexOf(command, false);
    if (at < 0 || m_entries.at(at).state != State::Requested)
        return;
    Entry &e = m_entries[at];
    if (e.effect.shown(m_reports)) {
        m_entries.remove(at);
        return;
    }
    e.state = State::Accepted;
    e.reports = 0;
    e.deadline = m_clock.elapsed()
                 + qMax(1, e.effect.slow ? m_timings.slowShowWithinMs : m_timings.showWithinMs);
}

void EffectWatch::withdraw(int command)
{
    const int at = indexOf(command, false);
    if (at >= 0)
        m_entries.remove(at);
}

void EffectWatch::heartbeat(uint8_t baseMode, uint32_t customMode)
{
    m_reports.heartbeat = true;
    m_reports.baseMode = baseMode;
    m_reports.customMode = customMode;
    judge(Evidence::Heartbeat);
}

void EffectWatch::position(int32_t relativeAltMm)
{
    m_reports.position = true;
    m_reports.relativeAltMm = relativeAltMm;
    judge(Evidence::Position);
}

void EffectWatch::mountOrientation(float pitchDeg, float yawDeg)
{
    m_reports.mount = true;
    m_reports.mountPitch = pitchDeg;
    m_reports.mountYaw = yawDeg;
    judge(Evidence::Mount);
}

void EffectWatch::servoOutputs(uint16_t servo9)
{
    m_reports.servoOutputs = true;
    m_reports.servo9 = servo9;
    judge(Evidence::ServoOutputs);
}

bool EffectWatch::stillTrue(const Entry &e) const
{
    if (e.effect.shown(m_reports))
        return false;
    return !e.effect.stillTrue || e.effect.stillTrue(e.atVerdict, m_reports);
}

void EffectWatch::judge(Evidence arrived)
{
    const qint64 now = m_clock.elapsed();
    // Signals go out once the list is settled: a listener may send the next
    // command from its slot.
    QVector<int> late;
    QVector<QPair<int, QString>> verdicts;
    for (int i = 0; i < m_entries.size();) {
        Entry &e = m_entries[i];
        switch (e.state) {
        case State::Requested:
            // A command not yet answered may still be refused, and the state
            // it asks for may come from elsewhere.
            break;
        case State::Said:
            if (!stillTrue(e)) {
                late.append(e.effect.command);
                m_entries.remove(i);
                continue;
            }
            break;
        case State::Accepted: {
            if (e.effect.shown(m_reports)) {
                m_entries.remove(i);
                continue;
            }
            if (e.effect.evidence != arrived)
                break;
            ++e.reports;
            if (e.reports < m_timings.reportsBeforeVerdict || e.deadline > now)
                break;
            const QString words = e.effect.words(m_reports);
            if (words.isEmpty()) {
                // Nothing reported to judge by: neither said nor kept.
                m_entries.remove(i);
                continue;
            }
            // The newest words of a command replace any it had.
            const int before = indexOf(e.effect.command, true);
            e.state = State::Said;
            e.atVerdict = m_reports;
            verdicts.append({e.effect.command, words});
            if (before >= 0) {
                m_entries.remove(before);
                if (before < i)
                    continue; // the entry moved to i
            }
            break;
        }
        }
        ++i;
    }
    for (int command : late)
        emit shownLate(command);
    for (const auto &v : verdicts)
        emit notShown(v.first, v.second);
}

void EffectWatch::forget()
{
    m_entries.clear();
    m_reports = Reports();
}

bool EffectWatch::waiting() const
{
    for (const Entry &e : m_entries)
        if (e.state == State::Accepted)
            return true;
    return false;
}

bool EffectWatch::waiting(int command) const
{
    const int at = indexOf(command, false);
    return at >= 0 && m_entries.at(at).state == State::Accepted;
}

bool EffectWatch::said(int command) const
{
    return indexOf(command, true) >= 0;
}
