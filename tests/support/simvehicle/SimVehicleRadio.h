#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QVector>

#include <cstdint>

#include <skyhold/mavlink.h>

class SimVehicle;

// The vehicle's radio receiver: RC_CHANNELS from a script of stick positions
// over time, with the receiver's channel count. A suite sends the frames
// itself (one, or all in order); the program plays the script on the wall
// clock, over and over.
class SimRadio : public QObject
{
    Q_OBJECT
public:
    static constexpr int kChannels = 18;

    // The PWM of channels 1 to 18 from a moment of the script on.
    struct Frame
    {
        qint64 atMs = 0;
        QVector<uint16_t> pwm; // 18 values; missing ones are 0
    };

    explicit SimRadio(SimVehicle *vehicle);

    void setChannelCount(uint8_t count) { m_channelCount = count; }
    uint8_t channelCount() const { return m_channelCount; }
    void setRssi(uint8_t rssi) { m_rssi = rssi; }
    void setScript(const QList<Frame> &frames) { m_script = frames; }
    QList<Frame> script() const { return m_script; }

    // Every stick centred (1500) on the first `channels` channels, 0 beyond.
    static QVector<uint16_t> centred(int channels);
    // The first `channels` channels move from the centre to their low end,
    // to their high end and back to the centre within one tick of
    // `tickMs`, so a sampler that looks once a tick sees only the centre.
    // Channel n (from 1) reaches lowEnd(n) and highEnd(n), a travel of its
    // own, so a value cannot pass for another channel's.
    static QList<Frame> sweepBetweenTicks(int channels, qint64 tickMs);
    static uint16_t lowEnd(int channel) { return uint16_t(980 + 3 * channel); }
    static uint16_t highEnd(int channel) { return uint16_t(2020 - 3 * channel); }

    // How long an RC_CHANNELS_OVERRIDE from the station stands in for the
    // receiver on its channels, as a stock autopilot's RC_OVERRIDE_TIME
    // (3 s) does: RC_CHANNELS then report the overridden value. 0 (the
    // default): the receiver alone.
    void setOverrideHoldMs(int ms) { m_overrideHoldMs = ms; }

    // Channels 1 to 18 of an RC_CHANNELS_OVERRIDE, as sent.
    static QVector<uint16_t> overrideChannels(const mavlink_message_t &msg);

    // One RC_CHANNELS with these values (the channel count as set), an
    // override within its hold in place of the receiver's value.
    void send(const QVector<uint16_t> &pwm);
    void sendFrame(int index);
    void sendScript();

    // The program's player: every `periodMs` the frame whose moment has
    // come, the script starting over after its last frame.
    void play(int periodMs);
    void stop() { m_player.stop(); }

private:
    void playTick();
    void onMessage(const mavlink_message_t &msg);

    SimVehicle *m_vehicle;
    uint8_t m_channelCount = 8;
    uint8_t m_rssi = 200;
    QList<Frame> m_script;
    QTimer m_player;
    QElapsedTimer m_clock;
    int m_overrideHoldMs = 0;
    // Last override value per channel (0: none) and when it came.
    QVector<uint16_t> m_override = QVector<uint16_t>(kChannels, 0);
    QVector<qint64> m_overrideAt = QVector<qint64>(kChannels, 0);
    QElapsedTimer m_overrideClock;
};
