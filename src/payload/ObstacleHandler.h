#pragma once

#include <QObject>
#include <QString>

// Turns each distance reading of the obstacle sensors into the place,
// rotation and visibility of one of eight sector markers on the fly screen.
// Sector = the reading's MAV_SENSOR_ORIENTATION 0 to 7 (0 ahead, then
// clockwise in 45 degree steps). Positions are laid out on a 1920 x 1080
// reference screen and scaled to the primary screen, read at every reading.
// Nothing is kept between readings.
class ObstacleHandler : public QObject
{
    Q_OBJECT
public:
    static ObstacleHandler *instance();
    ~ObstacleHandler() override;

    // Distances shown: readings strictly between these (metres) are drawn,
    // the rest hide the sector's marker.
    static constexpr double kNearest = 0.1;
    static constexpr double kFarthest = 10;

    // Places or hides the marker of one reading (distance in metres).
    Q_INVOKABLE void setPositionForObs(double mavOrientation, double distance);
    // "X,Y" of a point at `distance` in direction `orientation` (degrees,
    // counter-clockwise from the right), each value above 10 replaced by
    // 4.8, written with six significant digits.
    Q_INVOKABLE QString getCoordinateFromOriDir1(double orientation, double distance);
    // The link closed: every sector's marker goes.
    void hideAll();

signals:
    void setObstaclePosition(int index, float x, float y, float rotation, bool visible);

private:
    explicit ObstacleHandler(QObject *parent = nullptr);
    static ObstacleHandler *s_instance;
};
