// map-load [--scheme S] [--host H:P] --type T --zoom Z --size WxH LAT LNG
//
// Loads one view through the station's loader core and prints one line per
// tile of the view ("x y zoom layers bytes", a missing tile with 0 layers) and
// then the seven fetch counters. Without --host the map service endpoints come
// from the settings file of the working folder; --host sets every tile host,
// the main host and the geocoder host to H:P. Exit 0 when every tile of the
// view was fetched; 1 with the reason on standard error when one or more
// could not be (the lines still say which) or on SIGINT/SIGTERM; 2 when the
// command line is refused.

#include "Core.h"
#include "HttpFetch.h"
#include "MapToolArgs.h"
#include "OPMaps.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTextStream>

#include <cstdio>

namespace {

// A view larger than the largest screens is a typing mistake, and would
// fetch tens of thousands of tiles.
constexpr int kMaxSide = 8192;
// How often the wait for the loads looks at SIGINT and SIGTERM.
constexpr int kStopPollMs = 100;

} // namespace

int main(int argc, char **argv)
{
    // From the first moment: a signal at any point ends the run through its
    // own end (and its last line), never half-way through a file.
    // The requests under way are dropped at once too, not waited out.
    tool::catchStopSignals(&core::AbortAllFetches);
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    const tool::Program program(
        QStringLiteral("map-load"),
        QStringLiteral("usage: map-load [--scheme S] [--host H:P] --type T --zoom Z --size WxH LAT LNG\n"
                       "  T: a map type name (GoogleMap, GoogleSatellite, GoogleHybrid, ...) or number\n"
                       "  Z: 2 to 21; W, H: 1 to 8192 pixels; LAT: -90 to 90; LNG: -180 to 180 degrees\n"
                       "  exit 0 when every tile was fetched, 1 when one could not be (the reason on stderr)\n"));
    if (tool::Program::helpAsked(app.arguments().mid(1)))
        return program.help();

    QString scheme, host, typeText, zoomText, sizeText;
    QStringList position;
    const QString argsProblem = maptool::parseArgs(app.arguments().mid(1),
                                                   {{QStringLiteral("--scheme"), &scheme},
                                                    {QStringLiteral("--host"), &host},
                                                    {QStringLiteral("--type"), &typeText},
                                                    {QStringLiteral("--zoom"), &zoomText},
                                                    {QStringLiteral("--size"), &sizeText}},
                                                   &position);
    if (!argsProblem.isEmpty())
        return program.refuse(argsProblem);

    core::MapType::Types type;
    int zoom = 0;
    const QString typeProblem = maptool::parseTypeAndZoom(typeText, zoomText, &type, &zoom);
    if (!typeProblem.isEmpty())
        return program.refuse(typeProblem);
    const QStringList size = sizeText.split(QLatin1Char('x'));
    qint64 width = 0, height = 0;
    if (sizeText.isEmpty())
        return program.refuse(QStringLiteral("--size is needed"));
    if (size.size() != 2
        || !tool::wholeNumber(QStringLiteral("--size"), size.at(0), 1, kMaxSide, &width).isEmpty()
        || !tool::wholeNumber(QStringLiteral("--size"), size.at(1), 1, kMaxSide, &height).isEmpty())
        return program.refuse(QStringLiteral("--size: %1 is not WIDTHxHEIGHT in pixels, each 1 to %2")
                                  .arg(sizeText)
                                  .arg(kMaxSide));
    QVector<double> degrees;
    const QString positionProblem =
        maptool::parsePositions(position, {QStringLiteral("LAT"), QStringLiteral("LNG")}, &degrees);
    if (!positionProblem.isEmpty())
        return program.refuse(positionProblem);

    const QString serviceProblem = maptool::createService(host, scheme);
    if (!serviceProblem.isEmpty())
        return program.refuse(serviceProblem);
    if (!maptool::hasTileAddress(type, zoom)) {
        core::OPMaps::DestroyInstance();
        return program.fail(QString::fromLatin1(maptool::noHostProblem()));
    }

    QTextStream out(stdout);
    QString failure;
    {
        internals::Core core;
        core.ResizeView(int(width), int(height));
        core.SetCurrentPosition(internals::PointLatLng(degrees.at(0), degrees.at(1)));
        core.ApplyZoom(zoom);
        core.ChangeMapType(type);
        core.StartLoading();
        // Each fetch has its time limit, so the loads end; a signal ends them
        // sooner: the queue is emptied and the fetches under way are dropped.
        while (!core.WaitForLoads(kStopPollMs)) {
            if (tool::stopAsked()) {
                core.DrainLoads();
                break;
            }
        }
        int missing = 0;
        const QList<core::Point> visible = core.VisibleTiles();
        for (const core::Point &p : visible) {
            const auto tile = core.Grid().TileAt(p);
            qint64 bytes = 0;
            if (tile) {
                for (const QByteArray &image : tile->Overlays)
                    bytes += image.size();
            }
            if (!tile || tile->Overlays.isEmpty())
                ++missing;
            out << p.X << ' ' << p.Y << ' ' << zoom << ' ' << (tile ? tile->Overlays.size() : 0) << ' ' << bytes
                << '\n';
        }
        const core::FetchDiagnostics d = core.ReadDiagnostics();
        if (tool::stopAsked())
            failure = QStringLiteral("stopped by a signal; %1 of %2 tiles loaded").arg(visible.size() - missing).arg(visible.size());
        else if (missing > 0)
            failure = QStringLiteral("%1 of %2 tiles could not be fetched (last: %3)")
                          .arg(missing)
                          .arg(visible.size())
                          .arg(d.lastFailure.isEmpty() ? QStringLiteral("no answer") : d.lastFailure);
        out << "networkErrors " << d.networkErrors << '\n'
            << "emptyTiles " << d.emptyTiles << '\n'
            << "timeOuts " << d.timeOuts << '\n'
            << "runningThreads " << d.runningThreads << '\n'
            << "tilesFromMem " << d.tilesFromMem << '\n'
            << "tilesFromNet " << d.tilesFromNet << '\n'
            << "tilesFromDB " << d.tilesFromDB << '\n';
    }
    core::OPMaps::DestroyInstance();
    out.flush();
    return failure.isEmpty() ? program.finish(tool::Done) : program.finish(program.fail(failure));
}
