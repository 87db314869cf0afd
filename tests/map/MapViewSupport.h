#pragma once

// Shared pieces of the map view suites: a map widget on a fresh engine that
// talks to the loopback tile server, shown at a size and waited on until its
// visible tiles are in the grid, and a picture of what it draws.

#include "MapTestSupport.h"
#include "OPMapWidget.h"

#include <QApplication>
#include <QPainter>

#include <memory>

namespace mapview {

// Somewhere inland, away from tile edges at the zooms the suites use.
const internals::PointLatLng kHome(47.3769, 8.5417);

struct MapFixture
{
    SimTileServer server;
    std::unique_ptr<mapcontrol::OPMapWidget> widget;

    // Starts the server and a fresh engine on it; false when the server
    // cannot listen.
    bool start(int engineTimeoutMs = 20000)
    {
        if (!server.start())
            return false;
        freshEngine(server, engineTimeoutMs);
        widget.reset(new mapcontrol::OPMapWidget(nullptr, new mapcontrol::MapViewConfig()));
        return true;
    }

    ~MapFixture()
    {
        server.release();
        widget.reset();
        core::OPMaps::DestroyInstance();
        server.stop();
    }

    mapcontrol::MapGraphicItem *map() const { return widget->Map(); }
    internals::Core *core() const { return widget->Core(); }

    // Every visible tile of the current zoom is in the grid and drawn.
    bool loaded() const
    {
        internals::Core *c = core();
        if (c->TilesPending() != 0)
            return false;
        const QList<core::Point> visible = c->VisibleTiles();
        if (visible.isEmpty())
            return false;
        for (const core::Point &p : visible) {
            if (!c->Grid().TileAt(p))
                return false;
        }
        return true;
    }

    void show(int width, int height, const internals::PointLatLng &centre, double zoom)
    {
        widget->resize(width, height);
        widget->SetCurrentPosition(centre);
        widget->SetZoom(zoom);
        widget->show();
    }

    // What the view shows, drawn into an image of the viewport's size.
    QImage picture() const
    {
        QApplication::processEvents();
        QImage image(widget->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        widget->render(&painter, QRectF(), widget->viewport()->rect());
        painter.end();
        return image.convertToFormat(QImage::Format_ARGB32);
    }

    // The visible tile at t drawn where the map item puts it: the view pixel
    // at its centre (no rotation, no magnification).
    QPoint tileCentre(const core::Point &t) const
    {
        internals::Core *c = core();
        return QPoint(t.X * c->tileExtent.Width + c->viewOffset.X + c->tileExtent.Width / 2,
                      t.Y * c->tileExtent.Height + c->viewOffset.Y + c->tileExtent.Height / 2);
    }
};

// The tile index the point lies in at a zoom.
inline core::Point tileOf(internals::Core *core, const internals::PointLatLng &p, int zoom)
{
    return core->projection->PixelToTile(core->projection->LatLngToPixel(p, zoom));
}

} // namespace mapview
