/*
 * Rebuilds the list of the connected vehicle's external sensors and keeps the two JSON files the
 * sensor pages use. addDroneSensorParamIntoList reads vehicle parameters through param and the
 * ReadDatabase member, and turns codes into texts with SensorTables and LocalStrings. It collects
 * new AllSensorListItem rows locally and hands them to replaceRows in one step. Every file method
 * goes through readObject and writeObject. Each store reads the whole object, changes one part and
 * writes it all back, so nothing is cached between calls. The model is one shared object made on
 * first use by instance().
 */
#include "AllSensorListModel.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include "AllSensorListItem.h"
#include "AtomicFile.h"
#include "LocalStrings.h"
#include "MR72Sensor.h"
#include "MySerialPort.h"
#include "R21BackSensor.h"
#include "R21FrontSensor.h"
#include "SensorTables.h"
#include "StoreFile.h"

// Set by instance() and cleared only by the destructor of that same object.
AllSensorListModel *AllSensorListModel::s_instance = nullptr;

AllSensorListModel *AllSensorListModel::instance()
{
    // The first call creates the model with no parent. Later calls return that object until it is
    // destroyed, and then the next call makes a new one.
    if (!s_instance)
        s_instance = new AllSensorListModel();
    return s_instance;
}

AllSensorListModel::AllSensorListModel(QObject *parent)
    : QObject(parent)
{
}

AllSensorListModel::~AllSensorListModel()
{
    // The rows have no parent, so the model frees the current ones itself. Rows replaced earlier
    // were already handed to deleteLater.
    qDeleteAll(m_rows);
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

// ---- the sensor list ----

bool AllSensorListModel::param(const char *name, float *value)
{
    // The database reports back the id it loaded, and a different id means the name was not found.
    // In that case *value is left untouched.
    const QString id = QString::fromLatin1(name);
    m_db.readFromDatabase(id);
    if (m_db.getParamId() != id)
        return false;
    *value = m_db.getParamValue();
    return true;
}

int AllSensorListModel::code(const char *name)
{
    // A missing parameter and a stored 0 both give 0, which the rebuild reads as no sensor. int()
    // truncates, so 2.9 gives 2.
    float v = 0;
    return param(name, &v) ? int(v) : 0;
}

QString AllSensorListModel::measured(const char *name)
{
    // Uses 'g' with 6 significant digits: a float 0.1 prints "0.1", and 12345678 prints
    // "1.23457e+07". A missing parameter gives an empty text, not "0".
    float v = 0;
    return param(name, &v) ? QString::number(double(v), 'g', 6) : QString();
}

QString AllSensorListModel::text(const char *key) const
{
    return LocalStrings::getInstance()->getLocalTextValue(QString::fromLatin1(key));
}

namespace {

QString serialText(int index)
{
    // Only indexes 0 to 6 name a port, e.g. 2 gives "Serial 2". -1 or 7 give an empty text.
    return index >= 0 && index <= 6 ? QStringLiteral("Serial %1").arg(index) : QString();
}

// The CAN bus the set-up page stored for a sensor; nothing stored is no bus.
QString canText(int index)
{
    return index == 0 ? QStringLiteral("CAN 1") : index == 1 ? QStringLiteral("CAN 2") : QString();
}

// A type the station's table does not name is still the vehicle's sensor:
// it is listed with the vehicle's own number, never left out.
QString vehicleCodeText(int code)
{
    // The localized template needs a %1 to receive the number. QString::arg leaves a template
    // without a placeholder as it is.
    return LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("vehicleChoice")).arg(code);
}

QString gpsText(int code)
{
    // GPS names use the table entry's plain text, not a localization key as the other tables do.
    const SensorTables::Entry *e = SensorTables::find(SensorTables::kGpsTypes, code);
    return e ? QString::fromLatin1(e->text) : vehicleCodeText(code);
}

} // namespace

void AllSensorListModel::addDroneSensorParamIntoList()
{
    // Rows are published only at the end, so a page never sees a half-built list. The order is
    // fixed: battery, GPS 1, GPS 2, altimeter, front, rear.
    QList<QObject *> rows;
    auto add = [&rows](const QString &a, const QString &b, const QString &l1, const QString &l2,
                       const QString &l3, const QString &l4, const QString &l5) {
        // Each row is created without a parent. The model takes ownership in replaceRows.
        rows.append(new AllSensorListItem(a, b, l1, l2, l3, l4, l5));
    };
    // An orientation the vehicle lacks is left empty rather than shown as
    // the table's first entry.
    const auto orientation = [this](const char *name) {
        float v = 0;
        if (!param(name, &v))
            return QString();
        const SensorTables::Entry *e = SensorTables::find(SensorTables::kOrientations, int(v));
        // Orientation names are localized through the entry's key. A code missing from the table
        // shows the vehicle's number.
        return e ? text(e->key) : vehicleCodeText(int(v));
    };

    // Second battery monitor: every value is the vehicle's own; the servo
    // output the monitor uses is not a parameter of it, so it stays empty.
    if (const int monitorCode = code("BATT2_MONITOR")) {
        // A missing BATT2_MONITOR or a code of 0 skips the row. The columns are: monitor type, the
        // fixed "Battery 2", current pin, an empty servo column, amps per volt, and low voltage.
        const SensorTables::Entry *monitor = SensorTables::find(SensorTables::kBatteryMonitors, monitorCode);
        add(QStringLiteral("Flow"), monitor ? text(monitor->key) : vehicleCodeText(monitorCode),
            QStringLiteral("Battery 2"), measured("BATT2_CURR_PIN"), QString(), measured("BATT2_AMP_PERVLT"),
            measured("BATT2_LOW_VOLT"));
    }

    // GPS receivers. Newer autopilots name the first type GPS1_TYPE and the
    // second GPS2_TYPE; the old name wins where the vehicle has it.
    const auto gpsRow = [&](const char *row, const char *name, const char *newName) {
        float v = 0;
        // The || short-circuits, so newName is read only when the old name is missing. E.g. with
        // GPS_TYPE absent and GPS1_TYPE 2, the type is 2. If both are missing, the type is 0 and
        // no row is added.
        const int type = param(name, &v) || param(newName, &v) ? int(v) : 0;
        if (type == 0)
            return;
        const QString typeText = gpsText(type);
        // The LED types value is read again for each GPS row and placed in the second value
        // column.
        const QString leds = measured("NTF_LED_TYPES");
        // The type is non-zero here. Any positive type yields "CAN" or "Serial" from gpsInterface.
        add(QString::fromLatin1(row), typeText, gpsInterface(type),
            leds, QString(), QString(), QString());
    };
    gpsRow("GPS1", "GPS_TYPE", "GPS1_TYPE");
    gpsRow("GPS2", "GPS_TYPE2", "GPS2_TYPE");

    // Altimeter.
    {
        const int type = code("RNGFND1_TYPE");
        // Both interface texts come from the indexes stored in m_flight, not from vehicle
        // parameters. They are computed before the type is checked.
        const QString serial = serialText(m_flight.getSerialIndex());
        const QString can = canText(m_flight.getCANIndex());
        const SensorTables::Entry *e = SensorTables::find(SensorTables::kAltimeterTypes, type);
        const QString typeText = e ? text(e->key) : vehicleCodeText(type);
        if (type != 0) {
            // Types 11, 19 and 27 show the serial port, and every other type shows the CAN bus.
            // E.g. type 20 with CAN index 1 shows "CAN 2".
            const QString interfaceLabel = type == 11 || type == 19 || type == 27 ? serial : can;
            add(QStringLiteral("Altimeter"), typeText, interfaceLabel, orientation("RNGFND1_ORIENT"),
                measured("RNGFND1_GNDCLEAR"), measured("RNGFND1_MIN_CM"), measured("RNGFND1_MAX_CM"));
        }
    }

    // Both obstacle sections compare this drone id's stored radar position. The file keeps one
    // position per id, so an MR72 row appears at the front or the back, never both.
    const QString droneId = MySerialPort::getInstance()->droneIdProperty();
    MR72Sensor *radar = MR72Sensor::instance();

    // Front obstacle sensor.
    {
        const int t = code("RNGFND2_TYPE");
        const QString frontCan = canText(R21FrontSensor::instance()->getR21FCANIndex());
        const QString radarCan = canText(radar->getMR72CANIndex());
        const QString radarSerial = serialText(radar->getMR72SerialIndex());
        // PRX1_TYPE decides first: 6 and 15 name the sensor whatever RNGFND2_TYPE is. RNGFND2_TYPE
        // 38 or 37 names it only when neither applies.
        const int p = code("PRX1_TYPE");
        QString name = text("none");
        if (p == 6)
            name = QStringLiteral("MR72 Front");
        else if (p == 15)
            name = QStringLiteral("IoTech Proximity");
        else if (t == 38)
            name = QStringLiteral("R21 Front");
        else if (t == 37)
            name = QStringLiteral("CAN Sensor1");
        // A row needs both a name and a proximity type of 4, 6, 15 or 17. E.g. PRX1_TYPE 4 with
        // RNGFND2_TYPE 38 adds "R21 Front". PRX1_TYPE 17 with RNGFND2_TYPE 0 leaves the name at
        // "none" and adds nothing.
        if (name != text("none")) {
            const QString orient = orientation("RNGFND2_ORIENT");
            const QString ground = measured("RNGFND2_GNDCLEAR");
            // The radar rows also need this drone's stored position to be "MR72 Front". If it is
            // "MR72 Back" or there is no entry, PRX1_TYPE 6 gives no front row.
            const bool radarHere = getMR72Sensor(droneId) == QLatin1String("MR72 Front");
            // The OA columns are: name, ground clearance, interface, orientation, and proximity
            // label. Radar rows leave the clearance empty and use a fixed orientation text.
            if (p == 4)
                add(QStringLiteral("OA"), name, ground, frontCan, orient, QStringLiteral("4:Rangefinder"), QString());
            else if (p == 6 && radarHere)
                add(QStringLiteral("OA"), QStringLiteral("MR72 Front"), QString(), radarSerial,
                    QStringLiteral("Front"), QStringLiteral("6:TeraRangerTowerEvo"), QString());
            else if (p == 17 && radarHere)
                add(QStringLiteral("OA"), QStringLiteral("MR72 Front"), QString(), radarCan,
                    QStringLiteral("Front"), QStringLiteral("17:MR72_CAN"), QString());
            else if (p == 15)
                add(QStringLiteral("OA"), name, ground, frontCan, orient, QStringLiteral("15:IoTech Proximity"), QString());
        }
    }

    // Rear obstacle sensor: no IoTech row at the back.
    {
        const int t = code("RNGFND3_TYPE");
        const QString rearCan = canText(R21BackSensor::instance()->getR21BCANIndex());
        const QString radarCan = canText(radar->getMR72CANIndex());
        const QString radarSerial = serialText(radar->getMR72SerialIndex());
        // The same PRX1_TYPE is read again, and only type 6 names the rear sensor from it. The
        // rangefinder rows need RNGFND3_TYPE 39 or 37 together with PRX1_TYPE 4.
        const int p = code("PRX1_TYPE");
        QString name = text("none");
        if (p == 6)
            name = QStringLiteral("MR72 Back");
        else if (t == 39)
            name = QStringLiteral("R21 Back");
        else if (t == 37)
            name = QStringLiteral("CAN Sensor2");
        if (name != text("none")) {
            const QString orient = orientation("RNGFND3_ORIENT");
            const QString ground = measured("RNGFND3_GNDCLEAR");
            const bool radarHere = getMR72Sensor(droneId) == QLatin1String("MR72 Back");
            // E.g. RNGFND3_TYPE 37 with PRX1_TYPE 4 adds "CAN Sensor2" on the rear R21 CAN index.
            // With PRX1_TYPE 6, the name becomes "MR72 Back" and the radar check decides instead.
            if (t == 39 && p == 4)
                add(QStringLiteral("OA"), QStringLiteral("R21 Back"), ground, rearCan, orient,
                    QStringLiteral("4:Rangefinder"), QString());
            else if (t == 37 && p == 4)
                add(QStringLiteral("OA"), QStringLiteral("CAN Sensor2"), ground, rearCan, orient,
                    QStringLiteral("4:Rangefinder"), QString());
            else if (p == 6 && radarHere)
                add(QStringLiteral("OA"), QStringLiteral("MR72 Back"), QString(), radarSerial,
                    QStringLiteral("Back"), QStringLiteral("6:TeraRangerTowerEvo"), QString());
            else if (p == 17 && radarHere)
                add(QStringLiteral("OA"), QStringLiteral("MR72 Back"), QString(), radarCan,
                    QStringLiteral("Back"), QStringLiteral("17:MR72_CAN"), QString());
        }
    }

    // When every type is 0, this publishes an empty list.
    replaceRows(rows);
}

void AllSensorListModel::clearRows()
{
    // Takes the same path as a rebuild: one signal, then the old rows are deleted later.
    replaceRows({});
}

void AllSensorListModel::replaceRows(const QList<QObject *> &rows)
{
    // A copy is kept because m_rows is overwritten before the old rows are released.
    const QList<QObject *> old = m_rows;
    m_rows = rows;
    emit dataListPropertyChanged();
    // Pages may still hold the old rows until they handled the signal.
    for (QObject *row : old)
        row->deleteLater();
}

// ---- the two files ----

QJsonObject AllSensorListModel::readObject(const QString &fileName, bool *damaged)
{
    if (damaged)
        *damaged = false;
    // A failed open returns empty with *damaged false, so a missing file and one that cannot be
    // opened are treated alike.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // A well-formed document whose top level is an array also counts as damaged.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        if (damaged)
            *damaged = true;
        return {};
    }
    return doc.object();
}

bool AllSensorListModel::writeObject(const QString &fileName, const QJsonObject &object)
{
    bool damaged = false;
    // The file is read only to learn whether it is damaged. Its content is discarded, since the
    // caller's object already holds what is kept.
    readObject(fileName, &damaged);
    if (damaged) {
        // Keep what the operator had before a fresh file replaces it.
        // Under a name of its own: a copy kept earlier stays as it is.
        const QString copy = storefile::copyAside(fileName, QStringLiteral(".damaged"));
        // If the copy cannot be made, the damaged file is not overwritten, so its contents are not
        // lost.
        if (copy.isEmpty()) {
            qWarning() << "Sensor file" << fileName << "could not be read nor kept aside; left unchanged";
            return false;
        }
        qWarning() << "Sensor file" << fileName << "could not be read; kept as" << copy;
    }
    // The stores below ignore this result, so a failure shows only as a logged warning.
    if (!writeFileAtomically(fileName, QJsonDocument(object).toJson(QJsonDocument::Indented))) {
        qWarning() << "Sensor file" << fileName << "could not be written";
        return false;
    }
    return true;
}

void AllSensorListModel::storeMR72Sensor(const QString &droneId, const QString &position)
{
    // This is a read-modify-write: an existing drone id gets its position replaced, and other ids
    // stay. A damaged file reads as empty, so after it is kept aside only this entry is written.
    QJsonObject o = readObject(radarFileName());
    o.insert(droneId, position);
    writeObject(radarFileName(), o);
}

QString AllSensorListModel::getMR72Sensor(const QString &droneId)
{
    // Returns an empty text when the file or the id is missing, or when the value is not a string.
    return readObject(radarFileName()).value(droneId).toString();
}

void AllSensorListModel::removeMR72FileIfInvalid()
{
    const QString droneId = MySerialPort::getInstance()->droneIdProperty();
    if (droneId.isEmpty())
        return;
    bool damaged = false;
    QJsonObject o = readObject(radarFileName(), &damaged);
    // Other drones' positions stay; a file we cannot read is left alone.
    if (damaged || !o.contains(droneId))
        return;
    // Removing the last entry deletes the file rather than writing an empty object.
    o.remove(droneId);
    if (o.isEmpty())
        QFile::remove(radarFileName());
    else
        writeObject(radarFileName(), o);
}

void AllSensorListModel::addSensorParamIntoList(const QString &kind, const QString &name, const QString &interface,
                                                const QString &orientation, const QString &groundClear,
                                                const QString &minDistance, const QString &maxDistance,
                                                const QString &msgId, const QString &msgByte,
                                                const QString &canP1BitRate, const QString &canP2BitRate,
                                                const QString &unused)
{
    // Forwards every argument unchanged, including the last one, which the save ignores.
    saveAllSensorDataToJsonFile(kind, name, interface, orientation, groundClear, minDistance, maxDistance, msgId,
                                msgByte, canP1BitRate, canP2BitRate, unused);
}

void AllSensorListModel::saveAllSensorDataToJsonFile(const QString &kind, const QString &name,
                                                     const QString &interface, const QString &orientation,
                                                     const QString &groundClear, const QString &minDistance,
                                                     const QString &maxDistance, const QString &msgId,
                                                     const QString &msgByte, const QString &canP1BitRate,
                                                     const QString &canP2BitRate, const QString &)
{
    QJsonObject content = readObject(sensorFileName());
    QJsonObject entry;
    // Any other kind leaves the entry empty. Saving it then adds one empty entry if the kind is
    // new, and otherwise changes nothing.
    if (kind == QLatin1String("Altimeter")) {
        entry = QJsonObject {{QStringLiteral("name"), name},
                             {QStringLiteral("interface"), interface},
                             {QStringLiteral("orientation"), orientation},
                             {QStringLiteral("groundClear"), groundClear},
                             {QStringLiteral("minDistance"), minDistance},
                             {QStringLiteral("maxDistance"), maxDistance},
                             {QStringLiteral("Rangefinder1MSGID"), msgId},
                             {QStringLiteral("Rangefinder1MessageByte"), msgByte},
                             {QStringLiteral("canp1bitrate"), canP1BitRate},
                             {QStringLiteral("canp2bitrate"), canP2BitRate}};
    }
    // Saving "Altimeter" writes the key "altimeter", so a read passing "Altimeter" finds nothing.
    const QString key = kind.toLower();
    if (content.contains(key)) {
        QJsonArray entries = content.value(key).toArray();
        // This merges rather than replaces: each entry keeps keys the new one lacks and takes the
        // new values for the rest. E.g. [{"name":"A","x":"1"}] saved with name "B" keeps "x":"1"
        // and gets "name":"B" plus the other nine keys. An existing empty array stays empty.
        for (int i = 0; i < entries.size(); ++i) {
            QJsonObject o = entries.at(i).toObject();
            for (auto it = entry.constBegin(); it != entry.constEnd(); ++it)
                o.insert(it.key(), it.value());
            entries.replace(i, o);
        }
        content.insert(key, entries);
    } else {
        // A new kind starts with exactly one entry.
        content.insert(key, QJsonArray {entry});
    }
    writeObject(sensorFileName(), content);
}

QString AllSensorListModel::getAllSensorParameter(const QString &kind, const QString &key)
{
    const QJsonArray entries = readObject(sensorFileName()).value(kind).toArray();
    // The first entry that has the key wins. A missing kind, or a value that is not a string,
    // gives an empty text.
    for (const QJsonValue &v : entries) {
        const QJsonObject o = v.toObject();
        if (o.contains(key))
            return o.value(key).toString();
    }
    return QString();
}

QString AllSensorListModel::getOASensorParameter(const QString &kind, const QString &sensorName, const QString &key)
{
    const QJsonArray entries = readObject(sensorFileName()).value(kind).toArray();
    for (const QJsonValue &v : entries) {
        const QJsonObject o = v.toObject();
        // Names must match exactly. The first entry with both that name and the key is used.
        if (o.contains(QStringLiteral("name")) && o.value(QStringLiteral("name")).toString() == sensorName
            && o.contains(key))
            return o.value(key).toString();
    }
    return QString();
}

void AllSensorListModel::saveOASensorDataToJsonFile(const QString &kind, const QString &sensorName,
                                                    const QString &interface, const QString &orientation,
                                                    const QString &prxType, const QString &groundClear,
                                                    const QString &minDistance, const QString &maxDistance,
                                                    const QString &msgId, const QString &msgByte,
                                                    const QString &canP1BitRate, const QString &canP2BitRate)
{
    QJsonObject content = readObject(sensorFileName());
    // The entry replaces a match whole, so any key not among these eleven is dropped from it.
    const QJsonObject entry {{QStringLiteral("name"), sensorName},
                             {QStringLiteral("interface"), interface},
                             {QStringLiteral("prxtype"), prxType},
                             {QStringLiteral("orientation"), orientation},
                             {QStringLiteral("groundClear"), groundClear},
                             {QStringLiteral("minDistance"), minDistance},
                             {QStringLiteral("maxDistance"), maxDistance},
                             {QStringLiteral("RangefinderMSGID"), msgId},
                             {QStringLiteral("RangefinderMessageByte"), msgByte},
                             {QStringLiteral("canp1bitrate"), canP1BitRate},
                             {QStringLiteral("canp2bitrate"), canP2BitRate}};
    const QString key = kind.toLower();
    QJsonArray entries = content.value(key).toArray();
    bool replaced = false;
    // The loop stops at the first match, so with duplicate names only the first is replaced.
    // Without a match, the entry goes to the end.
    for (int i = 0; i < entries.size() && !replaced; ++i) {
        if (entries.at(i).toObject().value(QStringLiteral("name")).toString() == sensorName) {
            entries.replace(i, entry);
            replaced = true;
        }
    }
    if (!replaced)
        entries.append(entry);
    content.insert(key, entries);
    writeObject(sensorFileName(), content);
}

// ---- tables for the pages ----

QString AllSensorListModel::gpsInterface(double type) const
{
    // The vehicle's type says where the receiver is: no choice of the
    // station's is shown in its place.
    if (!(type > 0))
        return QString();
    // !(type > 0) rejects NaN, for which every comparison is false, along with 0 and negatives.
    // int() truncates, so 2.9 is looked up as 2.
    return SensorTables::gpsOnCan(int(type)) ? QStringLiteral("CAN") : QStringLiteral("Serial");
}

QVariantList AllSensorListModel::sensorTable(const QString &name) const
{
    QVariantList out;
    // Text tables use the localized key when an entry has one, and otherwise its plain text.
    const auto texts = [&](const QVector<SensorTables::Entry> &table) {
        for (const SensorTables::Entry &e : table)
            out.append(QVariantMap {{QStringLiteral("code"), e.code},
                                    {QStringLiteral("text"), e.key ? text(e.key) : QString::fromLatin1(e.text)}});
    };
    // Code tables show the code itself as the text, e.g. code 3 gives "3".
    const auto codes = [&](const QVector<int> &table) {
        for (int c : table)
            out.append(QVariantMap {{QStringLiteral("code"), c}, {QStringLiteral("text"), QString::number(c)}});
    };
    // Names are matched exactly, case included. An unknown name returns an empty list.
    if (name == QLatin1String("battery"))
        texts(SensorTables::kBatteryMonitors);
    else if (name == QLatin1String("gps"))
        texts(SensorTables::kGpsTypes);
    else if (name == QLatin1String("altimeter"))
        texts(SensorTables::kAltimeterTypes);
    else if (name == QLatin1String("orientation"))
        texts(SensorTables::kOrientations);
    else if (name == QLatin1String("baud"))
        codes(SetFlightParameters::kBaudRates);
    else if (name == QLatin1String("consoleProtocol"))
        codes(SetFlightParameters::kConsoleProtocols);
    else if (name == QLatin1String("serialProtocol"))
        codes(SetFlightParameters::kSerialProtocols);
    else if (name == QLatin1String("proximity"))
        codes(SetFlightParameters::kProximityTypes);
    else if (name == QLatin1String("avoidEnable"))
        codes(MR72Sensor::kAvoidEnableCodes);
    else if (name == QLatin1String("avoidBehave"))
        codes(SetFlightParameters::kIdentity2);
    else if (name == QLatin1String("canDriver"))
        codes(SetFlightParameters::kIdentity4);
    else if (name == QLatin1String("canProtocol"))
        codes(MR72Sensor::kCanProtocolCodes);
    else if (name == QLatin1String("frontType"))
        codes(R21FrontSensor::kFrontTypes);
    else if (name == QLatin1String("rearType"))
        codes(R21BackSensor::kRearTypes);
    return out;
}
