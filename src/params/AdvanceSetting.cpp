#include "AdvanceSetting.h"

#include <QDebug>

AdvanceSetting *AdvanceSetting::s_instance = nullptr;

AdvanceSetting *AdvanceSetting::instance()
{
    if (!s_instance)
        s_instance = new AdvanceSetting();
    return s_instance;
}

AdvanceSetting::AdvanceSetting(QObject *parent)
    : QObject(parent)
{
}

void AdvanceSetting::flashFramCommand()
{
    qDebug() << "FRAM flash requested; not available in this build";
}

AdvanceSetting::~AdvanceSetting()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}
