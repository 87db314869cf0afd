#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <functional>

// What a settings page may tell the operator after its Update: every page's
// outcome message comes from here, so no page reports a write the vehicle did
// not take.
//
// - A page calls begin() before its writes and finish(successText) after
//   them. Every parameter the shared write (ParamWrite) sends in between
//   belongs to that Update; a name written twice counts with its last value.
// - A row is confirmed by the vehicle's PARAM_VALUE of that name carrying the
//   value sent (compared as the vehicle packs it, see echoes()), the same
//   test the parameter upload applies to a file's rows.
// - reported() comes once per finish() (an outcome with a move's lines again
//   when the vehicle changes it, below): the page's own text only when every
//   row was confirmed and at least one went out; when nothing at all went
//   out, the shared words that nothing was changed (a page cannot show its
//   success text for an Update that wrote nothing; an empty text stays
//   empty); otherwise, after Timeouts::echoMs (counted from the last
//   write's leaving the writer: one held there for the vehicle's proof has
//   not been sent, and is never "not confirmed" while held), a text naming the
//   rows confirmed and those the vehicle did not confirm. By then the tables
//   no longer show the unconfirmed values (MySerialPort::endParamWriteWaits):
//   a page that reads them again on reported() shows the vehicle's word.
//   The vehicle's end (MySerialPort::vehicleLinkClosed) ends the wait: the
//   report comes then, never over the next vehicle.
//
// - A write refused by the sender because the vehicle never reported the
//   name (ParamSender::paramWriteRefused) between begin() and finish()
//   makes the outcome name it: "This vehicle does not have: NAME", after
//   the confirmed and unconfirmed rows, never the page's success text.
//
// - A write that must wait for the vehicle's confirmation of another
//   (ParamFollowUp) counts from the moment it was asked for: reported() waits
//   for it, and when it never went out (the first write was not confirmed)
//   the outcome says it was held back, so the vehicle keeps that value.
//   Lines a move asks for (noteOutcomeLine: where a radio channel function
//   is now) close an outcome that is not the success text; they are made at
//   the report, from the vehicle's word. Such an outcome is followed after
//   its report: when a PARAM_VALUE of one of its names changes what the
//   words say (an echo that came after the bound), reported() comes again
//   with the words made anew, until the next begin(), abandon() or the end
//   of the link.
//
// missing()/missingLine() tell a page which of its parameters the vehicle
// does not have: only once a download ran to its end (before that, an absent
// name may still arrive), and a name that a local write alone put into the
// tables does not count as held.
//
// GUI thread, as the link and the tables are.
class ParamConfirmation : public QObject
{
    Q_OBJECT
public:
    struct Timeouts
    {
        int echoMs = 3000; // an echo normally comes well within one second
    };

    explicit ParamConfirmation(QObject *parent = nullptr);
    ~ParamConfirmation() override;

    void setTimeouts(const Timeouts &timeouts) { m_timeouts = timeouts; }
    Timeouts timeouts() const { return m_timeouts; }
    // What instances made from now on use (a page makes its own in QML);
    // the tables' wait for a write's echo (MySerialPort::paramEchoWaitMs)
    // follows echoMs.
    static void setDefaultTimeouts(const Timeouts &timeouts);
    static Timeouts defaultTimeouts();

    Q_INVOKABLE void begin();
    // Names this Update means to write, between begin() and finish(): one
    // that has not gone out by finish() (refused before it left) is named
    // as not sent, instead of a success (never as not confirmed: it never
    // left).
    Q_INVOKABLE void expect(const QStringList &names);
    Q_INVOKABLE void finish(const QString &successText);
    // Forgets the Update in progress or still waiting: reported() does not
    // come for it (its link closed, say).
    Q_INVOKABLE void abandon();
    // Rows of the last finish() still waiting for their echo.
    Q_INVOKABLE bool waiting() const { return m_timer.isActive(); }

    Q_INVOKABLE QStringList missing(const QStringList &names) const;
    // One line naming the missing ones; empty when none is missing.
    Q_INVOKABLE QString missingLine(const QStringList &names) const;
    Q_INVOKABLE bool isMissing(const QString &name) const;

    // The shared write reports each PARAM_SET that went out.
    static void noteSent(const QString &name, double value);
    // ... and each it refused (WriteEffects: an order broken), in words
    // naming the write and its effect: the Updates open now say them
    // instead of their success text.
    static void noteHeld(const QString &name, const QString &text);
    // ... and each it held for the operator's answer (a consent missing):
    // the Updates open now wait for the answer before they report, so the
    // question is the only box until then. A Yes sends it and its echo
    // counts like any row's; a No, or a question whose state moved, makes
    // the outcome say it was not sent (WriteEffectsModel::heldAnswered).
    static void noteAwaitingAnswer(const QString &name, double value);
    // Whether an Update waits for the answer about one of these names.
    static bool awaitsAnswer(const QStringList &names);
    // ParamFollowUp: `names` go out once the vehicle confirmed `first`; the
    // Updates open now count them from here on.
    static void noteFollowUp(const QString &first, const QStringList &names);
    // ... or never: the first was not confirmed.
    static void noteFollowUpDropped(const QStringList &names);
    // A line the Updates open now add to an outcome that is not their
    // success text, made when the outcome is reported.
    static void noteOutcomeLine(const std::function<QString()> &line);

    // Whether an echoed value is the one sent, both as the wire carries them
    // for the parameter's type on this vehicle.
    static bool echoes(const QString &name, double sent, float echoed);

signals:
    void reported(const QString &message);

private:
    struct Row
    {
        QString name;
        double value = 0;
        bool confirmed = false;
        // The link's own wait for this write ran out first: the answer to its
        // read-back is the vehicle's value, never the echo of this write.
        bool undone = false;
        // A follow-up not sent yet: it waits for this name's confirmation.
        QString after;
        // A follow-up that never went out.
        bool heldBack = false;
        // Held for the operator's answer, which has not come yet.
        bool awaitingAnswer = false;
        // Answered Yes: its write joins this Update when it leaves.
        bool yesGiven = false;
        // Never sent, in words (a No, a state moved, the vehicle in doubt):
        // no echo is waited for, and it is never "not confirmed".
        QString notSent;
    };

    // The words of rows as they stand, then the lines made now.
    static QString outcomeWords(const QVector<Row> &rows, const QStringList &refused,
                                const QVector<std::function<QString()>> &lines,
                                const QStringList &held);
    void onEcho(const QString &name, float value);
    void onAnswer(const QStringList &names, bool sent, const QStringList &words);
    void onNotSent(const QString &name, const QString &words);
    bool awaiting() const;
    void reviseStanding(const QString &name, float value);
    // The echo wait ran out: the report, unless a row has not left yet.
    void waitOver();
    void settle();
    void report();
    void close();

    Timeouts m_timeouts;
    QTimer m_timer;
    QVector<Row> m_rows;
    // Names of this Update the sender refused: the vehicle lacks them.
    QStringList m_refused;
    // Writes of this Update held back, in their words.
    QStringList m_held;
    QStringList m_heldNames;
    // Names this Update meant to send: one that never left is named too.
    QStringList m_expected;
    QVector<std::function<QString()>> m_lines;
    // The outcome last reported with lines, followed for late echoes.
    struct Standing
    {
        QVector<Row> rows;
        QStringList refused;
        QVector<std::function<QString()>> lines;
        QStringList held;
        QString said;
        bool active = false;
    };
    Standing m_standing;
    QString m_successText;
    bool m_open = false;
};
