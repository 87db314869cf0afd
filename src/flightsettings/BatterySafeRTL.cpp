#include "BatterySafeRTL.h"

#include "UIUpdater.h"

BatterySafeRTL *BatterySafeRTL::s_instance = nullptr;

BatterySafeRTL *BatterySafeRTL::instance()
{
    if (!s_instance)
        s_instance = new BatterySafeRTL();
    return s_instance;
}

BatterySafeRTL::BatterySafeRTL(QObject *parent)
    : QObject(parent)
{
}

BatterySafeRTL::~BatterySafeRTL()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

void BatterySafeRTL::getCurrentBatteryVoltageData(int flag)
{
    m_lastFlag = flag;
    if (flag == 1)
        m_samples.clear();
    const double voltage = UIUpdater::getInstance()->getBatteryVoltageValue();
    if (m_counter != 0) {
        m_counter = m_samples.size();
        m_samples.append(voltage);
    } else {
        m_samples.clear();
        m_samples.append(voltage);
        m_counter = m_samples.size();
    }
}
