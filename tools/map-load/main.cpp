// map-load [--scheme S] [--host H:P] --type T --zoom Z --size WxH LAT LNG
//
// Loads one view through the station's loader core and prints one line per
// tile of the view ("x y zoom layers bytes", a missing tile with 0 layers) and
// then the seven fetch counters. Without --host the map service endpoints come
// from the settings file of the working folder; --host sets every tile host,
// the main host and the geocoder host to H:P.

#include "Core.h"
#include "MapToolArgs.h"
#include "OPMaps.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTextStream>

#include <cstdio>

namespace {

int usage(const QString &problem)
{
    QTextStream err(stderr);
    if (!problem.isEmpty())
        err << "map-load: " << problem << "\n";
    err << "usage: map-load [--scheme S] [--host H:P] --type T --zoom Z --size WxH LAT LNG\n"
           "  T: a map type name (GoogleMap, GoogleSatellite, GoogleHybrid, ...) or number\n";
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));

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
        return usage(argsProblem);

    core::MapType::Types type;
    int zoom = 0;
    const QString typeProblem = maptool::parseTypeAndZoom(typeText, zoomText, &type, &zoom);
    if (!typeProblem.isEmpty())
        return usage(typeProblem);
    const QStringList size = sizeText.split(QLatin1Char('x'));
    bool wOk = false, hOk = false;
    const int width = size.value(0).toInt(&wOk);
    const int height = size.value(1).toInt(&hOk);
    if (size.size() != 2 || !wOk || !hOk || width <= 0 || height <= 0)
        return usage(QStringLiteral("--size: WIDTHxHEIGHT in pixels"));
    if (position.size() != 2)
        return usage(QStringLiteral("LAT and LNG are needed"));

    const QString serviceProblem = maptool::createService(host, scheme);
    if (!serviceProblem.isEmpty())
        return usage(serviceProblem);

    QTextStream out(stdout);
    {
        internals::Core core;
        core.ResizeView(width, height);
        core.SetCurrentPosition(internals::PointLatLng(position.at(0).toDouble(), position.at(1).toDouble()));
        core.ApplyZoom(zoom);
        core.ChangeMapType(type);
        core.StartLoading();
        core.WaitForLoads();
        for (const core::Point &p : core.VisibleTiles()) {
            const auto tile = core.Grid().TileAt(p);
            qint64 bytes = 0;
            if (tile) {
                for (const QByteArray &image : tile->Overlays)
                    bytes += image.size();
            }
            out << p.X << ' ' << p.Y << ' ' << zoom << ' ' << (tile ? tile->Overlays.size() : 0) << ' ' << bytes
                << '\n';
        }
        const core::FetchDiagnostics d = core.ReadDiagnostics();
        out << "networkErrors " << d.networkErrors << '\n'
            << "emptyTiles " << d.emptyTiles << '\n'
            << "timeOuts " << d.timeOuts << '\n'
            << "runningThreads " << d.runningThreads << '\n'
            << "tilesFromMem " << d.tilesFromMem << '\n'
            << "tilesFromNet " << d.tilesFromNet << '\n'
            << "tilesFromDB " << d.tilesFromDB << '\n';
    }
    core::OPMaps::DestroyInstance();
    return 0;
}
