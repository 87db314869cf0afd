#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// Who did what the record keeps. A vehicle's event (armed, disarmed, a mode
// change, a warning it sent) is kept under the drone that did it, or under
// none when the station cannot tell which drone that was; the drone id
// known at the moment is no proof of it (a vehicle that took the link with
// no gap is heard as the old one until it answers who it is).
//
// - An event heard while the vehicle is in doubt, being identified, shares
//   its system id with another, or gives no identity to prove is nobody's
//   for good (ticket 0).
// - Any other event is witnessed (a ticket) and waits for the proof: the
//   vehicle's answers to a question asked after it, naming the identity it
//   holds (ActionProof). Then every ticket witnessed before that question
//   is that vehicle's (owned). The end of the vehicle before such an answer
//   (another one answered, it restarted, two share its id, the link ended)
//   leaves them nobody's (unowned): whatever it did last cannot be told
//   from what the next one did.
// - A witnessed event asks for a question (wantProof); one still waiting
//   asks again every `reaskMs`, `reasks` times (an answer lost, or paired
//   with an older question that was never answered, proves nothing), then
//   waits for the steady pace. The link's pace bounds how often.
//
// The link manager tells it the state and the answers; the record listens.
// GUI thread.
class RecordWitness : public QObject
{
    Q_OBJECT
public:
    struct State
    {
        // A vehicle on the link, confirmed, alone on its system id, with an
        // identity to prove.
        bool provable = false;
        // Its epoch: a ticket is proven only by an answer of the same one.
        int epoch = 0;
        // Now, on the proof's clock (µs).
        qint64 nowUs = 0;
    };

    struct Timings
    {
        // Within the answer's bound, and for longer than a question is
        // remembered unanswered: once the questions whose answers were lost
        // are forgotten, the answers pair with their own questions again.
        int reaskMs = 1000;
        int reasks = 6;
    };

    static RecordWitness *instance();
    void setTimings(const Timings &t) { m_timings = t; }
    ~RecordWitness() override;

    // How the link manager reads the vehicle's state (none installed: no
    // vehicle, every event nobody's).
    void setStateReader(std::function<State()> reader) { m_state = std::move(reader); }

    // An event is kept now: its ticket (> 0) while it waits for the proof,
    // 0 when it is nobody's.
    qint64 witness();
    // An answer proved the vehicle of `epoch`, whose drone id is `droneId`
    // ("" none), for everything before `askedUs` (the proven question).
    void proven(int epoch, qint64 askedUs, const QString &droneId);
    // The vehicle ended: what waits is nobody's.
    void vehicleEnded();
    bool waiting() const { return !m_pending.isEmpty(); }

signals:
    // Every ticket up to `upTo` is the drone's (`droneId`).
    void owned(qint64 upTo, const QString &droneId);
    // Every ticket up to `upTo` is nobody's.
    void unowned(qint64 upTo);
    void wantProof();

private:
    explicit RecordWitness(QObject *parent = nullptr);
    struct Pending
    {
        qint64 ticket = 0;
        int epoch = 0;
        qint64 atUs = 0;
    };
    void reask();

    static RecordWitness *s_instance;
    Timings m_timings;
    QTimer m_reask;
    int m_reasked = 0;
    std::function<State()> m_state;
    QList<Pending> m_pending;
    qint64 m_nextTicket = 1;
};
