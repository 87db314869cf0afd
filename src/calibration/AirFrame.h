#pragma once

#include <QObject>

#include "ReadDatabase.h"

// The vehicle's frame class and frame type (FRAME_CLASS, FRAME_TYPE) for the
// airframe page, which declares its own instance. Each write goes through
// the one parameter write: PARAM_SET, then the parameter tables at once.
//
// A plane keeps no FRAME_CLASS of its own: the page records 4 (plane) or
// 3 (quad-plane) in the tables only, with the one-argument class setter,
// and tells the vehicle through Q_ENABLE instead.
class AirFrame : public QObject
{
    Q_OBJECT
public:
    explicit AirFrame(QObject *parent = nullptr);

    // With sendMavMsg, writes FRAME_CLASS to the vehicle and the tables;
    // without, records it in the tables only.
    Q_INVOKABLE void setAirframeClass(float paramValue, bool sendMavMsg);
    Q_INVOKABLE void setAirframeClass(float paramValue);
    // Writes FRAME_TYPE to the vehicle and the tables.
    Q_INVOKABLE void setAirframeType(float paramValue);

private:
    ReadDatabase m_parameters;
};
