#include "CheckForUUID.h"

CheckForUUID *CheckForUUID::s_instance = nullptr;

CheckForUUID *CheckForUUID::instance()
{
    if (!s_instance)
        s_instance = new CheckForUUID();
    return s_instance;
}

CheckForUUID::CheckForUUID(QObject *parent)
    : QObject(parent)
{
}

CheckForUUID::~CheckForUUID()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}
