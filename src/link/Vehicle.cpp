#include "Vehicle.h"

#include <cmath>
#include <limits>

#include "LinkLifetime.h"

namespace {
// A clock rate outside this is no autopilot's (a stamp misread, a wrap).
constexpr double kMinRate = 0.1;
constexpr double kMaxRate = 50.0;
// How far the learned rate may be off, as a share of the time it is used
// over: the rate comes from stamps read with the transport's jitter.
constexpr double kRateError = 0.1;
} // namespace

Vehicle::Vehicle(QObject *parent) : QObject(parent)
{
    m_clock.start();
    m_params.setEncodingSource([this] { return paramEncoding(); });
    m_rebootBound.setSingleShot(true);
    m_rebootBound.setInterval(m_timings.rebootBoundMs);
    connect(&m_rebootBound, &QTimer::timeout, this, [this] {
        const bool silent = m_rebootGap;
        rebootEnded();
        emit rebootNotSeen(silent);
    });
    m_rebootStart.setSingleShot(true);
    m_rebootStart.setInterval(m_timings.rebootStartMs);
    connect(&m_rebootStart, &QTimer::timeout, this, &Vehicle::rebootStartDue);
    m_windowClose.setSingleShot(true);
    m_windowClose.setInterval(m_timings.answerWindowMs);
    connect(&m_windowClose, &QTimer::timeout, this, &Vehicle::weighWindow);
    m_identityBound.setSingleShot(true);
    m_identityBound.setInterval(m_timings.identityBoundMs);
    connect(&m_identityBound, &QTimer::timeout, this, [this] {
        if (!m_confirmed && !m_shared)
            emit unidentified();
    });
    m_silence.setSingleShot(true);
    connect(&m_silence, &QTimer::timeout, this, &Vehicle::silenceDue);
}

void Vehicle::watchSilence()
{
    m_silence.start(silenceMs());
}

void Vehicle::silenceDue()
{
    if (!m_known)
        return;
    // Counted as the gap between two heartbeats is: the station's own stall
    // is none of the vehicle's silence, and frames in its order keep it
    // heard.
    const qint64 stall = m_stallClock ? m_stallClock() : 0;
    const qint64 sinceBeat = m_sinceHeartbeat.isValid()
                                 ? m_sinceHeartbeat.elapsed() - (stall - m_stallAtHeartbeat)
                                 : std::numeric_limits<qint64>::max();
    const qint64 quiet = qMin(sinceBeat, quietSinceAlive());
    if (quiet < silenceMs()) {
        m_silence.start(int(qMax<qint64>(1, silenceMs() - quiet)));
        return;
    }
    m_rebootGap = true;
    emit fellSilent();
}

void Vehicle::setTimings(const Timings &t)
{
    m_timings = t;
    m_rebootBound.setInterval(qMax(1, t.rebootBoundMs));
    m_rebootStart.setInterval(qMax(1, t.rebootStartMs));
    m_identityBound.setInterval(qMax(1, t.identityBoundMs));
    m_windowClose.setInterval(qMax(1, t.answerWindowMs));
    m_sequence.setQuietMs(t.seriesQuietMs);
}

void Vehicle::begin()
{
    forget();
    m_type = m_autopilot = 0;
    m_versionSource = VersionSource::None;
    // Every box and wait of the vehicle before this one has ended with it;
    // the ones asked from now on belong to this one.
    LinkLifetime::getInstance()->begin();
}

void Vehicle::end(const QString &words, LinkLifetime::EndReason reason)
{
    // The boxes and waits end first: what the link manager then resets is
    // no longer the vehicle's word.
    LinkLifetime::getInstance()->end(words, reason);
    forget();
}

void Vehicle::forget()
{
    ++m_epoch;
    m_known = false;
    m_armed = -1;
    m_uid = 0;
    m_answeredDroneId.clear();
    m_identityAsked = 0;
    m_declaredEncoding = -1;
    m_sinceHeartbeat.invalidate();
    m_sequence.forget();
    m_lastInOrder = false;
    m_sinceAlive.invalidate();
    m_quietSinceBeat = 0;
    m_quietBeforeFrame = 0;
    m_beatMs = 0;
    m_beatsHeard = 0;
    m_series.clear();
    m_primaryId = 0;
    m_clockKnown = false;
    m_clocksDisagreeSaid = false;
    m_disagreement = {};
    m_shared = false;
    m_sharedSaid = false;
    m_sharedById = false;
    m_singleWindows = 0;
    // Answers heard before the end were the vehicle that ended: whoever
    // answers next starts a window of its own, never shared with them (a
    // vehicle swapped or restarted in a silence is no second vehicle).
    m_windowClose.stop();
    m_windowWeighed = true;
    m_windowUids.clear();
    m_windowDroneIds.clear();
    m_sinceQuestion.invalidate();
    m_restartSeen = false;
    m_awaitBootTime = false;
    m_pendingAnswer = -1;
    m_identityBound.stop();
    m_silence.stop();
    setConfirmed(true);
    rebootEnded();
    m_params.download().forget();
    m_figures.forget();
    m_record.forget();
}

void Vehicle::setConfirmed(bool on)
{
    if (m_confirmed == on)
        return;
    m_confirmed = on;
    emit confirmedChanged();
}

Vehicle::Heard Vehicle::doubt()
{
    if (!m_confirmed)
        return Heard::Same; // asked already; the answer weighs all
    // A vehicle that never said who it is cannot prove it is the same.
    if (!hasIdentity() && !m_shared)
        return Heard::Unidentified;
    m_rebootGap = true;
    setConfirmed(false);
    m_awaitBootTime = m_clockKnown;
    m_pendingAnswer = -1;
    if (!m_shared)
        m_identityBound.start();
    return Heard::Doubt;
}

Vehicle::Heard Vehicle::judge(bool same)
{
    // One of two vehicles speaking as one proves nothing; another identity
    // unasked is another machine all the same.
    if (m_shared)
        return Heard::Same;
    if (m_confirmed)
        return same ? Heard::Same : Heard::OtherVehicle;
    if (m_awaitBootTime) {
        m_pendingAnswer = same ? 1 : 0;
        return Heard::Same;
    }
    m_pendingAnswer = -1;
    m_identityBound.stop();
    const bool restarted = m_restartSeen;
    m_restartSeen = false;
    setConfirmed(true);
    if (!same)
        return Heard::OtherVehicle;
    // A vehicle that sends no boot time cannot show a restart: back from
    // the silence that followed its yes to a reboot, it is taken as back
    // from the reboot (a re-read costs seconds; a loss taken for a reboot
    // leaves the pilot waiting for a vehicle out of reach).
    if (!restarted && !(m_rebootExpected && m_rebootGap && !m_clockKnown)) {
        // Its clock ran on through the silence: no restart in it. Whether
        // one is still to come is judged as if the silence had not been.
        if (m_rebootExpected) {
            m_rebootGap = false;
            if (m_rebootYes && !m_rebootStart.isActive())
                QTimer::singleShot(0, this, &Vehicle::rebootStartDue);
        }
        return Heard::Confirmed;
    }
    if (m_rebootExpected) {
        rebootSeen();
        // The same machine, not the same state: nothing asked before the
        // restart belongs to it now.
        ++m_epoch;
        return Heard::Returned;
    }
    return Heard::Rebooted;
}

Vehicle::Heard Vehicle::heartbeat(uint8_t type, uint8_t autopilot, uint8_t baseMode)
{
    Heard heard = Heard::Same;
    if (!m_known) {
        m_known = true;
        m_type = type;
        m_autopilot = autopilot;
    } else if (type != m_type || autopilot != m_autopilot) {
        // Another frame class or firmware comes only with a restart; whose
        // it is, the answer says.
        m_type = type;
        m_autopilot = autopilot;
        m_restartSeen = true;
        heard = doubt();
    }
    m_armed = (baseMode & MAV_MODE_FLAG_SAFETY_ARMED) ? 1 : 0;
    // The station's own stall in the gap is none of the vehicle's doing.
    const qint64 stall = m_stallClock ? m_stallClock() : 0;
    bool gap = false;
    if (m_sinceHeartbeat.isValid()) {
        const qint64 interval = m_sinceHeartbeat.elapsed() - (stall - m_stallAtHeartbeat);
        const bool beatsApart = interval > silenceMs();
        // Its frames in order between the two heartbeats (a backlog, a list
        // burst ahead of them on a slow link): it was heard all along.
        const qint64 quiet = qMax(m_quietSinceBeat, m_lastInOrder ? 0 : quietSinceAlive());
        gap = beatsApart && quiet > silenceMs();
        // Its own pace, learned from the intervals that were no silence.
        if (!beatsApart && interval > 0) {
            m_beatMs = m_beatsHeard == 0 ? double(interval) : 0.8 * m_beatMs + 0.2 * double(interval);
            ++m_beatsHeard;
        }
    }
    m_sinceHeartbeat.start();
    m_stallAtHeartbeat = stall;
    m_quietSinceBeat = 0;
    if (!m_lastInOrder) {
        // Heard all the same: the next frames' gaps count from it.
        m_sinceAlive.start();
        m_stallAtAlive = stall;
    }
    if (gap && heard == Heard::Same)
        heard = doubt();
    watchSilence();
    return heard;
}

Vehicle::Heard Vehicle::frameHeard(const mavlink_message_t &msg, bool *alive)
{
    const SequenceWatch::Step step = m_sequence.heard(msg.seq, msg.checksum, m_clock.elapsed());
    m_lastInOrder = step == SequenceWatch::Step::InOrder;
    if (alive)
        *alive = m_lastInOrder;
    if (m_lastInOrder) {
        m_quietBeforeFrame = quietSinceAlive();
        m_quietSinceBeat = qMax(m_quietSinceBeat, m_quietBeforeFrame);
        m_sinceAlive.start();
        m_stallAtAlive = m_stallClock ? m_stallClock() : 0;
        if (m_known)
            watchSilence();
    }
    // Nothing is judged of a vehicle before its first heartbeat. One that
    // never said who it is has nothing to prove (nothing sent to it waits
    // for a proof) and, taken as a new vehicle at every second counter,
    // would be begun again at every frame of two senders speaking in turn.
    if (step != SequenceWatch::Step::Second || !m_known || (!hasIdentity() && !m_shared))
        return Heard::Same;
    // Unconfirmed now, if it was not already; whose frames these are, the
    // answer says (a restart shows in its boot time). What was pressed
    // before this frame ends whatever the verdict.
    doubt();
    return Heard::SecondSender;
}

qint64 Vehicle::quietSinceAlive() const
{
    if (!m_sinceAlive.isValid())
        return std::numeric_limits<qint64>::max();
    const qint64 stall = m_stallClock ? m_stallClock() : 0;
    return m_sinceAlive.elapsed() - (stall - m_stallAtAlive);
}

int Vehicle::silenceMs() const
{
    // Two of its own heartbeat intervals, once a few were heard; never less
    // than the gap an autopilot beating once a second may leave.
    if (m_beatsHeard < 3)
        return m_timings.heartbeatGapMs;
    return qMax(m_timings.heartbeatGapMs, int(std::lround(2.0 * m_beatMs)));
}

double Vehicle::predictedBootMs(const Series &s, qint64 now)
{
    return s.anchor.bootMs + s.rate * double(now - s.anchor.heardMs);
}

double Vehicle::clockRate() const
{
    const auto it = m_series.constFind(m_primaryId);
    return m_clockKnown && it != m_series.constEnd() && it->rateLearned ? it->rate : 0.0;
}

double Vehicle::bootMsNow() const
{
    const auto it = m_series.constFind(m_primaryId);
    if (!m_clockKnown || it == m_series.constEnd())
        return -1.0;
    return predictedBootMs(*it, m_clock.elapsed());
}

bool Vehicle::anyOtherOpen() const
{
    for (const Series &s : m_series)
        if (s.otherOpen)
            return true;
    return false;
}

Vehicle::Heard Vehicle::bootTime(const mavlink_message_t &msg)
{
    uint32_t ms = 0;
    switch (msg.msgid) {
    case MAVLINK_MSG_ID_SYSTEM_TIME:
        ms = mavlink_msg_system_time_get_time_boot_ms(&msg);
        break;
    case MAVLINK_MSG_ID_ATTITUDE:
        ms = mavlink_msg_attitude_get_time_boot_ms(&msg);
        break;
    case MAVLINK_MSG_ID_GLOBAL_POSITION_INT:
        ms = mavlink_msg_global_position_int_get_time_boot_ms(&msg);
        break;
    default:
        return Heard::Same;
    }
    const qint64 now = m_clock.elapsed();
    auto it = m_series.find(msg.msgid);
    if (it == m_series.end()) {
        if (m_clockKnown)
            return firstOfId(msg.msgid, ms, now);
        m_clockKnown = true;
        m_primaryId = msg.msgid;
        Series first;
        first.last = first.rateBase = first.anchor = {ms, now};
        first.lastOnMs = now;
        m_series.insert(msg.msgid, first);
        // Up for less time than has passed since it said yes to a reboot:
        // it started again since.
        if (m_rebootExpected && m_sinceRebootAccepted.isValid()
            && qint64(ms) < m_sinceRebootAccepted.elapsed()) {
            m_restartSeen = true;
            return doubt();
        }
        return Heard::Same;
    }

    Series &series = *it;
    bool offSeries = false;
    if (ms < series.last.bootMs) {
        // A stamp a little behind the last one is a frame held up on its way
        // (an autopilot's messages are not all stamped in the order they
        // leave), unless the vehicle itself fell silent in between: then it
        // may have restarted. Its other frames heard in its own order are no
        // silence, however long this message was quiet.
        const bool silent = m_lastInOrder ? m_quietBeforeFrame > m_timings.heartbeatGapMs
                                          : now - series.last.heardMs > m_timings.heartbeatGapMs;
        // Overtaken by the next frame of its id: its series goes on from
        // that one, and it says nothing new.
        if (!silent && series.last.bootMs - ms <= uint32_t(m_timings.reorderMs))
            return Heard::Same;
        offSeries = true;
    } else {
        const double sinceAnchor = double(now - series.anchor.heardMs);
        const double ahead = double(ms) - predictedBootMs(series, now);
        const double tolerance = series.rateLearned
                                     ? m_timings.bootTimeJitterMs + kRateError * series.rate * sinceAnchor
                                     : m_timings.bootTimeSlackMs;
        // Ahead of what its clock can have read, or far behind it: another
        // clock. Far behind in the vehicle's own order is its frame held up
        // behind a backlog on the way, not another clock.
        offSeries = ahead > tolerance || (-ahead > m_timings.bootTimeSlackMs && !m_lastInOrder);
    }
    if (offSeries)
        return bootTimeSettled(otherSeries(series, ms, now, msg.msgid));
    return bootTimeSettled(onSeries(series, ms, now));
}

Vehicle::Heard Vehicle::firstOfId(uint32_t msgId, uint32_t ms, qint64 now)
{
    Series series;
    series.last = series.rateBase = series.anchor = {ms, now};
    series.lastOnMs = now;
    m_series.insert(msgId, series);
    const auto primary = m_series.constFind(m_primaryId);
    if (primary == m_series.constEnd() || m_clocksDisagreeSaid)
        return Heard::Same;
    const double off = double(ms) - predictedBootMs(*primary, now);
    if (std::fabs(off) <= m_timings.bootTimeSlackMs)
        return Heard::Same;
    // Two clocks of the one vehicle: neither can be trusted alone, and
    // neither is a sign of another machine. Said once.
    m_clocksDisagreeSaid = true;
    m_disagreement = {msgId, m_primaryId, qRound64(off)};
    return Heard::ClocksDisagree;
}

Vehicle::Heard Vehicle::bootTimeSettled(Heard heard)
{
    if (heard != Heard::Same || m_confirmed || m_awaitBootTime || m_pendingAnswer < 0)
        return heard;
    return judge(m_pendingAnswer == 1);
}

Vehicle::Heard Vehicle::onSeries(Series &s, uint32_t ms, qint64 now)
{
    s.last = {ms, now};
    s.lastOnMs = now;
    // Its clock runs on: no restart in the silence.
    m_awaitBootTime = false;
    // The stamp heard with the least delay is the one the clock reads from.
    if (double(ms) >= predictedBootMs(s, now))
        s.anchor = {ms, now};
    if (now - s.rateBase.heardMs >= m_timings.rateBaselineMs && ms > s.rateBase.bootMs) {
        const double rate = double(ms - s.rateBase.bootMs) / double(now - s.rateBase.heardMs);
        if (rate >= kMinRate && rate <= kMaxRate) {
            s.rate = rate;
            s.rateLearned = true;
        }
    }
    if (s.otherOpen) {
        s.onSinceOther = true;
        if (now - s.other.heardMs <= m_timings.seriesQuietMs)
            return Heard::Same;
        // A lone stray, or the other vehicle gone quiet.
        s.otherOpen = false;
    }
    if (m_shared && !m_sharedById && !anyOtherOpen()) {
        // The second vehicle left: who is left is for the answer to say.
        m_shared = false;
        m_restartSeen = false;
        return askAgain();
    }
    return Heard::Same;
}

Vehicle::Heard Vehicle::otherSeries(Series &s, uint32_t ms, qint64 now, uint32_t msgId)
{
    if (s.otherOpen) {
        const double since = double(now - s.other.heardMs);
        const double expected = s.other.bootMs + s.rate * since;
        const bool continues = std::fabs(double(ms) - expected)
                               <= m_timings.bootTimeJitterMs + m_timings.reorderMs
                                      + kRateError * s.rate * since;
        if (continues) {
            s.other = {ms, now};
            const bool firstGone = now - s.lastOnMs > m_timings.seriesQuietMs;
            if (m_shared && !firstGone)
                return Heard::Same; // both speak on: said already
            if (s.onSinceOther && !firstGone)
                return sharedFound(); // the first series went on around it: two machines
            // Two in a row, nothing of the first between (or the first gone
            // quiet): this is the vehicle's clock now. Behind it, it started
            // again; whose it is, the answer says. Every other id starts its
            // clock again from its next stamp.
            const bool behind = double(ms) < predictedBootMs(s, now);
            const bool wasShared = m_shared && !m_sharedById;
            m_shared = m_sharedById;
            Series fresh;
            fresh.last = fresh.rateBase = fresh.anchor = {ms, now};
            fresh.lastOnMs = now;
            m_series.clear();
            m_series.insert(msgId, fresh);
            m_primaryId = msgId;
            m_restartSeen = m_restartSeen || behind || wasShared;
            m_awaitBootTime = false;
            return wasShared ? askAgain() : doubt();
        }
    }
    // Neither the vehicle's clock nor the other one still speaking: a third
    // clock, while the first goes on. Three or more machines speak as one
    // (each reopening the other's slot would otherwise doubt for ever).
    const bool thirdClock = s.otherOpen && now - s.other.heardMs <= m_timings.seriesQuietMs
                            && now - s.lastOnMs <= m_timings.seriesQuietMs;
    s.other = {ms, now};
    s.otherOpen = true;
    if (thirdClock)
        return m_shared ? Heard::Same : sharedFound();
    s.onSinceOther = false;
    // A vehicle that cannot say who it is would be taken for a new one at
    // every stray: its second message decides.
    return hasIdentity() ? doubt() : Heard::Same;
}

Vehicle::Heard Vehicle::sharedFound()
{
    m_shared = true;
    m_identityBound.stop();
    const Heard heard = doubt();
    if (heard == Heard::Unidentified || m_sharedSaid)
        return heard;
    m_sharedSaid = true;
    return Heard::SharedSystemId;
}

void Vehicle::linkOpened()
{
    m_windowClose.stop();
    m_windowWeighed = true;
    m_windowUids.clear();
    m_windowDroneIds.clear();
    m_sinceQuestion.invalidate();
    // Nothing asked on a link before this one is answered on it.
    m_owedUids = {};
    m_owedDroneIds = {};
}

void Vehicle::questionOwed(OwedAnswers &owed)
{
    if (!m_questionClock.isValid())
        m_questionClock.start();
    const qint64 now = m_questionClock.elapsed();
    // An answer later than its window could not have counted in it: its
    // question is no longer waited for.
    while (!owed.askedMs.isEmpty() && now - owed.askedMs.first() > m_timings.answerWindowMs)
        owed.askedMs.removeFirst();
    owed.earlier = owed.askedMs.size();
    owed.askedMs.append(now);
}

bool Vehicle::answersEarlierQuestion(OwedAnswers &owed)
{
    const qint64 now = m_questionClock.isValid() ? m_questionClock.elapsed() : 0;
    while (owed.askedMs.size() > 1 && now - owed.askedMs.first() > m_timings.answerWindowMs)
        owed.askedMs.removeFirst();
    owed.earlier = qMin(owed.earlier, qMax(0, int(owed.askedMs.size()) - 1));
    // A second vehicle answers every question too: its answers come beyond
    // those owed, and count in the window they come in.
    if (owed.askedMs.isEmpty())
        return false;
    owed.askedMs.removeFirst();
    if (owed.earlier == 0)
        return false;
    --owed.earlier;
    return true;
}

void Vehicle::identityAsked()
{
    ++m_identityAsked;
    questionOwed(m_owedUids);
    questionOwed(m_owedDroneIds);
    weighWindow();
    m_windowUids.clear();
    m_windowDroneIds.clear();
    m_windowWeighed = false;
    m_sinceQuestion.start();
    m_windowClose.start();
}

void Vehicle::weighWindow()
{
    if (m_windowWeighed)
        return;
    m_windowWeighed = true;
    m_windowClose.stop();
    if (m_sharedById && m_sinceQuestion.isValid()) {
        const int answered = int(m_windowUids.size() + m_windowDroneIds.size());
        const bool one = answered > 0 && m_windowUids.size() <= 1 && m_windowDroneIds.size() <= 1;
        // A set with one answer lost is no departure: two in a row are.
        m_singleWindows = one ? m_singleWindows + 1 : (answered > 0 ? 0 : m_singleWindows);
        if (m_singleWindows >= 2) {
            m_sharedById = false;
            m_singleWindows = 0;
            if (!anyOtherOpen()) {
                // The others left: who is left, this question's answer says.
                m_shared = false;
                m_restartSeen = false;
                askAgain();
            }
        }
    }
}

Vehicle::Heard Vehicle::answeredInWindow(QSet<QString> &kind, const QString &identity)
{
    if (answersEarlierQuestion(&kind == &m_windowUids ? m_owedUids : m_owedDroneIds))
        return Heard::Same;
    if (!m_sinceQuestion.isValid() || m_sinceQuestion.elapsed() > m_timings.answerWindowMs)
        return Heard::Same;
    kind.insert(identity);
    if (kind.size() < 2)
        return Heard::Same;
    m_singleWindows = 0;
    if (m_sharedById)
        return Heard::Same;
    m_sharedById = true;
    return m_shared ? Heard::Same : sharedFound();
}

Vehicle::Heard Vehicle::askAgain()
{
    if (!hasIdentity())
        return Heard::Unidentified;
    setConfirmed(false);
    m_pendingAnswer = -1;
    m_identityBound.start();
    return Heard::Doubt;
}

Vehicle::Heard Vehicle::autopilotVersion(const mavlink_autopilot_version_t &v)
{
    // A declaration of both encodings, or of neither, tells nothing.
    const bool bytewise = v.capabilities & MAV_PROTOCOL_CAPABILITY_PARAM_ENCODE_BYTEWISE;
    const bool cast = v.capabilities & MAV_PROTOCOL_CAPABILITY_PARAM_ENCODE_C_CAST;
    if (bytewise != cast)
        m_declaredEncoding = int(bytewise ? ParamValueCodec::Encoding::Bytewise
                                          : ParamValueCodec::Encoding::CCast);
    const uint64_t uid = uidOf(v);
    if (uid != 0) {
        const Heard heard = answeredInWindow(m_windowUids, QString::number(uid, 16));
        if (heard != Heard::Same)
            return heard;
    }
    if (m_uid == 0) {
        // Its first word on who it is. Heard while in doubt it cannot prove
        // anything: nothing before it to compare with.
        if (m_confirmed)
            m_uid = uid;
        return Heard::Same;
    }
    return judge(uid == m_uid);
}

Vehicle::Heard Vehicle::droneIdAnswered(const QString &id)
{
    if (id.isEmpty())
        return Heard::Same;
    const Heard heard = answeredInWindow(m_windowDroneIds, id);
    if (heard != Heard::Same)
        return heard;
    if (m_answeredDroneId.isEmpty()) {
        if (m_confirmed)
            m_answeredDroneId = id;
        return Heard::Same;
    }
    // Another drone id than the vehicle gave is another vehicle, whatever
    // its uid says (two boards of one make may share a uid).
    if (m_confirmed && id == m_answeredDroneId)
        return Heard::Same;
    return judge(id == m_answeredDroneId);
}

uint64_t Vehicle::uidOf(const mavlink_autopilot_version_t &v)
{
    if (v.uid != 0)
        return v.uid;
    // A PX4 board may give its id only in uid2: folded into 64 bits
    // (FNV-1a), 0 when it is all zeros.
    bool any = false;
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint8_t b : v.uid2) {
        any = any || b != 0;
        h = (h ^ b) * 0x100000001b3ull;
    }
    return any ? (h == 0 ? 1 : h) : 0;
}

ParamValueCodec::Encoding Vehicle::paramEncoding(bool *known) const
{
    if (known)
        *known = m_known || m_declaredEncoding >= 0;
    if (m_declaredEncoding >= 0)
        return ParamValueCodec::Encoding(m_declaredEncoding);
    return px4() ? ParamValueCodec::Encoding::Bytewise : ParamValueCodec::Encoding::CCast;
}

void Vehicle::rebootAsked()
{
    m_rebootExpected = true;
    m_rebootGap = false;
    m_rebootYes = false;
    m_sinceRebootAccepted.start();
    m_rebootBound.start();
}

void Vehicle::rebootAccepted()
{
    if (!m_rebootExpected)
        m_rebootGap = false;
    m_rebootExpected = true;
    m_rebootYes = true;
    m_sinceRebootAccepted.start();
    m_rebootBound.start();
    m_rebootStart.start();
}

void Vehicle::rebootNotDone()
{
    rebootEnded();
}

void Vehicle::rebootSeen()
{
    rebootEnded();
}

void Vehicle::rebootEnded()
{
    m_rebootExpected = false;
    m_rebootGap = false;
    m_rebootYes = false;
    m_rebootBound.stop();
    m_rebootStart.stop();
}

void Vehicle::rebootStartDue()
{
    if (!m_rebootExpected || !m_rebootYes || m_rebootGap || !m_known || !m_confirmed)
        return;
    // Heard in its own order since its yes, and not silent now: it went on
    // as it was. A silence from now on is a silence, not the reboot.
    if (qMin(m_sinceHeartbeat.isValid() ? m_sinceHeartbeat.elapsed() : std::numeric_limits<qint64>::max(),
             quietSinceAlive())
        >= silenceMs())
        return;
    rebootEnded();
    emit rebootNotSeen(false);
}

bool Vehicle::offerVersion(const QString &text, VersionSource source)
{
    switch (source) {
    case VersionSource::None:
    case VersionSource::Maker:
        break;
    case VersionSource::StockBanner:
        if (text.isEmpty() || m_versionSource == VersionSource::Maker)
            return false;
        break;
    case VersionSource::AutopilotVersion:
        if (m_versionSource != VersionSource::None && m_versionSource != VersionSource::AutopilotVersion)
            return false;
        break;
    }
    m_version = text;
    m_versionSource = source;
    return true;
}
