#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>

#include <skyhold/mavlink.h>

#include "LinkDroneId.h"
#include "LinkLifetime.h"
#include "ParamValueCodec.h"
#include "SequenceWatch.h"
#include "VehicleFigures.h"
#include "VehicleParams.h"
#include "VehicleRecord.h"

// The one model of the vehicle on the link: who it is, since when, and what
// it reported of itself. The link manager feeds it the autopilot's own
// messages and acts on what it judges; nothing else keeps a second copy.
//
// Identity is what the vehicle says of itself: AUTOPILOT_VERSION's uid (its
// uid2 where the uid is 0) and the maker's drone id. Any disagreement of
// either with what the station holds is another vehicle; a vehicle that
// gives neither is known only by its link. Everything else is evidence that
// something may have changed, never proof of who is there:
//
// - doubt: a silence past the heartbeat gap, a boot time that the vehicle's
//   own clock cannot have reached (ahead of it, or back beyond reordering),
//   another type or autopilot in the heartbeat, two boot-time series
//   interleaved on the one system id. Doubt makes the vehicle unconfirmed:
//   the writer sends it nothing but the identity requests (IdentityGate)
//   until its answer;
// - the answer decides: the same identity is the same vehicle (restarted
//   when the boot time went back for good or its type changed), another
//   identity another vehicle; no answer within `identityBoundMs`, or a
//   vehicle that never said who it is, is taken as a new vehicle, since a
//   re-read costs seconds and a wrong vehicle an aircraft;
// - every vehicle on the link hears a question: two uids or two drone ids
//   answered to one are two vehicles on the one system id, whatever their
//   clocks say (two that booted within ms of each other are one series),
//   and only the answers say when one is left (two questions in a row
//   answered by one identity);
// - boot time is read soundly: a step back of at most `reorderMs` with no
//   silence is a frame overtaken by the next one of its id; a step back
//   beyond it counts only once a second message continues the new series
//   (a lone stray is no reboot); the clock's rate is learned from its own
//   messages, so a vehicle whose clock runs faster than the station's is
//   not taken for another. Each message id is read against its own clock:
//   two of the vehicle's own clocks that disagree (SYSTEM_TIME far from
//   ATTITUDE) are said once and are no evidence of anything;
// - a silence is counted in the vehicle's time, not the station's: the
//   station's own stall (its event loop late) is taken off the gap;
// - a vehicle that is heard is alive: frames of the autopilot still arriving
//   in its own order (each one's sequence number following the last one's)
//   fill the gap between two heartbeats, as they do behind a slow link's
//   backlog or a parameter-list burst. Only a silence of the vehicle itself
//   is doubt, and a boot time read late behind such a backlog is no other
//   clock;
// - the frames themselves are evidence: an autopilot frame whose sequence
//   number steps back onto a number the autopilot's counter already used,
//   with other bytes, comes from a second sender under its ids (or from a
//   restart) and is doubt at that very frame (SecondSender: whatever was
//   pressed before it ends, a stream stops). Its own frames held up (a
//   number the counter skipped), heard twice, lost, or the counter's wrap
//   are nothing (SequenceWatch says what it can and cannot see).
//
// The epoch counts every beginning and end of a vehicle; whatever belongs
// to a vehicle (a box, a wait, a verdict, a cached list) holds the epoch it
// was made in and ends with it.
//
// State: the heartbeat's word on the autopilot (PX4 or not), the parameter
// encoding it declared, armed or not, its version. Nothing is decoded before
// the autopilot's first heartbeat: until then the encoding is unknown.
//
// Its record of arming and modes (VehicleRecord) is its own too, kept
// whatever page is shown, and forgotten with it.
//
// What the vehicle reported for the pages (VehicleFigures) and its
// parameters (VehicleParams: the tables, the record of its reports, the
// writes awaiting its echo and the download of its list) are its own too;
// where its download stands goes with everything else whenever a vehicle
// ends or begins, the tables when the link manager empties them.
//
// It only judges; what each verdict does to the link is the link manager's
// business. GUI thread.
class Vehicle : public QObject
{
    Q_OBJECT
public:
    struct Timings
    {
        // An autopilot beats once a second: a gap longer than two of its own
        // intervals (learned from its heartbeats), and never shorter than
        // this, is a silence in which anything may have happened.
        int heartbeatGapMs = 1500;
        // An autopilot is back well within this after accepting a reboot.
        int rebootBoundMs = 60000;
        // An autopilot that accepted a reboot stops within this: still heard
        // in its own order all through it, it did not restart, and a later
        // end of its link is no reboot.
        int rebootStartMs = 10000;
        // How far a boot time may run ahead of the station's clock before
        // the vehicle's own rate is learned (an earlier message held up in a
        // radio's buffer).
        int bootTimeSlackMs = 10000;
        // How far ahead of its learned clock a boot time may be (the
        // station's event loop and the transport's jitter).
        int bootTimeJitterMs = 1000;
        // A frame overtaken by the next of its id (UDP over Wi-Fi or 4G, a
        // radio with two paths) steps back by a few hundred ms at most.
        int reorderMs = 400;
        // The vehicle's clock rate is learned over at least this much of the
        // station's time.
        int rateBaselineMs = 2000;
        // The vehicle answers who it is within this, or is a new vehicle.
        int identityBoundMs = 5000;
        // A second boot-time series unheard for this long has left the link.
        int seriesQuietMs = 3000;
        // Every vehicle on the link hears a question and answers it within
        // this: two identities answered in it are two vehicles.
        int answerWindowMs = 2000;
    };
    // What a message says of the identity.
    enum class Heard {
        Same,
        // Something may have changed: the vehicle is unconfirmed now and is
        // to be asked who it is.
        Doubt,
        // It answered: the same vehicle, and nothing happened to it.
        Confirmed,
        // Another machine answered on the same system id.
        OtherVehicle,
        // The same vehicle started again, and nobody here asked it to.
        Rebooted,
        // The same vehicle came back from the reboot it accepted.
        Returned,
        // Two vehicles speak with the one system id (said once).
        SharedSystemId,
        // It cannot say who it is, or did not within the bound: a new vehicle.
        Unidentified,
        // Two of the vehicle's own clocks disagree (said once, nothing else
        // follows): clocksDisagreeWords() name them.
        ClocksDisagree,
        // A second sender's frame under the autopilot's ids (its numbering
        // stepped back): unconfirmed now and asked who it is; nothing pressed
        // before this frame may go, whatever answers after it.
        SecondSender,
    };

    explicit Vehicle(QObject *parent = nullptr);

    void setTimings(const Timings &t);
    Timings timings() const { return m_timings; }

    // Counts every beginning and end of a vehicle on the link.
    int epoch() const { return m_epoch; }
    // A new vehicle on the link: nothing is known of it yet.
    void begin();
    // The vehicle ended (its link closed, it fell silent, another took its
    // place): nothing of it stays; `words` say what happened to whatever
    // was open for it (the boxes' own words when empty), `reason` how.
    void end(const QString &words = QString(), LinkLifetime::EndReason reason = LinkLifetime::LinkClosed);

    // Any frame of the autopilot, before what it says is weighed: whether
    // it follows the last one in the autopilot's own numbering (`alive`:
    // the vehicle is heard, whatever message it is), and what its number
    // says of who sent it (SecondSender, or Unidentified for a vehicle that
    // never said who it is).
    Heard frameHeard(const mavlink_message_t &msg, bool *alive = nullptr);
    // A heartbeat of the autopilot.
    Heard heartbeat(uint8_t type, uint8_t autopilot, uint8_t baseMode);
    // Any message of the autopilot: what its boot time says.
    Heard bootTime(const mavlink_message_t &msg);
    // AUTOPILOT_VERSION of the autopilot: its uid, and how it packs its
    // parameter values.
    Heard autopilotVersion(const mavlink_autopilot_version_t &v);
    // The vehicle's own drone-id reply.
    Heard droneIdAnswered(const QString &id);
    // The drone id it answered itself ("" none): a piece of the identity
    // an action's proof asks again (ActionProof).
    QString answeredDroneId() const { return m_answeredDroneId; }
    // The vehicle, told to take another system id, is heard under it:
    // whoever answers there is asked who it is (Doubt), the answer decides
    // as after any doubt.
    Heard followed() { return doubt(); }
    // The drone id was set outright: no reply of the vehicle stands for it.
    void forgetDroneIdAnswer() { m_answeredDroneId.clear(); }

    // Whether the vehicle on the link is proven the one it was: false from a
    // doubt until its answer. Only identity requests may go to it then.
    bool confirmed() const { return m_confirmed; }
    // Two vehicles speak on the vehicle's system id: two boot-time series
    // interleave, or one question was answered with two identities.
    bool sharedSystemId() const { return m_shared; }
    // The clock rate learned (its ms per station ms), 0 before it is.
    double clockRate() const;

    // An asked reboot is this vehicle's, never a setting's: expected from
    // the moment the request leaves (a link that drops then is the reboot's)
    // until the vehicle is back from it, refuses or never answers it, did
    // not stop within `rebootStartMs` of its yes, stays away past
    // `rebootBoundMs`, or ends in any other way (its epoch ends with it).
    void rebootAsked();
    // The vehicle accepted a reboot (or a reset that a reboot follows).
    void rebootAccepted();
    // The vehicle refused the reboot or never answered it: it stays up.
    void rebootNotDone();
    // The vehicle said yes to a reboot it is not back from yet.
    bool rebootExpected() const { return m_rebootExpected && m_rebootYes; }
    // The same, or a reboot asked of it and not yet answered.
    bool rebootAskedOrExpected() const { return m_rebootExpected; }
    // Whether the vehicle fell silent (or was in doubt) since it accepted
    // the reboot it is expected back from.
    bool rebootSilenceSeen() const { return m_rebootExpected && m_rebootGap; }
    // Whether a boot time of this vehicle was heard (a reboot can show in
    // the next one).
    bool bootTimeHeard() const { return m_clockKnown; }
    // Its clock as learned, read now (ms since its boot); -1 before any
    // boot time was heard.
    double bootMsNow() const;

    // The autopilot's first heartbeat of this vehicle came.
    bool heard() const { return m_known; }
    uint8_t type() const { return m_type; }
    uint8_t autopilot() const { return m_autopilot; }
    bool px4() const { return m_known && m_autopilot == MAV_AUTOPILOT_PX4; }
    // Its uid, or where it gives only uid2, a number made of uid2's bytes:
    // 0 while it said neither.
    uint64_t uid() const { return m_uid; }
    // Its uid as it last answered (or 0): identity is compared on it.
    static uint64_t uidOf(const mavlink_autopilot_version_t &v);
    // Whether it said anything of who it is (a uid, uid2 or drone id).
    bool identityKnown() const { return hasIdentity(); }
    // A set of identity questions went to it: the answers to the last set
    // are weighed (whether the vehicles sharing the id are still more than
    // one), and those to this one are gathered from now.
    void identityAsked();
    // Shared as the answers showed, and the last question answered by one
    // identity: asked again soon, since the others may have left.
    bool sharedMayHaveLeft() const { return m_sharedById && m_singleWindows > 0; }
    // A link opened: nothing answered on another link is weighed on it.
    void linkOpened();
    // Asked who it is twice (the first answers had the time of a second
    // question), it named neither uid nor uid2 nor drone id: a vehicle
    // known only by its link (nothing can prove it the same, or another).
    bool knownOnlyByLink() const { return m_known && m_confirmed && m_identityAsked >= 2 && !hasIdentity(); }
    // The two clocks that disagreed (after ClocksDisagree): the message id
    // of each, and how far the first ran from the second.
    struct Disagreement
    {
        uint32_t msgId = 0;
        uint32_t againstId = 0;
        qint64 offMs = 0;
    };
    Disagreement clocksDisagreement() const { return m_disagreement; }
    // The station's own event loop lateness, summed since any start
    // (LoopLateness): a heartbeat gap counts without it.
    void setStallClock(std::function<qint64()> clock) { m_stallClock = std::move(clock); }
    // -1 until the first heartbeat, then the safety-armed bit.
    int armed() const { return m_armed; }
    // How its parameter values are packed: as its AUTOPILOT_VERSION
    // declared; before a declaration, bytewise when its heartbeat says PX4,
    // otherwise the C cast. `known` is false before the first heartbeat:
    // nothing can be decoded then.
    ParamValueCodec::Encoding paramEncoding(bool *known = nullptr) const;

    // Its version in words. The maker's text names the version in its own
    // words; a stock banner only fills in for it; AUTOPILOT_VERSION's
    // number is shown while no text named one (a PX4 vehicle sends no
    // banner), and a version-less AUTOPILOT_VERSION never overwrites any.
    enum class VersionSource { None, AutopilotVersion, StockBanner, Maker };
    // Takes `text` from `source` as the rule above allows: true when taken.
    bool offerVersion(const QString &text, VersionSource source);
    // Set outright (nothing learned of where it came from).
    void setVersion(const QString &text)
    {
        m_version = text;
        m_versionSource = VersionSource::None;
    }
    QString version() const { return m_version; }
    bool versionNamed() const { return m_versionSource != VersionSource::None; }
    // AUTOPILOT_VERSION's number, "major.minor.patch".
    QString autopilotVersionText() const { return m_autopilotVersionText; }
    void setAutopilotVersionText(const QString &text) { m_autopilotVersionText = text; }

    // The drone id the link holds, and what each source named of it.
    QString droneId() const { return m_droneId; }
    void setDroneId(const QString &id) { m_droneId = id; }
    LinkDroneId &droneIdLearned() { return m_droneIdLearned; }

    // A telemetry message of the vehicle: the cards take its figures once
    // the autopilot named itself (VehicleFigures::takeTelemetry).
    bool telemetry(const mavlink_message_t &msg)
    {
        return (m_known || msg.msgid == MAVLINK_MSG_ID_HEARTBEAT) && m_figures.takeTelemetry(msg);
    }
    VehicleFigures &figures() { return m_figures; }
    const VehicleFigures &figures() const { return m_figures; }
    VehicleParams &params() { return m_params; }
    const VehicleParams &params() const { return m_params; }
    VehicleRecord &record() { return m_record; }
    const VehicleRecord &record() const { return m_record; }
    ParamDownload &paramDownload() { return m_params.download(); }
    const ParamDownload &paramDownload() const { return m_params.download(); }

signals:
    // An accepted reboot that did not show: the vehicle went on as it was
    // (`wentSilent` false) or was never back from its silence (true).
    void rebootNotSeen(bool wentSilent);
    // The vehicle did not answer who it is within the bound.
    void unidentified();
    void confirmedChanged();
    // Nothing of the autopilot was heard for a silence (the gap between two
    // heartbeats that is no silence, the station's own stall taken off):
    // once per silence. Nothing it answers in it can reach the station, so
    // whatever waits for its word ends in the silence's words now, not at
    // the end of the link's telemetry wait.
    void fellSilent();

private:
    // A boot time, and when the station heard it.
    struct Stamp
    {
        uint32_t bootMs = 0;
        qint64 heardMs = 0;
    };
    // One message id's clock. Each id is judged against its own series
    // only: a vehicle may stamp two kinds of message from two clocks
    // (a simulator, a companion bridge), and two clocks that disagree are
    // the vehicle's own fault, said once, never another vehicle.
    struct Series
    {
        Stamp last;
        // Its first stamp (the rate's baseline) and the stamp heard with
        // the least delay (the one the clock is read from).
        Stamp rateBase;
        Stamp anchor;
        double rate = 1.0;
        bool rateLearned = false;
        // A boot time behind its series: the start of another series,
        // until a second message continues it (a reboot) or the first
        // series goes on around it (two vehicles).
        Stamp other;
        bool otherOpen = false;
        bool onSinceOther = false;
        qint64 lastOnMs = 0;
    };
    void rebootSeen();
    // A new epoch in which nothing of the vehicle is known.
    void forget();
    // Something may have changed: unconfirmed until the vehicle answers.
    Heard doubt();
    // An answer of the vehicle's own identity came: the verdict, when it
    // decides one.
    Heard judge(bool same);
    bool hasIdentity() const { return m_uid != 0 || !m_answeredDroneId.isEmpty(); }
    void setConfirmed(bool on);
    // The vehicle's clock as learned: the boot time it reads at `now`.
    static double predictedBootMs(const Series &s, qint64 now);
    // The longest gap between two heartbeats that is no silence.
    int silenceMs() const;
    // The autopilot was heard (a heartbeat, a frame in its order): a
    // silence counts from now.
    void watchSilence();
    void silenceDue();
    // A boot time its id's clock explains, and one it does not.
    Heard onSeries(Series &s, uint32_t ms, qint64 now);
    Heard otherSeries(Series &s, uint32_t ms, qint64 now, uint32_t msgId);
    // Whether any id still hears a second series.
    bool anyOtherOpen() const;
    // The first stamp of another id than the primary: its clock compared
    // with the primary's.
    Heard firstOfId(uint32_t msgId, uint32_t ms, qint64 now);
    // Two or more vehicles speak on the one system id: said once.
    Heard sharedFound();
    // An identity answered (a uid, or a drone id): two of one kind within
    // one question's window are two vehicles, whatever their clocks say.
    Heard answeredInWindow(QSet<QString> &kind, const QString &identity);
    // Unconfirmed again once the evidence changed (a second vehicle left).
    Heard askAgain();
    // A boot time since the doubt settled whether it restarted: an answer
    // that waited for it is weighed now.
    Heard bootTimeSettled(Heard heard);

    Timings m_timings;
    int m_epoch = 0;
    bool m_known = false;
    uint8_t m_type = 0;
    uint8_t m_autopilot = 0;
    int m_armed = -1;
    uint64_t m_uid = 0;
    int m_declaredEncoding = -1; // a ParamValueCodec::Encoding once declared
    QElapsedTimer m_sinceHeartbeat;
    // The autopilot's frames in its own order: the last sequence number,
    // when the last frame in order came (with the station's stall then), and
    // the longest wait between two since the last heartbeat.
    SequenceWatch m_sequence;
    bool m_lastInOrder = false;
    QElapsedTimer m_sinceAlive;
    qint64 m_stallAtAlive = 0;
    qint64 m_quietSinceBeat = 0;
    // How long the vehicle was unheard before its last frame, when that one
    // came in its order (its stamp is then judged by the vehicle's silence,
    // not by a quiet of the stamp's own message).
    qint64 m_quietBeforeFrame = 0;
    // The time between two frames in order, the station's stall taken off.
    qint64 quietSinceAlive() const;
    // The station's own event loop's lateness summed, read at the last
    // heartbeat: the part of a gap that was the station's own stall.
    qint64 m_stallAtHeartbeat = 0;
    double m_beatMs = 0;
    int m_beatsHeard = 0;
    std::function<qint64()> m_stallClock;
    QHash<uint32_t, Series> m_series;
    // The id whose clock bootMsNow() reads (the first heard).
    uint32_t m_primaryId = 0;
    QElapsedTimer m_clock;
    bool m_clockKnown = false;
    bool m_clocksDisagreeSaid = false;
    Disagreement m_disagreement;
    bool m_shared = false;
    bool m_sharedSaid = false;
    // Shared as the answers showed: only the answers can say one left (two
    // machines booted within ms of each other are one clock).
    bool m_sharedById = false;
    int m_singleWindows = 0;
    // What answered since the last question. Not the vehicle's but the
    // system id's: it outlives a vehicle replaced by one of the answers.
    QElapsedTimer m_sinceQuestion;
    QSet<QString> m_windowUids;
    QSet<QString> m_windowDroneIds;
    // The questions of each kind (uid, drone id) whose answers are still
    // owed, and how many of them were asked before the window's own. The
    // link keeps the order of the answers, so the first ones heard after a
    // question answer those earlier ones (a radio's buffer may hold them
    // past the next question): the vehicle that answered the question
    // before, and the one that answers this one, are no two vehicles
    // answering one question, as when one took the other's place between
    // the two. Only the window reads them; the answer itself is judged.
    struct OwedAnswers
    {
        QList<qint64> askedMs;
        int earlier = 0;
    };
    OwedAnswers m_owedUids;
    OwedAnswers m_owedDroneIds;
    QElapsedTimer m_questionClock;
    void questionOwed(OwedAnswers &owed);
    bool answersEarlierQuestion(OwedAnswers &owed);
    // The window is weighed when it closes or the next question goes,
    // whichever comes first.
    QTimer m_windowClose;
    bool m_windowWeighed = true;
    void weighWindow();
    // Evidence gathered while unconfirmed, weighed at the answer.
    bool m_confirmed = true;
    bool m_restartSeen = false;
    // In doubt, the answer is weighed only once a boot time heard since
    // says whether the vehicle restarted (an answer before it would let the
    // held frames reach a vehicle that restarted in the silence): -1 none
    // yet, else whether it named the same identity.
    bool m_awaitBootTime = false;
    int m_pendingAnswer = -1;
    QTimer m_identityBound;
    QString m_answeredDroneId;
    int m_identityAsked = 0;
    bool m_rebootExpected = false;
    // A silence or a doubt since the reboot's yes: it may be under way.
    bool m_rebootGap = false;
    // The vehicle said yes to it (the start window runs from then).
    bool m_rebootYes = false;
    QElapsedTimer m_sinceRebootAccepted;
    QTimer m_rebootBound;
    QTimer m_rebootStart;
    void rebootStartDue();
    void rebootEnded();
    QTimer m_silence;
    QString m_version;
    VersionSource m_versionSource = VersionSource::None;
    QString m_autopilotVersionText;
    QString m_droneId;
    LinkDroneId m_droneIdLearned;
    VehicleFigures m_figures;
    VehicleParams m_params;
    VehicleRecord m_record;
};
