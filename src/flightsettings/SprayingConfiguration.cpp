#include "SprayingConfiguration.h"

#include "ParamWrite.h"

SprayingConfiguration *SprayingConfiguration::s_instance = nullptr;

SprayingConfiguration *SprayingConfiguration::instance()
{
    if (!s_instance)
        s_instance = new SprayingConfiguration();
    return s_instance;
}

SprayingConfiguration::SprayingConfiguration(QObject *parent)
    : QObject(parent)
{
}

SprayingConfiguration::~SprayingConfiguration()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

void SprayingConfiguration::setServoAsPump(int value)
{
    const QString name = QStringLiteral("SERVO9_FUNCTION");
    // A value the link refused is not kept either.
    if (ParamWrite::write(m_parameters, name, value))
        m_pumpFunction = value;
}
