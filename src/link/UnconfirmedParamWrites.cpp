/*
 * Keeps one deadline per parameter name on a monotonic clock and drives a single single-shot timer
 * at the earliest one. add, left and remove change deadlines and then call schedule, which
 * restarts the timer or stops it when nothing waits. When the timer fires, expireDue takes the
 * overdue names, earliest first, gives those still held at the writer another full wait, and hands
 * the rest to expireNow, which removes each one and emits expired.
 */
#include "UnconfirmedParamWrites.h"

#include <QVector>

#include <algorithm>
#include <limits>
#include <utility>

UnconfirmedParamWrites::UnconfirmedParamWrites(QObject *parent) : QObject(parent)
{
    m_clock.start();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &UnconfirmedParamWrites::expireDue);
}

void UnconfirmedParamWrites::add(const QString &name, double sent)
{
    // Inserting an existing name replaces its entry, so a repeated write overwrites the sent value
    // and restarts its wait.
    m_pending.insert(name, {sent, m_clock.elapsed() + m_waitMs});
    schedule();
}

void UnconfirmedParamWrites::left(const QString &name)
{
    const auto it = m_pending.find(name);
    if (it == m_pending.end())
        return;
    it->due = m_clock.elapsed() + m_waitMs;
    schedule();
}

void UnconfirmedParamWrites::remove(const QString &name)
{
    if (m_pending.remove(name) > 0)
        schedule();
}

void UnconfirmedParamWrites::expireNow(const QStringList &names)
{
    for (const QString &name : names) {
        // A receiver may end or start other waits: each name is looked up anew.
        if (m_pending.remove(name) > 0)
            emit expired(name);
    }
    schedule();
}

void UnconfirmedParamWrites::expireAll()
{
    // With the largest limit every entry is due, so all waits end in deadline order.
    expireNow(dueBy(std::numeric_limits<qint64>::max()));
}

void UnconfirmedParamWrites::clear()
{
    m_pending.clear();
    // No expired() is emitted here.
    m_timer.stop();
}

QStringList UnconfirmedParamWrites::dueBy(qint64 limit) const
{
    QVector<std::pair<qint64, QString>> due;
    for (auto it = m_pending.constBegin(); it != m_pending.constEnd(); ++it)
        if (it.value().due <= limit)
            due.append({it.value().due, it.key()});
    // Pairs sort by deadline, then by name: deadlines 5000 and 3000 put the 3000 name first.
    std::sort(due.begin(), due.end());
    QStringList names;
    for (const auto &entry : qAsConst(due))
        names.append(entry.second);
    return names;
}

void UnconfirmedParamWrites::expireDue()
{
    const qint64 now = m_clock.elapsed();
    QStringList due = dueBy(now);
    // Not sent yet, so not late: another full wait, and left() restarts it
    // when the frame goes.
    if (m_atWriter) {
        for (auto it = due.begin(); it != due.end();) {
            if (m_atWriter(*it)) {
                m_pending[*it].due = now + m_waitMs;
                it = due.erase(it);
            } else {
                ++it;
            }
        }
    }
    expireNow(due);
}

void UnconfirmedParamWrites::schedule()
{
    if (m_pending.isEmpty()) {
        m_timer.stop();
        return;
    }
    qint64 first = std::numeric_limits<qint64>::max();
    for (const Pending &p : qAsConst(m_pending))
        first = std::min(first, p.due);
    // A deadline already past gives 0 and fires on the next event-loop turn; far deadlines are
    // capped at the int range.
    m_timer.start(int(qBound<qint64>(0, first - m_clock.elapsed(), std::numeric_limits<int>::max())));
}
