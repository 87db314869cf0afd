/*
 * Exercises the JSON validation helpers and the USB board detection of GCSerialPortInfo through Qt
 * Test slots, most of them data-driven pairs of a _data function and a test of the same name.
 * Ports are built from fake SerialPortDescription values and are either given straight to the
 * GCSerialPortInfo constructor or served through an injected port source that listPorts reads. The
 * board table comes from the embedded default or from a file whose path a test sets. The port
 * source and the table path are static state shared by all tests, so cleanup resets both after
 * each test function.
 */
#include "GCSerialPortInfo.h"
#include "JsonCheck.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

namespace {

// Reports both IDs as present and uses location for both portName and systemLocation; an omitted
// serial or description stays an empty string, which the listing rows use for a port with no
// serial.
SerialPortDescription usbPort(const QString &location, quint16 vid, quint16 pid,
                              const QString &serial = QString(), const QString &description = QString())
{
    SerialPortDescription d;
    d.portName = location;
    d.systemLocation = location;
    d.vendorId = vid;
    d.productId = pid;
    d.hasVendorId = true;
    d.hasProductId = true;
    d.serialNumber = serial;
    d.description = description;
    return d;
}

} // namespace

class TestBoardDetection : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function, so one test's fake ports or table file never
    // reach the next; an empty path brings back the embedded table, which later tests count on.
    void cleanup()
    {
        GCSerialPortInfo::setPortSource({});
        GCSerialPortInfo::setBoardTablePath(QString());
    }

    // Type codes are plain ints so rows can also hold 0x80 (QJsonValue::Undefined) and 6, which no
    // enumerator has and which typeName formats with its number.
    void typeNames_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::newRow("null") << 0 << "NULL";
        QTest::newRow("bool") << 1 << "Bool";
        QTest::newRow("double") << 2 << "Double";
        QTest::newRow("string") << 3 << "String";
        QTest::newRow("array") << 4 << "Array";
        QTest::newRow("object") << 5 << "Object";
        QTest::newRow("undefined") << 0x80 << "Undefined";
        QTest::newRow("unknown") << 6 << "Unknown type: 6";
    }
    void typeNames()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QCOMPARE(JsonCheck::typeName(static_cast<QJsonValue::Type>(type)), name);
    }

    // checkRequiredKeys names every missing key in the order asked (z before y); checkKeyTypes
    // passes absent keys and accepts null where Double is expected but not where String is;
    // checkKeys reports the same mismatch message for its key/type/flag triples.
    void keyChecks()
    {
        const QJsonObject o = QJsonDocument::fromJson(R"({"a": 1, "b": null, "c": "x"})").object();
        QString error;
        QVERIFY(!JsonCheck::checkRequiredKeys(o, {"a", "z", "y"}, error));
        QCOMPARE(error, QStringLiteral("The following required keys are missing: z, y"));
        QVERIFY(JsonCheck::checkKeyTypes(o, {"a", "b", "missing"},
                                         {QJsonValue::Double, QJsonValue::Double, QJsonValue::String}, error));
        QVERIFY(!JsonCheck::checkKeyTypes(o, {"b"}, {QJsonValue::String}, error));
        QCOMPARE(error, QStringLiteral("Incorrect value type - key:type:expected b:NULL:String"));
        QVERIFY(!JsonCheck::checkKeys(o, {{"c", QJsonValue::Double, true}}, error));
        QCOMPARE(error, QStringLiteral("Incorrect value type - key:type:expected c:String:Double"));
    }

    // Expected type is "T" with supported versions 2 to 3; a wrong type, version 1 below the
    // range, version 4 above it and an absent version key each fail with their own message, while
    // a passing header leaves the error empty.
    void fileHeader_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::newRow("good") << QByteArray(R"({"fileType": "T", "version": 2})") << true << QString();
        QTest::newRow("type") << QByteArray(R"({"fileType": "U", "version": 2})") << false
                              << "Incorrect file type key expected:T actual:U";
        QTest::newRow("old") << QByteArray(R"({"fileType": "T", "version": 1})") << false
                             << "File version 1 is no longer supported";
        QTest::newRow("new") << QByteArray(R"({"fileType": "T", "version": 4})") << false
                             << "File version 4 is newer than current supported version 3";
        QTest::newRow("missing") << QByteArray(R"({"fileType": "T"})") << false
                                 << "The following required keys are missing: version";
    }
    void fileHeader()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        QString e;
        // Out parameter filled by checkFileHeader; only the return value and the error text are
        // checked here.
        int version = 0;
        QCOMPARE(JsonCheck::checkFileHeader(QJsonDocument::fromJson(json).object(), "T", 2, 3, version, e), ok);
        QCOMPARE(e, error);
    }

    void embeddedTable()
    {
        const auto rows = GCSerialPortInfo::boardInfoEntries();
        // The load stops at the first row of another class than "Pixhawk".
        QCOMPARE(rows.size(), 34);
        QCOMPARE(rows.first().name, QStringLiteral("PX4 FMU V1"));
        QCOMPARE(rows.last().name, QStringLiteral("ThePeach FCC-R1"));
        // Neither fallback list is filled from the embedded table.
        QVERIFY(GCSerialPortInfo::descriptionFallbacks().isEmpty());
        QVERIFY(GCSerialPortInfo::manufacturerFallbacks().isEmpty());
    }

    // A row named "any" uses a product ID that only a vendor-wide entry can match, whereas product
    // 0x0015 under vendor 0x26AC finds nothing although 0x0011 and 0x0016 do, so that vendor is
    // matched only by exact product; not found also means not flashable.
    void lookUp_data()
    {
        QTest::addColumn<int>("vid");
        QTest::addColumn<int>("pid");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("flashable");
        QTest::newRow("fmu v2") << 0x26AC << 0x0011 << true << "PX4 FMU V2" << true;
        QTest::newRow("row 5 before crazyflie") << 0x26AC << 0x0016 << true << "PX4 FMU V2" << true;
        QTest::newRow("cubepilot any") << 0x2DAE << 0x1234 << true << "CubePilot" << true;
        QTest::newRow("durandal") << 0x3162 << 0x004B << true << "PX4 DurandalV1" << true;
        QTest::newRow("holybro any") << 0x3162 << 0x0099 << true << "Holybro" << true;
        QTest::newRow("sik radio") << 0x0403 << 0x6015 << false << QString() << false;
        QTest::newRow("px4 flow") << 0x26AC << 0x0015 << false << QString() << false;
    }
    void lookUp()
    {
        QFETCH(int, vid);
        QFETCH(int, pid);
        QFETCH(bool, found);
        QFETCH(QString, name);
        QFETCH(bool, flashable);
        const GCSerialPortInfo port(usbPort("/dev/x", static_cast<quint16>(vid), static_cast<quint16>(pid)));
        int type = -1;
        QString got;
        // lookUpBoard writes type in every case, PixhawkBoard on a hit and OtherBoard on a miss,
        // and leaves the name empty on a miss.
        QCOMPARE(port.lookUpBoard(type, got), found);
        QCOMPARE(got, name);
        QCOMPARE(type, found ? int(GCSerialPortInfo::PixhawkBoard) : int(GCSerialPortInfo::OtherBoard));
        QCOMPARE(port.isFlashable(), flashable);
    }

    void nullPortIsNoBoard()
    {
        // Starting at -1 shows that even a default-constructed port with no IDs gets OtherBoard
        // written.
        int type = -1;
        QString name;
        QVERIFY(!GCSerialPortInfo().lookUpBoard(type, name));
        QCOMPARE(type, int(GCSerialPortInfo::OtherBoard));
    }

    void bootloaderDescription()
    {
        // Both ports have the same IDs and differ only in description, so the bootloader result
        // here follows from the description text alone.
        QVERIFY(GCSerialPortInfo(usbPort("/dev/a", 0x26AC, 0x11, {}, "PX4 BL FMU v2.x")).isInBootloader());
        QVERIFY(!GCSerialPortInfo(usbPort("/dev/a", 0x26AC, 0x11, {}, "PX4 FMU v2.x")).isInBootloader());
    }

    void typeNamesOfBoards()
    {
        // Class matching is case-sensitive: "pixhawk" maps to OtherBoard.
        QCOMPARE(GCSerialPortInfo::boardTypeFromClass("Pixhawk"), GCSerialPortInfo::PixhawkBoard);
        QCOMPARE(GCSerialPortInfo::boardTypeFromClass("pixhawk"), GCSerialPortInfo::OtherBoard);
        QCOMPARE(GCSerialPortInfo::boardTypeName(0), QStringLiteral("Pixhawk"));
        QCOMPARE(GCSerialPortInfo::boardTypeName(1), QStringLiteral("Unknown"));
    }

    // Two ports with the same product and the same nonempty serial are listed once, keeping the
    // first; serial "0", an empty serial or a different product keep both; the two /dev/tty.
    // locations are left out while /dev/ttyACM0 is kept.
    void listing_data()
    {
        QTest::addColumn<QList<GCSerialPortInfo>>("ports");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("same serial once")
            << QList<GCSerialPortInfo>{GCSerialPortInfo(usbPort("/dev/a", 0x26AC, 0x11, "123")),
                                       GCSerialPortInfo(usbPort("/dev/b", 0x26AC, 0x11, "123"))}
            << QStringList{"/dev/a"};
        QTest::newRow("serial 0 twice")
            << QList<GCSerialPortInfo>{GCSerialPortInfo(usbPort("/dev/a", 0x26AC, 0x11, "0")),
                                       GCSerialPortInfo(usbPort("/dev/b", 0x26AC, 0x11, "0"))}
            << QStringList{"/dev/a", "/dev/b"};
        QTest::newRow("no serial twice")
            << QList<GCSerialPortInfo>{GCSerialPortInfo(usbPort("/dev/a", 0x26AC, 0x11)),
                                       GCSerialPortInfo(usbPort("/dev/b", 0x26AC, 0x11))}
            << QStringList{"/dev/a", "/dev/b"};
        QTest::newRow("same serial other product")
            << QList<GCSerialPortInfo>{GCSerialPortInfo(usbPort("/dev/a", 0x26AC, 0x11, "123")),
                                       GCSerialPortInfo(usbPort("/dev/b", 0x26AC, 0x12, "123"))}
            << QStringList{"/dev/a", "/dev/b"};
        QTest::newRow("excluded locations")
            << QList<GCSerialPortInfo>{GCSerialPortInfo(usbPort("/dev/tty.usbmodem1", 0x26AC, 0x11)),
                                       GCSerialPortInfo(usbPort("/dev/tty.Bluetooth-Incoming-Port", 1, 1)),
                                       GCSerialPortInfo(usbPort("/dev/ttyACM0", 0x26AC, 0x11))}
            << QStringList{"/dev/ttyACM0"};
    }
    void listing()
    {
        QFETCH(QList<GCSerialPortInfo>, ports);
        QFETCH(QStringList, listed);
        // The lambda holds its own copy of the list, so the source stays usable after this
        // function returns until cleanup clears it.
        GCSerialPortInfo::setPortSource([ports] { return ports; });
        QStringList got;
        for (const GCSerialPortInfo &p : GCSerialPortInfo::listPorts())
            got << p.systemLocation();
        QCOMPARE(got, listed);
    }

    // Here only the version 1 files load rows; the version 2 file and invalid JSON give none, a
    // null vendorID loads as 0, and a number in the boardInfo array adds no row after the object
    // before it. vendorOfFirst is ignored when rows is 0.
    void otherTables_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("vendorOfFirst");
        const QByteArray fallbacks = R"("boardDescriptionFallback": [], "boardManufacturerFallback": [])";
        QTest::newRow("version 2") << QByteArray(R"({"version": 2, "fileType": "USBBoardInfo", "boardInfo": [)"
                                                 R"({"vendorID": 1, "productID": 1, "boardClass": "Pixhawk", "name": "x"}], )") + fallbacks + "}"
                                   << 0 << -1;
        QTest::newRow("null vendor") << QByteArray(R"({"version": 1, "fileType": "USBBoardInfo", "boardInfo": [)"
                                                   R"({"vendorID": null, "productID": 1, "boardClass": "Pixhawk", "name": "x"}], )") + fallbacks + "}"
                                     << 1 << 0;
        QTest::newRow("not json") << QByteArray("{") << 0 << -1;
        QTest::newRow("row not object") << QByteArray(R"({"version": 1, "fileType": "USBBoardInfo", "boardInfo": [)"
                                                      R"({"vendorID": 5, "productID": 1, "boardClass": "Pixhawk", "name": "x"}, 3], )") + fallbacks + "}"
                                        << 1 << 5;
    }
    void otherTables()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, rows);
        QFETCH(int, vendorOfFirst);
        // QTemporaryDir deletes the directory and the table file when it goes out of scope.
        QTemporaryDir dir;
        QFile f(dir.filePath("table.json"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(json);
        f.close();
        // Setting a path makes the next boardInfoEntries read that file, even though earlier tests
        // already loaded a table.
        GCSerialPortInfo::setBoardTablePath(f.fileName());
        const auto loaded = GCSerialPortInfo::boardInfoEntries();
        QCOMPARE(loaded.size(), rows);
        if (rows > 0)
            QCOMPARE(loaded.first().vendorId, vendorOfFirst);
        // Loaded once: a later lookup does not read the file again.
        QVERIFY(f.remove());
        QCOMPARE(GCSerialPortInfo::boardInfoEntries().size(), rows);
    }

    void firstLoadFromTwoThreads()
    {
        // Resetting the path makes the first lookups below trigger the table load, so both threads
        // race on it.
        GCSerialPortInfo::setBoardTablePath(QString());
        const GCSerialPortInfo port(usbPort("/dev/a", 0x26AC, 0x11));
        // Atomic because both threads increment it.
        std::atomic<int> good{0};
        auto look = [&] {
            for (int i = 0; i < 200; ++i) {
                int type;
                QString name;
                if (port.lookUpBoard(type, name) && name == QLatin1String("PX4 FMU V2"))
                    ++good;
            }
        };
        std::thread a(look), b(look);
        a.join();
        b.join();
        // 200 lookups in each of two threads: every one must find the row, so neither thread may
        // see a partly loaded table.
        QCOMPARE(good.load(), 400);
        // The table afterwards holds exactly the embedded row count.
        QCOMPARE(GCSerialPortInfo::boardInfoEntries().size(), 34);
    }
};

// Runs the slots under a QCoreApplication; the moc include is needed because the Q_OBJECT class is
// defined in this .cpp file.
QTEST_GUILESS_MAIN(TestBoardDetection)
#include "tst_boarddetection.moc"
