#include "SetFlightParameters.h"

SetFlightParameters::SetFlightParameters(QObject *parent)
    : QObject(parent)
{
}
