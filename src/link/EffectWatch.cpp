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
    // The operator's newer request of the command, accepted, ends a
    // standing verdict on an earlier one (disarm after "arm ... stays
    // disarmed", pump off after "stays off", another mode), unless it asks
    // the same again: that one would say the very words.
    const int standing = indexOf(command, true);
    bool ended = false;
    if (standing >= 0) {
        const Entry &old = m_entries.at(standing);
        const Effect &asked = m_entries.at(at).effect;
        const bool same = asked.words(old.atVerdict) == old.saidWords
                          || (asked.movedWords && asked.movedWords(old.atVerdict) == old.saidWords);
        if (!same) {
            m_entries.remove(standing);
            ended = true;
        }
    }
    const int now = indexOf(command, false);
    Entry &e = m_entries[now];
    if (e.effect.shown(m_reports)) {
        m_entries.remove(now);
    } else {
        e.state = State::Accepted;
        e.reports = 0;
        e.atAccept = m_reports;
        e.deadline = m_clock.elapsed()
                     + qMax(1, e.effect.slow ? m_timings.slowShowWithinMs : m_timings.showWithinMs);
    }
    if (ended)
        emit shownLate(command);
}

void EffectWatch::unanswered(int command)
{
    const int at = indexOf(command, false);
    if (at >= 0 && m_entries.at(at).state == State::Requested)
        m_entries[at].unanswered = true;
}

void EffectWatch::withdraw(int command)
{
    const int at = indexOf(command, false);
    if (at < 0)
        return;
    // Words said for a silence go with the wait they stood for.
    const bool silent = m_entries.at(at).silent;
    m_entries.remove(at);
    if (silent)
        emit shownLate(command);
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

void EffectWatch::servoOutputs(int servo9)
{
    m_reports.servoOutputs = true;
    m_reports.servo9Known = servo9 >= 0;
    m_reports.servo9 = servo9 >= 0 ? uint16_t(servo9) : 0;
    judge(Evidence::ServoOutputs);
}

QString EffectWatch::wordsNow(const Entry &e) const
{
    if (e.effect.movedWords && e.effect.stillTrue
        && !e.effect.stillTrue(e.atAccept, m_reports))
        return e.effect.movedWords(m_reports);
    return e.effect.words(m_reports);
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
    QVector<int> done;
    QVector<QPair<int, QString>> verdicts;
    for (int i = 0; i < m_entries.size();) {
        Entry &e = m_entries[i];
        switch (e.state) {
        case State::Requested:
            // A command not yet answered may still be refused, and the state
            // it asks for may come from elsewhere; one never answered that
            // the vehicle now carries out was done all the same.
            if (e.unanswered && e.effect.shown(m_reports)) {
                done.append(e.effect.command);
                m_entries.remove(i);
                continue;
            }
            break;
        case State::Said:
            if (e.silent && !e.effect.shown(m_reports)) {
                // Heard again without it: judged as from an acceptance now;
                // the silence's words stand until that verdict.
                if (e.effect.evidence == arrived) {
                    e.state = State::Accepted;
                    e.reports = 0;
                    e.atAccept = m_reports;
                    e.deadline = now + qMax(1, e.effect.slow ? m_timings.slowShowWithinMs
                                                             : m_timings.showWithinMs);
                }
                break;
            }
            if (!stillTrue(e)) {
                // Moved on without doing it: where it went is said instead.
                const QString words = e.effect.shown(m_reports) || !e.effect.movedWords
                                          ? QString()
                                          : e.effect.movedWords(m_reports);
                if (words.isEmpty()) {
                    late.append(e.effect.command);
                    m_entries.remove(i);
                    continue;
                }
                e.atVerdict = m_reports;
                e.saidWords = words;
                verdicts.append({e.effect.command, words});
            }
            break;
        case State::Accepted: {
            if (e.effect.shown(m_reports)) {
                // Shown after the silence: its words are no longer true.
                if (e.silent)
                    late.append(e.effect.command);
                m_entries.remove(i);
                continue;
            }
            if (e.effect.evidence != arrived)
                break;
            ++e.reports;
            if (e.reports < m_timings.reportsBeforeVerdict || e.deadline > now)
                break;
            const QString words = wordsNow(e);
            if (words.isEmpty()) {
                // Nothing reported to judge by: neither said nor kept.
                if (e.silent)
                    late.append(e.effect.command);
                m_entries.remove(i);
                continue;
            }
            // The newest words of a command replace any it had.
            const int before = indexOf(e.effect.command, true);
            e.state = State::Said;
            e.silent = false;
            e.atVerdict = m_reports;
            e.saidWords = words;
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
    for (int command : done)
        emit doneUnanswered(command);
    for (const auto &v : verdicts)
        emit notShown(v.first, v.second);
}

QVector<int> EffectWatch::silenced()
{
    QVector<int> commands;
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).state != State::Accepted)
            continue;
        const int command = m_entries.at(i).effect.command;
        // The silence is the command's newest verdict.
        const int before = indexOf(command, true);
        Entry &e = m_entries[i];
        e.state = State::Said;
        e.silent = true;
        e.atVerdict = m_reports;
        e.saidWords.clear();
        commands.append(command);
        if (before >= 0) {
            m_entries.remove(before);
            if (before < i)
                --i;
        }
    }
    return commands;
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
