// Command-line handling shared by the map tools (map-load, map-rip): their
// options, the map type by name or number, the zoom range and the service
// endpoints, so that both tools accept and refuse the same words.
#pragma once

#include "MapEndpoints.h"
#include "MapGraphicItem.h"
#include "OPMaps.h"
#include "ToolArgs.h"

#include <QMetaEnum>
#include <QRegularExpression>
#include <QStringList>
#include <QVector>

#include <utility>

namespace maptool {

// Reads "--name value" pairs into the strings named in `options` and every
// plain number (a negative latitude or longitude too) into `numbers`.
// Returns the problem, or an empty text when the words are well formed; an
// option given twice is one (the second would silently win).
inline QString parseArgs(const QStringList &args, const QVector<std::pair<QString, QString *>> &options,
                         QStringList *numbers)
{
    static const QRegularExpression number(QStringLiteral("^[-+]?[0-9]*\\.?[0-9]+$"));
    QStringList given;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        QString *value = nullptr;
        for (const auto &option : options) {
            if (option.first == a)
                value = option.second;
        }
        if (value) {
            if (i + 1 >= args.size())
                return a + QStringLiteral(" needs a value");
            if (given.contains(a))
                return a + QStringLiteral(" is given more than once");
            given << a;
            *value = args.at(++i);
        } else if (number.match(a).hasMatch()) {
            numbers->append(a);
        } else {
            return QStringLiteral("unknown argument ") + a;
        }
    }
    return QString();
}

// A map type by its enum name (GoogleSatellite, ...) or its number.
inline bool parseType(const QString &text, core::MapType::Types *type)
{
    bool ok = false;
    int value = text.toInt(&ok);
    if (!ok)
        value = QMetaEnum::fromType<core::MapType::Types>().keyToValue(text.toLatin1().constData(), &ok);
    *type = core::MapType::Types(value);
    return ok;
}

// The zoom levels a map view shows: a smaller zoom would be shown at the
// smallest (the view's own clamp), so a tool asked for it would do another
// level than asked, or nothing.
constexpr int kMinZoom = mapcontrol::MapGraphicItem::kMinZoom;
constexpr int kMaxZoom = 21;

// Checks --type and --zoom; returns the problem or an empty text.
inline QString parseTypeAndZoom(const QString &typeText, const QString &zoomText, core::MapType::Types *type,
                                int *zoom)
{
    bool zoomOk = false;
    *zoom = zoomText.toInt(&zoomOk);
    if (typeText.isEmpty())
        return QStringLiteral("--type is needed");
    if (zoomText.isEmpty())
        return QStringLiteral("--zoom is needed");
    if (!parseType(typeText, type) || !QMetaEnum::fromType<core::MapType::Types>().valueToKey(*type))
        return QStringLiteral("--type: not a map type: ") + typeText;
    if (!zoomOk || *zoom < kMinZoom || *zoom > kMaxZoom)
        return QStringLiteral("--zoom: %1 is not a whole number from %2 to %3 (the map's zoom levels)")
            .arg(zoomText)
            .arg(kMinZoom)
            .arg(kMaxZoom);
    return QString();
}

// Positions as LAT LNG pairs of degrees, checked in order; `names` are the
// words of the usage (LAT, LNG or LAT1, LNG1, ...).
inline QString parsePositions(const QStringList &numbers, const QStringList &names, QVector<double> *degrees)
{
    if (numbers.size() != names.size())
        return names.join(QLatin1Char(' ')) + QStringLiteral(" are needed");
    degrees->clear();
    for (int i = 0; i < numbers.size(); ++i) {
        const double limit = i % 2 == 0 ? 90.0 : 180.0;
        double value = 0.0;
        const QString problem = tool::decimal(names.at(i), numbers.at(i), -limit, limit, &value);
        if (!problem.isEmpty())
            return problem;
        degrees->append(value);
    }
    return QString();
}

// True when the service has an address for at least one layer of the type:
// without one nothing would ever be fetched.
inline bool hasTileAddress(core::MapType::Types type, int zoom)
{
    core::OPMaps *engine = core::OPMaps::Instance();
    for (core::MapType::Types layer : engine->LayersOf(type)) {
        if (!engine->MakeImageUrl(layer, core::Point(0, 0), zoom, engine->languageCode).isEmpty())
            return true;
    }
    return false;
}

inline const char *noHostProblem()
{
    return "no tile host for this map type: give --host H:P, or set mapStreetHosts / mapSatelliteHosts "
           "in generalSettings.json of the working folder";
}

// Creates the map service from the working folder's settings, or with every
// tile host, the main host and the geocoder host set to --host. Returns the
// problem or an empty text.
inline QString createService(const QString &host, const QString &scheme)
{
    core::MapEndpoints endpoints = host.isEmpty() ? core::MapEndpoints::FromSettings() : core::MapEndpoints();
    if (!host.isEmpty()) {
        if (!core::MapEndpoints::IsValidHost(host))
            return QStringLiteral("--host: not a host[:port]: ") + host;
        endpoints.streetHosts = QStringList{host};
        endpoints.satelliteHosts = QStringList{host};
        endpoints.mainHost = host;
        endpoints.geocoderHost = host;
    }
    if (!scheme.isEmpty()) {
        if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
            return QStringLiteral("--scheme: https or http");
        endpoints.scheme = scheme;
    }
    core::OPMaps::CreateInstance(endpoints);
    return QString();
}

} // namespace maptool
