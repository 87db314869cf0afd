#pragma once

#include "MapType.h"
#include "Point.h"
#include "RectLatLng.h"

#include <QList>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

class MapRipForm;
class QMessageBox;

namespace internals {
class Core;
}

namespace mapcontrol {

// Pauses of the offline download's worker: after each finished tile (spares
// the map service), and before fetching a tile again whose layer did not
// arrive.
struct MapRipTimings
{
    int tilePauseMs = 100;
    int retryPauseMs = 1000;
};

// The offline download of a geographic rectangle: every tile of every layer of
// the core's map type, one zoom level per thread run, through the tile engine
// (so each tile lands in the memory cache and, with a cache location, in the
// tile database). A progress window (MapRipForm) starts and cancels it;
// between levels the operator is asked, unless automatic continuation is on
// and the next level is within the window's stopping level. The ripper
// deletes itself when it ends.
//
// A tile is done when every layer arrived; a missing layer is fetched again
// after a pause, without limit, until it arrives or the download is
// cancelled. Cancel stops the run before its next tile and cuts the pause
// short. The worker reads only the engine and its own copies (area, zoom,
// map type, tile list): never the core, which may go before the ripper.
class MapRipper : public QThread
{
    Q_OBJECT
public:
    using Timings = MapRipTimings;
    // The most tiles one level may list. Each tile costs at least the 100 ms
    // pause, so this is hours of download already; a larger area is a
    // mistake (a whole continent at zoom 16 lists billions of tiles and
    // runs out of memory before the first fetch).
    static constexpr qint64 kMaxTiles = 100000;

    // Nothing happens for an empty area, or one of more than kMaxTiles tiles at
    // the core's zoom (no window, no work; the latter is logged), but the
    // ripper's deferred deletion. A later level of more than kMaxTiles ends
    // the download, logged, instead of starting.
    MapRipper(internals::Core *core, const internals::RectLatLng &area, Timings timings = Timings());
    // Cancels and waits for the tile under way; closes the window and the
    // question.
    ~MapRipper() override;

    MapRipForm *Form() const { return form; }
    int Zoom() const { return zoom; }
    QList<core::Point> Tiles() const { return tiles; }
    bool AutoRip() const { return autoRip.load(); }
    bool Cancelled() const { return cancelled.load(); }
    // Tiles of this download that arrived but that the tile database did not
    // take (a full disk, a file gone read-only): known at the end of each
    // level, once its writes are done.
    int TilesNotStored() const { return notStored.load(); }

signals:
    void percentageChanged(int perc);
    void numberOfTilesChanged(int total, int actual);
    void providerChanged(QString prov, int zoom);
    // The count of TilesNotStored(), when it grew.
    void tilesNotStoredChanged(int count);

public slots:
    void finish();
    void stopRipping();
    void setAutoRip(bool val);
    void cancelRipping();

protected:
    void run() override;

private:
    void StartLevel();
    // Whether the area's tiles at level stay within kMaxTiles (logged when not).
    bool WithinLimit(int level) const;
    // Sleeps ms unless cancelled first.
    void Pause(int ms);

    QList<core::Point> tiles;
    int zoom = 0;
    core::MapType::Types mapType = core::MapType::GoogleMap;
    Timings timings;
    internals::RectLatLng area;
    std::atomic<bool> cancelled {false};
    MapRipForm *form = nullptr;
    QPointer<QMessageBox> question;
    int maxZoom = 21;
    internals::Core *core;
    // False until the operator picks the automatic choice: every further
    // level is asked for.
    std::atomic<bool> autoRip {false};
    // The write queue's count of refused tiles when this download began.
    int notStoredBefore = 0;
    std::atomic<int> notStored {0};
    QMutex pauseLock;
    QWaitCondition pauseWake;
};

} // namespace mapcontrol
