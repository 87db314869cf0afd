// map-load [--scheme S] [--host H:P] --type T --zoom Z --size WxH LAT LNG
//
// Loads one view through the station's loader core and prints one line per
// tile of the view ("x y zoom layers bytes", a missing tile with 0 layers) and
// then the seven fetch counters. Without --host the map service endpoints come
// from the settings file of the working folder; --host sets every tile host,
// the main host and the geocoder host to H:P.

#include "Core.h"
#include "OPMaps.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QRegularExpression>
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

bool parseType(const QString &text, core::MapType::Types *type)
{
    bool ok = false;
    int value = text.toInt(&ok);
    if (!ok)
        value = QMetaEnum::fromType<core::MapType::Types>().keyToValue(text.toLatin1().constData(), &ok);
    *type = core::MapType::Types(value);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));

    QString scheme, host, typeText, zoomText, sizeText;
    QStringList position;
    const QStringList args = app.arguments().mid(1);
    static const QRegularExpression number(QStringLiteral("^[-+]?[0-9]*\\.?[0-9]+$"));
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        QString *value = a == QLatin1String("--scheme") ? &scheme
                         : a == QLatin1String("--host") ? &host
                         : a == QLatin1String("--type") ? &typeText
                         : a == QLatin1String("--zoom") ? &zoomText
                         : a == QLatin1String("--size") ? &sizeText
                                                        : nullptr;
        if (value) {
            if (i + 1 >= args.size())
                return usage(a + QStringLiteral(" needs a value"));
            *value = args.at(++i);
        } else if (number.match(a).hasMatch()) {
            position.append(a); // also a negative latitude or longitude
        } else {
            return usage(QStringLiteral("unknown argument ") + a);
        }
    }

    core::MapType::Types type;
    bool zoomOk = false;
    const int zoom = zoomText.toInt(&zoomOk);
    const QStringList size = sizeText.split(QLatin1Char('x'));
    bool wOk = false, hOk = false;
    const int width = size.value(0).toInt(&wOk);
    const int height = size.value(1).toInt(&hOk);
    if (!parseType(typeText, &type))
        return usage(QStringLiteral("--type: not a map type: ") + typeText);
    if (!zoomOk || zoom < 0 || zoom > 21)
        return usage(QStringLiteral("--zoom: a whole number from 0 to 21"));
    if (size.size() != 2 || !wOk || !hOk || width <= 0 || height <= 0)
        return usage(QStringLiteral("--size: WIDTHxHEIGHT in pixels"));
    if (position.size() != 2)
        return usage(QStringLiteral("LAT and LNG are needed"));

    core::MapEndpoints endpoints = host.isEmpty() ? core::MapEndpoints::FromSettings() : core::MapEndpoints();
    if (!host.isEmpty()) {
        if (!core::MapEndpoints::IsValidHost(host))
            return usage(QStringLiteral("--host: not a host[:port]: ") + host);
        endpoints.streetHosts = QStringList{host};
        endpoints.satelliteHosts = QStringList{host};
        endpoints.mainHost = host;
        endpoints.geocoderHost = host;
    }
    if (!scheme.isEmpty()) {
        if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
            return usage(QStringLiteral("--scheme: https or http"));
        endpoints.scheme = scheme;
    }
    core::OPMaps::CreateInstance(endpoints);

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
