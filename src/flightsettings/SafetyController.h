#pragma once

#include <QObject>
#include <QString>

#include "RcOptionMeanings.h"
#include "ReadDatabase.h"

// The autopilot parameters behind the safety pages: battery failsafe
// (actions, voltage and capacity thresholds, voltage and current offsets),
// ground-station failsafe, failsafe option bits, fence action and limits,
// return altitudes, land and loiter speeds, the board safety switch and the
// radio channel of proximity avoidance (function 40). Values pass in the
// autopilot's own units; nothing is converted.
//
// Every write goes through ParamWrite (type 0): a value that is no finite
// number is refused there. No operation checks the link or a range: the
// pages do, before they write anything.
//
// It also keeps a copy of the radio and battery failsafe settings for the
// fly view's warnings, all 0 until getUpdatedSafetyController() fills it
// with the values the vehicle itself reported (a warning judged by a value
// the vehicle never took would be a false alarm); nothing else changes it,
// writes included.
//
// Creatable: each page declares its own instance, with its own accessor and
// cache. GUI thread.
class SafetyController : public QObject
{
    Q_OBJECT
public:
    // The radio channel function of proximity avoidance.
    static constexpr int kProximityAvoidanceFunction = RcOptionMeanings::kProximityAvoidance;

    explicit SafetyController(QObject *parent = nullptr);
    ~SafetyController() override;

    // Reads BATT_FS_LOW_ACT, BATT_FS_CRT_ACT, BATT_LOW_VOLT, BATT_CRT_VOLT,
    // FS_THR_ENABLE, FS_THR_VALUE and FS_GCS_ENABLE, in that order, into the
    // cache, as the vehicle reported them. A parameter the vehicle lacks
    // reads 0, and a write it has not echoed reads its earlier value.
    Q_INVOKABLE void getUpdatedSafetyController();
    Q_INVOKABLE int getRcFailsafeTrottleValue() const { return m_rcFailsafeThrottle; }
    Q_INVOKABLE int getRcFailsafeEnableStatus() const { return m_rcFailsafeEnable; }
    Q_INVOKABLE int getLowActionEnableStatus() const { return m_lowAction; }
    Q_INVOKABLE int getCriticalActionEnableStatus() const { return m_criticalAction; }
    Q_INVOKABLE double getLowActionThresholdValue() const { return m_lowVoltage; }
    Q_INVOKABLE double getCriticalActionThresholdValue() const { return m_criticalVoltage; }

    // BATT_FS_LOW_ACT, BATT_FS_CRT_ACT, BATT_LOW_VOLT, BATT_CRT_VOLT,
    // BATT_LOW_MAH, BATT_CRT_MAH, in that order. A negative action is not
    // written (the page's list shows no entry: the vehicle's value stays).
    Q_INVOKABLE void battery1FailSafeTriggers(int lowAction, int criticalAction, float lowVoltage,
                                              float criticalVoltage, float lowCapacity,
                                              float criticalCapacity);
    Q_INVOKABLE void generalFailsafeTrigger(int action); // FS_GCS_ENABLE
    // FS_OPTIONS: bits 1, 2, 4, 8, 16 and 32 in argument order; the
    // vehicle's higher bits, which no page shows, are kept as they are.
    Q_INVOKABLE void setFailsafeOptions(bool continueAutoOnRc, bool continueAutoOnGcs,
                                        bool continueGuidedOnRc, bool continueLanding,
                                        bool pilotControlOnGcs, bool releaseGripper);
    Q_INVOKABLE void batteryVoltOffset(float value); // BATT_VLT_OFFSET
    Q_INVOKABLE void batteryAmpOffset(float value);  // BATT_AMP_OFFSET
    // FENCE_ACTION only: the radius and the altitude are written by
    // setFenceRadi and setFenceAlt, and ignored here.
    Q_INVOKABLE void geoFence(float action, float radius, float altitude);
    Q_INVOKABLE void setFenceAlt(float value);  // FENCE_ALT_MAX
    Q_INVOKABLE void setFenceRadi(float value); // FENCE_RADIUS
    Q_INVOKABLE void returnCurrentAltitude();   // RTL_ALT = 0
    Q_INVOKABLE void returnSpecificAltitude(float value); // RTL_ALT
    Q_INVOKABLE void loiterHomeAbove(float value);        // RTL_LOIT_TIME
    Q_INVOKABLE void finalLoiterAltitude(float value);    // RTL_ALT_FINAL
    Q_INVOKABLE void landWithDescend(float value);        // LAND_SPEED
    Q_INVOKABLE void loiterSpeed(float value);            // LOIT_SPEED
    Q_INVOKABLE void setBRDSafetyState(int value);        // BRD_SAFETY_DEFLT
    // BRD_SAFETY_DEFLT from the tables, truncated; not cached.
    Q_INVOKABLE int getBRDSafetyState();
    Q_INVOKABLE void setBRDSafetyOption(int value);       // BRD_SAFETYOPTION

    // The first channel 1 to 16 holding proximity avoidance, else -1.
    Q_INVOKABLE int findRCChannelWithValue40();
    // RcOption::move of proximity avoidance to the channel, with the value
    // text as a number (0 when it is none).
    Q_INVOKABLE void setProximityAvoidanceEnable(int channel, const QString &value);

private:
    void write(const char *name, float value);
    float lookup(const char *name);

    ReadDatabase m_params;
    ReadDatabase m_reported; // reportedOnly: the vehicle's own values
    int m_rcFailsafeThrottle = 0;
    int m_rcFailsafeEnable = 0;
    int m_lowAction = 0;
    int m_criticalAction = 0;
    double m_lowVoltage = 0;
    double m_criticalVoltage = 0;
    int m_gcsFailsafe = 0; // read with the others; no page shows it
};
