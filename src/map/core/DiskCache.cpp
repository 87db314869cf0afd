/*
 * Keeps the process-wide disk cache: a lazily created singleton, the location that sets the tile
 * database folder and the two answer subfolders, and reads and writes of geocoder and placemark
 * answers. Both answer kinds share readAnswer and writeAnswer, told apart by an AnswerCache
 * holding their extension and trace words; a file's path is folder + name + extension.
 */
#include "DiskCache.h"

#include "MapTrace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace core {

namespace {

DiskCache *s_instance = nullptr;

// The two answer caches differ only in folder, extension and the words of
// their traces.
struct AnswerCache
{
    const char *readTrace;  // "GetGeocoderFromCache" / "GetPlacemarkFromCache"
    const char *writeTrace; // "CacheGeocoder" / "CachePlacemark"
    const char *extension;
};

const AnswerCache kGeocoder{"GetGeocoderFromCache", "CacheGeocoder", ".geo"};
const AnswerCache kPlacemark{"GetPlacemarkFromCache", "CachePlacemark", ".plc"};

QString readAnswer(const AnswerCache &cache, const QString &folder, const QString &name)
{
    const QString tag = QString::fromLatin1(cache.readTrace);
    MAP_TRACE << "Entered" << tag;
    const QString file = folder + name + QString::fromLatin1(cache.extension);
    MAP_TRACE << tag + QStringLiteral(": Does file exist?:") << file;
    QString answer;
    // A missing file, or one that fails to open, yields an empty answer.
    if (QFileInfo::exists(file)) {
        MAP_TRACE << tag + QStringLiteral(":File exists!!");
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            answer = QString::fromUtf8(f.readAll());
    }
    MAP_TRACE << tag + QStringLiteral(":Returning:") << answer;
    return answer;
}

void writeAnswer(const AnswerCache &cache, const QString &folder, const QString &name, const QString &answer)
{
    const QString tag = QString::fromLatin1(cache.writeTrace);
    const QString file = folder + name + QString::fromLatin1(cache.extension);
    MAP_TRACE << tag + QStringLiteral(": Filename:") << file;
    // The file's own parent folder is created when missing, since the name may hold subfolders; a
    // failure is only traced, and the open below then fails, so nothing is written.
    const QString path = QFileInfo(file).absolutePath();
    MAP_TRACE << tag + QStringLiteral(": Path:") << path;
    if (!QDir(path).exists()) {
        MAP_TRACE << tag + QStringLiteral(": Cache path doesn't exist, try to create");
        if (!QDir().mkpath(path))
            MAP_TRACE << tag + QStringLiteral(": Could not create path");
    }
    MAP_TRACE << tag + QStringLiteral(": OpenFile:") << file;
    QFile f(file);
    // Truncate replaces any earlier answer stored under the same name.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        MAP_TRACE << tag + QStringLiteral(": File Opened!!!:") << file;
        f.write(answer.toUtf8());
    }
}

} // namespace

DiskCache *DiskCache::Instance()
{
    // No lock: the first call must come before any other thread uses the cache.
    if (!s_instance)
        s_instance = new DiskCache();
    return s_instance;
}

void DiskCache::DestroyInstance()
{
    delete s_instance;
    // Cleared so that the next Instance() builds a new cache with no location.
    s_instance = nullptr;
}

bool DiskCache::SetLocation(const QString &newLocation)
{
    location = newLocation;
    // The answer folders change even when the tile database refuses the folder; the result reports
    // only the tile database.
    geocoderFolder = location + QStringLiteral("GeocoderCache/");
    placemarkFolder = location + QStringLiteral("PlacemarkCache/");
    return tileDatabase.SetFolder(location);
}

QString DiskCache::GetGeocoderFromCache(const QString &name) const
{
    return readAnswer(kGeocoder, geocoderFolder, name);
}

QString DiskCache::GetPlacemarkFromCache(const QString &name) const
{
    return readAnswer(kPlacemark, placemarkFolder, name);
}

void DiskCache::CacheGeocoder(const QString &name, const QString &answer) const
{
    writeAnswer(kGeocoder, geocoderFolder, name, answer);
}

void DiskCache::CachePlacemark(const QString &name, const QString &answer) const
{
    writeAnswer(kPlacemark, placemarkFolder, name, answer);
}

} // namespace core
