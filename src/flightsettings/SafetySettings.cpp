/*
 * Writes the board safety switch default and the avoidance parameters through ParamWrite on its
 * own table accessor: one parameter per setter, except the proximity switch, which sets two flags
 * in one batch. One object serves the process: instance() makes it on the first call, and the
 * destructor clears the pointer so a later call makes a fresh one.
 */
#include "SafetySettings.h"

#include "ParamWrite.h"

SafetySettings *SafetySettings::s_instance = nullptr;

SafetySettings *SafetySettings::instance()
{
    if (!s_instance)
        s_instance = new SafetySettings();
    return s_instance;
}

SafetySettings::SafetySettings(QObject *parent)
    : QObject(parent)
{
}

SafetySettings::~SafetySettings()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

void SafetySettings::write(const char *name, float value)
{
    ParamWrite::write(m_params, QString::fromLatin1(name), value);
}

void SafetySettings::setSafetyEnable(int value)
{
    // The value is kept before the write, whether or not ParamWrite takes it.
    m_safetyEnable = value;
    write("BRD_SAFETY_DEFLT", float(value));
}

void SafetySettings::setProximityEnable(int value)
{
    m_proximityEnable = value;
    ParamWrite::writeAll(m_params, {{QStringLiteral("AVOID_FLAG"), double(value)},
                                    {QStringLiteral("OA_FLAG"), double(value)}});
}

void SafetySettings::setAvoidAltitude(float value) { write("AVOID_ALT", value); }
void SafetySettings::setAvoidanceDistance(float value) { write("AVOID_DIST_MAX", value); }
void SafetySettings::setAvoidanceMargin(float value) { write("AVOID_MARGIN", value); }
