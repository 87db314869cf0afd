#include "BatterySafeRTL.h"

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
