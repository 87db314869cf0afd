#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QPair>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QVector>

#include <array>
#include <cstdint>
#include <functional>

#include "CommanderMessages.h"
#include "VehicleIds.h"

// The one way a command leaves the station: every COMMAND_LONG and SET_MODE
// is packed and sent here, and each is held until it ends in exactly one
// outcome: accepted, refused (the vehicle's COMMAND_ACK with a refusing
// MAV_RESULT), not answered within its bound or before the vehicle fell
// silent, or ended by the link closing.
// Each end is told by ended() and kept among the ends not yet dismissed
// (shownEnds on the line, earlierEnds in the list the line opens, lastText
// the newest), which the root window shows, so a command a page forgets to
// report is still said, and an end that follows another at once (a reset's
// reboot) does not hide it. No end gives way without a trace: the same end
// again is one line with its count, any other end stays listed until the
// operator closes the line. They belong to their
// link: its end clears them (the commands it cut then say so), and so does
// the next link's opening. Pages that show their own words listen to
// ended() or to a CommandOutcome.
//
// The vehicle command channel's requests (COMMANDER_COMMAND and the
// station's COMMANDER_KEY_DATA blocks) leave here as well, each known by
// kCommanderBase plus its word, apart from every COMMAND_LONG number. A
// request the vehicle answers waits like a command; a multi-frame exchange
// (a signature fetched chunk by chunk, the firmware digest and its two
// signature blocks) is one wait, started again by each further request and
// ended by the exchange's last answer, which the channel reading the
// replies reports with answerExchange(). A request the vehicle never
// answers is only sent.
//
// The answer to a SET_MODE is a COMMAND_ACK carrying the message number (11);
// a vehicle that sends none leaves it unanswered, and the flight-mode
// selector follows the heartbeat either way.
//
// GUI thread, as the link's dispatcher is; a call from another thread is
// handed over. It outlives any QML engine (the registration keeps it the
// application's): the exchanges and the owners waiting for them are not a
// page's. The link manager it hears is the one each command leaves by.
class CommandSender : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString lastText READ lastText NOTIFY lastTextChanged)
    Q_PROPERTY(bool lastGood READ lastGood NOTIFY lastTextChanged)
    Q_PROPERTY(int lastSerial READ lastSerial NOTIFY lastTextChanged)
    // The newest ends not yet dismissed, oldest first: maps of "text",
    // "good" and "count" (how often that very end came).
    Q_PROPERTY(QVariantList shownEnds READ shownEnds NOTIFY lastTextChanged)
    // The older ends not yet dismissed, in the same form: the list the
    // outcome line opens.
    Q_PROPERTY(QVariantList earlierEnds READ earlierEnds NOTIFY lastTextChanged)
public:
    // The outcome line shows this many ends at most, as a line taller than a
    // few rows would cover the page under it; older ones move to the list it
    // opens.
    static constexpr int kMaxShownEnds = 5;

    enum Outcome { Accepted, Refused, Unanswered, LinkClosed };
    Q_ENUM(Outcome)

    // The number a SET_MODE is registered and answered with.
    static constexpr int kSetMode = 11;

    // The number a vehicle command channel request is registered with.
    static constexpr int kCommanderBase = 0x10000;
    static constexpr int commanderNumber(uint16_t word) { return kCommanderBase + word; }
    // The firmware digest and signature blocks, answered by the vehicle's
    // verdict on the signature.
    static constexpr int kFirmwareSignatureCheck = kCommanderBase + 0x10000;

    struct Timings
    {
        int answerWaitMs = 3000; // an autopilot answers at once
        // A command the vehicle answers only once its work is done (the
        // bootloader is written before the answer).
        int slowAnswerWaitMs = 60000;
        // An answer that comes after the wait still tells what the vehicle
        // did: within this it replaces the "did not answer" it follows.
        int lateAnswerMs = 60000;
        // A refusal to arm is the vehicle's answer; its reason comes as a
        // status text ("PreArm: ...") sent just before or just after it.
        // A reason the vehicle gave from the arming's sending on, and up to
        // this after its refusal, is the refusal's.
        int armReasonMs = 2000;
    };
    // For every sender made afterwards and the shared one; tests shorten it.
    static void setDefaultTimings(const Timings &t);
    static Timings defaultTimings();
    void setTimings(const Timings &t) { m_timings = t; }

    struct Command
    {
        uint16_t command = 0;            // its own number
        std::array<float, 7> params {};
        uint8_t confirmation = 0;
        int componentId = -1;            // the header's; -1 the station's
        int systemId = -1;               // the header's; -1 the station's
        uint8_t targetSystem = VehicleIds::system();
        uint8_t targetComponent = 1;
        // The number already carries the command offset (the vehicle
        // type's take-off and landing numbers): not shifted again.
        bool asSent = false;
        // What was asked, in words ("reboot"); empty: named from the number.
        QString what;
        // A request the operator did not ask for (the autopilot's version at
        // connection): its end is told by ended() but not shown.
        bool quiet = false;
        // Framed in the link channel's MAVLink version (the link's own
        // requests, which must reach a vehicle that speaks MAVLink 1),
        // rather than always MAVLink 2.
        bool channelVersion = false;
        // The vehicle answers only once its work is done: the timings' slow
        // bound.
        bool slow = false;
        // Its own bound, for a command whose page names one; 0: the
        // timings'.
        int waitMs = 0;
    };

    struct Exchange
    {
        int number = 0; // commanderNumber(word), or kFirmwareSignatureCheck
        QString what;   // what was asked, in words
        // Asked by the station of its own: its end is not shown, and when
        // it cannot leave (the vehicle unproven) no word names it.
        bool quiet = false;
        bool slow = false;
        // The vehicle answers it: held until its end. Otherwise only sent.
        bool answered = true;
        // A further request of an exchange under way (the next chunk): its
        // wait starts again rather than a second one.
        bool continues = false;
        // Its own bound, for an exchange whose page names one (the
        // firmware signature's verdict); 0: the timings'.
        int waitMs = 0;
    };

    static CommandSender *instance();
    explicit CommandSender(QObject *parent = nullptr);
    ~CommandSender() override;

    // Sends and registers a COMMAND_LONG; answers the number it was
    // registered with (its own number), -1 when handed over from another
    // thread. A command that restarts the vehicle (restarts()) leaves only
    // when the write judgement above the link lets it (the hook
    // LinkHooks::judgeCommand: the vehicle disarmed, the operator's consent
    // to that effect); otherwise, and always when no judgement is
    // installed, it ends refused, in words naming it and why, on the next
    // turn of the event loop (so that an owner that expects it right after
    // this call hears its end).
    int send(const Command &c);
    // Whether the command stops or restarts the vehicle: a reboot, a
    // shutdown, the parameter reset (which the station follows with a
    // reboot).
    static bool restarts(int command, const std::array<float, 7> &params);
    // Why send() would refuse the command now; empty when it would leave.
    QString refusalOf(const Command &c) const;
    // Sends and registers a SET_MODE to the vehicle.
    void sendSetMode(uint32_t customMode, uint8_t baseMode, int systemId, int componentId,
                     const QString &what);

    // Sends a vehicle command channel request, and registers it as the
    // exchange says; answers its number.
    int sendCommander(const CommanderMessages::Command &c, const Exchange &e);
    // Sends the blocks in order as one exchange.
    int sendKeyBlocks(const QList<CommanderMessages::KeyBlock> &blocks, const Exchange &e);
    // The end of the oldest exchange of this number the vehicle's replies
    // tell: accepted, or refused with the vehicle's own words. Nothing when
    // none waits.
    void answerExchange(int number, bool accepted, const QString &answer = QString());
    // An exchange still at work (a backup's progress): its wait starts again.
    void renewExchange(int number);
    // The operator called the exchange off (its page says so): it ends
    // without an outcome of the vehicle's.
    void withdrawExchange(int number);

    // The command's name in words, for a number the station sends.
    static QString commandName(int command);
    // The command's name as sent: what its parameters ask ("arm", "disarm").
    static QString nameAsSent(int command, const std::array<float, 7> &params);
    // ARM_DISARM's second parameter that disarms in flight (the emergency stop).
    static constexpr float kForceDisarmMagic = 21196.0f;
    // The MAV_RESULT in words ("denied"); empty for one that does not refuse.
    static QString resultWords(int result);
    // The words of an end, naming what was asked.
    // A refusal with the vehicle's own words names them instead of its result.
    static QString outcomeText(Outcome outcome, const QString &what, int result = 0,
                               const QString &answer = QString());

    // What an owner is told of its own exchange's end: the outcome, the
    // vehicle's MAV_RESULT (0 when it did not answer) and the words of the
    // end, as ended() tells them.
    using EndCall = std::function<void(int outcome, int result, const QString &text)>;
    // Calls `then` once, at the end of the next command of this number (its
    // own number) sent from now on, unless `context` is gone by then. Tied
    // to that one exchange: the end of an older one of the same number,
    // and any answer after its own end, reach it never.
    void whenEnded(int command, QObject *context, EndCall then);
    // The same for the newest exchange of this number still waiting (the
    // one its caller has just sent), or the next one sent when none waits.
    void whenLatestEnded(int command, QObject *context, EndCall then);

    // Whether a command of this number waits for its answer.
    Q_INVOKABLE bool isWaiting(int command) const;
    QVariantList shownEnds() const;
    QVariantList earlierEnds() const;
    // The vehicle's own reports do not show what it accepted: the words go
    // on the line as a failing end of their own.
    void showVerdict(const QString &text);
    // The vehicle did what a command that ended unanswered asked: its end
    // says so rather than "did not answer" alone.
    void doneUnanswered(int command);
    // What the vehicle did on its own (it restarted) goes on the line as an
    // end of its own: good when it was asked for.
    void showVehicleEvent(const QString &text, bool good) { showEnd(text, good); }
    // A write the station itself refused (it needed the operator's consent,
    // or broke an order) goes on the line as a failing end of its own.
    void showStationRefusal(const QString &text) { showEnd(text, false); }
    // The writer did not send the command (number as sent) for want of the
    // vehicle's word on who it is: it ends in `words` ("%1" its name), refused
    // unless the link ended under it.
    // `name` says what it was when its number alone does not (a disarm).
    // A command no longer waiting is said on the line alone when
    // `sayAlone` (the operator's press, not the station's own request).
    void endUnsent(int wire, const QString &words, Outcome outcome = Refused,
                   const QString &name = QString(), bool sayAlone = true);
    // The same command, about to be ended by the link's end: it ends in
    // these words then.
    void markUnsent(int wire, const QString &words, const QString &name);
    // The vehicle's reports no longer bear the verdict out: its words leave
    // the line and the list, however often they were said (a yes they stood
    // in for is said again).
    void withdrawVerdict(const QString &text);
    // The vehicle fell silent: every command that left and still waits for
    // its answer ends unanswered in the silence's words (a late answer still
    // corrects it). Those the writer still holds for the vehicle's proof
    // (number as sent and name, as endUnsent takes them) end in their own
    // words; so do the vehicle command channel's exchanges and the slow
    // commands, whose answer comes only once the work is done.
    void endSilenced(const QList<QPair<int, QString>> &held);
    // The vehicle fell silent after it accepted the command, before its
    // reports showed what it asked: its yes on the line becomes the
    // silence's words, a verdict (withdrawVerdict says the yes again).
    // Answers those words.
    QString silenceAccepted(int command);
    // The operator closed the outcome line.
    Q_INVOKABLE void dismissEnds();
    QString lastText() const { return m_lastText; }
    bool lastGood() const { return m_lastGood; }
    int lastSerial() const { return m_serial; }

signals:
    // One per command sent: its own number, the outcome, the vehicle's
    // MAV_RESULT (0 when it did not answer), the words of the end, and the
    // vehicle's own words of its answer (a status text), if it gave any.
    void ended(int command, int outcome, int result, const QString &text,
               const QString &answer);
    // A command that ended unanswered was answered after all (within
    // lateAnswerMs), or the vehicle did what it asked (doneUnanswered), or a
    // refused arming's reason came after its refusal: its end on the
    // outcome line now says so, and `text` is its words now.
    void answeredLate(int command, int outcome, int result, const QString &text);
    void lastTextChanged();

private:
    struct Watcher
    {
        int command;
        QPointer<QObject> context;
        EndCall then;
    };
    struct Pending
    {
        int wire;      // the number as sent, offset included
        int command;   // its own number
        QString what;
        bool quiet;
        bool slow;
        int waitMs; // its own bound; 0: the timings'
        qint64 deadline;
        // Refused here before it left: these words end it.
        QString heldText;
        // The owners told of this exchange's end alone.
        QVector<Watcher> watchers;
        // An arming: a refusal carries the vehicle's reason, given from
        // its sending on.
        bool arming = false;
        qint64 sentAt = 0;
        quint64 serial = 0;
    };
    void registerPending(int wire, int command, const QString &what, bool quiet, bool slow,
                         int waitMs = 0);
    int waitOf(const Pending &p) const;
    void onAck(int command, int result);
    // An answer to a command that ended unanswered: its end is corrected.
    bool answerLate(int command, int result);
    void onLinkClosed();
    void clearEnds();
    // A status text of the vehicle: a reason for refusing to arm is kept
    // for a refusal that comes next, or added to the one that came.
    void onStatusText(int severity, const QString &text);
    static bool isArmReason(const QString &text);
    // The reasons heard since `since`, in the order they came.
    QString armReasonsSince(qint64 since) const;
    void forgetArmReasons();
    void showEnd(const QString &text, bool good, bool verdict = false);
    QVariantList endsBetween(int from, int to) const;
    void expire();
    void finish(int at, Outcome outcome, int result, const QString &answer = QString());
    void endHeld();
    // The judgement's refusal of the command, empty when it may leave;
    // `take`: it leaves now, and the consent it needed is used up.
    QString judged(const Command &c, bool take) const;
    int pendingOf(int number) const;
    // The newest pending command of this number not yet ended, named `name`
    // where one is; -1 none.
    int unsentPendingOf(int wire, const QString &name) const;
    int sendFrames(const Exchange &e, std::function<QList<QByteArray>()> frames);
    void armTimer();
    // Listens to the link manager there is now: a QML engine that ends
    // deletes the one it was handed, and getInstance() makes the next.
    void followLink();

    static CommandSender *s_instance;
    QPointer<QObject> m_link;
    Timings m_timings;
    QVector<Pending> m_pending;
    // Owners waiting for the next exchange of their number to be sent.
    QVector<Watcher> m_unbound;
    QTimer m_timer;
    QElapsedTimer m_clock;
    struct ShownEnd
    {
        QString text;
        bool good;
        bool verdict; // the effect watch's words, not the vehicle's answer
        int count;
        // The yes these words stand in for (silenceAccepted).
        QString replacedYes = QString();
    };
    QVector<ShownEnd> m_shown;
    // Commands that ended unanswered, newest last, while a late answer may
    // still correct their end.
    struct UnansweredEnd
    {
        int wire;
        int command;
        QString what;
        bool quiet;
        QString text;
        qint64 until;
    };
    static constexpr int kMaxUnanswered = 16;
    // The newest yes of each command (its own number): what it asked, and
    // the words on the line.
    struct AcceptedEnd
    {
        QString what;
        QString text;
    };
    QHash<int, AcceptedEnd> m_accepted;
    quint64 m_pendingSerial = 0;
    QVector<UnansweredEnd> m_unanswered;
    struct ArmReason
    {
        QString text;
        qint64 at;
    };
    QVector<ArmReason> m_armReasons;
    // The newest refused arming, while a reason may still follow it.
    struct ArmRefusal
    {
        int command = 0;
        int result = 0;
        QString what;
        QString text; // its words on the line now
        qint64 sentAt = 0;
        qint64 until = -1;
    };
    ArmRefusal m_armRefusal;
    // Replaces the newest shown end with `before`'s text by `text`.
    void replaceEnd(const QString &before, const QString &text, bool good);
    QString m_lastText;
    bool m_lastGood = false;
    int m_serial = 0;
};
