#pragma once

#include "GraphicsItem.h"

namespace mapcontrol {

// The home position with its safety circle (green while the vehicle is
// inside, red once it left).
class HomeItem : public GraphicsItem
{
    Q_OBJECT
public:
    enum { Type = GraphicsItem::HomeType };

    HomeItem(MapGraphicItem *map, OPMapWidget *widget);

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    void RefreshPos() override;

    void SetCoord(internals::PointLatLng const &value) { coord = value; }
    int Altitude() const { return altitude; }
    void SetAltitude(int value) { altitude = value; }
    int SafeAreaPixels() const { return safeAreaPixels; }

    bool safe = true;
    bool showSafeArea = true;
    int safeAreaRadius = 1000; // metres

private:
    int safeAreaPixels = 0; // nothing to draw before the first RefreshPos
    int altitude = 0;
};

} // namespace mapcontrol
