#pragma once

#include <QList>
#include <QObject>
#include <QVariantList>
#include <QString>

#include <cstdint>

#include "ReadDatabase.h"

// The radio (RC) controller: the channel values of the latest RC_CHANNELS,
// the channels that carry throttle, roll, pitch and yaw (from the RCMAP_*
// parameters of ArduPilot or the RC_MAP_* of PX4), the capture and write of a radio calibration (RCn_MIN,
// RCn_MAX, RCn_TRIM), the setup check, the throttle failsafe and dead zone,
// and the RC override for other settings pages. GUI thread only.
//
// A capture runs from saveRCCalCurrentValues() to the write: meanwhile every
// RC_CHANNELS the dispatcher hands over widens each channel's minimum and
// maximum, so a stick's end passed between two of the page's ticks still
// counts. The write ends the capture, so what the page shows afterwards is
// what was written.
//
// Only what was measured is written: a channel whose captured travel is
// shorter than kMinStickTravelPwm was not moved to its ends and keeps the
// vehicle's calibration, and while any stick (the attitude channels) did not
// move, nothing at all is written: a calibration of sticks left alone would
// set each channel's MIN = MAX = TRIM and make it a fixed input.
class RCCalibrationController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kChannels = 18;
    // RC_CHANNELS_OVERRIDE's "leave this channel to the pilot": for
    // channels 1 to 8, UINT16_MAX; for channels 9 to 18, 0.
    static constexpr uint16_t kIgnoreLow = UINT16_MAX;
    static constexpr uint16_t kIgnoreHigh = 0;
    // The highest channel number a calibration writes (RC18 has no RCn_*).
    static constexpr int kWrittenChannels = 17;
    // A captured extreme of exactly this counts as unset.
    static constexpr uint16_t kUnsetPwm = 875;
    // A stick or switch moved to both ends travels 800 us or more; a channel
    // left alone jitters by a few. Half a throw is the least that still
    // describes the channel's ends: anything shorter is not written.
    static constexpr int kMinStickTravelPwm = 400;
    // The sticks of a vehicle that reports no map for them (ArduPilot's and
    // PX4's default order: roll, pitch, throttle, yaw on channels 1 to 4).
    static constexpr int kDefaultStickChannels[4] = {1, 2, 3, 4};

    static RCCalibrationController *instance();
    ~RCCalibrationController() override;

    // Feed of the receive dispatcher, for every RC_CHANNELS.
    Q_INVOKABLE void getRCRollPitchYawUpdatedChannels();
    void setRCPWMChanDataToUpdater(const uint16_t rcChannels[kChannels]);
    void setAllChannelsPWMValue(const uint16_t values[kChannels]);
    uint16_t *getRCPWMChanDataToUpdater() { return m_calInput; }

    // Arguments as 0-based list indexes in the order throttle, roll, pitch,
    // yaw; writes RCMAP_THROTTLE, RCMAP_ROLL, RCMAP_PITCH, RCMAP_YAW.
    Q_INVOKABLE void setRCAttitudeChannels(int throttle, int roll, int pitch, int yaw);

    // The calibration, in the page's order: start, ticks, trim, write.
    Q_INVOKABLE void saveRCCalCurrentValues();
    Q_INVOKABLE void rcChannelsPWMChanged();
    Q_INVOKABLE void setRCCalibratedPWMTrimValues();
    Q_INVOKABLE void validateRCCalibratedPWMValues();
    // Writes RCn_MIN, _MAX and _TRIM of every received channel that moved
    // (see kMinStickTravelPwm) and returns how many channels it wrote; 0,
    // with nothing sent, while one of the sticks did not move.
    Q_INVOKABLE int writeRCCalibratedPWMValues();
    // Channel numbers (1-based) of the current capture that did not move:
    // among the received channels, and among the sticks alone. The sticks
    // are where the vehicle maps them at the call (RCMAP_* or RC_MAP_*); a
    // stick it maps to no channel (RC_MAP_THROTTLE 0) is none of them.
    Q_INVOKABLE QVariantList unmovedChannels() const;
    Q_INVOKABLE QVariantList unmovedSticks() const;
    bool capturing() const { return m_capturing; }
    // The link closed, or the operator cancelled: a capture of the vehicle's
    // sticks ends unwritten, and nothing of it is left for the next
    // calibration.
    Q_INVOKABLE void forgetCapture();
    // The link closed: the next vehicle's sticks are found by its own map.
    void forgetChannelMap();

    Q_INVOKABLE int getChannel1PwmValue() const { return m_channelValues[0]; }
    Q_INVOKABLE int getChannel2PwmValue() const { return m_channelValues[1]; }
    Q_INVOKABLE int getChannel3PwmValue() const { return m_channelValues[2]; }
    Q_INVOKABLE int getChannel4PwmValue() const { return m_channelValues[3]; }
    Q_INVOKABLE int getChannel5PwmValue() const { return m_channelValues[4]; }
    Q_INVOKABLE int getChannel6PwmValue() const { return m_channelValues[5]; }
    Q_INVOKABLE int getChannel7PwmValue() const { return m_channelValues[6]; }
    Q_INVOKABLE int getChannel8PwmValue() const { return m_channelValues[7]; }
    Q_INVOKABLE int getRCThrottleChannels() const { return m_throttleChannel; }
    Q_INVOKABLE int getRCRollChannel() const { return m_rollChannel; }
    Q_INVOKABLE int getRCPitchChannel() const { return m_pitchChannel; }
    Q_INVOKABLE int getRCYawChannel() const { return m_yawChannel; }

    // True when some received channel's RCn_MIN lies outside 800..1300 and
    // some received channel's RCn_MAX outside 1700..2200. Judged only from
    // what the vehicle reported: a channel whose RCn_MIN or RCn_MAX it never
    // reported is not judged, and without RC_CHANNELS (chancount 0) nothing is.
    Q_INVOKABLE bool rcSetupNeeded();
    // Whether there was anything to judge: RC_CHANNELS with channels, and
    // at least one of them with both ends reported. A page says no state
    // (neither "required" nor "calibrated") while this is false.
    Q_INVOKABLE bool rcSetupKnown();
    Q_INVOKABLE void clearRcSetupNeeded();

    // Sends one RC_CHANNELS_OVERRIDE that sets only the channels named in
    // `setChannels` (1 to 18) to their entries of `channels`; every other
    // channel carries the "ignore" value, so the pilot's sticks stay live.
    void setRCPWMChannelValueFromSlider(const uint16_t channels[kChannels],
                                        const QList<int> &setChannels);

    // 0 for an index above the received channel count (or outside 0..17).
    Q_INVOKABLE int getRCCalibratedMinValues(int index) const;
    Q_INVOKABLE int getRCCalibratedMaxValues(int index) const;
    Q_INVOKABLE int getRCCalibratedTrimValues(int index) const;
    Q_INVOKABLE int getRCChannelValueAtIndex(int index) const;
    Q_INVOKABLE QString getRCNullChannelVal() const { return QStringLiteral("NA"); }
    Q_INVOKABLE void setRCFailsafeTrigger(int index1);
    Q_INVOKABLE void setRCThresDeadZone(float deadzoneValue);

signals:
    // Once per channel whose trim was captured, and once per channel written.
    void rcCalibrationController();

private:
    explicit RCCalibrationController(QObject *parent = nullptr);
    static RCCalibrationController *s_instance;

    void writeParam(const QString &name, float value);
    void widen(const uint16_t values[kChannels]);
    static int receivedChannelCount();
    bool moved(int index) const;
    // Roll, pitch, throttle, yaw: the channel the vehicle reported for each
    // (0: none), and whether it reported a map for it at all.
    struct StickMap
    {
        int channel[4] = {};
        bool reported[4] = {};
    };
    StickMap vehicleStickMap() const;
    QList<int> stickChannels() const;

    ReadDatabase m_params;
    // What the vehicle reported (its echo, never a write still waiting); a
    // lookup changes only the accessor's last result.
    mutable ReadDatabase m_reported;
    uint16_t m_livePwm[kChannels] = {};
    uint16_t m_calMax[kChannels] = {};
    uint16_t m_calMin[kChannels] = {};
    uint16_t m_calTrim[kChannels] = {};
    uint16_t m_calInput[kChannels] = {};
    int m_throttleChannel = 0, m_rollChannel = 0, m_pitchChannel = 0, m_yawChannel = 0;
    int m_channelValues[16] = {};
    QList<bool> m_minInRange;
    QList<bool> m_maxInRange;
    bool m_capturing = false;
};
