#include "FirmUpHlpr.h"

FirmUpHlpr *FirmUpHlpr::s_instance = nullptr;

FirmUpHlpr *FirmUpHlpr::instance()
{
    if (!s_instance)
        s_instance = new FirmUpHlpr();
    return s_instance;
}

FirmUpHlpr::FirmUpHlpr(QObject *parent)
    : QObject(parent)
{
}

FirmUpHlpr::~FirmUpHlpr()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}
