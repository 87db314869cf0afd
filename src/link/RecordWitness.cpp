#include "RecordWitness.h"

#include "LinkLifetime.h"

RecordWitness *RecordWitness::s_instance = nullptr;

RecordWitness *RecordWitness::instance()
{
    if (!s_instance)
        s_instance = new RecordWitness();
    return s_instance;
}

RecordWitness::RecordWitness(QObject *parent) : QObject(parent)
{
    // Every end of a vehicle (link closed or pulled, silence, another
    // vehicle, a restart, two on one id) is one end here.
    connect(LinkLifetime::getInstance(), &LinkLifetime::ended, this, &RecordWitness::vehicleEnded);
    connect(LinkLifetime::getInstance(), &LinkLifetime::began, this, &RecordWitness::vehicleEnded);
    connect(&m_reask, &QTimer::timeout, this, &RecordWitness::reask);
}

void RecordWitness::reask()
{
    if (m_pending.isEmpty() || m_reasked >= m_timings.reasks) {
        m_reask.stop();
        return;
    }
    ++m_reasked;
    emit wantProof();
}

RecordWitness::~RecordWitness()
{
    if (s_instance == this)
        s_instance = nullptr;
}

qint64 RecordWitness::witness()
{
    const State state = m_state ? m_state() : State();
    if (!state.provable)
        return 0;
    // An event of another epoch than the ones waiting: those are left by a
    // vehicle that ended without a word here.
    if (!m_pending.isEmpty() && m_pending.last().epoch != state.epoch)
        vehicleEnded();
    const qint64 ticket = m_nextTicket++;
    const bool first = m_pending.isEmpty();
    m_pending.append({ticket, state.epoch, state.nowUs});
    // Only a question asked after the event proves who did it: asked now
    // for the first one waiting, at the next re-ask for those after it (a
    // vehicle that says much is asked once a re-ask, not once a word).
    m_reasked = 0;
    if (first) {
        m_reask.start(m_timings.reaskMs);
        emit wantProof();
    }
    return ticket;
}

void RecordWitness::proven(int epoch, qint64 askedUs, const QString &droneId)
{
    if (m_pending.isEmpty())
        return;
    if (m_pending.first().epoch != epoch) {
        vehicleEnded();
        return;
    }
    qint64 upTo = 0;
    while (!m_pending.isEmpty() && m_pending.first().atUs < askedUs)
        upTo = m_pending.takeFirst().ticket;
    if (upTo > 0)
        emit owned(upTo, droneId);
}

void RecordWitness::vehicleEnded()
{
    if (m_pending.isEmpty())
        return;
    const qint64 upTo = m_pending.last().ticket;
    m_pending.clear();
    emit unowned(upTo);
}
