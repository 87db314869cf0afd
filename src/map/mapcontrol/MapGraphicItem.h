#pragma once

#include "Core.h"
#include "MapViewConfig.h"
#include "MapTile.h"
#include "Point.h"
#include "PointLatLng.h"
#include "RectLatLng.h"

#include <QGraphicsItem>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QVector>
#include <QWeakPointer>

namespace mapcontrol {

// The one scene item that shows the tile map: paints the core's tile grid,
// keeps the zoom (a tile zoom plus a digital magnification beyond it), turns
// mouse input into dragging, wheel zoom and an area selection, rotates the
// map, and converts between geographic and item coordinates for the overlay
// items, which are its children.
//
// Placeholder: zooming in by one or two levels keeps a snapshot of the view,
// taken at the view's own size (4 bytes a view pixel), and draws it magnified
// 2k times, nearest-neighbour, under the new tiles until they arrive. Nothing
// is kept while the grid has no tile to show.
class MapGraphicItem : public QObject, public QGraphicsItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)
public:
    MapGraphicItem(internals::Core *core, MapViewConfig *settings);

    // Where no tile is drawn. Painted, never left to the viewport: an OpenGL
    // viewport does not clear its buffer, and a grab of it would carry
    // whatever that memory held.
    static QColor noTileBackground() { return QColor(0xE0, 0xE0, 0xE0); }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void SetZoom(double value);
    double zoomValue() const { return realZoom; }
    double zoomTotal() const { return realZoom + digitalZoom; }
    double zoomDigital() const { return digitalZoom; }
    int tileZoom() const { return core->Zoom(); }
    double DigitalScale() const { return digitalScale; }

    core::Point LatLngToItem(internals::PointLatLng const &point);
    // A view pixel of the core (map pixel plus view offset) in item
    // coordinates: the magnification half of LatLngToItem.
    core::Point LocalToItem(const core::Point &local) const;
    internals::PointLatLng ItemToLatLng(int x, int y);
    bool ZoomToRect(internals::RectLatLng const &rect);
    void SetMapRotation(double value);
    double MapRotation() const { return mapRotation; }
    QRectF MapRect() const { return mapRect; }
    void ScrollBy(int dx, int dy);
    float MetresToPixels(double metres, double const &lat);
    QSize WorldSizeHint() const;
    void Start();

    internals::Core *Core() const { return core; }
    internals::RectLatLng SelectedArea() const { return selectedArea; }

    // The placeholder: the snapshot and how many times it is magnified (0
    // when there is none).
    const QImage &PlaceholderImage() const { return placeholderImage; }
    int PlaceholderFactor() const { return placeholderImage.isNull() ? 0 : placeholderFactor; }

    // The label of tile t while grid lines are shown: "CENTER: {x,y}" for the
    // centre tile, "TILE: {x,y}" for the others.
    static QString GridLabel(const core::Point &t, const core::Point &centre);

    bool showTileGridLines = false;
    // The smallest zoom the view shows: a smaller one asked for is shown at
    // this one.
    static constexpr int kMinZoom = 2;
    int minZoom = kMinZoom;

signals:
    void zoomChanged(double zoomtotal, double zoomreal, double zoomdigi);
    void mapChanged();

public slots:
    void SetSelectedArea(internals::RectLatLng value);
    void Core_OnNeedInvalidation();
    void ChildPosRefresh();
    void resize(QRectF rect);
    void resize();

protected:
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void wheelEvent(QGraphicsSceneWheelEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    void PaintScaled(QPainter *painter);
    void PaintTiles(QPainter *painter);
    void PaintPlaceholder(QPainter *painter);
    void ApplyTileZoom(int z);
    void CapturePlaceholder(int k);
    // The decoded layers of a grid tile, decoded once while the tile is shown.
    const QVector<QPixmap> &LayerPixmaps(const core::Point &pos, const QSharedPointer<internals::MapTile> &tile);

    QImage placeholderImage;
    core::Point placeholderOffset;
    int placeholderFactor = 0;
    internals::Core *core;
    MapViewConfig *settings;
    double digitalScale = 1.0;
    internals::RectLatLng selectedArea;
    internals::PointLatLng selectionStart;
    internals::PointLatLng selectionEnd;
    double realZoom = 0;
    double mapRotation = 0;
    double digitalZoom = 0;
    QRectF mapRect {0, 0, 1022, 680};
    bool selecting = false;

    // Decoding 25 to 40 tiles per frame costs more than painting them: a tile
    // keeps its pixmaps while it stays in view. An entry is valid only for the
    // very tile object it was made from (tiles never change once published).
    struct DecodedTile
    {
        QWeakPointer<internals::MapTile> tile;
        QVector<QPixmap> layers;
        quint64 frame = 0;
    };
    QHash<core::Point, DecodedTile> decoded;
    quint64 paintFrame = 0;
};

} // namespace mapcontrol
