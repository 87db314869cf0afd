/*
 * Keeps each drone's pump settings in one JSON object file, keyed by drone id. readAll loads the
 * whole file and writeAll replaces it atomically, first copying a file that could not be read
 * aside. kept and read return one drone's rows; read also keeps only the owned names and reports
 * everything it drops in local words. keep replaces a drone's entry and forget removes it, each
 * rewriting the whole file. kept, read, keep and forget each read the file afresh, so nothing is
 * carried between calls.
 */
#include "PumpSettingsStore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QDebug>

#include "AtomicFile.h"
#include "LocalStrings.h"
#include "MySerialPort.h"
#include "StoreFile.h"

namespace PumpSettingsStore {

namespace {

// The whole file; false when it exists but cannot be read or parsed (a
// missing file is an empty store).
bool readAll(QJsonObject *all)
{
    QFile file(fileName());
    // A missing file counts as an empty store, so the first keep creates it.
    if (!file.exists()) {
        *all = QJsonObject();
        return true;
    }
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // A top level that is not an object counts as unreadable, just like a parse error, so its
    // content is never overwritten as if it were empty.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    *all = doc.object();
    return true;
}

// Before a file that could not be read is replaced, a copy of it is kept.
bool writeAll(const QJsonObject &all, bool unreadable)
{
    if (unreadable) {
        const QString kept = storefile::copyAside(fileName(), QStringLiteral(".unreadable"));
        // An empty path from copyAside means no copy exists, so nothing is written and the unread
        // content survives.
        if (kept.isEmpty()) {
            qWarning() << "Pump settings store" << fileName() << "cannot be read and could not be kept aside:"
                       << "it is left as it is";
            return false;
        }
        qWarning() << "Pump settings store" << fileName() << "could not be read; kept as" << kept;
    }
    return writeFileAtomically(fileName(), QJsonDocument(all).toJson(QJsonDocument::Indented));
}

} // namespace

QString fileName()
{
    return QStringLiteral("sprayer_pump_kept.json");
}

QVector<ParamWrite::Value> kept(const QString &droneId)
{
    QVector<ParamWrite::Value> values;
    QJsonObject all;
    // A refused id and an unreadable file both give an empty list; rows without a string name or a
    // numeric value are skipped silently.
    if (!MySerialPort::isAcceptableDroneId(droneId) || !readAll(&all))
        return values;
    for (const QJsonValue &row : all.value(droneId).toArray()) {
        const QJsonObject o = row.toObject();
        if (o.value(QStringLiteral("name")).isString() && o.value(QStringLiteral("value")).isDouble())
            values.append({o.value(QStringLiteral("name")).toString(), o.value(QStringLiteral("value")).toDouble()});
    }
    return values;
}

Reading read(const QString &droneId, const QStringList &owned)
{
    Reading r;
    auto say = [&r](const char *key) {
        return LocalStrings::getInstance()->getLocalTextValue(QString::fromLatin1(key));
    };
    QJsonObject all;
    if (!readAll(&all)) {
        r.problems.append(say("pumpKeptUnreadable").arg(fileName()));
        return r;
    }
    // Example: the file holds only "A" and droneId is "B", so others is ["A"], the problem names
    // A, and no values come back.
    if (!MySerialPort::isAcceptableDroneId(droneId) || !all.contains(droneId)) {
        QStringList others = all.keys();
        others.removeAll(droneId);
        if (!others.isEmpty())
            r.problems.append(say("pumpKeptForeign").arg(others.join(QStringLiteral(", "))));
        return r;
    }
    for (const QJsonValue &row : all.value(droneId).toArray()) {
        const QJsonObject o = row.toObject();
        const QString name = o.value(QStringLiteral("name")).toString();
        if (!owned.contains(name) || !o.value(QStringLiteral("value")).isDouble()) {
            // A row with no string name is reported as "?".
            r.problems.append(say("pumpKeptNotOwned").arg(name.isEmpty() ? QStringLiteral("?") : name));
            continue;
        }
        r.values.append({name, o.value(QStringLiteral("value")).toDouble()});
    }
    return r;
}

bool keep(const QString &droneId, const QVector<ParamWrite::Value> &values)
{
    if (!MySerialPort::isAcceptableDroneId(droneId))
        return false;
    QJsonObject all;
    const bool readable = readAll(&all);
    // An unreadable file is rebuilt holding only this drone's entry; writeAll keeps the old file
    // aside first.
    if (!readable)
        all = QJsonObject();
    // In the order given: they go back in the order they were taken.
    QJsonArray entry;
    for (const ParamWrite::Value &v : values)
        entry.append(QJsonObject {{QStringLiteral("name"), v.name}, {QStringLiteral("value"), v.value}});
    all.insert(droneId, entry);
    return writeAll(all, !readable);
}

bool forget(const QString &droneId)
{
    QJsonObject all;
    if (!MySerialPort::isAcceptableDroneId(droneId) || !readAll(&all))
        return false;
    // An absent entry needs no write and counts as success.
    if (!all.contains(droneId))
        return true;
    all.remove(droneId);
    // Passes false because readAll succeeded, so there is nothing to keep aside.
    return writeAll(all, false);
}

} // namespace PumpSettingsStore
