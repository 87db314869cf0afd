#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QVariantList>

#include "ReadDatabase.h"
#include "SetFlightParameters.h"

// The external sensors the connected vehicle is set up for (second battery
// monitor, GPS 1 and 2, altimeter, front and rear obstacle sensors), rebuilt
// from the parameter tables and the pages' stored choices by
// addDroneSensorParamIntoList(), and the two files through which the
// external-sensor pages remember what the operator set up:
//
// - "ExternalSensors_Data.json": one object, each key a sensor kind in lower
//   case ("altimeter", "oa") holding an array of entries of texts;
// - "mr72_config.json": one object, drone id -> radar position ("MR72 Front"
//   or "MR72 Back").
//
// Both live in the working directory and are read afresh by every call. A
// missing file reads as empty. A file that does not parse, or whose top level
// is not an object, also reads as empty, and before a store replaces it it is
// copied beside itself as "<name>.damaged" (a stamped name when an earlier
// copy holds that one). Stores are atomic: a failed write leaves the old file.
class AllSensorListModel : public QObject
{
    Q_OBJECT
    // The rows, each an AllSensorListItem. A rebuild replaces them, signals,
    // and releases the old rows only once the event loop runs again, so a
    // page still showing one never reads a freed object.
    Q_PROPERTY(QList<QObject *> ModelDataList READ modelDataList NOTIFY dataListPropertyChanged)
public:
    static AllSensorListModel *instance();
    ~AllSensorListModel() override;

    static QString sensorFileName() { return QStringLiteral("ExternalSensors_Data.json"); }
    static QString radarFileName() { return QStringLiteral("mr72_config.json"); }

    QList<QObject *> modelDataList() const { return m_rows; }

    // Rebuilds the rows and emits dataListPropertyChanged once. Every value
    // shown is the vehicle's: a type the vehicle lacks counts as code 0 (no
    // row), and a value or orientation it lacks is an empty text. A code the
    // station has no name for shows the vehicle's number.
    Q_INVOKABLE void addDroneSensorParamIntoList();
    // The link closed: the list of the vehicle's sensors empties.
    void clearRows();
    Q_INVOKABLE void storeMR72Sensor(const QString &droneId, const QString &position);
    Q_INVOKABLE QString getMR72Sensor(const QString &droneId);
    // Forgets the connected drone's radar position (its entry only; the file
    // goes with the last entry). Without a drone id nothing changes.
    Q_INVOKABLE void removeMR72FileIfInvalid();
    Q_INVOKABLE void addSensorParamIntoList(const QString &kind, const QString &name, const QString &interface,
                                            const QString &orientation, const QString &groundClear,
                                            const QString &minDistance, const QString &maxDistance,
                                            const QString &msgId, const QString &msgByte,
                                            const QString &canP1BitRate, const QString &canP2BitRate,
                                            const QString &unused);
    // Only the kind "Altimeter" gets the ten keys; the entries are stored
    // under the lower-case kind, and every entry of it gets the values.
    Q_INVOKABLE void saveAllSensorDataToJsonFile(const QString &kind, const QString &name, const QString &interface,
                                                 const QString &orientation, const QString &groundClear,
                                                 const QString &minDistance, const QString &maxDistance,
                                                 const QString &msgId, const QString &msgByte,
                                                 const QString &canP1BitRate, const QString &canP2BitRate,
                                                 const QString &unused);
    // Reads use the kind as given (case included).
    Q_INVOKABLE QString getAllSensorParameter(const QString &kind, const QString &key);
    Q_INVOKABLE QString getOASensorParameter(const QString &kind, const QString &sensorName, const QString &key);
    // Replaces the entry of that name under the lower-case kind, or appends it.
    Q_INVOKABLE void saveOASensorDataToJsonFile(const QString &kind, const QString &sensorName,
                                                const QString &interface, const QString &orientation,
                                                const QString &prxType, const QString &groundClear,
                                                const QString &minDistance, const QString &maxDistance,
                                                const QString &msgId, const QString &msgByte,
                                                const QString &canP1BitRate, const QString &canP2BitRate);

    // For the pages' lists: the entries of a table, each {code, text}, in list
    // order: "battery", "gps", "altimeter", "orientation" (texts) and the code
    // tables "baud", "consoleProtocol", "serialProtocol", "proximity",
    // "avoidEnable", "avoidBehave", "canDriver", "canProtocol", "frontType",
    // "rearType" (text: the code). Empty for another name.
    Q_INVOKABLE QVariantList sensorTable(const QString &name) const;
    // The interface a GPS of this type is attached to, "CAN" or "Serial";
    // empty for no GPS (0, NaN).
    Q_INVOKABLE QString gpsInterface(double type) const;

signals:
    void dataListPropertyChanged();

private:
    explicit AllSensorListModel(QObject *parent = nullptr);

    // The top-level object of a file; empty when missing or damaged
    // (*damaged tells the latter).
    static QJsonObject readObject(const QString &fileName, bool *damaged = nullptr);
    // Keeps a damaged file aside, then writes the object atomically.
    static bool writeObject(const QString &fileName, const QJsonObject &object);

    // The parameter's value, or nothing when the tables lack it.
    bool param(const char *name, float *value);
    int code(const char *name);
    QString measured(const char *name);
    QString text(const char *key) const;

    static AllSensorListModel *s_instance;
    void replaceRows(const QList<QObject *> &rows);
    QList<QObject *> m_rows;
    ReadDatabase m_db;
    SetFlightParameters m_flight;
};
