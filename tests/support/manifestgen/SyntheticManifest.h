#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

// Firmware manifests shaped like the ArduPilot project's "manifest.json.gz":
// one object whose "firmware" array holds entry objects with the keys the
// station reads and a few it ignores. Hand-written entries for small cases,
// and a generator of any size with the real manifest's mix: many boards and
// bootloader names, versioned releases (which the station drops) beside
// OFFICIAL/BETA/DEV, formats other than apj/px4, "-heli" platforms and
// unknown vehicle types.
namespace SyntheticManifest {

struct Entry {
    int boardId = 9;
    QString mavType = QStringLiteral("Copter");
    QString releaseType = QStringLiteral("OFFICIAL");
    QString format = QStringLiteral("apj");
    QString platform = QStringLiteral("CubeBlack");
    QString url;
    QString version = QStringLiteral("4.5.7");
    QStringList bootloaders;
    QStringList usbIds;
    QString signature;        // "firmware_signature" when not empty
    bool usable = false;      // the generator meant the station to keep it
    QString unusable;         // why the station drops it (generated entries that are not usable)
};

QJsonObject entryObject(const Entry &entry);
QByteArray manifestJson(const QVector<Entry> &entries);
QByteArray gzip(const QByteArray &data);
// The gzip-compressed manifest written to path; false when it cannot be written.
bool write(const QString &path, const QVector<Entry> &entries);

struct Options {
    int entries = 32211;
    // Share of entries meant to be usable; the real manifest keeps 1,789 of
    // its 32,211. Spread evenly, so any size keeps the same proportion.
    int usableOf = 1789;
    int usablePer = 32211;
    quint32 seed = 1;
    QString urlBase = QStringLiteral("https://firmware.ardupilot.org");
};

QVector<Entry> generate(const Options &options);
int usableCount(const QVector<Entry> &entries);

} // namespace SyntheticManifest
