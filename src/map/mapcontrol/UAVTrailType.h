#pragma once

#include <QObject>

namespace mapcontrol {

// When a moving item leaves a trail point behind.
class UAVTrailType : public QObject
{
    Q_OBJECT
public:
    enum Types { NoTrail = 0, ByTimeElapsed = 1, ByDistance = 2 };
    Q_ENUM(Types)
};

// How a vehicle item moves the map.
class UAVMapFollowType : public QObject
{
    Q_OBJECT
public:
    enum Types { CenterMap = 0, CenterAndRotateMap = 1, None = 2 };
    Q_ENUM(Types)
};

} // namespace mapcontrol
