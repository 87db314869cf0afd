#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QVector>

#include <cstdint>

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

    // One RC_CHANNELS with these values (the channel count as set).
    void send(const QVector<uint16_t> &pwm);
    void sendFrame(int index);
    void sendScript();

    // The program's player: every `periodMs` the frame whose moment has
    // come, the script starting over after its last frame.
    void play(int periodMs);
    void stop() { m_player.stop(); }

private:
    void playTick();

    SimVehicle *m_vehicle;
    uint8_t m_channelCount = 8;
    uint8_t m_rssi = 200;
    QList<Frame> m_script;
    QTimer m_player;
    QElapsedTimer m_clock;
};
