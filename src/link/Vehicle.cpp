#include "Vehicle.h"

#include <cmath>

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
    m_rebootBound.setSingleShot(true);
    m_rebootBound.setInterval(m_timings.rebootBoundMs);
    connect(&m_rebootBound, &QTimer::timeout, this, [this] {
        m_rebootExpected = false;
        emit rebootNotSeen();
    });
    m_identityBound.setSingleShot(true);
    m_identityBound.setInterval(m_timings.identityBoundMs);
    connect(&m_identityBound, &QTimer::timeout, this, [this] {
        if (!m_confirmed && !m_shared)
            emit unidentified();
    });
}

void Vehicle::setTimings(const Timings &t)
{
    m_timings = t;
    m_rebootBound.setInterval(qMax(1, t.rebootBoundMs));
    m_identityBound.setInterval(qMax(1, t.identityBoundMs));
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
    m_declaredEncoding = -1;
    m_sinceHeartbeat.invalidate();
    m_bootTimes.clear();
    m_clockKnown = false;
    m_rate = 1.0;
    m_rateLearned = false;
    m_otherOpen = false;
    m_shared = false;
    m_sharedSaid = false;
    m_restartSeen = false;
    m_awaitBootTime = false;
    m_pendingAnswer = -1;
    m_identityBound.stop();
    setConfirmed(true);
    m_rebootExpected = false;
    m_rebootBound.stop();
    m_paramDownload.forget();
    m_figures.forget();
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
    if (!restarted)
        return Heard::Confirmed;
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
    const bool gap = m_sinceHeartbeat.isValid()
                     && m_sinceHeartbeat.elapsed() > m_timings.heartbeatGapMs;
    m_sinceHeartbeat.start();
    if (gap && heard == Heard::Same)
        heard = doubt();
    return heard;
}

double Vehicle::predictedBootMs(qint64 now) const
{
    return m_anchor.bootMs + m_rate * double(now - m_anchor.heardMs);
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
    if (!m_clockKnown) {
        m_clockKnown = true;
        m_rateBase = m_anchor = {ms, now};
        m_bootTimes.insert(msg.msgid, {ms, now});
        // Up for less time than has passed since it said yes to a reboot:
        // it started again since.
        if (m_rebootExpected && m_sinceRebootAccepted.isValid()
            && qint64(ms) < m_sinceRebootAccepted.elapsed()) {
            m_restartSeen = true;
            return doubt();
        }
        return Heard::Same;
    }

    bool offSeries = false;
    const auto last = m_bootTimes.constFind(msg.msgid);
    if (last != m_bootTimes.constEnd() && ms < last->bootMs) {
        const bool silent = now - last->heardMs > m_timings.heartbeatGapMs;
        // Overtaken by the next frame of its id: its series goes on from
        // that one, and it says nothing new.
        if (!silent && last->bootMs - ms <= uint32_t(m_timings.reorderMs))
            return Heard::Same;
        offSeries = true;
    } else {
        const double sinceAnchor = double(now - m_anchor.heardMs);
        const double ahead = double(ms) - predictedBootMs(now);
        const double tolerance = m_rateLearned
                                     ? m_timings.bootTimeJitterMs + kRateError * m_rate * sinceAnchor
                                     : m_timings.bootTimeSlackMs;
        // Ahead of what its clock can have read, or far behind it with no
        // earlier message of the id to compare: another clock.
        offSeries = ahead > tolerance || -ahead > m_timings.bootTimeSlackMs;
    }
    if (offSeries)
        return bootTimeSettled(otherSeries(ms, now, msg.msgid));
    return bootTimeSettled(onSeries(ms, now, msg.msgid));
}

Vehicle::Heard Vehicle::bootTimeSettled(Heard heard)
{
    if (heard != Heard::Same || m_confirmed || m_awaitBootTime || m_pendingAnswer < 0)
        return heard;
    return judge(m_pendingAnswer == 1);
}

Vehicle::Heard Vehicle::onSeries(uint32_t ms, qint64 now, uint32_t msgId)
{
    m_bootTimes.insert(msgId, {ms, now});
    m_lastOnSeriesMs = now;
    // Its clock runs on: no restart in the silence.
    m_awaitBootTime = false;
    // The stamp heard with the least delay is the one the clock reads from.
    if (double(ms) >= predictedBootMs(now))
        m_anchor = {ms, now};
    if (now - m_rateBase.heardMs >= m_timings.rateBaselineMs && ms > m_rateBase.bootMs) {
        const double rate = double(ms - m_rateBase.bootMs) / double(now - m_rateBase.heardMs);
        if (rate >= kMinRate && rate <= kMaxRate) {
            m_rate = rate;
            m_rateLearned = true;
        }
    }
    if (!m_otherOpen) {
        if (m_shared) {
            // The second vehicle left: who is left is for the answer to say.
            m_shared = false;
            m_restartSeen = false;
            return askAgain();
        }
        return Heard::Same;
    }
    m_onSeriesSinceOther = true;
    if (now - m_other.heardMs <= m_timings.seriesQuietMs)
        return Heard::Same;
    // A lone stray, or the other vehicle gone quiet.
    m_otherOpen = false;
    if (m_shared) {
        m_shared = false;
        m_restartSeen = false;
        return askAgain();
    }
    return Heard::Same;
}

Vehicle::Heard Vehicle::otherSeries(uint32_t ms, qint64 now, uint32_t msgId)
{
    if (m_otherOpen) {
        const double since = double(now - m_other.heardMs);
        const double expected = m_other.bootMs + m_rate * since;
        const bool continues = std::fabs(double(ms) - expected)
                               <= m_timings.bootTimeJitterMs + m_timings.reorderMs
                                      + kRateError * m_rate * since;
        if (continues) {
            m_other = {ms, now};
            const bool firstGone = now - m_lastOnSeriesMs > m_timings.seriesQuietMs;
            if (m_onSeriesSinceOther && !firstGone) {
                // The first series went on around it: two machines.
                if (m_shared)
                    return Heard::Same;
                m_shared = true;
                m_identityBound.stop();
                const Heard heard = doubt();
                if (heard == Heard::Unidentified)
                    return heard;
                if (m_sharedSaid)
                    return heard;
                m_sharedSaid = true;
                return Heard::SharedSystemId;
            }
            // Two in a row, nothing of the first between: this is the
            // vehicle's clock now. Behind it, it started again; whose it
            // is, the answer says.
            const bool behind = double(ms) < predictedBootMs(now);
            const bool wasShared = m_shared;
            m_shared = false;
            m_otherOpen = false;
            m_bootTimes.clear();
            m_bootTimes.insert(msgId, {ms, now});
            m_rateBase = m_anchor = {ms, now};
            m_lastOnSeriesMs = now;
            m_restartSeen = m_restartSeen || behind || wasShared;
            m_awaitBootTime = false;
            return wasShared ? askAgain() : doubt();
        }
    }
    m_other = {ms, now};
    m_otherOpen = true;
    m_onSeriesSinceOther = false;
    // A vehicle that cannot say who it is would be taken for a new one at
    // every stray: its second message decides.
    return hasIdentity() ? doubt() : Heard::Same;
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
    if (m_uid == 0) {
        // Its first word on who it is. Heard while in doubt it cannot prove
        // anything: nothing before it to compare with.
        if (m_confirmed)
            m_uid = v.uid;
        return Heard::Same;
    }
    return judge(v.uid == m_uid);
}

Vehicle::Heard Vehicle::droneIdAnswered(const QString &id)
{
    if (id.isEmpty())
        return Heard::Same;
    if (m_answeredDroneId.isEmpty()) {
        if (m_confirmed)
            m_answeredDroneId = id;
        return Heard::Same;
    }
    // Unasked, a reply naming another id changes nothing (the link keeps the
    // first the vehicle gave, LinkDroneId); asked in doubt, it decides.
    if (m_confirmed)
        return Heard::Same;
    return judge(id == m_answeredDroneId);
}

ParamValueCodec::Encoding Vehicle::paramEncoding(bool *known) const
{
    if (known)
        *known = m_known || m_declaredEncoding >= 0;
    if (m_declaredEncoding >= 0)
        return ParamValueCodec::Encoding(m_declaredEncoding);
    return px4() ? ParamValueCodec::Encoding::Bytewise : ParamValueCodec::Encoding::CCast;
}

void Vehicle::rebootAccepted()
{
    m_rebootExpected = true;
    m_sinceRebootAccepted.start();
    m_rebootBound.start();
}

void Vehicle::rebootSeen()
{
    m_rebootExpected = false;
    m_rebootBound.stop();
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
