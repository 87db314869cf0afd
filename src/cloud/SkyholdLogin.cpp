#include "SkyholdLogin.h"

SkyholdLogin *SkyholdLogin::s_instance = nullptr;

SkyholdLogin *SkyholdLogin::instance()
{
    if (!s_instance)
        s_instance = new SkyholdLogin();
    return s_instance;
}

SkyholdLogin::SkyholdLogin(QObject *parent)
    : QObject(parent)
{
}

SkyholdLogin::~SkyholdLogin()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}
