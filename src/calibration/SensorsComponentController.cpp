#include "SensorsComponentController.h"

SensorsComponentController::SensorsComponentController(QObject *parent)
    : QObject(parent)
{
}
