// Parameter change tracking over the link manager's own tables (no peer; the
// vehicle's PARAM_VALUE frames are fed to the link's receive path): the
// embedded template, the drone's tracking file, the update pass with its
// value texts, the store with and without a search active, and the filter.

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "DroneParamMonitor.h"
#include "FileSizeLimit.h"
#include "GCSLogs.h"
#include "LinkLifetime.h"
#include "LinkTestSupport.h"
#include "MySerialPort.h"

namespace {
const QString kDrone = QStringLiteral("AB12");
const QString kOther = QStringLiteral("CD34");

QJsonObject entry(const QString &id, const QString &name, const QJsonValue &current,
                  const QJsonValue &previous = QString(), const QString &time = QString())
{
    QJsonObject e{{"paramId", id}, {"paramName", name}, {"currentVal", current}, {"PreviousVal", previous}};
    if (!time.isEmpty())
        e.insert("Time", time);
    return e;
}

bool writeTrackingFile(const QByteArray &bytes)
{
    QDir().mkpath(GCSLogs::trackingFolder());
    QFile file(GCSLogs::trackingFolder() + "/" + GCSLogs::localTrackingFileName(kDrone));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool writeTrackingFile(const QJsonArray &entries)
{
    return writeTrackingFile(QJsonDocument(QJsonObject{{"DroneParam", entries}}).toJson());
}

QJsonArray storedEntries(const QString &drone = kDrone)
{
    QFile file(GCSLogs::localTrackingFileName(drone));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value("DroneParam").toArray();
}

QByteArray bytesOf(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The copies of the drone's local history kept beside it.
QStringList keptHistories()
{
    return QDir().entryList({GCSLogs::localTrackingFileName(kDrone) + QStringLiteral(".unreadable*")}, QDir::Files);
}

void removeKeptHistories()
{
    for (const QString &name : keptHistories())
        QFile::remove(name);
}

// The stored entry of an id (the first, for a repeated one).
QJsonObject entryOf(const QJsonArray &entries, const QString &id)
{
    for (const QJsonValue &v : entries)
        if (v.toObject().value("paramId").toString() == id)
            return v.toObject();
    return {};
}

bool isTimeText(const QString &text)
{
    return QDateTime::fromString(text, DroneParamMonitor::timeFormat()).isValid();
}
} // namespace

class TestDroneParamMonitor : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    MySerialPort *m_link = nullptr;
    DroneParamMonitor *monitor() { return DroneParamMonitor::instance(); }

    int rowOf(const QString &id) const
    {
        const auto &rows = DroneParamMonitor::instance()->rows();
        for (int i = 0; i < rows.size(); ++i)
            if (rows.at(i).paramId == id)
                return i;
        return -1;
    }
    ParamChangeRecord row(const QString &id) const
    {
        const int at = rowOf(id);
        return at < 0 ? ParamChangeRecord{} : DroneParamMonitor::instance()->rows().at(at);
    }
    // A complete download of these parameters: each one's PARAM_VALUE, as
    // the vehicle sends it, through the link's receive path.
    void vehicleHolds(const QList<QPair<QString, float>> &params)
    {
        for (const auto &p : params)
            m_link->readData(linktest::vehicleParamValue(p.first, p.second));
    }
    // The vehicle reports every tracked parameter of the template.
    void vehicleHoldsEveryTracked()
    {
        QList<QPair<QString, float>> all;
        for (const QJsonValue &v : monitor()->defaultParamArray())
            all.append({v.toObject().value("paramId").toString(), 1});
        vehicleHolds(all);
    }

private slots:
    void initTestCase() { QVERIFY(linktest::enterWorkdir(m_dir)); }

    void init()
    {
        // Fresh tables and a fresh model for every case.
        delete MySerialPort::getInstance();
        m_link = MySerialPort::getInstance();
        m_link->setDroneIdProperty(kDrone);
        delete DroneParamMonitor::instance();
        QDir(GCSLogs::trackingFolder()).removeRecursively();
        QFile::remove(GCSLogs::localTrackingFileName(kDrone));
        QFile::remove(GCSLogs::localTrackingFileName(kOther));
    }

    void templateLoad()
    {
        monitor()->readStaticParamJson();
        QCOMPARE(monitor()->rowCount(), 181);
        QCOMPARE(monitor()->defaultParamArray().size(), 183);
        // Reverse template order; the repeats fold into earlier rows.
        QCOMPARE(monitor()->rows().first().paramName, QStringLiteral("Current Offset"));
        QCOMPARE(monitor()->rows().last().paramName, QStringLiteral("Frame Class"));
        int spinners = 0;
        for (const ParamChangeRecord &r : monitor()->rows()) {
            QVERIFY(r.currentVal.isEmpty() && r.previousVal.isEmpty());
            QVERIFY(isTimeText(r.dateTime));
            if (r.paramName == QLatin1String("Sprayer Spinner")) {
                ++spinners;
                QCOMPARE(r.paramId, QStringLiteral("SPRAY_SPINNER"));
            }
        }
        QCOMPARE(spinners, 1);
        QCOMPARE(rowOf("SERVO10_FUNCTION"), -1);
        // The names are spelt as the operator reads them.
        QCOMPARE(row("BATT_FS_LOW_ACT").paramName, QStringLiteral("Battery Low Action"));
        QCOMPARE(row("ATC_THR_MIX_MAN").paramName, QStringLiteral("Throttle Mix Manual"));
        QCOMPARE(row("ATC_SLEW_YAW").paramName, QStringLiteral("Accel Max Slew Rate Yaw"));
        const QStringList misspelt {"Rtae", "Battrey", "Trottle", "Pich", "Horizonal", "Breadking", "Altitmeter", "Maximun"};
        for (const ParamChangeRecord &r : monitor()->rows())
            for (const QString &word : r.paramName.split(QLatin1Char(' ')))
                QVERIFY2(!misspelt.contains(word), qPrintable(r.paramName));
        int rollP = 0;
        for (const ParamChangeRecord &r : monitor()->rows())
            rollP += r.paramId == QLatin1String("ATC_RAT_RLL_P");
        QCOMPARE(rollP, 2);
    }

    void trackingFileLoad_data()
    {
        QTest::addColumn<QString>("paramId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("time"); // empty: the time of the load
        QTest::newRow("the file's texts") << "FRAME_CLASS" << "Frame Class" << "2" << "1" << "2025-01-01 10:00:00";
        // An empty previous value stays empty: it is not the current one.
        QTest::newRow("first of two entries wins") << "RTL_ALT" << "Return(RTL) Altitude" << "1500" << "" << "";
        QTest::newRow("a number where a string belongs") << "LAND_SPEED" << "Land Speed" << "" << "" << "";
        QTest::newRow("display name from the file") << "FENCE_RADIUS" << "Fence radius (m)" << "100" << "80" << "";
        QTest::newRow("absent from the file") << "FRAME_TYPE" << "Frame Type" << "" << "" << "";
    }
    void trackingFileLoad()
    {
        QFETCH(QString, paramId);
        QFETCH(QString, name);
        QFETCH(QString, current);
        QFETCH(QString, previous);
        QFETCH(QString, time);
        monitor()->readStaticParamJson();
        QVERIFY(writeTrackingFile(QJsonArray{
            entry("FRAME_CLASS", "Frame Class", "2", "1", "2025-01-01 10:00:00"),
            entry("RTL_ALT", "Return(RTL) Altitude", "1500"),
            entry("RTL_ALT", "Return(RTL) Altitude", "999", "998"),
            entry("LAND_SPEED", "Land Speed", 50),
            entry("FENCE_RADIUS", "Fence radius (m)", "100", "80"),
            entry("NOT_TRACKED", "Something else", "5"),
            entry("", "No id", "7"),
        }));
        monitor()->readDroneParamfromJson();
        // Every template entry stays, the repeats included.
        QCOMPARE(monitor()->rowCount(), 181);
        QCOMPARE(monitor()->defaultParamArray().size(), 183);
        QCOMPARE(rowOf("NOT_TRACKED"), -1);
        const ParamChangeRecord r = row(paramId);
        QCOMPARE(r.paramName, name);
        QCOMPARE(r.currentVal, current);
        QCOMPARE(r.previousVal, previous);
        if (time.isEmpty())
            QVERIFY(isTimeText(r.dateTime));
        else
            QCOMPARE(r.dateTime, time);
    }

    void trackingFileProblems_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file
        QTest::addColumn<int>("rows");
        QTest::newRow("missing") << QByteArray() << 181;
        QTest::newRow("not JSON") << QByteArray("{\"DroneParam\": [") << 181;
        QTest::newRow("array root") << QByteArray("[1,2]") << 181;
    }
    void trackingFileProblems()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, rows);
        monitor()->readStaticParamJson();
        if (!content.isNull())
            QVERIFY(writeTrackingFile(content));
        monitor()->readDroneParamfromJson();
        QCOMPARE(monitor()->rowCount(), rows);
        QCOMPARE(row("FRAME_CLASS").currentVal, QString());
    }

    // The local history damaged while a copy kept from an earlier damage is
    // beside it: the history the vehicle's download writes keeps this one
    // under a name of its own, and the earlier copy stays byte for byte.
    void damagedHistoryBesideAnEarlierCopy()
    {
        removeKeptHistories();
        const QString local = GCSLogs::localTrackingFileName(kDrone);
        const QByteArray earlier("{\"DroneParam\": [ an earlier damage");
        const QByteArray damaged("{\"DroneParam\": [ this damage");
        QVERIFY(writeBytes(local + QStringLiteral(".unreadable"), earlier));
        QVERIFY(writeBytes(local, damaged));
        monitor()->readDroneParamfromJson();
        vehicleHolds({{"FRAME_CLASS", 1}});
        monitor()->updateParamIntoList();
        QCOMPARE(storedEntries().size(), 183);
        QCOMPARE(bytesOf(local + QStringLiteral(".unreadable")), earlier);
        const QStringList kept = keptHistories();
        QCOMPARE(kept.size(), 2);
        const QString copy = kept.at(0) == local + QStringLiteral(".unreadable") ? kept.at(1) : kept.at(0);
        QCOMPARE(bytesOf(copy), damaged);
        removeKeptHistories();
    }

    // A history file the station did not write as it writes one, whatever
    // its shape, is kept byte for byte before the vehicle's download
    // replaces it.
    void historyOfAnotherShapeKept_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("{\"DroneParam\": [");
        QTest::newRow("array root") << QByteArray("[1,2]");
        QTest::newRow("object of another shape") << QByteArray("{\"params\": [{\"name\": \"FRAME_CLASS\"}]}");
        QTest::newRow("history that is no list") << QByteArray("{\"DroneParam\": 5}");
    }
    void historyOfAnotherShapeKept()
    {
        QFETCH(QByteArray, content);
        removeKeptHistories();
        const QString local = GCSLogs::localTrackingFileName(kDrone);
        QVERIFY(writeBytes(local, content));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("tracking file .* does not read; kept as"));
        monitor()->readDroneParamfromJson();
        vehicleHolds({{"FRAME_CLASS", 1}});
        monitor()->updateParamIntoList();
        QCOMPARE(storedEntries().size(), 183);
        const QStringList kept = keptHistories();
        QCOMPARE(kept.size(), 1);
        QCOMPARE(bytesOf(kept.first()), content);
        removeKeptHistories();
    }

    // No copy can be made (the disk is full for a file that size): the
    // damaged history is not written over, and that is said.
    void damagedHistoryThatCannotBeKeptStays()
    {
        removeKeptHistories();
        const QString local = GCSLogs::localTrackingFileName(kDrone);
        const QByteArray damaged = QByteArray("{\"DroneParam\": [ cut ").repeated(64 * 1024);
        QVERIFY(writeBytes(local, damaged));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("does not read and no copy of it could be kept"));
        // Room for a whole new history, not for a copy of this file.
        QVERIFY(withFileSizeLimit(512 * 1024, [&] {
            monitor()->readDroneParamfromJson();
            vehicleHolds({{"FRAME_CLASS", 1}});
            monitor()->updateParamIntoList();
        }));
        QCOMPARE(bytesOf(local), damaged);
        QCOMPARE(keptHistories(), QStringList());
    }

    void updatePass_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1.0f << "1.00";
        QTest::newRow("0.004") << 0.004f << "0.00";
        QTest::newRow("115200") << 115200.0f << "115200.00";
        QTest::newRow("-3.5") << -3.5f << "-3.50";
        QTest::newRow("0.15") << 0.15f << "0.15";
    }
    void updatePass()
    {
        QFETCH(float, value);
        QFETCH(QString, text);
        monitor()->readStaticParamJson();
        QVERIFY(writeTrackingFile(QJsonArray{entry("SERIAL1_BAUD_X", "x", "1"),
                                             entry("FRAME_CLASS", "Frame Class", "7", "6", "2025-01-01 10:00:00")}));
        monitor()->readDroneParamfromJson();
        vehicleHolds({{"FRAME_CLASS", value}, {"RTL_ALT", 1500}});
        monitor()->updateParamIntoList();
        ParamChangeRecord r = row("FRAME_CLASS");
        QCOMPARE(r.currentVal, text);
        QCOMPARE(r.previousVal, QStringLiteral("7"));
        QVERIFY(r.dateTime != QLatin1String("2025-01-01 10:00:00"));
        // Sorted by display name, whatever the case.
        const auto &rows = monitor()->rows();
        for (int i = 1; i < rows.size(); ++i)
            QVERIFY(rows.at(i - 1).paramName.toLower() <= rows.at(i).paramName.toLower());

        // The same value again: nothing changes, not even the time.
        const ParamChangeRecord before = row("FRAME_CLASS");
        QTest::qWait(1100);
        monitor()->updateParamIntoList();
        QCOMPARE(row("FRAME_CLASS").dateTime, before.dateTime);
        QCOMPARE(row("FRAME_CLASS").previousVal, QStringLiteral("7"));

        // Stored: the file holds the row.
        bool found = false;
        for (const QJsonValue &v : storedEntries()) {
            if (v.toObject().value("paramId").toString() == QLatin1String("FRAME_CLASS")) {
                found = true;
                QCOMPARE(v.toObject().value("currentVal").toString(), text);
                QCOMPARE(v.toObject().value("PreviousVal").toString(), QStringLiteral("7"));
            }
        }
        QVERIFY(found);
    }

    void missingParameterKeepsHistory()
    {
        monitor()->readStaticParamJson();
        QVERIFY(writeTrackingFile(QJsonArray{entry("RTL_ALT", "Return(RTL) Altitude", "1500.00", "1400.00", "2025-01-01 10:00:00")}));
        monitor()->readDroneParamfromJson();
        vehicleHolds({{"FRAME_CLASS", 1}});
        monitor()->updateParamIntoList();
        monitor()->updateParamIntoList();
        const ParamChangeRecord r = row("RTL_ALT");
        QCOMPARE(r.currentVal, QStringLiteral("1500.00"));
        QCOMPARE(r.previousVal, QStringLiteral("1400.00"));
        QCOMPARE(r.dateTime, QStringLiteral("2025-01-01 10:00:00"));
    }

    void incompleteDownloadComparesNothing()
    {
        monitor()->readStaticParamJson();
        QVERIFY(writeTrackingFile(QJsonArray{entry("FRAME_CLASS", "Frame Class", "2.00", "1.00", "2025-01-01 10:00:00")}));
        monitor()->readDroneParamfromJson();
        // The first of ten parameters has arrived.
        m_link->noteParamListRequested();
        m_link->trackParamDownload(QStringLiteral("FRAME_CLASS"), 3, 10, 0);
        QVERIFY(m_link->waitingParamCount() > 0);
        monitor()->updateParamIntoList();
        QCOMPARE(row("FRAME_CLASS").currentVal, QStringLiteral("2.00"));
        QCOMPARE(row("FRAME_CLASS").dateTime, QStringLiteral("2025-01-01 10:00:00"));
        QCOMPARE(row("RTL_ALT").currentVal, QString());
        // The store still ran.
        QCOMPARE(storedEntries().size(), 183);
    }

    void storeUnfiltered()
    {
        monitor()->readStaticParamJson();
        QVERIFY(writeTrackingFile(QJsonArray{}));
        monitor()->readDroneParamfromJson();
        vehicleHolds({{"FRAME_CLASS", 1}});
        monitor()->updateParamIntoList();
        const QJsonArray stored = storedEntries();
        QCOMPARE(stored.size(), 183);
        // Every row's entry stands whole in the file.
        const auto &rows = monitor()->rows();
        for (const ParamChangeRecord &r : rows) {
            bool found = false;
            for (const QJsonValue &v : stored) {
                const QJsonObject e = v.toObject();
                if (e.value("paramId").toString() != r.paramId || e.value("paramName").toString() != r.paramName)
                    continue;
                found = true;
                QCOMPARE(e.value("currentVal").toString(), r.currentVal);
                if (!r.currentVal.isEmpty())
                    QCOMPARE(e.value("Time").toString(), r.dateTime);
            }
            QVERIFY2(found, qPrintable(r.paramId));
        }
        // What is stored loads back to the same rows.
        QVERIFY(QFile::remove(GCSLogs::trackingFolder() + "/" + GCSLogs::localTrackingFileName(kDrone)));
        QVERIFY(QFile::rename(GCSLogs::localTrackingFileName(kDrone),
                              GCSLogs::trackingFolder() + "/" + GCSLogs::localTrackingFileName(kDrone)));
        const QVector<ParamChangeRecord> before = monitor()->rows();
        monitor()->readDroneParamfromJson();
        QCOMPARE(monitor()->rowCount(), before.size());
        QCOMPARE(row("FRAME_CLASS").currentVal, QStringLiteral("1.00"));
    }

    void storeWhileFiltered()
    {
        monitor()->readStaticParamJson();
        QVERIFY(writeTrackingFile(QJsonArray{entry("COMPASS_USE", "Compass Use 1", "0.00", "0.00", "2025-01-01 10:00:00"),
                                             entry("RTL_ALT", "Return(RTL) Altitude", "1500.00", "1400.00",
                                                   "2025-01-02 10:00:00")}));
        monitor()->readDroneParamfromJson();
        monitor()->storeAllParamOnConnect();
        const QJsonArray before = storedEntries();
        QCOMPARE(before.size(), 183);

        vehicleHolds({{"COMPASS_USE", 1}, {"COMPASS_USE2", 0}, {"COMPASS_USE3", 0}, {"RTL_ALT", 2000}});
        monitor()->filterParamByName(QStringLiteral("compass use"));
        QCOMPARE(monitor()->rowCount(), 3);
        monitor()->updateParamIntoList();

        const QJsonArray after = storedEntries();
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < before.size(); ++i) {
            const QJsonObject was = before.at(i).toObject();
            const QJsonObject now = after.at(i).toObject();
            const QString id = was.value("paramId").toString();
            // Same parameter at the same place, label untouched.
            QCOMPARE(now.value("paramId").toString(), id);
            QCOMPARE(now.value("paramName").toString(), was.value("paramName").toString());
            if (id == QLatin1String("COMPASS_USE")) {
                QCOMPARE(now.value("currentVal").toString(), QStringLiteral("1.00"));
                QCOMPARE(now.value("PreviousVal").toString(), QStringLiteral("0.00"));
            } else if (id.startsWith(QLatin1String("COMPASS_USE"))) {
                QCOMPARE(now.value("currentVal").toString(), QStringLiteral("0.00"));
                QCOMPARE(now.value("PreviousVal").toString(), QString());
            } else if (id == QLatin1String("RTL_ALT")) {
                // Hidden by the search, but the vehicle changed it: the
                // history is the vehicle's, not the page's.
                QCOMPARE(now.value("currentVal").toString(), QStringLiteral("2000.00"));
                QCOMPARE(now.value("PreviousVal").toString(), QStringLiteral("1500.00"));
            } else {
                // Hidden by the search: exactly as before.
                QCOMPARE(now, was);
            }
        }
    }

    void filter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        QTest::newRow("  Compass ") << "  Compass " << 18;
        QTest::newRow("COMPASS_ (ids are not searched)") << "COMPASS_" << 0;
        QTest::newRow("empty: every entry") << "" << 183;
        QTest::newRow("sprayer spinner: both entries") << "sprayer spinner" << 4;
    }
    void filter()
    {
        QFETCH(QString, text);
        QFETCH(int, rows);
        monitor()->filterParamByName(text); // before any load: nothing to filter
        QCOMPARE(monitor()->rowCount(), 0);
        monitor()->readStaticParamJson();
        vehicleHoldsEveryTracked();
        QSignalSpy reset(monitor(), &QAbstractItemModel::modelReset);
        monitor()->filterParamByName(text);
        QCOMPARE(reset.count(), 1);
        QCOMPARE(monitor()->rowCount(), rows);
        const QString fragment = text.trimmed().toLower();
        const auto &all = monitor()->rows();
        for (int i = 0; i < all.size(); ++i) {
            QVERIFY(all.at(i).paramName.toLower().contains(fragment));
            if (i > 0)
                QVERIFY(all.at(i - 1).paramName.toLower() <= all.at(i).paramName.toLower());
        }
        QCOMPARE(monitor()->isFiltered(), !fragment.isEmpty());
    }

    // A tracked name the vehicle never reported has no row: only the
    // template's empty values and the time it was read would show.
    void unreportedNamesHaveNoRow()
    {
        monitor()->readStaticParamJson();
        QVERIFY(writeTrackingFile(QJsonArray{entry("RTL_ALT", "Return(RTL) Altitude", "1500.00", "1400.00",
                                                   "2025-01-01 10:00:00")}));
        monitor()->readDroneParamfromJson();
        vehicleHolds({{"FRAME_CLASS", 1}, {"RTL_ALT", 1500}});
        monitor()->updateParamIntoList();
        monitor()->filterParamByName(QString());
        QCOMPARE(monitor()->rowCount(), 2);
        QCOMPARE(rowOf("RNGFND1_MSGBYTE"), -1);
        QCOMPARE(rowOf("RNGFND1_MSGID"), -1);
        QCOMPARE(row("FRAME_CLASS").currentVal, QStringLiteral("1.00"));
        QCOMPARE(row("RTL_ALT").previousVal, QStringLiteral("1400.00"));
        // The store keeps every tracked entry, the hidden ones included.
        monitor()->storeAllParamOnConnect();
        QCOMPARE(storedEntries().size(), 183);
        int stored = 0;
        for (const QJsonValue &v : storedEntries())
            stored += v.toObject().value("paramId").toString() == QLatin1String("RNGFND1_MSGBYTE");
        QCOMPARE(stored, 1);
    }

    // A value written but not yet confirmed is no change of the vehicle's:
    // the history keeps the vehicle's word.
    void unconfirmedWriteIsNoChange()
    {
        monitor()->readStaticParamJson();
        QVERIFY(writeTrackingFile(QJsonArray{}));
        monitor()->readDroneParamfromJson();
        vehicleHolds({{"FRAME_CLASS", 1}});
        monitor()->updateParamIntoList();
        const ParamChangeRecord before = row("FRAME_CLASS");
        QCOMPARE(before.currentVal, QStringLiteral("1.00"));
        m_link->showParamWrite(QStringLiteral("FRAME_CLASS"), 2);
        monitor()->updateParamIntoList();
        QCOMPARE(row("FRAME_CLASS").currentVal, QStringLiteral("1.00"));
        QCOMPARE(row("FRAME_CLASS").dateTime, before.dateTime);
    }

    // A value never recorded is stored empty, never as a made-up "0.0".
    void neverReportedIsStoredEmpty()
    {
        monitor()->readStaticParamJson();
        QVERIFY(writeTrackingFile(QJsonArray{}));
        monitor()->readDroneParamfromJson();
        vehicleHolds({{"FRAME_CLASS", 1}});
        monitor()->updateParamIntoList();
        int checked = 0;
        for (const QJsonValue &v : storedEntries()) {
            const QJsonObject e = v.toObject();
            if (e.value("paramId").toString() == QLatin1String("FRAME_CLASS"))
                continue;
            QCOMPARE(e.value("currentVal").toString(), QString());
            QCOMPARE(e.value("PreviousVal").toString(), QString());
            ++checked;
        }
        QVERIFY(checked > 100);
    }

    // A second vehicle's history compares it only with its own earlier
    // values, whatever the first vehicle held and whether a search was typed
    // over the first one's rows; each vehicle's file holds its own history.
    void secondVehicleHasItsOwnHistory_data()
    {
        QTest::addColumn<QString>("search");
        QTest::newRow("no search") << QString();
        QTest::newRow("a search typed") << QStringLiteral("frame");
    }
    void secondVehicleHasItsOwnHistory()
    {
        QFETCH(QString, search);
        monitor()->readStaticParamJson();
        vehicleHolds({{"FRAME_CLASS", 19}, {"RTL_ALT", 1500}});
        monitor()->updateParamIntoList();
        QCOMPARE(row("FRAME_CLASS").currentVal, QStringLiteral("19.00"));
        const QJsonArray first = storedEntries(kDrone);
        QVERIFY(!first.isEmpty());
        if (!search.isEmpty())
            monitor()->filterParamByName(search);

        m_link->closeSerialPort(0);
        m_link->setDroneIdProperty(kOther);
        vehicleHolds({{"FRAME_CLASS", 1}});
        monitor()->updateParamIntoList();
        QCOMPARE(monitor()->droneId(), kOther);
        QCOMPARE(row("FRAME_CLASS").currentVal, QStringLiteral("1.00"));
        QCOMPARE(row("FRAME_CLASS").previousVal, QString());
        // Its own file, with nothing of the first vehicle's.
        const QJsonArray second = storedEntries(kOther);
        QCOMPARE(second.size(), first.size());
        for (const QJsonValue &v : second) {
            const QJsonObject e = v.toObject();
            const QString id = e.value("paramId").toString();
            QCOMPARE(e.value("currentVal").toString(), id == QLatin1String("FRAME_CLASS") ? QStringLiteral("1.00") : QString());
        }
        // The first vehicle's file is as it was.
        QCOMPARE(storedEntries(kDrone), first);
    }

    // Going back to a vehicle (A, then B, then A again) adds only what the
    // vehicle really changed: every earlier entry (the repeated ids' second
    // entries included) stays as it was, no "previous = current" row is
    // made, and the cloud's copy after an upload serves as well as the local
    // one.
    void returningToAVehicleAddsOnlyRealChanges_data()
    {
        QTest::addColumn<bool>("uploadedBetween");
        QTest::addColumn<bool>("changedMeanwhile");
        QTest::newRow("local copy, nothing changed") << false << false;
        QTest::newRow("local copy, one change") << false << true;
        QTest::newRow("uploaded between, nothing changed") << true << false;
        QTest::newRow("uploaded between, one change") << true << true;
    }
    void returningToAVehicleAddsOnlyRealChanges()
    {
        QFETCH(bool, uploadedBetween);
        QFETCH(bool, changedMeanwhile);
        const QString local = GCSLogs::localTrackingFileName(kDrone);
        const QString cloudCopy = GCSLogs::trackingFolder() + "/" + local;
        auto holdsEverything = [this](float rollP) {
            QList<QPair<QString, float>> all;
            for (const QJsonValue &v : monitor()->defaultParamArray()) {
                const QString id = v.toObject().value("paramId").toString();
                all.append({id, id == QLatin1String("ATC_RAT_RLL_P") ? rollP : 3});
            }
            vehicleHolds(all);
        };
        // A, connected first: its first record.
        monitor()->updateTrackingFile();
        holdsEverything(0.135f);
        monitor()->updateParamIntoList();
        // Then A changes one value, recorded as a change.
        holdsEverything(0.15f);
        monitor()->updateParamIntoList();
        const QJsonArray first = storedEntries(kDrone);
        QCOMPARE(first.size(), 183);
        if (uploadedBetween) {
            QDir().mkpath(GCSLogs::trackingFolder());
            QVERIFY(QFile::rename(local, cloudCopy));
        }

        // B.
        m_link->closeSerialPort(0);
        m_link->setDroneIdProperty(kOther);
        vehicleHolds({{"FRAME_CLASS", 1}});
        monitor()->updateParamIntoList();
        QCOMPARE(monitor()->droneId(), kOther);

        // A again, through the calls the station makes (download complete,
        // then a page move).
        m_link->closeSerialPort(0);
        m_link->setDroneIdProperty(kDrone);
        holdsEverything(changedMeanwhile ? 0.2f : 0.15f);
        monitor()->updateTrackingFile();
        monitor()->readDroneParamfromJson();
        monitor()->updateParamIntoList();

        const QJsonArray again = storedEntries(kDrone);
        QCOMPARE(again.size(), first.size());
        int rollEntries = 0;
        for (int i = 0; i < first.size(); ++i) {
            const QJsonObject was = first.at(i).toObject();
            const QJsonObject now = again.at(i).toObject();
            QCOMPARE(now.value("paramId"), was.value("paramId"));
            QCOMPARE(now.value("paramName"), was.value("paramName"));
            if (was.value("paramId").toString() != QLatin1String("ATC_RAT_RLL_P")) {
                QCOMPARE(now, was);
                // A first record has no previous value.
                QCOMPARE(now.value("PreviousVal").toString(), QString());
                continue;
            }
            // Both entries of the repeated id (two labels) stay and follow it.
            ++rollEntries;
            QCOMPARE(was.value("PreviousVal").toString(), QStringLiteral("0.14"));
            QCOMPARE(was.value("currentVal").toString(), QStringLiteral("0.15"));
            if (changedMeanwhile) {
                QCOMPARE(now.value("PreviousVal").toString(), QStringLiteral("0.15"));
                QCOMPARE(now.value("currentVal").toString(), QStringLiteral("0.20"));
            } else {
                QCOMPARE(now, was);
            }
        }
        QCOMPARE(rollEntries, 2);
        if (!changedMeanwhile) {
            // Byte for byte what was written before.
            QCOMPARE(QJsonDocument(QJsonObject{{"DroneParam", again}}).toJson(),
                     QJsonDocument(QJsonObject{{"DroneParam", first}}).toJson());
        }
    }

    // A change the vehicle echoed just before a switch to another vehicle
    // is in the first vehicle's file when its link ends (the file the switch
    // uploads), dated when the echo came; the return adds no row for it.
    void changeBeforeASwitchRecordedAtTheLinkEnd()
    {
        // A vehicle link is up, as the link manager begins one.
        LinkLifetime::getInstance()->begin();
        vehicleHolds({{"FRAME_CLASS", 1}, {"RTL_ALT", 1500}});
        monitor()->updateTrackingFile();
        QCOMPARE(entryOf(storedEntries(kDrone), "FRAME_CLASS").value("currentVal").toString(), QStringLiteral("1.00"));

        const QString before = QDateTime::currentDateTime().toString(DroneParamMonitor::timeFormat());
        vehicleHolds({{"FRAME_CLASS", 2}});
        const QString after = QDateTime::currentDateTime().toString(DroneParamMonitor::timeFormat());
        // The clock moves on past the echo's second before the switch.
        QTRY_VERIFY(QDateTime::currentDateTime().toString(DroneParamMonitor::timeFormat()) != after);

        m_link->closeSerialPort(0);
        const QJsonObject recorded = entryOf(storedEntries(kDrone), "FRAME_CLASS");
        QCOMPARE(recorded.value("currentVal").toString(), QStringLiteral("2.00"));
        QCOMPARE(recorded.value("PreviousVal").toString(), QStringLiteral("1.00"));
        const QString at = recorded.value("Time").toString();
        QVERIFY2(at == before || at == after, qPrintable(at + " not " + before + " or " + after));

        // The next vehicle: its own history; the first one's file stays.
        LinkLifetime::getInstance()->begin();
        m_link->setDroneIdProperty(kOther);
        vehicleHolds({{"FRAME_CLASS", 5}});
        monitor()->updateTrackingFile();
        QCOMPARE(entryOf(storedEntries(kOther), "FRAME_CLASS").value("currentVal").toString(), QStringLiteral("5.00"));
        QCOMPARE(entryOf(storedEntries(kDrone), "FRAME_CLASS"), recorded);

        // The return with the same value adds nothing.
        m_link->closeSerialPort(0);
        LinkLifetime::getInstance()->begin();
        m_link->setDroneIdProperty(kDrone);
        vehicleHolds({{"FRAME_CLASS", 2}, {"RTL_ALT", 1500}});
        monitor()->updateTrackingFile();
        QCOMPARE(entryOf(storedEntries(kDrone), "FRAME_CLASS"), recorded);
        m_link->closeSerialPort(0);
    }

    // After the link closed (the history at sign-out runs then) the
    // comparison still has the vehicle's last word.
    void comparedAfterTheLinkClosed()
    {
        monitor()->readStaticParamJson();
        vehicleHolds({{"FRAME_CLASS", 1}});
        monitor()->updateParamIntoList();
        vehicleHolds({{"FRAME_CLASS", 2}});
        m_link->closeSerialPort(0);
        QVERIFY(m_link->reportedParams().isEmpty());
        monitor()->updateTrackingFile();
        QCOMPARE(row("FRAME_CLASS").currentVal, QStringLiteral("2.00"));
        QCOMPARE(row("FRAME_CLASS").previousVal, QStringLiteral("1.00"));
    }

    void noDroneIdWritesNothing()
    {
        m_link->setDroneIdProperty(QString());
        monitor()->readStaticParamJson();
        monitor()->storeAllParamOnConnect();
        monitor()->readDroneParamfromJson();
        QCOMPARE(monitor()->rowCount(), 181);
        QCOMPARE(QDir().entryList({"*_DroneParam.json"}, QDir::Files | QDir::Hidden), QStringList());
    }

    void modelInterface()
    {
        QVERIFY(monitor()->addparamData("A_1", "Alpha", "1", "0", "t1"));
        QVERIFY(monitor()->addparamData("B_1", "Beta", "2", "1", "t2"));
        QCOMPARE(monitor()->rowCount(), 2);
        QCOMPARE(monitor()->rows().first().paramName, QStringLiteral("Beta"));
        // A name already there only takes the new id.
        QSignalSpy changed(monitor(), &QAbstractItemModel::dataChanged);
        QVERIFY(monitor()->addparamData("A_2", "Alpha", "9", "9", "t9"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(row("A_2").currentVal, QStringLiteral("1"));
        const QHash<int, QByteArray> roles = monitor()->roleNames();
        QCOMPARE(roles.value(Qt::DisplayRole), QByteArray("paramID"));
        QCOMPARE(roles.value(Qt::DecorationRole), QByteArray("paramName"));
        QCOMPARE(roles.value(Qt::UserRole + 1), QByteArray("paramCurrentVal"));
        QCOMPARE(roles.value(Qt::UserRole + 2), QByteArray("paramPreviousVal"));
        QCOMPARE(roles.value(Qt::UserRole + 3), QByteArray("paramDateTime"));
        const QModelIndex first = monitor()->index(0);
        QCOMPARE(monitor()->data(first, Qt::UserRole + 3).toString(), QStringLiteral("t2"));
        QVERIFY(!monitor()->data(first, Qt::ToolTipRole).isValid());
        QVERIFY(!monitor()->data(monitor()->index(5), Qt::DisplayRole).isValid());
        QVERIFY(!monitor()->setData(first, "x", Qt::ToolTipRole));
        QVERIFY(!monitor()->setData(first, QVariant(), Qt::DisplayRole));
        monitor()->clearListData();
        QCOMPARE(monitor()->rowCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDroneParamMonitor)
#include "tst_droneparammonitor.moc"
