// The tile grid of the loader core: one tile per index, replacing, pruning,
// keys that differ only in their empty flag, and tiles that stay readable
// while a reader holds them although a loader thread replaces or prunes them
// (also built with AddressSanitizer by scripts/check.d/map-asan.sh).

#include <QtTest>

#include "TileGrid.h"
#include "TileRequest.h"

#include <atomic>
#include <thread>

using core::Point;
using internals::MapTile;
using internals::TileGrid;

namespace {
// Builds a shared tile with the given zoom and position and the given list as its overlays.
TileGrid::TilePtr makeTile(int zoom, const Point &pos, const QList<QByteArray> &images)
{
    TileGrid::TilePtr tile(new MapTile(zoom, pos));
    tile->Overlays = images;
    return tile;
}
} // namespace

class TestTileStore : public QObject
{
    Q_OBJECT

private slots:
    void emptyGrid()
    {
        TileGrid grid;
        QVERIFY(grid.TileAt(Point(0, 0)).isNull());
        QCOMPARE(grid.Count(), 0);
    }

    void secondTileReplacesTheFirst()
    {
        TileGrid grid;
        TileGrid::TilePtr a = makeTile(3, Point(1, 2), {"a"});
        // The weak reference watches the first tile; clearing a leaves the grid as its only
        // holder.
        const QWeakPointer<MapTile> first = a.toWeakRef();
        grid.SetTileAt(Point(1, 2), a);
        a.clear();
        grid.SetTileAt(Point(1, 2), makeTile(3, Point(1, 2), {"b"}));
        QCOMPARE(grid.Count(), 1);
        QCOMPARE(grid.TileAt(Point(1, 2))->Overlays, QList<QByteArray>{"b"});
        QVERIFY(first.isNull()); // the grid's only reference went with the replacement
    }

    void emptyFlagDoesNotSplitKeys()
    {
        TileGrid grid;
        // Point() and Point(0, 0) name one slot: storing under the second replaces the tile stored
        // under the first, and Count stays 1.
        grid.SetTileAt(Point(), makeTile(0, Point(), {"x"}));
        QVERIFY(!grid.TileAt(Point(0, 0)).isNull());
        grid.SetTileAt(Point(0, 0), makeTile(0, Point(0, 0), {"y"}));
        QCOMPARE(grid.Count(), 1);
        QCOMPARE(grid.TileAt(Point())->Overlays, QList<QByteArray>{"y"});
    }

    void pruning_data()
    {
        QTest::addColumn<QList<Point>>("keep");
        QTest::addColumn<QList<Point>>("left");
        const QList<Point> all{Point(0, 0), Point(0, 1), Point(1, 0)};
        QTest::newRow("empty keep list empties the grid") << QList<Point>{} << QList<Point>{};
        QTest::newRow("keeping every index changes nothing") << all << all;
        // (5, 5) is in the keep list but not in the grid, so pruning keeps only tiles that exist
        // and adds none.
        QTest::newRow("keeps only the listed") << QList<Point>{Point(0, 1), Point(5, 5)} << QList<Point>{Point(0, 1)};
    }
    void pruning()
    {
        QFETCH(QList<Point>, keep);
        QFETCH(QList<Point>, left);
        TileGrid grid;
        for (const Point &p : {Point(0, 0), Point(0, 1), Point(1, 0)})
            grid.SetTileAt(p, makeTile(1, p, {"t"}));
        grid.ClearTilesNotIn(keep);
        // Positions has no set order, so both lists are sorted by X and then Y before they are
        // compared.
        QList<Point> positions = grid.Positions();
        auto byXY = [](const Point &a, const Point &b) { return a.X != b.X ? a.X < b.X : a.Y < b.Y; };
        std::sort(positions.begin(), positions.end(), byXY);
        std::sort(left.begin(), left.end(), byXY);
        QCOMPARE(positions, left);
    }

    void clearAll()
    {
        TileGrid grid;
        grid.SetTileAt(Point(2, 2), makeTile(1, Point(2, 2), {"t"}));
        grid.ClearAll();
        QCOMPARE(grid.Count(), 0);
    }

    void heldTileSurvivesPruneAndReplace()
    {
        TileGrid grid;
        const QByteArray image(4096, 'i');
        grid.SetTileAt(Point(4, 4), makeTile(6, Point(4, 4), {image, "labels"}));
        // held is a second reference to the published tile; pruning, replacing and clearing the
        // grid each drop only the grid's own reference.
        const TileGrid::TilePtr held = grid.TileAt(Point(4, 4));
        grid.ClearTilesNotIn({});
        grid.SetTileAt(Point(4, 4), makeTile(6, Point(4, 4), {"other"}));
        grid.ClearAll();
        // Still the tile that was published, whole.
        QCOMPARE(held->Zoom, 6);
        QCOMPARE(held->Pos, Point(4, 4));
        QCOMPARE(held->Overlays.size(), 2);
        QCOMPARE(held->Overlays.at(0), image);
    }

    void readersWhileALoaderPublishesAndPrunes()
    {
        TileGrid grid;
        std::atomic<bool> stop{false};
        std::atomic<int> reads{0};
        // The loader goes on until the reader has read a good many tiles
        // beside it, however the two threads are scheduled.
        std::thread loader([&] {
            // Stores tiles at X 0 to 4 in turn, pruning to (0, 0) every seventh step and clearing
            // everything every 101st, for at least 4000 steps and until 1000 reads have been made;
            // step 0 both prunes and clears.
            for (int i = 0; i < 4000 || reads < 1000; ++i) {
                const Point p(i % 5, 0);
                grid.SetTileAt(p, makeTile(1, p, {QByteArray(64, char('a' + i % 26))}));
                if (i % 7 == 0)
                    grid.ClearTilesNotIn({Point(0, 0)});
                if (i % 101 == 0)
                    grid.ClearAll();
            }
            stop = true;
        });
        bool whole = true;
        while (!stop) {
            for (int x = 0; x < 5; ++x) {
                const TileGrid::TilePtr tile = grid.TileAt(Point(x, 0));
                // A missing tile is expected here, since pruning and clearing run at the same time
                // as the reads.
                if (!tile)
                    continue;
                const QByteArray bytes = tile->Overlays.value(0);
                // Every tile read must hold 64 copies of one byte and the position it was stored
                // under; a half-written or freed tile would break this.
                whole = whole && bytes.size() == 64 && bytes.count(bytes.at(0)) == 64 && tile->Pos == Point(x, 0);
                ++reads;
            }
        }
        // The join comes before the check, so the loader has ended before the grid goes out of
        // scope.
        loader.join();
        QVERIFY(whole);
    }

    void requests()
    {
        const internals::TileRequest none;
        QVERIFY(none.IsNone());
        // A default request is the none value, with position (-1, -1) and zoom -1.
        QCOMPARE(none.Pos, Point(-1, -1));
        QCOMPARE(none.Zoom, -1);
        QVERIFY(internals::TileRequest(Point(1, 2), 3) == internals::TileRequest(Point(1, 2), 3));
        QVERIFY(internals::TileRequest(Point(1, 2), 3) != internals::TileRequest(Point(1, 2), 4));
        MapTile a(3, Point(1, 2));
        a.Overlays = {"x"};
        MapTile b;
        QCOMPARE(b.Pos, Point(0, 0));
        // A default MapTile sits at (0, 0), and that position is not empty.
        QVERIFY(!b.Pos.IsEmpty());
        b = a; // zoom and position only
        QCOMPARE(b.Zoom, 3);
        QCOMPARE(b.Pos, Point(1, 2));
        // b received no overlays from the assignment, so it is not loaded; a stops being loaded
        // once its images are cleared.
        QVERIFY(!b.IsLoaded());
        a.ClearImages();
        QVERIFY(!a.IsLoaded());
    }
};

QTEST_GUILESS_MAIN(TestTileStore)
#include "tst_tilestore.moc"
