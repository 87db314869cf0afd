#include "CameraTriggerController.h"

CameraTriggerController::CameraTriggerController(QObject *parent)
    : QObject(parent)
{
}
