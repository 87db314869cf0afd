/*
 * Plays a simulated radio receiver: it sends RC_CHANNELS built from a script of timed frames, and
 * lets the station's RC_CHANNELS_OVERRIDE take over single channels for a while. The constructor
 * routes the vehicle's incoming messages to onMessage, which stores each override value with the
 * time it came. send lays these over the given values, channel by channel, while they are within
 * their hold. play starts a repeating timer, and each playTick picks the frame whose moment has
 * come on a second clock that play itself starts.
 */
#include "SimVehicleRadio.h"

#include "SimVehicle.h"

// The radio is parented to the vehicle, so the vehicle deletes it. The connection's context is
// this radio, so no message reaches onMessage once the radio is gone.
SimRadio::SimRadio(SimVehicle *vehicle) : QObject(vehicle), m_vehicle(vehicle)
{
    connect(&m_player, &QTimer::timeout, this, &SimRadio::playTick);
    connect(vehicle, &SimVehicle::messageReceived, this,
            [this](mavlink_message_t msg) { onMessage(msg); });
    // Started here and not in play, because onMessage and send read this clock whether or not the
    // script is playing.
    m_overrideClock.start();
}

QVector<uint16_t> SimRadio::overrideChannels(const mavlink_message_t &msg)
{
    mavlink_rc_channels_override_t o;
    mavlink_msg_rc_channels_override_decode(&msg, &o);
    return {o.chan1_raw,  o.chan2_raw,  o.chan3_raw,  o.chan4_raw,  o.chan5_raw,  o.chan6_raw,
            o.chan7_raw,  o.chan8_raw,  o.chan9_raw,  o.chan10_raw, o.chan11_raw, o.chan12_raw,
            o.chan13_raw, o.chan14_raw, o.chan15_raw, o.chan16_raw, o.chan17_raw, o.chan18_raw};
}

void SimRadio::onMessage(const mavlink_message_t &msg)
{
    if (msg.msgid != MAVLINK_MSG_ID_RC_CHANNELS_OVERRIDE)
        return;
    const QVector<uint16_t> values = overrideChannels(msg);
    for (int i = 0; i < kChannels; ++i) {
        // UINT16_MAX leaves a channel as it is; 0 hands channels 1 to 8 back
        // to the receiver and leaves the others as they are.
        if (values[i] == UINT16_MAX || (values[i] == 0 && i >= 8))
            continue;
        // On channels 1 to 8 a 0 is stored as well, and send treats a stored 0 as no override, so
        // the receiver's value comes back at once.
        m_override[i] = values[i];
        m_overrideAt[i] = m_overrideClock.elapsed();
    }
}

QVector<uint16_t> SimRadio::centred(int channels)
{
    QVector<uint16_t> pwm(kChannels, 0);
    for (int i = 0; i < channels && i < kChannels; ++i)
        pwm[i] = 1500;
    return pwm;
}

QList<SimRadio::Frame> SimRadio::sweepBetweenTicks(int channels, qint64 tickMs)
{
    QVector<uint16_t> low = centred(channels), high = centred(channels);
    for (int i = 0; i < channels && i < kChannels; ++i) {
        low[i] = lowEnd(i + 1);
        high[i] = highEnd(i + 1);
    }
    return {{0, centred(channels)},
            {tickMs / 4, low},
            {tickMs / 2, high},
            {tickMs * 3 / 4, centred(channels)}};
}

void SimRadio::send(const QVector<uint16_t> &pwm)
{
    mavlink_rc_channels_t rc {};
    uint16_t *ch[kChannels] = {&rc.chan1_raw,  &rc.chan2_raw,  &rc.chan3_raw,  &rc.chan4_raw,
                               &rc.chan5_raw,  &rc.chan6_raw,  &rc.chan7_raw,  &rc.chan8_raw,
                               &rc.chan9_raw,  &rc.chan10_raw, &rc.chan11_raw, &rc.chan12_raw,
                               &rc.chan13_raw, &rc.chan14_raw, &rc.chan15_raw, &rc.chan16_raw,
                               &rc.chan17_raw, &rc.chan18_raw};
    const qint64 now = m_overrideClock.elapsed();
    // A pwm shorter than 18 leaves the channels past its end at 0 from rc's zero start, even where
    // an override is held.
    for (int i = 0; i < kChannels && i < pwm.size(); ++i) {
        // Example with a 3000 ms hold: an override stamped at 1000 ms replaces the receiver's
        // value up to 3999 ms, and pwm's value returns from 4000 ms on.
        const bool overridden = m_overrideHoldMs > 0 && m_override.at(i) != 0
                                && now - m_overrideAt.at(i) < m_overrideHoldMs;
        *ch[i] = overridden ? m_override.at(i) : pwm.at(i);
    }
    rc.chancount = m_channelCount;
    rc.rssi = m_rssi;
    // The vehicle's one clock stamps every message it sends.
    rc.time_boot_ms = m_vehicle->bootTimeMs();
    SIM_SEND(*m_vehicle, RC_CHANNELS, rc);
}

void SimRadio::sendFrame(int index)
{
    if (index >= 0 && index < m_script.size())
        send(m_script.at(index).pwm);
}

void SimRadio::sendScript()
{
    for (int i = 0; i < m_script.size(); ++i)
        sendFrame(i);
}

void SimRadio::play(int periodMs)
{
    m_clock.start();
    m_player.start(qMax(1, periodMs));
}

void SimRadio::playTick()
{
    if (m_script.isEmpty())
        return;
    // With frames at 0, 250, 500 and 750 ms and a 100 ms period, one pass of the script lasts 850
    // ms. At 1300 ms after play, at is 450, so the frame at 250 is sent.
    const qint64 length = m_script.last().atMs + qMax<qint64>(1, m_player.interval());
    const qint64 at = m_clock.elapsed() % length;
    int index = 0;
    // The last frame in list order whose atMs is at or before at is chosen, so the frames must be
    // in rising atMs.
    for (int i = 0; i < m_script.size(); ++i)
        if (m_script.at(i).atMs <= at)
            index = i;
    sendFrame(index);
}
