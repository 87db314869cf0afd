#include "SprayingConfiguration.h"

#include "MavlinkAdapter.h"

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
    // The table shows a value sent at once; the vehicle's echo confirms it
    // later. A value the sender refused is neither recorded nor kept.
    if (!MavlinkAdapter::getInstance()->sendMavlinkMessage(name, value, 0))
        return;
    m_parameters.updateValueInDatabase(name, static_cast<float>(value));
    m_pumpFunction = value;
}
