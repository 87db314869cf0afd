#include "Flightflyplanning.h"

Flightflyplanning *Flightflyplanning::s_instance = nullptr;

Flightflyplanning *Flightflyplanning::instance()
{
    if (!s_instance)
        s_instance = new Flightflyplanning();
    return s_instance;
}

Flightflyplanning::Flightflyplanning(QObject *parent)
    : QObject(parent)
{
}

Flightflyplanning::~Flightflyplanning()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}
