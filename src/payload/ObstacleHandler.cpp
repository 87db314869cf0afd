#include "ObstacleHandler.h"

#include "StyleGlobalConsts.h"

#include <QDebug>
#include <QStringList>

#include <cmath>

namespace {
// Screen angle of each sector, counter-clockwise from the right-hand side.
constexpr int kSectorAngle[8] = {90, 45, 0, 315, 270, 225, 180, 135};
constexpr float kReferenceWidth = 1920;
constexpr float kReferenceHeight = 1080;
// Values above this are drawn at 4.8 instead (the marker stays on screen).
constexpr float kOffsetLimit = 10;
constexpr float kOffsetFallback = 4.8f;
} // namespace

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

QString ObstacleHandler::getCoordinateFromOriDir1(double orientation, double distance)
{
    const double theta = orientation * M_PI / 180.0;
    float x = static_cast<float>(distance * std::cos(theta));
    float y = static_cast<float>(distance * std::sin(theta));
    if (x > kOffsetLimit)
        x = kOffsetFallback;
    if (y > kOffsetLimit)
        y = kOffsetFallback;
    return QString::number(x, 'g', 6) + QLatin1Char(',') + QString::number(y, 'g', 6);
}

void ObstacleHandler::hideAll()
{
    for (int sector = 0; sector < 8; ++sector)
        emit setObstaclePosition(sector, 0, 0, 0, false);
}

void ObstacleHandler::setPositionForObs(double mavOrientation, double distance)
{
    StyleGlobalConsts *style = StyleGlobalConsts::getInstance();
    const float w = static_cast<float>(style->windowWidth());
    const float h = static_cast<float>(style->windowHeight());

    if (distance <= kNearest || distance >= kFarthest) {
        // Nothing seen in that sector any more: its own marker goes, whatever
        // the sector.
        if (mavOrientation >= 0 && mavOrientation <= 7)
            emit setObstaclePosition(static_cast<int>(mavOrientation), 0, 0, 0, false);
        return;
    }
    const double r = qBound(1.0, distance, 5.0);
    if (mavOrientation < 0 || mavOrientation > 7)
        return;
    const int sector = static_cast<int>(mavOrientation);
    const int angle = kSectorAngle[sector];
    const QStringList parts = getCoordinateFromOriDir1(angle, r).split(QLatin1Char(','));
    const float x = static_cast<float>(parts.value(0).toDouble());
    const float y = static_cast<float>(parts.value(1).toDouble());

    const bool aheadOrBehind = sector == 0 || sector == 4;
    const float k = aheadOrBehind ? 2.25f : 1.0f;
    const double c = aheadOrBehind ? 5 : 10;
    const float markerX = x * 10 * (w / kReferenceWidth) + w * 0.174f / 3.16f;
    const float markerY = h * 0.174f / 1.6f - (h / kReferenceHeight) * (y * 10) * k;
    const float rotation = static_cast<float>(mavOrientation * 45 + c);
    emit setObstaclePosition(sector, markerX, markerY, rotation, true);
}
