#pragma once

#include <QObject>
#include <QString>

#include "ReadDatabase.h"

// Spins one motor at a time for the motor test page, shows the servo PWM a
// throttle level stands for, and checks the advanced motor settings before
// the page writes them. One object for the process (instance(); the QML
// singleton is the same object). GUI thread.
class MotorTest : public QObject
{
    Q_OBJECT
public:
    // What the vehicle is asked to do with one press: the throttle as a
    // percentage, for this long, for one motor; it stops the motor itself.
    static constexpr float kTimeoutSeconds = 2;
    static constexpr float kMotorCount = 1;

    static MotorTest *instance();
    ~MotorTest() override;

    // One DO_MOTOR_TEST (COMMAND_LONG, confirmation 1) to the autopilot:
    // motor `motor` (the test number, clockwise from the front) at `speed`
    // per cent throttle for kTimeoutSeconds. The header is 255/0, the
    // identity of the station's sprayer command, so both are numbered from
    // one counter by the link's writer. Nothing waits for the answer.
    Q_INVOKABLE void startMotor(int motor, int speed);

    // Checks expo, voltMax, voltMin, spinMax, pwmMin, pwmMax and hover
    // (MOT_THST_EXPO ... MOT_THST_HOVER): first that each holds a number
    // (NaN, a blank field, is empty; 0 is a value like any other), then the
    // ranges, both in argument order; the first failure's text, or the
    // success text. Writes nothing: the page writes after a pass.
    Q_INVOKABLE QString advancedMotorSettings(double expo, double voltMax, double voltMin,
                                              double spinMax, double pwmMin, double pwmMax,
                                              double hover);

    // SERVO1_MIN + percent of the SERVO1_MIN..SERVO1_MAX span.
    Q_INVOKABLE float getServoMotorVerySlowPWMValue(float percent);

    Q_INVOKABLE void setServoMotorMinValue(float value);
    Q_INVOKABLE void setServoMotorMaxValue(float value);

private:
    explicit MotorTest(QObject *parent = nullptr);
    static MotorTest *s_instance;

    ReadDatabase m_parameters;
};
