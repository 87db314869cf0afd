#include "PowerSetup.h"

PowerSetup *PowerSetup::s_instance = nullptr;

PowerSetup *PowerSetup::instance()
{
    if (!s_instance)
        s_instance = new PowerSetup();
    return s_instance;
}

PowerSetup::PowerSetup(QObject *parent)
    : QObject(parent)
{
}

PowerSetup::~PowerSetup()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}
