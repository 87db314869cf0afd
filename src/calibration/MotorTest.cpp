/*
 * Sends one-motor test commands to the autopilot, checks the seven advanced motor settings against
 * a fixed table without writing them, and reads or writes SERVO1_MIN and SERVO1_MAX. One lazily
 * created object serves every caller. The servo methods share m_parameters, and each lookup
 * replaces that accessor's last result, so each value is read before the next lookup.
 */
#include "MotorTest.h"

#include <QDebug>

#include <cmath>

#include "CommandSender.h"
#include "FramePacker.h"
#include "MySerialPort.h"
#include "ParamWrite.h"

namespace {

// Header component of the command: 0, as the sprayer command's.
constexpr uint8_t kHeaderComponent = 0;

// One row per setting: the text returned for a blank entry, and the inclusive range whose failure
// returns rangeText.
struct MotorSetting
{
    const char *emptyText;
    double min;
    double max;
    const char *rangeText;
};

// In the order of advancedMotorSettings' arguments.
const MotorSetting kMotorSettings[] = {
    {"Motor Thrust Expo value cannot be empty.", -1.0, 1.0,
     "Invalid Motor Thrust Expo value. Must be between -1.0 and 1.0."},
    {"Max Volt Compensation value cannot be empty.", 6, 53,
     "Invalid Max Volt Compensation value. Must be between 6 and 53."},
    {"Min Volt Compensation value cannot be empty.", 6, 42,
     "Invalid Min Volt Compensation value. Must be between 6 and 42."},
    {"Motor Spin Max value cannot be empty.", 0, 1,
     "Invalid Motor Spin Max value. Must be between 0 and 1."},
    {"Motor Min PWM value cannot be empty.", 0, 2000,
     "Invalid Motor Min PWM value. Must be between 0 and 2000."},
    {"Motor Max PWM value cannot be empty.", 0, 2000,
     "Invalid Motor Max PWM value. Must be between 0 and 2000."},
    {"Motor Thrust Hover value cannot be empty.", 0.125, 0.6875,
     "Invalid Motor Thrust Hover value. Must be between 0.125 and 0.6875."},
};

} // namespace

MotorTest *MotorTest::s_instance = nullptr;

MotorTest *MotorTest::instance()
{
    // Created on first use, without a parent. The destructor resets this pointer, so a call after
    // deletion creates a fresh object.
    if (!s_instance)
        s_instance = new MotorTest();
    return s_instance;
}

MotorTest::MotorTest(QObject *parent)
    : QObject(parent)
{
}

MotorTest::~MotorTest()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

void MotorTest::startMotor(int motor, int speed)
{
    qDebug() << "speed:" << speed;
    CommandSender::Command c;
    c.command = MAV_CMD_DO_MOTOR_TEST;
    // DO_MOTOR_TEST's parameters in order: motor instance, throttle type, throttle, timeout, motor
    // count, then two zeros. For example, startMotor(2, 15) sends {2, percent, 15, 2, 1, 0, 0}.
    c.params = {float(motor), float(MOTOR_TEST_THROTTLE_PERCENT), float(speed), kTimeoutSeconds,
                kMotorCount, 0, 0};
    c.confirmation = 1;
    c.componentId = kHeaderComponent;
    CommandSender::instance()->send(c);
    qDebug() << "Sending motor test command";
}

QString MotorTest::advancedMotorSettings(double expo, double voltMax, double voltMin,
                                         double spinMax, double pwmMin, double pwmMax, double hover)
{
    // Same order as kMotorSettings, so index i pairs each value with its row. All blanks are
    // checked before any range: with expo 1.5 and hover NaN, the hover empty text comes back, not
    // expo's range text.
    const double values[] = {expo, voltMax, voltMin, spinMax, pwmMin, pwmMax, hover};
    for (size_t i = 0; i < std::size(values); ++i)
        if (std::isnan(values[i]))
            return QString::fromLatin1(kMotorSettings[i].emptyText);
    // Bounds are inclusive: a hover of 0.6875 passes and 0.69 fails.
    for (size_t i = 0; i < std::size(values); ++i)
        if (!(values[i] >= kMotorSettings[i].min && values[i] <= kMotorSettings[i].max))
            return QString::fromLatin1(kMotorSettings[i].rangeText);
    return QStringLiteral("Other parameters settings updated successfully.");
}

float MotorTest::getServoMotorVerySlowPWMValue(float percent)
{
    // The minimum is taken before the maximum lookup overwrites the accessor.
    m_parameters.readFromDatabase(QStringLiteral("SERVO1_MIN"));
    const float min = m_parameters.getParamValue();
    m_parameters.readFromDatabase(QStringLiteral("SERVO1_MAX"));
    const float max = m_parameters.getParamValue();
    qDebug() << "Servo PWM Range:" << min << "-" << max;
    // Maps the percentage linearly into the PWM span. With 1000..2000 and percent 10: 10 × 1000 ×
    // 0.01 + 1000 = 1100. A percent outside 0..100 lands outside the span.
    const float pwm = percent * (max - min) * 0.01f + min;
    qDebug() << "Very Slow PWM:" << pwm;
    return pwm;
}

void MotorTest::setServoMotorMinValue(float value)
{
    ParamWrite::write(m_parameters, QStringLiteral("SERVO1_MIN"), value);
}

void MotorTest::setServoMotorMaxValue(float value)
{
    ParamWrite::write(m_parameters, QStringLiteral("SERVO1_MAX"), value);
}
