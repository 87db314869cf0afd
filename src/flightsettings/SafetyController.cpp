#include "SafetyController.h"

SafetyController::SafetyController(QObject *parent)
    : QObject(parent)
{
}
