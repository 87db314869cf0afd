#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

// The parameter writes whose value the tables show before the vehicle spoke
// of the parameter again: each one waits, from its latest send, `waitMs` for
// the vehicle's word. The link manager takes it out when a PARAM_VALUE of the
// name arrives (the echo or any other answer: the vehicle's word replaces the
// written value either way); a wait that ends without one is expired(), in
// the order the waits end. One timer serves every wait, so a file of a
// thousand rows costs one timer, not a thousand.
//
// A wait counts from the moment the write left the station, not from the
// moment a page asked for it: a PARAM_SET the writer still holds (for the
// vehicle's proof of who it is) cannot have been echoed, so its wait does
// not run out while it is held (setStillAtWriter) and starts in full when
// it leaves (left()). Ending a wait at once (expireNow) is the caller's word
// and is never put off.
//
// It only keeps time: what an expired write means for the tables is the link
// manager's business (MySerialPort::showParamWrite). GUI thread.
class UnconfirmedParamWrites : public QObject
{
    Q_OBJECT
public:
    // An echo normally comes well within one second.
    static constexpr int kDefaultWaitMs = 3000;

    explicit UnconfirmedParamWrites(QObject *parent = nullptr);

    void setWaitMs(int ms) { m_waitMs = qMax(1, ms); }
    int waitMs() const { return m_waitMs; }

    // A write of the name went out: its wait starts, or starts again.
    void add(const QString &name, double sent);
    // The PARAM_SET of the name left the writer: a wait for it starts again
    // in full.
    void left(const QString &name);
    // Whether a PARAM_SET of the name is still held at the writer: its wait
    // is put off by another full wait instead of running out.
    void setStillAtWriter(std::function<bool(const QString &)> held) { m_atWriter = std::move(held); }
    bool contains(const QString &name) const { return m_pending.contains(name); }
    // The value of the latest write of the name (0 when none waits).
    double sent(const QString &name) const { return m_pending.value(name).sent; }
    // The vehicle spoke of the name: nothing is left to wait for.
    void remove(const QString &name);
    // Ends these waits at once, each still running one expired() in turn.
    void expireNow(const QStringList &names);
    void expireAll();
    // Forgets every wait without a word (the tables they concern are gone).
    void clear();

signals:
    void expired(const QString &name);

private:
    struct Pending
    {
        double sent = 0;
        qint64 due = 0; // on m_clock
    };

    // The names whose wait ends by `limit`, the earliest first.
    QStringList dueBy(qint64 limit) const;
    void expireDue();
    void schedule();

    QHash<QString, Pending> m_pending;
    std::function<bool(const QString &)> m_atWriter;
    QElapsedTimer m_clock;
    QTimer m_timer;
    int m_waitMs = kDefaultWaitMs;
};
