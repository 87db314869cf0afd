#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

// When the vehicle is asked who it is. One place decides, so that the
// questions are bounded in rate whatever asks for them:
//
// - never more than one set of questions per `minIntervalMs`; one asked
//   sooner (askNow) goes out as soon as the bound allows, never lost;
// - in doubt, asked again every `doubtRetryMs` until the verdict: one lost
//   answer is asked again, not waited for until the bound;
// - a vehicle on the link that has not said who it is is asked again with
//   a backoff (1, 2, 4 ... s, at most the steady pace): an answer lost at its
//   start is asked again, and a vehicle that cannot answer is not pressed;
// - otherwise at the steady pace (`steadyMs`): a vehicle swapped for another
//   with no sign (no gap, close boot times) is found within that time even
//   when nobody acts.
//
// The link manager gives the state (State) and sends the questions at ask().
// GUI thread.
class IdentityPace : public QObject
{
    Q_OBJECT
public:
    struct Timings
    {
        int minIntervalMs = 500;
        int doubtRetryMs = 1000;
        int steadyMs = 10000;
        int unknownFirstMs = 1000;
    };
    struct State
    {
        bool onLink = false;
        bool inDoubt = false;
        bool identityKnown = false;
    };

    explicit IdentityPace(std::function<State()> state, QObject *parent = nullptr);

    void setTimings(const Timings &t);
    Timings timings() const { return m_timings; }
    // Asked now (a doubt began, an action waits for the answer).
    void askNow();
    // A vehicle began on the link: its opening requests asked already.
    void vehicleBegan();
    // Sets of questions sent since the start.
    int asked() const { return m_asked; }
    // A set of questions left for another reason (an action's proof): the
    // pace counts from it.
    void askedElsewhere() { m_sinceAsk.start(); }

signals:
    void ask();

private:
    void poll();
    void fire();

    std::function<State()> m_state;
    Timings m_timings;
    QTimer m_tick;
    QElapsedTimer m_sinceAsk;
    bool m_wanted = false;
    int m_backoff = 0;
    int m_asked = 0;
};
