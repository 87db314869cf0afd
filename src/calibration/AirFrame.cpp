#include "AirFrame.h"

AirFrame::AirFrame(QObject *parent)
    : QObject(parent)
{
}
