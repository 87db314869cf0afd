#include "ActionProof.h"

#include <utility>

ActionProof::ActionProof(QObject *parent) : QObject(parent)
{
    m_bound.setSingleShot(true);
    connect(&m_bound, &QTimer::timeout, this, &ActionProof::timedOut);
}

bool ActionProof::hold(const QByteArray &frame, int epoch)
{
    const bool first = m_held.isEmpty();
    m_held.append({frame, epoch});
    if (first) {
        m_asked.start();
        m_bound.start(qMax(1, m_timings.answerBoundMs));
    }
    return first;
}

QList<ActionProof::Held> ActionProof::takeAll()
{
    m_bound.stop();
    return std::exchange(m_held, {});
}
