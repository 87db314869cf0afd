#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqml.h>

#include <functional>

class LinkLifetimeAttached;

// One lifetime per vehicle link. Every dialog, question, progress box and
// busy state that belongs to a vehicle joins the link it started on:
//
// - `ended` is heard by every member when the link closes (the one reset,
//   just before `MySerialPort::vehicleLinkClosed`); a member then ends with
//   words or closes;
// - `began` is heard when the next link opens: what the old vehicle left on
//   screen (a failure in words) closes, so nothing of it shows over the new
//   vehicle's pages;
// - a question takes a token when it is asked (`join`); its answer is sent
//   only while `holds(token)`, so an answer to the old vehicle never reaches
//   the new one, whatever the operator clicks afterwards.
//
// The link manager calls begin() and end(); QML reaches the lifetime through
// the attached object (`LinkLifetime.onEnded`, `LinkLifetime.join()`),
// C++ through getInstance().
class LinkLifetime : public QObject
{
    Q_OBJECT
    // Counts every opening and closing: a token is the count at the moment
    // it was taken.
    Q_PROPERTY(int token READ token NOTIFY changed)
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    // What happened at the last end, in words, when the link manager knows
    // more than that the link ended (the vehicle restarted, another vehicle
    // took the link, two share a system id): empty otherwise.
    Q_PROPERTY(QString endWords READ endWords NOTIFY changed)
    // While the vehicle on the link is in doubt and asked who it is, the
    // words of everything still open for it (it is not yet known); empty
    // otherwise. The verdict's own end, or the vehicle confirmed, clears them.
    Q_PROPERTY(QString doubtWords READ doubtWords NOTIFY changed)
    // How the last link ended, as far as the link manager can tell: a box
    // picks its own words from it.
    Q_PROPERTY(int endReason READ endReasonValue NOTIFY changed)
    // Whether the vehicle on the link is armed: -1 before its first
    // heartbeat (and without a link), 0 or 1.
    Q_PROPERTY(int armed READ armed NOTIFY armedChanged)
public:
    // A silent vehicle is not a closed link: the link is still open and the
    // vehicle may come back on it without the operator's help, whereas a
    // link that closed (Disconnect, a port or socket gone) must be opened
    // again before anything reaches the vehicle.
    enum EndReason {
        LinkClosed,     // closed by the operator, or ended in any way not below
        LinkPulled,     // the port or the socket went away under the station
        VehicleSilent,  // no heartbeat within the telemetry timeout; the link stays open
    };
    Q_ENUM(EndReason)

    static LinkLifetime *getInstance();
    ~LinkLifetime() override;

    int token() const { return m_token; }
    bool isOpen() const { return m_open; }
    // True while the link that was open when `token` was taken is still open.
    Q_INVOKABLE bool holds(int token) const { return m_open && token == m_token; }

    QString endWords() const { return m_endWords; }
    QString doubtWords() const { return m_doubtWords; }
    EndReason endReason() const { return m_endReason; }
    int endReasonValue() const { return m_endReason; }

    // Called by the link manager only.
    void begin();
    void end(const QString &words = QString(), EndReason reason = LinkClosed);
    // The vehicle is in doubt (`words`) or no longer (empty).
    void doubt(const QString &words);
    // The vehicle's armed state as its heartbeat says it.
    void setArmed(int armed);
    // The vehicle reported a value of `name`.
    void noteReported(const QString &name);
    // How the link manager reads the value the vehicle reported for a name
    // (null: none): a question's state is taken with it.
    void setValueReader(const std::function<QString(const QString &)> &reader) { m_reader = reader; }
    QString reportedValue(const QString &name) const { return m_reader ? m_reader(name) : QString(); }
    int armed() const { return m_armed; }

    static LinkLifetimeAttached *qmlAttachedProperties(QObject *object);

signals:
    void began();
    void ended();
    void changed();
    void armedChanged();
    void reported(const QString &name);

private:
    explicit LinkLifetime(QObject *parent = nullptr);
    static LinkLifetime *s_instance;
    int m_token = 0;
    bool m_open = false;
    QString m_endWords;
    QString m_doubtWords;
    EndReason m_endReason = LinkClosed;
    int m_armed = -1;
    std::function<QString(const QString &)> m_reader;
};

// What a QML item sees of the lifetime: the two moments, and a token of its
// own taken with join().
class LinkLifetimeAttached : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    // True while the link the item joined is still open.
    Q_PROPERTY(bool held READ held NOTIFY changed)
    Q_PROPERTY(QString endWords READ endWords NOTIFY changed)
    Q_PROPERTY(QString doubtWords READ doubtWords NOTIFY changed)
    // LinkLifetime.VehicleSilent and the others.
    Q_PROPERTY(int endReason READ endReason NOTIFY changed)
    // The lifetime's own token, as LinkLifetime::token(): what an item
    // keeps to tell one vehicle's state from the next one's.
    Q_PROPERTY(int token READ token NOTIFY changed)
    // A question holds only for the state it was asked in: the vehicle
    // (the link's token), armed or not, and the values it held for the
    // names the question is about. Once ask() took them, the first change
    // of any gives these words (empty while the state holds) and `moved`;
    // an answer given after it sends nothing.
    Q_PROPERTY(QString movedWords READ movedWords NOTIFY moved)
    // LinkLifetime's armed.
    Q_PROPERTY(int armed READ armed NOTIFY armedChanged)
public:
    explicit LinkLifetimeAttached(QObject *parent);

    QString endWords() const { return LinkLifetime::getInstance()->endWords(); }
    QString doubtWords() const { return LinkLifetime::getInstance()->doubtWords(); }
    int endReason() const { return LinkLifetime::getInstance()->endReason(); }
    bool isOpen() const { return LinkLifetime::getInstance()->isOpen(); }
    bool held() const { return m_joined >= 0 && LinkLifetime::getInstance()->holds(m_joined); }
    int token() const { return LinkLifetime::getInstance()->token(); }
    Q_INVOKABLE bool holds(int token) const { return LinkLifetime::getInstance()->holds(token); }
    // Ties the item to the link open now (to none when no link is open).
    Q_INVOKABLE void join();
    Q_INVOKABLE void leave();
    // Takes the state a question is asked in: armed or not, and the values
    // the vehicle holds for `names`.
    Q_INVOKABLE void ask(const QStringList &names = QStringList());
    // The question was answered or closed: its state is no longer watched.
    Q_INVOKABLE void unask();
    QString movedWords() const { return m_moved; }
    int armed() const { return LinkLifetime::getInstance()->armed(); }

signals:
    void began();
    void ended();
    void changed();
    void moved();
    void armedChanged();

private:
    void judge(const QString &name);

    int m_joined = -1;
    // The state asked in (m_asking false: no question open).
    bool m_asking = false;
    int m_askedArmed = -1;
    QStringList m_askedNames;
    QStringList m_askedValues;
    QString m_moved;
};

QML_DECLARE_TYPEINFO(LinkLifetime, QML_HAS_ATTACHED_PROPERTIES)
