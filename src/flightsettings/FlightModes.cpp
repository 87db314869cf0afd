#include "FlightModes.h"

FlightModes::FlightModes(QObject *parent)
    : QObject(parent)
{
}
