#include "BasicTuning.h"

BasicTuning *BasicTuning::s_instance = nullptr;

BasicTuning *BasicTuning::instance()
{
    if (!s_instance)
        s_instance = new BasicTuning();
    return s_instance;
}

BasicTuning::BasicTuning(QObject *parent)
    : QObject(parent)
{
}

BasicTuning::~BasicTuning()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}
