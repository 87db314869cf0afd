// The offline tile download: the widget's RipMap, the progress window driven
// by its buttons and the continue question answered by its buttons, against
// the loopback tile server, and the tile database serving the area afterwards.

#include "MapRipForm.h"
#include "MapViewSupport.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

using core::MapType;
using core::Point;
using internals::PointLatLng;
using internals::RectLatLng;
using mapcontrol::MapRipper;
using mapview::MapFixture;

namespace {

// A bound on each wait, not a pace: the suite also runs under the sanitizers
// beside other builds, where a download's steps take seconds.
constexpr int kWait = 30000;

// Somewhere away from the fixture's home, so that nothing of it is cached.
const PointLatLng kAreaOrigin(46.95, 7.44);

// The area covering tiles cols x rows from the tile under kAreaOrigin.
RectLatLng tileArea(internals::PureProjection &p, int zoom, int cols, int rows)
{
    const Point first = p.PixelToTile(p.LatLngToPixel(kAreaOrigin, zoom));
    const PointLatLng nw = p.PixelToLatLng(first.X * 256 + 10, first.Y * 256 + 10, zoom);
    const PointLatLng se = p.PixelToLatLng((first.X + cols - 1) * 256 + 240, (first.Y + rows - 1) * 256 + 240, zoom);
    return RectLatLng(nw.Lat, nw.Lng, se.Lng - nw.Lng, nw.Lat - se.Lat);
}

// The open continue question, if any.
QMessageBox *question()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("continueRipping") && w->isVisible())
            return qobject_cast<QMessageBox *>(w);
    }
    return nullptr;
}

// A radio button clicked on its indicator (its middle may lie past its text).
void choose(QRadioButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

void answer(QMessageBox *box, QMessageBox::StandardButton button)
{
    QTest::mouseClick(box->button(button), Qt::LeftButton);
}

template <typename T> T *child(QWidget *form, const char *name)
{
    return form->findChild<T *>(QLatin1String(name));
}

// Tile requests of a layer (server layer number), in the order received.
QList<Point> tilesRequested(const SimTileServer &server, int layer, int zoom)
{
    QList<Point> out;
    for (const SimTileServer::Received &r : server.received()) {
        const SimTileServer::TileId id = SimTileServer::parseTileTarget(r.target);
        if (id.valid && id.layer == layer && id.zoom == zoom)
            out << Point(id.x, id.y);
    }
    return out;
}

struct RipFixture : MapFixture
{
    QPointer<MapRipper> ripper;
    QPointer<MapRipForm> form;
    RectLatLng area;

    // A widget at zoom, on map type, with an area of cols x rows tiles
    // selected and the download's window open.
    bool open(int zoom, MapType::Types type, int cols = 3, int rows = 2)
    {
        if (!start())
            return false;
        core::OPMaps::Instance()->versionProbeEnabled = false;
        widget->ripTimings = {1, 20};
        widget->SetZoom(zoom);
        core()->ChangeMapType(type);
        area = tileArea(*core()->projection, zoom, cols, rows);
        map()->SetSelectedArea(area);
        server.clearReceived();
        widget->RipMap();
        ripper = widget->Ripper();
        form = ripper ? ripper->Form() : nullptr;
        return ripper && form;
    }

    QList<Point> tilesAt(int zoom) const { return core()->projection->TilesInArea(area, zoom, 0); }

    void begin() { QTest::mouseClick(child<QPushButton>(form, "pshBtnBeginRip"), Qt::LeftButton); }
};

} // namespace

class TestMapRipper : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(!question()); }

    void formLayout()
    {
        RipFixture f;
        QVERIFY(f.open(15, MapType::GoogleMap));
        MapRipForm *form = f.form;
        QVERIFY(form->isVisible());
        QCOMPARE(form->objectName(), QStringLiteral("MapRipForm"));
        QCOMPARE(form->windowTitle(), QStringLiteral("MapRipper"));
        QVERIFY(!child<QFrame>(form, "frame_rippingInfo")->isVisible());
        QVERIFY(child<QFrame>(form, "frame")->isVisible());
        QCOMPARE(child<QLabel>(form, "lblProvider")->text(), QStringLiteral("Currently ripping from:"));
        QCOMPARE(child<QLabel>(form, "lblLevel")->text(), QStringLiteral("Zoom level:"));
        QCOMPARE(child<QLabel>(form, "label_2")->text(), QStringLiteral("(Default 19)"));
        QCOMPARE(child<QProgressBar>(form, "progressBar")->value(), 0);
        QRadioButton *single = child<QRadioButton>(form, "rdoBtn_singleLayer");
        QRadioButton *multi = child<QRadioButton>(form, "rdoBtn_multiLlayer");
        QCOMPARE(single->text(), QStringLiteral("Single Layer Cache -- Current Level\t\t"));
        QCOMPARE(multi->text(), QStringLiteral("Auto Muli-Layer Cache -- Current Level -> Stopping Level: "));
        QVERIFY(!single->isChecked() && !multi->isChecked());
        QCOMPARE(single->minimumWidth(), 300);
        QCOMPARE(multi->minimumWidth(), 320);
        QSpinBox *limit = child<QSpinBox>(form, "spnBoxLevelLimit");
        QCOMPARE(limit->minimum(), 1);
        QCOMPARE(limit->maximum(), 21);
        QCOMPARE(form->levelLimit, 19);
        limit->setValue(17);
        QCOMPARE(form->levelLimit, 17);
        QCOMPARE(child<QPushButton>(form, "cancelButton")->text(), QStringLiteral("Cancel"));
        QCOMPARE(child<QPushButton>(form, "pshBtnBeginRip")->text(), QStringLiteral("Begin"));
        QCOMPARE(form->size(), form->sizeHint());
        QVERIFY(!f.ripper->AutoRip());
        QCOMPARE(f.ripper->Tiles(), f.tilesAt(15));
        QTest::qWait(50);
        QCOMPARE(tileRequests(f.server), 0); // nothing before Begin
    }

    // Six tiles, fetched in TilesInArea order, with the progress in steps.
    void oneLevel()
    {
        RipFixture f;
        QVERIFY(f.open(15, MapType::GoogleMap));
        QCOMPARE(f.tilesAt(15).size(), 6);
        QSignalSpy progress(f.ripper.data(), &MapRipper::percentageChanged);
        f.begin();
        QVERIFY(child<QFrame>(f.form, "frame_rippingInfo")->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(question(), kWait);
        QCOMPARE(question()->text(), QStringLiteral("Continue Ripping at zoom level 16?"));
        QCOMPARE(question()->defaultButton(), question()->button(QMessageBox::Yes));
        QCOMPARE(tilesRequested(f.server, SimTileServer::kStreetLayer, 15), f.tilesAt(15));
        QCOMPARE(tileRequests(f.server), 6);
        QList<int> steps;
        for (const QList<QVariant> &s : progress)
            steps << s.first().toInt();
        QCOMPARE(steps, (QList<int> {16, 33, 50, 66, 83, 100}));
        QCOMPARE(child<QLabel>(f.form, "statuslabel")->text(), QStringLiteral("Downloading tile: 6 of 6"));
        QCOMPARE(child<QLabel>(f.form, "lblProvider")->text(), QStringLiteral("Currently ripping from: GoogleMap"));
        QCOMPARE(child<QLabel>(f.form, "lblLevel")->text(), QStringLiteral("Current zoom level: 15"));
        answer(question(), QMessageBox::No);
        QTRY_VERIFY_WITH_TIMEOUT(!f.ripper, kWait);
        QVERIFY(!f.form);
        QCOMPARE(tileRequests(f.server), 6);
    }

    // Yes continues at the next level.
    void yesContinues()
    {
        RipFixture f;
        QVERIFY(f.open(15, MapType::GoogleMap, 1, 1));
        f.begin();
        QTRY_VERIFY_WITH_TIMEOUT(question(), kWait);
        answer(question(), QMessageBox::Yes);
        QTRY_VERIFY_WITH_TIMEOUT(question() && question()->text().contains(QLatin1String("17")), kWait);
        QCOMPARE(tilesRequested(f.server, SimTileServer::kStreetLayer, 16), f.tilesAt(16));
        answer(question(), QMessageBox::No);
        QTRY_VERIFY_WITH_TIMEOUT(!f.ripper, kWait);
    }

    // A hybrid tile is done only when its satellite picture arrived.
    void hybridWaitsForEveryLayer()
    {
        RipFixture f;
        QVERIFY(f.open(15, MapType::GoogleHybrid));
        const Point faulty = f.tilesAt(15).at(2);
        // The service marks rows 10000 to 99999 with an empty "&s=".
        const QString sep = faulty.Y >= 10000 && faulty.Y < 100000 ? QStringLiteral("&s=") : QString();
        const QByteArray path = QStringLiteral("&x=%1%2&y=%3&z=15&").arg(faulty.X).arg(sep).arg(faulty.Y).toLatin1();
        f.server.setFault(SimTileServer::Fault::Error500, path);
        QSignalSpy progress(f.ripper.data(), &MapRipper::percentageChanged);
        f.begin();
        // Asked for again and again while the fault lasts; not counted.
        QTRY_VERIFY_WITH_TIMEOUT(f.server.requestCount(path) >= 6, kWait);
        QCOMPARE(progress.count(), 2);
        QVERIFY(!question());
        f.server.clearFaults();
        QTRY_VERIFY_WITH_TIMEOUT(question(), kWait);
        QCOMPARE(progress.count(), 6);
        QCOMPARE(progress.at(2).first().toInt(), 50);
        QCOMPARE(tilesRequested(f.server, SimTileServer::kSatelliteLayer, 15).toSet().size(), 6);
        answer(question(), QMessageBox::No);
        QTRY_VERIFY_WITH_TIMEOUT(!f.ripper, kWait);
    }

    // Automatic to level 17: 16 and 17 follow without a question, 18 is
    // asked for.
    void automaticToLimit()
    {
        RipFixture f;
        QVERIFY(f.open(15, MapType::GoogleMap, 1, 1));
        choose(child<QRadioButton>(f.form, "rdoBtn_multiLlayer"));
        QVERIFY(f.ripper->AutoRip());
        child<QSpinBox>(f.form, "spnBoxLevelLimit")->setValue(17);
        f.begin();
        QTRY_VERIFY_WITH_TIMEOUT(question(), kWait);
        QCOMPARE(question()->text(), QStringLiteral("Continue Ripping at zoom level 18?"));
        for (int z = 15; z <= 17; ++z)
            QCOMPARE(tilesRequested(f.server, SimTileServer::kStreetLayer, z), f.tilesAt(z));
        QCOMPARE(tilesRequested(f.server, SimTileServer::kStreetLayer, 18).size(), 0);
        answer(question(), QMessageBox::No);
        QTRY_VERIFY_WITH_TIMEOUT(!f.ripper, kWait);
    }

    void singleLayerAsksEachLevel()
    {
        RipFixture f;
        QVERIFY(f.open(15, MapType::GoogleMap, 1, 1));
        choose(child<QRadioButton>(f.form, "rdoBtn_multiLlayer"));
        choose(child<QRadioButton>(f.form, "rdoBtn_singleLayer"));
        QVERIFY(!f.ripper->AutoRip());
        f.begin();
        for (int z = 16; z <= 17; ++z) {
            QTRY_VERIFY_WITH_TIMEOUT(question(), kWait);
            QCOMPARE(question()->text(), QStringLiteral("Continue Ripping at zoom level %1?").arg(z));
            answer(question(), QMessageBox::Yes);
        }
        QTRY_VERIFY_WITH_TIMEOUT(question(), kWait);
        answer(question(), QMessageBox::No);
        QTRY_VERIFY_WITH_TIMEOUT(!f.ripper, kWait);
        QCOMPARE(tilesRequested(f.server, SimTileServer::kStreetLayer, 17), f.tilesAt(17));
    }

    void lastZoomEndsWithoutQuestion()
    {
        RipFixture f;
        QVERIFY(f.open(21, MapType::GoogleMap, 1, 1));
        QCOMPARE(f.core()->maxZoom, 21);
        f.begin();
        QTRY_VERIFY_WITH_TIMEOUT(!f.ripper, kWait);
        QVERIFY(!question());
        QCOMPARE(tilesRequested(f.server, SimTileServer::kStreetLayer, 21), f.tilesAt(21));
    }

    void emptyAreaDoesNothing()
    {
        MapFixture f;
        QVERIFY(f.start());
        f.widget->SetZoom(15);
        f.server.clearReceived();
        const int windows = QApplication::topLevelWidgets().size();
        f.widget->RipMap();
        QPointer<MapRipper> ripper = f.widget->Ripper();
        QTRY_VERIFY_WITH_TIMEOUT(!ripper, kWait);
        QCOMPARE(QApplication::topLevelWidgets().size(), windows);
        QCOMPARE(tileRequests(f.server), 0);
    }

    // A continent at zoom 16 is billions of tiles: counted, refused with a
    // message, never listed (the list alone outgrew the memory).
    void areaAboveTheTileLimitDoesNothing()
    {
        MapFixture f;
        QVERIFY(f.start());
        f.widget->SetZoom(16);
        f.map()->SetSelectedArea(RectLatLng(80, -170, 340, 160));
        f.server.clearReceived();
        const int windows = QApplication::topLevelWidgets().size();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "^Offline download: the area holds \\d+ tiles at zoom 16, more than "
                                               "100000; not downloaded$")));
        f.widget->RipMap();
        QPointer<MapRipper> ripper = f.widget->Ripper();
        QTRY_VERIFY_WITH_TIMEOUT(!ripper, kWait);
        QCOMPARE(QApplication::topLevelWidgets().size(), windows);
        QCOMPARE(tileRequests(f.server), 0);
    }

    // Cancel while a fetch is held: the tile under way ends, nothing more is
    // asked, the window closes and the ripper goes.
    void cancelDuringHeldFetch()
    {
        RipFixture f;
        QVERIFY(f.open(15, MapType::GoogleMap));
        f.server.hold();
        f.begin();
        QTRY_COMPARE_WITH_TIMEOUT(f.server.inFlight(), 1, kWait);
        QTest::mouseClick(child<QPushButton>(f.form, "cancelButton"), Qt::LeftButton);
        QVERIFY(!f.form->isVisible());
        QVERIFY(f.ripper->Cancelled());
        const int sent = tileRequests(f.server);
        f.server.release();
        QTRY_VERIFY_WITH_TIMEOUT(!f.ripper, kWait);
        QVERIFY(!f.form);
        QVERIFY(!question());
        QCOMPARE(tileRequests(f.server), sent);
    }

    void cancelBeforeBegin()
    {
        RipFixture f;
        QVERIFY(f.open(15, MapType::GoogleMap));
        QTest::mouseClick(child<QPushButton>(f.form, "cancelButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!f.ripper, kWait);
        QVERIFY(!f.form);
        QCOMPARE(tileRequests(f.server), 0);
    }

    // The map closes while a download runs (and while the question is open):
    // the download ends first, and never reads the gone core.
    void closingTheMapDuringADownload()
    {
        for (bool atQuestion : {false, true}) {
            RipFixture f;
            QVERIFY(f.open(15, MapType::GoogleMap));
            choose(child<QRadioButton>(f.form, "rdoBtn_multiLlayer"));
            f.server.setDelay(atQuestion ? 0 : 30);
            if (atQuestion)
                choose(child<QRadioButton>(f.form, "rdoBtn_singleLayer"));
            f.begin();
            if (atQuestion)
                QTRY_VERIFY_WITH_TIMEOUT(question(), kWait);
            else
                QTRY_VERIFY_WITH_TIMEOUT(tileRequests(f.server) >= 2, kWait);
            f.widget.reset();
            QVERIFY(!f.ripper);
            QVERIFY(!f.form);
            QVERIFY(!question());
            const int sent = tileRequests(f.server);
            QTest::qWait(100);
            QCOMPARE(tileRequests(f.server), sent);
        }
    }

    // Tiles that arrive but that the tile database refuses are no download:
    // counted once the level's writes are done, and shown in the window.
    void tilesNotStoredAreShown()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        RipFixture f;
        QVERIFY(f.open(15, MapType::GoogleMap));
        QVERIFY(f.core()->WaitForLoads(60000));
        core::OPMaps::Instance()->cacheQueue.WaitForWrites();
        QVERIFY(core::DiskCache::Instance()->SetLocation(dir.path() + QStringLiteral("/")));
        {
            // The file stays, but a tile can no longer be written into it.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("break"));
            db.setDatabaseName(dir.filePath(QStringLiteral("Data.qmdb")));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("DROP TABLE TilesData")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("break"));
        QLabel *notStored = child<QLabel>(f.form, "lblNotStored");
        QVERIFY(notStored);
        f.begin();
        QVERIFY(!notStored->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(question(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(notStored->isVisible(), kWait);
        QCOMPARE(f.ripper->TilesNotStored(), 6);
        QCOMPARE(notStored->text(),
                 QStringLiteral("Not stored: 6 downloaded tiles could not be kept in the tile database"));
        answer(question(), QMessageBox::No);
        QTRY_VERIFY_WITH_TIMEOUT(!f.ripper, kWait);
    }

    // Downloaded into the tile database, the area is served from it with
    // the server gone.
    void areaServedFromDatabase()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QList<Point> tiles;
        PointLatLng centre;
        {
            RipFixture f;
            QVERIFY(f.open(15, MapType::GoogleMap, 5, 5));
            core::DiskCache::Instance()->SetLocation(dir.path() + QStringLiteral("/"));
            f.begin();
            QTRY_VERIFY_WITH_TIMEOUT(question(), kWait);
            answer(question(), QMessageBox::No);
            QTRY_VERIFY_WITH_TIMEOUT(!f.ripper, kWait);
            tiles = f.tilesAt(15);
            QCOMPARE(tiles.size(), 25);
            const Point middle = tiles.at(12);
            centre = f.core()->projection->PixelToLatLng(middle.X * 256 + 128, middle.Y * 256 + 128, 15);
            // The engine's end writes what its queue still holds.
            f.widget.reset();
            core::OPMaps::DestroyInstance();
            f.server.stop();
        }
        SimTileServer gone;
        QVERIFY(gone.start());
        core::MapEndpoints endpoints = loopbackEndpoints(gone);
        gone.stop(); // its ports answer nothing now
        core::OPMaps *engine = core::OPMaps::CreateInstance(endpoints);
        engine->versionProbeEnabled = false;
        engine->accessMode = core::AccessMode::CacheOnly;
        core::DiskCache::Instance()->SetLocation(dir.path() + QStringLiteral("/"));
        {
            // A small view in the middle of the area: every tile it shows
            // comes from the database.
            internals::Core view;
            view.ResizeView(200, 200);
            view.SetCurrentPosition(centre);
            view.ApplyZoom(15);
            view.ChangeMapType(MapType::GoogleMap);
            view.StartLoading();
            QVERIFY(view.WaitForLoads(60000));
            const QList<Point> visible = view.VisibleTiles();
            QVERIFY(!visible.isEmpty());
            for (const Point &t : visible) {
                QVERIFY2(tiles.contains(t), qPrintable(QStringLiteral("tile %1 %2 outside").arg(t.X).arg(t.Y)));
                QVERIFY2(view.Grid().TileAt(t), qPrintable(QStringLiteral("tile %1 %2").arg(t.X).arg(t.Y)));
            }
            QCOMPARE(engine->ReadDiagnostics().tilesFromDB, visible.size());
            QCOMPARE(engine->ReadDiagnostics().tilesFromNet, 0);
        }
        for (const Point &t : tiles)
            QVERIFY2(!engine->GetImageFrom(MapType::GoogleMap, t, 15).isEmpty(),
                     qPrintable(QStringLiteral("tile %1 %2").arg(t.X).arg(t.Y)));
        QCOMPARE(engine->ReadDiagnostics().networkErrors, 0);
        core::OPMaps::DestroyInstance();
    }
};

QTEST_MAIN(TestMapRipper)
#include "tst_mapripper.moc"
