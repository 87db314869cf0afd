#include "ObstacleHandler.h"

#include "StyleGlobalConsts.h"

#include <QtMath>

ObstacleHandler *ObstacleHandler::s_instance = nullptr;

ObstacleHandler *ObstacleHandler::instance()
{
    if (!s_instance)
        s_instance = new ObstacleHandler();
    return s_instance;
}

ObstacleHandler::ObstacleHandler(QObject *parent)
    : QObject(parent)
{
}

ObstacleHandler::~ObstacleHandler()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

void ObstacleHandler::setPositionForObs(double orientation, double distance)
{
    const int sector = static_cast<int>(orientation);
    if (sector < 0 || sector > 7)
        return;
    // Markers sit on rays from the screen centre; 10 m and beyond at the rim.
    StyleGlobalConsts *style = StyleGlobalConsts::getInstance();
    const double w = style->windowWidth();
    const double h = style->windowHeight();
    const double rim = qMin(w, h) / 2.0;
    const double r = rim * qBound(0.0, distance, 10.0) / 10.0;
    const double angle = qDegreesToRadians(sector * 45.0);
    m_x[sector] = w / 2.0 + r * qSin(angle);
    m_y[sector] = h / 2.0 - r * qCos(angle);
    emit setObstaclePosition(sector, m_x[sector], m_y[sector], distance);
}

double ObstacleHandler::markerX(int sector) const
{
    return sector >= 0 && sector < 8 ? m_x[sector] : 0;
}

double ObstacleHandler::markerY(int sector) const
{
    return sector >= 0 && sector < 8 ? m_y[sector] : 0;
}
