// map-rip [--scheme S] [--host H:P] [--cache DIR] --type T --zoom Z [--auto-to LEVEL]
//         [--give-up-after S] LAT1 LNG1 LAT2 LNG2
//
// Downloads every tile of the area between two corners through the station's
// offline download: the area is selected on an offscreen map widget, RipMap
// opens the download window, "Begin" is pressed, and the continue question
// is answered "Yes" up to zoom LEVEL (default: Z, so only Z is fetched) and
// "No" after it; with --auto-to the window's automatic choice is ticked with
// LEVEL as the stopping level. Prints one line per tile and level
// ("x y zoom") after each level, then the seven fetch counters. --cache keeps
// the tiles in the tile database under DIR. A tile that does not arrive is
// fetched again every second; its reason is printed once per tile, and after
// S seconds (default 30; 0: never) without a tile the run gives up. An area
// of more than MapRipper::kMaxTiles tiles over its levels is refused. A cache
// that another program is judging (stopped or hung there) is waited for:
// said after a few seconds, given up after a minute. Exit 0
// when every level is done (and, with --cache, every tile stored), 1 when
// cancelled (SIGINT, SIGTERM), given up, failed or a tile could not be
// stored, 2 when the command line is refused.

#include "DiskCache.h"
#include "HttpFetch.h"
#include "MapRipForm.h"
#include "MapRipper.h"
#include "MapToolArgs.h"
#include "MercatorProjection.h"
#include "OPMapWidget.h"
#include "OPMaps.h"
#include "StoreLock.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextStream>
#include <QTimer>

#include <atomic>

namespace {

constexpr qint64 kDefaultGiveUpSeconds = 30;

QMessageBox *openQuestion()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("continueRipping") && w->isVisible())
            return qobject_cast<QMessageBox *>(w);
    }
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // From the first moment: a signal at any point ends the run through its
    // own end (and its last line), never half-way through a file.
    // The request under way is dropped at once too, not waited out.
    tool::catchStopSignals(&core::AbortAllFetches);
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));

    const tool::Program program(
        QStringLiteral("map-rip"),
        QStringLiteral("usage: map-rip [--scheme S] [--host H:P] [--cache DIR] --type T --zoom Z [--auto-to LEVEL]\n"
                       "               [--give-up-after S] LAT1 LNG1 LAT2 LNG2\n"
                       "  T: a map type name (GoogleMap, GoogleSatellite, GoogleHybrid, ...) or number\n"
                       "  Z, LEVEL: 2 to 21\n"
                       "  DIR: a folder, or a new one in a folder that exists\n"
                       "  S: seconds without a tile before giving up, 0 to keep trying (default 30)\n"
                       "  the area may hold at most %1 tiles over all its levels\n")
            .arg(mapcontrol::MapRipper::kMaxTiles));
    if (tool::Program::helpAsked(app.arguments().mid(1)))
        return program.help();

    QString scheme, host, cache, typeText, zoomText, autoText, giveUpText;
    QStringList corners;
    const QString argsProblem = maptool::parseArgs(app.arguments().mid(1),
                                                   {{QStringLiteral("--scheme"), &scheme},
                                                    {QStringLiteral("--host"), &host},
                                                    {QStringLiteral("--cache"), &cache},
                                                    {QStringLiteral("--type"), &typeText},
                                                    {QStringLiteral("--zoom"), &zoomText},
                                                    {QStringLiteral("--auto-to"), &autoText},
                                                    {QStringLiteral("--give-up-after"), &giveUpText}},
                                                   &corners);
    if (!argsProblem.isEmpty())
        return program.refuse(argsProblem);

    core::MapType::Types type;
    int zoom = 0;
    const QString typeProblem = maptool::parseTypeAndZoom(typeText, zoomText, &type, &zoom);
    if (!typeProblem.isEmpty())
        return program.refuse(typeProblem);
    qint64 lastLevel = zoom;
    if (!autoText.isEmpty()) {
        const QString problem = tool::wholeNumber(QStringLiteral("--auto-to"), autoText, maptool::kMinZoom,
                                                   maptool::kMaxZoom, &lastLevel);
        if (!problem.isEmpty())
            return program.refuse(problem);
        if (lastLevel < zoom)
            return program.refuse(QStringLiteral("--auto-to: %1 is below --zoom %2").arg(lastLevel).arg(zoom));
    }
    qint64 giveUpSeconds = kDefaultGiveUpSeconds;
    if (!giveUpText.isEmpty()) {
        const QString problem = tool::wholeNumber(QStringLiteral("--give-up-after"), giveUpText, 0, 86400, &giveUpSeconds);
        if (!problem.isEmpty())
            return program.refuse(problem);
    }
    QVector<double> degrees;
    const QString cornerProblem = maptool::parsePositions(
        corners, {QStringLiteral("LAT1"), QStringLiteral("LNG1"), QStringLiteral("LAT2"), QStringLiteral("LNG2")},
        &degrees);
    if (!cornerProblem.isEmpty())
        return program.refuse(cornerProblem);
    if (!cache.isEmpty()) {
        const QString problem = tool::folderToUse(QStringLiteral("--cache"), cache);
        if (!problem.isEmpty())
            return program.refuse(problem);
    }
    const double lat1 = degrees.at(0), lng1 = degrees.at(1);
    const double lat2 = degrees.at(2), lng2 = degrees.at(3);
    // Two corners are joined the short way round. Corners more than half the
    // earth apart are joined across the 180th meridian, which a map area
    // (one rectangle of tiles from west to east) cannot hold: taken as it
    // is, the run would download the long way, the rest of the earth.
    if (qAbs(lng2 - lng1) > 180.0)
        return program.refuse(QStringLiteral("LAT1 LNG1 LAT2 LNG2: the area between LNG %1 and %2 crosses the 180th "
                                             "meridian (%3 degrees the short way); give it as two areas, one on "
                                             "each side of it")
                                  .arg(lng1)
                                  .arg(lng2)
                                  .arg(360.0 - qAbs(lng2 - lng1)));
    const internals::RectLatLng area(qMax(lat1, lat2), qMin(lng1, lng2), qAbs(lng2 - lng1), qAbs(lat2 - lat1));
    // Counted, not listed: the list of an area too large would outgrow the
    // memory before the first tile. The map always draws in Mercator tiles.
    qint64 tileCount = 0;
    projections::MercatorProjection projection;
    for (int level = zoom; level <= qMax(lastLevel, qint64(zoom)); ++level)
        tileCount += projection.TileCountInArea(area, level);
    if (tileCount > mapcontrol::MapRipper::kMaxTiles)
        return program.refuse(QStringLiteral("LAT1 LNG1 LAT2 LNG2: the area holds %1 tiles from zoom %2 to %3, "
                                             "more than %4")
                                  .arg(tileCount)
                                  .arg(zoom)
                                  .arg(qMax(lastLevel, qint64(zoom)))
                                  .arg(mapcontrol::MapRipper::kMaxTiles));

    const QString serviceProblem = maptool::createService(host, scheme);
    if (!serviceProblem.isEmpty())
        return program.refuse(serviceProblem);
    if (!maptool::hasTileAddress(type, zoom)) {
        core::OPMaps::DestroyInstance();
        return program.fail(QString::fromLatin1(maptool::noHostProblem()));
    }
    if (!cache.isEmpty()) {
        if (!QDir().mkdir(cache) && !QFileInfo(cache).isDir()) {
            core::OPMaps::DestroyInstance();
            return program.fail(QStringLiteral("--cache: cannot make the folder ") + cache);
        }
        // A file there that is no usable tile database is kept aside (said
        // on standard error) and a new one made; failing that, nothing would
        // be kept, which is not what was asked.
        // Another program judging the cache (stopped or hung there) is waited
        // for within a bound, said; a signal ends the wait and the run.
        storefile::UseLock::setStopCheck(&tool::stopAsked);
        if (!core::DiskCache::Instance()->SetLocation(QDir(cache).absolutePath() + QLatin1Char('/'))) {
            const QString why = core::DiskCache::Instance()->LocationProblem();
            core::OPMaps::DestroyInstance();
            if (tool::stopAsked())
                return program.fail(QStringLiteral("stopped by a signal while waiting for the tile database in ")
                                    + cache);
            return program.fail(why.isEmpty() ? QStringLiteral("--cache: no usable tile database can be kept in ") + cache
                                              : QStringLiteral("--cache: ") + why);
        }
    }

    QTextStream out(stdout);
    int exitCode = 1;
    QString failure;
    {
        mapcontrol::OPMapWidget widget;
        widget.SetZoom(zoom);
        widget.Core()->ChangeMapType(type);
        widget.Map()->SetSelectedArea(area);
        widget.RipMap();
        QPointer<mapcontrol::MapRipper> ripper = widget.Ripper();
        if (!ripper) {
            failure = QStringLiteral("the area between the corners is empty");
        } else {
            std::atomic<int> levelsDone{0};
            const int levelsWanted = int(qMax(lastLevel, qint64(zoom)) - zoom + 1);
            // Levels past the core's last zoom never come.
            const int levelsPossible = qMin(levelsWanted, widget.Core()->maxZoom - zoom + 1);
            // The worker's tile under way and the time of its last finished
            // tile, for the reasons and the give-up below.
            std::atomic<int> tileUnderWay{0};
            QElapsedTimer sinceProgress;
            sinceProgress.start();
            std::atomic<qint64> lastProgressMs{0};
            QObject::connect(
                ripper.data(), &mapcontrol::MapRipper::numberOfTilesChanged, ripper.data(),
                [&](int, int actual) { tileUnderWay = actual - 1; }, Qt::DirectConnection);
            // One line per tile once a level is complete (the worker's own end,
            // before the window decides what follows).
            QObject::connect(
                ripper.data(), &mapcontrol::MapRipper::percentageChanged, ripper.data(),
                [&, r = ripper.data()](int perc) {
                    lastProgressMs = sinceProgress.elapsed();
                    if (perc != 100)
                        return;
                    ++levelsDone;
                    for (const core::Point &t : r->Tiles())
                        out << t.X << ' ' << t.Y << ' ' << r->Zoom() << '\n';
                    out.flush();
                },
                Qt::DirectConnection);
            MapRipForm *form = ripper->Form();
            if (!autoText.isEmpty()) {
                form->findChild<QRadioButton *>(QStringLiteral("rdoBtn_multiLlayer"))->click();
                form->findChild<QSpinBox *>(QStringLiteral("spnBoxLevelLimit"))->setValue(int(lastLevel));
            }
            bool stopping = false;
            bool gaveUp = false;
            int failuresSeen = 0;
            QPair<int, int> reportedTile(-1, -1); // level, index
            QTimer driver;
            QObject::connect(&driver, &QTimer::timeout, [&] {
                if (!ripper) {
                    app.quit();
                    return;
                }
                const core::FetchDiagnostics d = core::OPMaps::Instance()->ReadDiagnostics();
                const int failures = d.networkErrors + d.timeOuts + d.emptyTiles;
                if (failures > failuresSeen) {
                    failuresSeen = failures;
                    const int index = tileUnderWay;
                    const QList<core::Point> tiles = ripper->Tiles();
                    if (reportedTile != qMakePair(ripper->Zoom(), index) && index >= 0 && index < tiles.size()) {
                        reportedTile = qMakePair(ripper->Zoom(), index);
                        tool::errStream() << "map-rip: tile " << tiles.at(index).X << ' ' << tiles.at(index).Y
                                          << " at zoom " << ripper->Zoom() << ": " << d.lastFailure
                                          << "; fetching it again every second" << Qt::endl;
                    }
                }
                const bool stalled = giveUpSeconds > 0 && failuresSeen > 0
                    && sinceProgress.elapsed() - lastProgressMs > giveUpSeconds * 1000;
                if ((tool::stopAsked() || stalled) && !stopping && ripper->Form()) {
                    stopping = true;
                    if (stalled && !tool::stopAsked()) {
                        gaveUp = true;
                        tool::errStream() << "map-rip: gave up: no tile arrived for " << giveUpSeconds
                                          << " s (last: " << d.lastFailure << ")" << Qt::endl;
                    }
                    ripper->Form()->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
                }
                if (QMessageBox *q = openQuestion()) {
                    // A new level starts its own wait.
                    lastProgressMs = sinceProgress.elapsed();
                    q->button(ripper->Zoom() <= lastLevel && !stopping ? QMessageBox::Yes : QMessageBox::No)
                        ->click();
                }
            });
            driver.start(20);
            form->findChild<QPushButton *>(QStringLiteral("pshBtnBeginRip"))->click();
            app.exec();
            exitCode = levelsDone >= levelsPossible && !gaveUp ? tool::Done : tool::Failed;
            if (exitCode == tool::Failed && !gaveUp)
                failure = QStringLiteral("%1; %2 of %3 levels downloaded")
                              .arg(tool::stopAsked() ? QStringLiteral("stopped by a signal")
                                                     : QStringLiteral("the download ended early"))
                              .arg(int(levelsDone))
                              .arg(levelsPossible);
        }
    }
    // A tile counts as kept only once the tile database took it: a full disk
    // or a file gone read-only loses the rest, and the run says so.
    if (!cache.isEmpty()) {
        core::TileCacheQueue &writes = core::OPMaps::Instance()->cacheQueue;
        writes.WaitForWrites();
        const core::TileCacheQueue::WriteCounts counts = writes.Counts();
        if (counts.notStored > 0) {
            exitCode = tool::Failed;
            const QString notStored = QStringLiteral("%1 of %2 tiles fetched could not be stored in %3")
                                          .arg(counts.notStored)
                                          .arg(counts.stored + counts.notStored)
                                          .arg(QDir(cache).absoluteFilePath(core::TileDatabase::FileName()));
            failure = failure.isEmpty() ? notStored : failure + QStringLiteral("; ") + notStored;
        }
    }
    const core::FetchDiagnostics d = core::OPMaps::Instance()->ReadDiagnostics();
    out << "networkErrors " << d.networkErrors << '\n'
        << "emptyTiles " << d.emptyTiles << '\n'
        << "timeOuts " << d.timeOuts << '\n'
        << "runningThreads " << d.runningThreads << '\n'
        << "tilesFromMem " << d.tilesFromMem << '\n'
        << "tilesFromNet " << d.tilesFromNet << '\n'
        << "tilesFromDB " << d.tilesFromDB << '\n';
    core::OPMaps::DestroyInstance();
    out.flush();
    // The reason is the last line, after the counters.
    if (!failure.isEmpty())
        program.fail(failure);
    return program.finish(exitCode);
}
