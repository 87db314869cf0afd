#include "RestApiHelper.h"

RestApiHelper *RestApiHelper::s_instance = nullptr;

RestApiHelper *RestApiHelper::instance()
{
    if (!s_instance)
        s_instance = new RestApiHelper();
    return s_instance;
}

RestApiHelper::RestApiHelper(QObject *parent)
    : QObject(parent)
{
}

RestApiHelper::~RestApiHelper()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}
