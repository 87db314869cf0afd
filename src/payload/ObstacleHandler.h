#pragma once

#include <QObject>

class ObstacleHandler : public QObject
{
    Q_OBJECT
public:
    static ObstacleHandler *instance();
    ~ObstacleHandler() override;

    // One sensor sector (0 to 7, clockwise from the nose) at a distance in
    // whole metres: places that sector's marker on the screen.
    void setPositionForObs(double orientation, double distance);
    Q_INVOKABLE double markerX(int sector) const;
    Q_INVOKABLE double markerY(int sector) const;

signals:
    void setObstaclePosition(int sector, double x, double y, double distance);

private:
    explicit ObstacleHandler(QObject *parent = nullptr);
    static ObstacleHandler *s_instance;
    double m_x[8] = {};
    double m_y[8] = {};
};
