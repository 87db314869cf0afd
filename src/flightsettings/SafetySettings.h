#pragma once

#include <QObject>

#include "ReadDatabase.h"

// The board safety switch default and the obstacle-avoidance limits, written
// through ParamWrite (type 0) in the autopilot's units; the range checks
// belong to the page. The last safety-switch value and proximity flag given
// are kept, though nothing reads them back. Process-wide, GUI thread.
class SafetySettings : public QObject
{
    Q_OBJECT
public:
    static SafetySettings *instance();
    ~SafetySettings() override;

    Q_INVOKABLE void setSafetyEnable(int value);       // BRD_SAFETY_DEFLT
    // AVOID_FLAG, then OA_FLAG, with the same value.
    Q_INVOKABLE void setProximityEnable(int value);
    Q_INVOKABLE void setAvoidAltitude(float value);    // AVOID_ALT
    Q_INVOKABLE void setAvoidanceDistance(float value); // AVOID_DIST_MAX
    Q_INVOKABLE void setAvoidanceMargin(float value);  // AVOID_MARGIN

private:
    explicit SafetySettings(QObject *parent = nullptr);
    static SafetySettings *s_instance;

    void write(const char *name, float value);

    ReadDatabase m_params;
    int m_safetyEnable = 0;
    int m_proximityEnable = 0;
};
