// Parsing DataFlash logs: the real logs of four vehicles and small logs that
// each show one kind of damage.

#include "BinLogParser.h"
#include "DataFlashWriter.h"
#include "LogParserThread.h"
#include "LogdataStorage.h"
#include "ParsedLog.h"
#include "VehicleModes.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <cmath>

namespace {

using Parsed = logtest::ParsedLog;

Parsed parseBytes(const QByteArray &bytes)
{
    return logtest::parseLog(bytes);
}

QString testdata(const QString &name)
{
    return QStringLiteral(SKYHOLD_TESTDATA_DIR "/dataflash/") + name;
}

int rows(const Parsed &p, const QString &type)
{
    return p.store->rowsOfType(type).size();
}

QVariant value(const Parsed &p, const QString &type, int row, const QString &label)
{
    const auto f = p.store->format(type);
    const auto all = p.store->rowsOfType(type);
    const int k = f.labels.indexOf(label);
    if (row >= all.size() || k < 0)
        return QVariant();
    return all.at(row).second.value(k);
}

// Table cell as the analysis window shows it (scaled with the field's multiplier).
QVariant shown(const Parsed &p, const QString &type, int row, const QString &label)
{
    const auto f = p.store->format(type);
    const auto all = p.store->rowsOfType(type);
    const int k = f.labels.indexOf(label);
    return p.store->data(p.store->index(all.at(row).first, k + 2));
}

// A flight as a multirotor logs it: several types at their own rates from
// one clock, so that damage to one type can be told from its neighbours.
QByteArray flightFixture()
{
    DataFlashWriter w;
    w.fmt(128, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
    w.fmt(35, "ATT", "QccccCC", "TimeUS,DesRoll,Roll,DesPitch,Pitch,DesYaw,Yaw");
    w.fmt(36, "AHR2", "QccCfLL", "TimeUS,Roll,Pitch,Yaw,Alt,Lat,Lng");
    w.fmt(37, "EKF1", "QccCfffffffccf", "TimeUS,Roll,Pitch,Yaw,VN,VE,VD,dPD,PN,PE,PD,GX,GY,GZ");
    w.fmt(38, "RATE", "Qffffffffffff", "TimeUS,RDes,R,ROut,PDes,P,POut,YDes,Y,YOut,ADes,A,AOut");
    w.fmt(39, "RCIN", "QHHHHHHHHHHHHHH", "TimeUS,C1,C2,C3,C4,C5,C6,C7,C8,C9,C10,C11,C12,C13,C14");
    for (int i = 0; i < 600; ++i) {
        const quint64 t = 40000000 + quint64(i) * 20000; // 50 Hz from 40 s
        w.data(35, "QccccCC", {t, i, i + 1, -i, 3, 4, 5});
        w.data(38, "Qffffffffffff", {t + 100, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        if (i % 2 == 0)
            w.data(36, "QccCfLL", {t + 200, i, -i, 100, 12.5, 516400000, -25300000});
        if (i % 5 == 0)
            w.data(37, "QccCfffffffccf", {t + 300, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
        if (i % 10 == 0)
            w.data(39, "QHHHHHHHHHHHHHH", {t + 400, 1500, 1500, 1000, 1500, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    }
    return w.bytes;
}

// Byte offset of the FMT record that describes `name`, or -1.
int formatRecordOf(const QByteArray &log, const QByteArray &name)
{
    const QByteArray header = QByteArray::fromHex("a39580");
    for (int at = log.indexOf(header); at >= 0; at = log.indexOf(header, at + 1)) {
        if (log.mid(at + 5, 4).startsWith(name) && (name.size() == 4 || log.at(at + 5 + name.size()) == 0))
            return at;
    }
    return -1;
}

QMap<QString, int> rowsPerType(const Parsed &p)
{
    QMap<QString, int> counts;
    for (const auto &f : p.store->messageFormats()) {
        const int n = p.store->typeRowCount(f.name);
        if (n > 0)
            counts.insert(f.name, n);
    }
    return counts;
}

// A flight of types whose fields are kept as logged (no scaled field), so
// that each row compares with the reference reader's value for value.
QByteArray referenceFixture()
{
    DataFlashWriter w;
    w.fmt(128, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
    w.fmt(35, "ATT", "QffffhB", "TimeUS,DesRoll,Roll,DesPitch,Pitch,Yaw,Flags");
    w.fmt(36, "IMU", "QffffffI", "TimeUS,GyrX,GyrY,GyrZ,AccX,AccY,AccZ,Err");
    w.fmt(37, "GPS", "QBIHiif", "TimeUS,Status,GMS,GWk,Lat,Lng,Alt");
    w.fmt(38, "MSG", "QZ", "TimeUS,Message");
    w.fmt(39, "MODE", "QMBn", "TimeUS,Mode,ModeNum,Tag");
    w.data(38, "QZ", {quint64(900000), QByteArray("ArduCopter V4.5.1")});
    w.data(39, "QMBn", {quint64(950000), 0, 0, QByteArray("STAB")});
    for (int i = 0; i < 300; ++i) {
        const quint64 t = 1000000 + quint64(i) * 20000;
        w.data(35, "QffffhB", {t, 0.5 * i, 0.25 * i, -0.5 * i, 1.5, -i, i % 3});
        w.data(36, "QffffffI", {t + 100, 0.01 * i, 0.02, 0.03, 0.1, 0.2, -9.81, i});
        if (i % 5 == 0)
            w.data(37, "QBIHiif", {t + 200, 3, 100000 + i * 100, 2300, 516400000 + i, -25300000 - i, 12.5 + i});
    }
    w.data(39, "QMBn", {quint64(7000000), 5, 5, QByteArray("LOIT")});
    return w.bytes;
}

// The rows per type that the project's reference reader (tests/logs/dfreader.py,
// with DFReader's rules) gives for a log: each row its values in field order.
QJsonObject referenceRows(const QByteArray &bytes, QString &failure)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("log.bin")));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        failure = QStringLiteral("cannot write the log for the reference reader");
        return QJsonObject();
    }
    file.close();
    QProcess reader;
    reader.start(QStringLiteral("python3"), {QStringLiteral(SKYHOLD_SOURCE_DIR "/tests/logs/dfreader.py"),
                                             file.fileName(), QStringLiteral("--rows")});
    if (!reader.waitForFinished(120000) || reader.exitCode() != 0) {
        failure = QStringLiteral("dfreader.py failed: ") + QString::fromUtf8(reader.readAllStandardError());
        return QJsonObject();
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

// Where the stored rows of `type` differ from the reference's, in words;
// empty when every row holds the same values. A clock the store put in front
// of a type without one is left out.
QString rowsDiffer(const Parsed &p, const QString &type, const QJsonArray &expected)
{
    const auto format = p.store->format(type);
    const auto rows = p.store->rowsOfType(type);
    if (rows.size() != expected.size())
        return QStringLiteral("%1: %2 rows, the reference %3").arg(type).arg(rows.size()).arg(expected.size());
    for (int r = 0; r < rows.size(); ++r) {
        const QVector<QVariant> &got = rows.at(r).second;
        const QJsonArray want = expected.at(r).toArray();
        const int skip = got.size() - want.size();
        if (skip != 0 && skip != 1)
            return QStringLiteral("%1 row %2: %3 values, the reference %4")
                .arg(type).arg(r).arg(got.size()).arg(want.size());
        for (int i = 0; i < want.size(); ++i) {
            const QChar kind = format.format.at(i + skip);
            const QVariant value = got.at(i + skip);
            bool same = false;
            if (kind == 'f' || kind == 'd') {
                const double w = std::strtod(want.at(i).toString().toLatin1().constData(), nullptr);
                same = value.toDouble() == w || (std::isnan(value.toDouble()) && std::isnan(w));
            } else if (QStringLiteral("nNZa").contains(kind)) {
                // The store keeps a text's bytes other than NUL.
                same = value.toString().toLatin1()
                       == QByteArray::fromHex(want.at(i).toString().toLatin1()).replace('\0', QByteArray());
            } else {
                same = value.toDouble() == want.at(i).toDouble();
            }
            if (!same)
                return QStringLiteral("%1 row %2 field %3: %4, the reference %5")
                    .arg(type).arg(r).arg(i).arg(value.toString(), want.at(i).toVariant().toString());
        }
    }
    return QString();
}

QByteArray realOrFixture(const QString &name)
{
    if (name == QLatin1String("fixture"))
        return flightFixture();
    QFile f(testdata(name));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

} // namespace

class TestDFLogParser : public QObject
{
    Q_OBJECT
private slots:
    void descriptorRules();
    void realLogs_data();
    void realLogs();
    void planeValuesWithUnits();
    void oldLogWithoutUnitRecords();
    void truncatedCopterKeepsUnitRecordsAfterClock();
    void scrambledFormatRecords();
    void refusedRowDoesNotEndParse();
    void formatBeforeClockIsRegisteredAtOnce();
    void logWithoutClockStillStoresRows();
    void unknownUnitIdKeepsFieldsAligned();
    void multipliersTakenExact_data();
    void multipliersTakenExact();
    void planeFixesExact();
    void scaledIntegersDecodedRawEitherSideOfUnits();
    void instancesSelectedByValue();
    void truncatedTailIsReported();
    void straysAndUnknownTypes();
    void damagedFormatLendsAnotherTypesId();
    void firmwareChangeBetweenBoots();
    void manyBootsFollowEachOther();
    void copterThenPlaneAreTwoBoots();
    void eachBootOnItsOwnClock_data();
    void eachBootOnItsOwnClock();
    void bootWithoutFormatsReadByThoseBefore_data();
    void bootWithoutFormatsReadByThoseBefore();
    void unknownFormatCharacterAndHardNaN();
    void timeRepairs_data();
    void timeRepairs();
    void damagedFormatRecord_data();
    void damagedFormatRecord();
    void lyingFormatCostsItsTypeOnly_data();
    void lyingFormatCostsItsTypeOnly();
    void cutLogSaysItIsCut_data();
    void cutLogSaysItIsCut();
    void joinedLogsReadWhole_data();
    void joinedLogsReadWhole();
    void flippedBytesNeverStretchTheClock_data();
    void flippedBytesNeverStretchTheClock();
    void endlessTimeErrorsKeepCountNotEntries();
    void specialRecords();
    void otherClockAndCharacterFields();
    void randomDamageNeverCrashes();
    void threadCompleteRun();
    void threadErrors_data();
    void threadErrors();
    void threadCancel();
    void statsTool();
};

void TestDFLogParser::descriptorRules()
{
    BinLogParser::binDescriptor d;
    d.id = 42;
    d.length = 20;
    d.name = "XY";
    d.format = "ff";
    d.labels = QStringList{"X", "Y"};
    QVERIFY(d.valid());
    QVERIFY(d.needsTimeField());
    QCOMPARE(d.labelAt(5), QStringLiteral("NoLabel"));
    QCOMPARE(d.findTimeField("TimeUS"), -1);
    d.addTimeField("TimeUS");
    QCOMPARE(d.length, 28);
    QCOMPARE(d.format, QStringLiteral("Qff"));
    QCOMPARE(d.labels, (QStringList{"TimeUS", "X", "Y"}));
    QCOMPARE(d.timeFieldIndex, 0);
    QVERIFY(!d.needsTimeField());
    d.renameLabel("Y", "Z");
    QCOMPARE(d.labelAt(2), QStringLiteral("Z"));

    BinLogParser::binDescriptor strt;
    strt.id = 10;
    strt.length = 3;
    strt.name = "STRT";
    QVERIFY(strt.valid());
    strt.name = "OTHR";
    QVERIFY(!strt.valid());

    BinLogParser::binDescriptor fmt;
    fmt.id = 128;
    fmt.length = 89;
    fmt.name = "FMT";
    fmt.format = "BBnNZ";
    fmt.labels = QStringList{"Type", "Length", "Name", "Format"};
    QVERIFY(fmt.valid()); // the known short label list of old logs is tolerated
    fmt.id = 129;
    QVERIFY(!fmt.valid());
}

void TestDFLogParser::realLogs_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("typeCounts");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("report");
    QTest::addColumn<int>("vehicleType");

    QTest::newRow("plane") << "plane-4.2.3.bin"
                           << QStringList{"ATT=1037", "GPS=209", "PARM=1083", "FILE=311",
                                          "XKF1=1034", "POS=916", "MODE=1", "UNIT=0", "FMTU=0"}
                           << 17602 << "" << 1; // its MSG banner: ArduPlane
    QTest::newRow("sub") << "sub-4.1.0.bin"
                         << QStringList{"IMU=594", "BARO=474", "PARM=876", "ATT=237", "MAVC=5",
                                        "EV=2", "GPS=0"}
                         << 7158 << "" << 12; // its MSG banner: ArduSub, not a copter's parameters
    QTest::newRow("copter-2014") << "copter-3.1.3-oldformat.bin"
                                 << QStringList{"IMU=15051", "IMU2=15051", "GPS=1500", "ATT=3011",
                                                "CTUN=3011", "NTUN=2888", "PARM=331", "MODE=3",
                                                "MSG=3", "EV=4", "CMD=1"}
                                 << 41487 << "3 Bytes were dropped\n" << 2;
    QTest::newRow("copter-truncated") << "copter-4.6.2-truncated.bin"
                                      << QStringList{"PARM=1077", "ISBD=18", "IMU=20", "MSG=12",
                                                     "MODE=2", "XKF1=10"}
                                      << 1367 << "2 Bytes were dropped\n" << 2;
}

void TestDFLogParser::realLogs()
{
    QFETCH(QString, file);
    QFETCH(QStringList, typeCounts);
    QFETCH(int, total);
    QFETCH(QString, report);
    QFETCH(int, vehicleType);
    if (!QFile::exists(testdata(file)))
        QSKIP("real DataFlash logs not available");

    QFile f(testdata(file));
    QVERIFY(f.open(QIODevice::ReadOnly));
    Parsed p = parseBytes(f.readAll());

    for (const QString &tc : typeCounts) {
        const QStringList kv = tc.split('=');
        QCOMPARE(rows(p, kv.at(0)), kv.at(1).toInt());
    }
    QCOMPARE(p.store->rowCount(), total);
    QCOMPARE(p.status.corruptionSummary(), report);
    QCOMPARE(p.status.vehicleType(), vehicleType);
    QCOMPARE(p.progressReports, int((f.size() + 8191) / 8192));
}

void TestDFLogParser::planeValuesWithUnits()
{
    if (!QFile::exists(testdata("plane-4.2.3.bin")))
        QSKIP("real DataFlash logs not available");
    QFile f(testdata("plane-4.2.3.bin"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    Parsed p = parseBytes(f.readAll());

    QCOMPARE(p.store->timeScale(), 1000000.0);
    QVERIFY(p.store->hasFormatUnitInfo());
    const auto gps = p.store->format("GPS");
    const int lat = gps.labels.indexOf("Lat");
    QCOMPARE(gps.units.value(lat), QStringLiteral("deglatitude"));
    // The log holds its factors in single precision; they count as the powers of ten.
    QCOMPARE(gps.multipliers.value(lat), 1e-7);
    QCOMPARE(gps.units.value(gps.labels.indexOf("Alt")), QStringLiteral("m"));
    QCOMPARE(gps.multipliers.value(gps.labels.indexOf("Alt")), 0.01);
    QCOMPARE(value(p, "GPS", 0, "TimeUS").toULongLong(), 9981416ull);
    QCOMPARE(value(p, "GPS", 0, "Lat").toDouble(), 516415774.0);
    QCOMPARE(value(p, "GPS", 0, "Lng").toDouble(), -25256618.0);
    QCOMPARE(value(p, "GPS", 0, "NSats").toInt(), 6);
    QCOMPARE(shown(p, "GPS", 0, "Lat").toDouble(), 51.6415774);
    QCOMPARE(shown(p, "GPS", 0, "Alt").toDouble(), 12.55);
    QCOMPARE(shown(p, "GPS", 0, "TimeUS").toString(), QStringLiteral("9.981416"));

    QCOMPARE(value(p, "MODE", 0, "Rsn").toInt(), 26);
    QCOMPARE(value(p, "EV", 0, "Id").toInt(), 25);

    QCOMPARE(p.store->startSeconds(), 3.746857);
    QCOMPARE(p.store->endSeconds(), 52.641734);

    QMap<quint64, QSharedPointer<MessageBase>> records;
    p.store->collectMessageRecords("MSG", records);
    QCOMPARE(records.size(), 11);
    p.store->collectMessageRecords("EV", records);
    QCOMPARE(records.size(), 12);
}

void TestDFLogParser::oldLogWithoutUnitRecords()
{
    if (!QFile::exists(testdata("copter-3.1.3-oldformat.bin")))
        QSKIP("real DataFlash logs not available");
    QFile f(testdata("copter-3.1.3-oldformat.bin"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    Parsed p = parseBytes(f.readAll());

    QCOMPARE(p.store->timeScale(), 1000.0);
    QVERIFY(!p.store->hasFormatUnitInfo());
    // GPS time of week is not the log clock; the clock is put in front.
    const auto gps = p.store->format("GPS");
    QCOMPARE(gps.labels.first(), QStringLiteral("TimeMS"));
    QVERIFY(gps.labels.contains("GPSTimeMS"));
    QCOMPARE(gps.format.left(1), QStringLiteral("Q"));
    // Parameters carry no clock of their own either.
    QCOMPARE(p.store->format("PARM").labels, (QStringList{"TimeMS", "Name", "Value"}));

    // Scaled integers are stored raw and shown with their fixed factor.
    const auto att = p.store->format("ATT");
    QCOMPARE(att.multipliers.value(att.labels.indexOf("Roll")), 0.01);
    QVERIFY(std::isnan(att.multipliers.value(att.labels.indexOf("TimeMS"))));
    QCOMPARE(gps.multipliers.value(gps.labels.indexOf("Lat")), 1e-7);
    const double rawLat = value(p, "GPS", 0, "Lat").toDouble();
    QCOMPARE(rawLat, std::round(rawLat));
    QCOMPARE(shown(p, "GPS", 0, "Lat").toDouble(), rawLat * 1e-7);

    // Parameters come first and carry the newest clock seen then: none yet.
    QCOMPARE(p.store->startSeconds(), 0.0);
    QCOMPARE(p.store->endSeconds(), 352.31);
}

void TestDFLogParser::truncatedCopterKeepsUnitRecordsAfterClock()
{
    if (!QFile::exists(testdata("copter-4.6.2-truncated.bin")))
        QSKIP("real DataFlash logs not available");
    QFile f(testdata("copter-4.6.2-truncated.bin"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    Parsed p = parseBytes(f.readAll());
    // The first format-unit record follows the FMT record that names the clock
    // directly; it must not be lost.
    QVERIFY(p.store->hasFormatUnitInfo());
    QVERIFY(!p.store->formatUnitIds(128).second.isEmpty());
    const auto imu = p.store->format("IMU");
    QCOMPARE(imu.units.size(), imu.labels.size());
    QCOMPARE(imu.maxInstance, 1);
    const auto parm = p.store->format("PARM");
    QCOMPARE(parm.labels, (QStringList{"TimeUS", "Name", "Value", "Default"}));
}

void TestDFLogParser::scrambledFormatRecords()
{
    auto build = [](int mode) {
        DataFlashWriter w;
        // mode 0: plain, 1: every FMT scrambled, 2: mixed headers on FMT and data
        w.fmt(128, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns", mode == 1);
        w.fmt(42, "ABC", "QfZ", "TimeUS,Val,Txt", mode != 0);
        w.fmt(43, "GPS", "QLL", "TimeUS,Lat,Lng", mode == 1);
        for (int i = 0; i < 5; ++i) {
            w.data(42, "QfZ", {1000 * (i + 1), 1.5 * i, QByteArray("hello")}, mode == 2 && i % 2);
            w.data(43, "QLL", {1000 * (i + 1) + 1, 516415774 + i, -25256618}, mode == 2);
        }
        return w.bytes;
    };
    const Parsed plain = parseBytes(build(0));
    QCOMPARE(plain.store->rowCount(), 10);
    QCOMPARE(plain.status.corruptionSummary(), QString());
    for (int mode : {1, 2}) {
        const Parsed other = parseBytes(build(mode));
        QCOMPARE(other.store->rowCount(), plain.store->rowCount());
        QCOMPARE(other.status.corruptionSummary(), QString());
        for (int row = 0; row < plain.store->rowCount(); ++row) {
            QString ta, tb;
            QVector<QVariant> va, vb;
            plain.store->fetchRow(row, ta, va);
            other.store->fetchRow(row, tb, vb);
            QCOMPARE(tb, ta);
            QCOMPARE(vb, va);
        }
        QCOMPARE(other.store->format("ABC").labels, (QStringList{"TimeUS", "Val", "Txt"}));
    }
    QCOMPARE(value(plain, "ABC", 2, "Txt").toString(), QStringLiteral("hello"));
    QCOMPARE(value(plain, "ABC", 2, "Val").toFloat(), 3.0f);
}

void TestDFLogParser::refusedRowDoesNotEndParse()
{
    DataFlashWriter w;
    w.fmt(10, "AAA", "Qh", "TimeUS,X");
    w.fmt(11, "AAA", "Qhh", "TimeUS,X,Y"); // a second id under the same name
    w.fmt(12, "BBB", "Qi", "TimeUS,Z");
    w.data(10, "Qh", {100, 1});    // refused: the store now knows AAA with three fields
    w.data(11, "Qhh", {200, 2, 3});
    w.data(12, "Qi", {300, 4});
    w.data(10, "Qh", {400, 5});    // refused again
    w.data(12, "Qi", {500, 6});
    const Parsed p = parseBytes(w.bytes);

    QCOMPARE(rows(p, "AAA"), 1);
    QCOMPARE(rows(p, "BBB"), 2);
    QCOMPARE(p.status.corruptionSummary(), QStringLiteral("2 data corruptions\n"));
    QCOMPARE(p.status.errors().first().text,
             QStringLiteral("Number of datafields for type AAA does not match. Expected:3 got:2"));
    // The finishing steps ran: the clock is known and the time range is that of the stored rows.
    QCOMPARE(p.store->timeScale(), 1000000.0);
    QCOMPARE(p.store->startSeconds(), 0.0002);
    QCOMPARE(p.store->endSeconds(), 0.0005);
    QCOMPARE(p.status.state(), int(LogDataStatus::RecoveredAfterError));
}

void TestDFLogParser::formatBeforeClockIsRegisteredAtOnce()
{
    DataFlashWriter w;
    w.fmt(128, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
    w.fmt(20, "NOCL", "BH", "A,B");          // no clock label: waits for the clock
    w.fmt(21, "CLK", "Qf", "TimeUS,V");      // names the clock
    w.data(20, "BH", {7, 700});              // straight after: must find its format
    w.data(21, "Qf", {5000000, 2.5});
    w.data(20, "BH", {8, 800});
    const Parsed p = parseBytes(w.bytes);
    QCOMPARE(p.status.corruptionSummary(), QString());
    QCOMPARE(rows(p, "NOCL"), 2);
    QCOMPARE(rows(p, "CLK"), 1);
    QCOMPARE(p.store->format("NOCL").labels, (QStringList{"TimeUS", "A", "B"}));
    // A type without its own clock gets the newest time seen.
    QCOMPARE(value(p, "NOCL", 0, "TimeUS").toULongLong(), 0ull);
    QCOMPARE(value(p, "NOCL", 1, "TimeUS").toULongLong(), 5000000ull);
    QCOMPARE(value(p, "NOCL", 1, "B").toInt(), 800);
}

void TestDFLogParser::logWithoutClockStillStoresRows()
{
    DataFlashWriter w;
    w.fmt(30, "PLN", "Bh", "A,B");
    w.fmt(31, "QUI", "f", "F");
    w.data(30, "Bh", {1, -2});
    w.data(31, "f", {0.25});
    w.data(30, "Bh", {3, -4});
    const Parsed p = parseBytes(w.bytes);
    QCOMPARE(rows(p, "PLN"), 2);
    QCOMPARE(rows(p, "QUI"), 1);
    QCOMPARE(value(p, "PLN", 1, "B").toInt(), -4);
    QCOMPARE(p.status.corruptionSummary(), QStringLiteral("1 format corruptions\n"));
    QVERIFY(p.status.errors().first().text.startsWith("No time stamp field declared before the data"));

    // Formats that never saw data are registered at the end of the file too.
    DataFlashWriter formatsOnly;
    formatsOnly.fmt(30, "PLN", "Bh", "A,B");
    const Parsed q = parseBytes(formatsOnly.bytes);
    QCOMPARE(q.store->messageFormats().size(), 1);
}

void TestDFLogParser::unknownUnitIdKeepsFieldsAligned()
{
    DataFlashWriter w;
    w.fmt(128, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
    w.fmt(1, "UNIT", "QbZ", "TimeUS,Id,Label");
    w.fmt(2, "MULT", "Qbd", "TimeUS,Id,Mult");
    w.fmt(3, "FMTU", "QBNN", "TimeUS,FmtType,UnitIds,MultIds");
    w.fmt(40, "SENS", "Qhhh", "TimeUS,A,B,C");
    w.data(1, "QbZ", {1, int('s'), QByteArray("s")});
    w.data(1, "QbZ", {2, int('m'), QByteArray("m")});
    w.data(2, "Qbd", {3, int('F'), 1e-6});
    w.data(2, "Qbd", {4, int('B'), 0.01});
    // 'q' has no unit record and 'Z' no multiplier record
    w.data(3, "QBNN", {5, 40, QByteArray("sqmm"), QByteArray("F-ZB")});
    w.data(40, "Qhhh", {6, 10, 20, 30});
    const Parsed p = parseBytes(w.bytes);
    const auto f = p.store->format("SENS");
    QCOMPARE(f.units, (QStringList{"s", "", "m", "m"}));
    QCOMPARE(f.multipliers.size(), 4);
    QCOMPARE(f.multipliers.at(0), 1e-6);
    QVERIFY(std::isnan(f.multipliers.at(1)));
    QVERIFY(std::isnan(f.multipliers.at(2)));
    QCOMPARE(f.multipliers.at(3), 0.01);
    QCOMPARE(shown(p, "SENS", 0, "C").toDouble(), 0.3);
    QCOMPARE(p.store->headerData(5, Qt::Horizontal).toString(), QStringLiteral("C [m]"));
    const QString report = p.status.corruptionSummary();
    QVERIFY(report.contains("format corruptions"));
    bool unitWarning = false, multWarning = false;
    for (const auto &e : p.status.errors()) {
        unitWarning |= e.text == "Unit or scaling error. Found unit ID 113 but no matching unit";
        multWarning |= e.text == "Unit or scaling error. Found multiplier ID 90 but no matching multiplier";
    }
    QVERIFY(unitWarning);
    QVERIFY(multWarning);
}

void TestDFLogParser::multipliersTakenExact_data()
{
    QTest::addColumn<double>("logged");
    QTest::addColumn<double>("taken");
    const auto single = [](double d) { return double(float(d)); };
    // The autopilot's factors, logged from single precision...
    QTest::newRow("1e-7 as a float") << single(1e-7) << 1e-7;
    QTest::newRow("1e-2 as a float") << single(0.01) << 0.01;
    QTest::newRow("1e-6 as a float") << single(1e-6) << 1e-6;
    QTest::newRow("1e-10 as a float") << single(1e-10) << 1e-10;
    QTest::newRow("1e30 as a float") << single(1e30) << 1e30;
    // ...or already in double precision, and exact ones, stay as they are.
    QTest::newRow("1e-7") << 1e-7 << 1e-7;
    QTest::newRow("1") << 1.0 << 1.0;
    QTest::newRow("100") << 100.0 << 100.0;
    // Factors that are no power of ten stand as logged.
    QTest::newRow("3.6 as a float") << single(3.6) << single(3.6);
    QTest::newRow("0.02 as a float") << single(0.02) << single(0.02);
    QTest::newRow("next to 1e-7 as a float") << std::nextafter(single(1e-7), 1.0)
                                             << std::nextafter(single(1e-7), 1.0);
    QTest::newRow("zero") << 0.0 << 0.0;
    QTest::newRow("negative") << -single(0.01) << -single(0.01);
    QTest::newRow("1e-300") << 1e-300 << 1e-300;
    QTest::newRow("infinity") << qInf() << qInf();
}

void TestDFLogParser::multipliersTakenExact()
{
    QFETCH(double, logged);
    QFETCH(double, taken);
    DataFlashWriter w;
    w.fmt(2, "MULT", "Qbd", "TimeUS,Id,Mult");
    w.fmt(3, "FMTU", "QBNN", "TimeUS,FmtType,UnitIds,MultIds");
    w.fmt(50, "POS", "QLi", "TimeUS,Lat,Raw");
    w.data(2, "Qbd", {1, int('G'), logged});
    w.data(3, "QBNN", {2, 50, QByteArray("sDD"), QByteArray("FGG")});
    w.data(2, "Qbd", {3, int('F'), 1e-6});
    w.data(50, "QLi", {4, 516415774, -25256618});
    const Parsed p = parseBytes(w.bytes);
    QCOMPARE(p.store->multiplierTable().value('G'), taken);
    QCOMPARE(p.store->format("POS").multipliers.value(1), taken);
    if (taken != 1e-7)
        return;
    // The logged digits: in the table and in the plot.
    QCOMPARE(shown(p, "POS", 0, "Lat").toDouble(), 51.6415774);
    QCOMPARE(shown(p, "POS", 0, "Raw").toDouble(), -2.5256618);
    QVector<double> x, y;
    QVERIFY(p.store->fetchPlotSeries("POS.Lat", true, x, y));
    QCOMPARE(y.size(), 1);
    QCOMPARE(y.first(), 51.6415774);
}

void TestDFLogParser::planeFixesExact()
{
    if (!QFile::exists(testdata("plane-4.2.3.bin")))
        QSKIP("real DataFlash logs not available");
    QFile f(testdata("plane-4.2.3.bin"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const Parsed p = parseBytes(f.readAll());
    QVector<double> x, lat, lng;
    QVERIFY(p.store->fetchPlotSeries("GPS.I:0.Lat [deglatitude]", true, x, lat));
    QVERIFY(p.store->fetchPlotSeries("GPS.I:0.Lng [deglongitude]", true, x, lng));
    QVERIFY(!lat.isEmpty());
    QCOMPARE(lat.first(), 51.6415774);
    QCOMPARE(lng.first(), -2.5256618);
    QCOMPARE(lat.last(), 51.6418055);
    QCOMPARE(lng.last(), -2.5259209);
}

void TestDFLogParser::scaledIntegersDecodedRawEitherSideOfUnits()
{
    DataFlashWriter w;
    w.fmt(3, "FMTU", "QBNN", "TimeUS,FmtType,UnitIds,MultIds");
    w.fmt(2, "MULT", "Qbd", "TimeUS,Id,Mult");
    w.fmt(50, "SCL", "QcL", "TimeUS,C,L");
    w.fmt(51, "RAW", "QcL", "TimeUS,C,L");
    w.data(50, "QcL", {10, 1234, 516415774});      // before any unit record
    w.data(2, "Qbd", {11, int('B'), 0.01});
    w.data(3, "QBNN", {11, 50, QByteArray("s--"), QByteArray("FBG")});
    w.data(50, "QcL", {12, 1234, 516415774});      // after it
    w.data(51, "QcL", {13, -250, -25256618});      // a type that never gets a multiplier
    const Parsed p = parseBytes(w.bytes);
    QCOMPARE(value(p, "SCL", 0, "C").toDouble(), 1234.0);
    QCOMPARE(value(p, "SCL", 1, "C").toDouble(), 1234.0);
    QCOMPARE(value(p, "SCL", 0, "L").toDouble(), 516415774.0);
    // Both rows are scaled once, by the type's multipliers ('G' is not defined here).
    QCOMPARE(shown(p, "SCL", 0, "C").toDouble(), 12.34);
    QCOMPARE(shown(p, "SCL", 1, "C").toDouble(), 12.34);
    // The type without format-unit record keeps the fixed divisions.
    QCOMPARE(value(p, "RAW", 0, "C").toDouble(), -250.0);
    QCOMPARE(shown(p, "RAW", 0, "C").toDouble(), -2.5);
    QCOMPARE(shown(p, "RAW", 0, "L").toDouble(), -2.5256618);
    QVector<double> x, y;
    QVERIFY(p.store->fetchPlotSeries("RAW.L", true, x, y));
    QCOMPARE(y, QVector<double>{-2.5256618});
}

void TestDFLogParser::instancesSelectedByValue()
{
    DataFlashWriter w;
    w.fmt(1, "UNIT", "QbZ", "TimeUS,Id,Label");
    w.fmt(3, "FMTU", "QBNN", "TimeUS,FmtType,UnitIds,MultIds");
    w.fmt(60, "BAT", "QBf", "TimeUS,Inst,Volt");
    w.data(1, "QbZ", {1, int('v'), QByteArray("V")});
    w.data(1, "QbZ", {1, int('#'), QByteArray("instance")});
    w.data(3, "QBNN", {2, 60, QByteArray("s#v"), QByteArray("F--")});
    // instance 1 misses one row, and instance 3 shows up after a drop
    const QList<QPair<int, float>> rowsIn = {{0, 10.f}, {1, 11.f}, {2, 12.f}, {0, 10.5f},
                                             {2, 12.5f}, {0, 10.7f}, {1, 11.7f}, {3, 13.f}};
    quint64 t = 10;
    for (const auto &r : rowsIn)
        w.data(60, "QBf", {t++, r.first, r.second});
    const Parsed p = parseBytes(w.bytes);
    const auto f = p.store->format("BAT");
    QCOMPARE(f.maxInstance, 3);
    const auto tree = p.store->fieldTree(true);
    QCOMPARE(tree.keys(), (QStringList{"BAT.Inst:0", "BAT.Inst:1", "BAT.Inst:2", "BAT.Inst:3"}));
    QCOMPARE(tree.value("BAT.Inst:1"), (QStringList{"TimeUS", "Volt [V]"}));

    QVector<double> x, y;
    QVERIFY(p.store->fetchPlotSeries("BAT.Inst:1.Volt [V]", false, x, y));
    QCOMPARE(y, (QVector<double>{11.0, 11.7f}));
    QVERIFY(p.store->fetchPlotSeries("BAT.Inst:2.Volt", true, x, y));
    QCOMPARE(y, (QVector<double>{12.0, 12.5}));
    QCOMPARE(x.size(), 2);
    QVERIFY(p.store->fetchPlotSeries("BAT.Inst:3.Volt", true, x, y));
    QCOMPARE(y, QVector<double>{13.0});
    QVERIFY(p.store->fetchPlotSeries("BAT.Inst:0.Volt", true, x, y));
    QCOMPARE(y.size(), 3);
}

void TestDFLogParser::truncatedTailIsReported()
{
    DataFlashWriter w;
    w.fmt(70, "TRN", "QIf", "TimeUS,A,B");
    w.data(70, "QIf", {1, 2, 3.0});
    w.data(70, "QIf", {4, 5, 6.0});
    const QByteArray whole = w.bytes;
    const Parsed full = parseBytes(whole);
    QCOMPARE(rows(full, "TRN"), 2);
    QCOMPARE(full.status.corruptionSummary(), QString());

    const Parsed cut = parseBytes(whole.left(whole.size() - 5));
    QCOMPARE(rows(cut, "TRN"), 1);
    QCOMPARE(cut.status.corruptionSummary(), QStringLiteral("14 Bytes were dropped\n"));

    // An FMT record cut off: nothing of it is registered.
    const Parsed fmtCut = parseBytes(whole.left(60));
    QCOMPARE(fmtCut.store->messageFormats().size(), 0);
    QCOMPARE(fmtCut.status.droppedBytes(), 60);
}

void TestDFLogParser::straysAndUnknownTypes()
{
    DataFlashWriter w;
    w.fmt(70, "STR", "QB", "TimeUS,A");
    w.data(70, "QB", {1, 2});
    w.raw(QByteArray("\x01\x02\x03", 3));
    w.data(70, "QB", {3, 4});
    w.data(99, "QB", {5, 6}); // a type without FMT record
    w.data(70, "QB", {7, 8});
    const Parsed p = parseBytes(w.bytes);
    QCOMPARE(rows(p, "STR"), 3);
    QCOMPARE(p.status.droppedBytes(), 3 + 9);
    QCOMPARE(p.status.errors().first().text,
             QStringLiteral("Read data without having a valid format descriptor - Message type is 99"));
    QCOMPARE(p.status.corruptionSummary(), QStringLiteral("1 data corruptions\n12 Bytes were dropped\n"));

    // A later format record of an id holds for the rows after it.
    DataFlashWriter doubled;
    doubled.fmt(42, "ONE", "QB", "TimeUS,A");
    doubled.data(42, "QB", {1, 2});
    doubled.fmt(42, "TWO", "QH", "TimeUS,B");
    doubled.fmt(43, "BAD", "QB", "TimeUS");
    doubled.data(42, "QH", {3, 4});
    const Parsed d = parseBytes(doubled.bytes);
    QCOMPARE(rows(d, "ONE"), 1);
    QCOMPARE(rows(d, "TWO"), 1);
    QCOMPARE(value(d, "TWO", 0, "B").toInt(), 4);
    // A record whose names do not match its fields still describes its rows,
    // under placeholders where no name can be placed, and says so.
    QCOMPARE(d.status.lossLines(),
             QStringList{"BAD: its format record has 1 field name for 2 fields; every row is read, fields 1 and 2 "
                         "under the names Field1 and Field2."});
    QCOMPARE(d.status.errors().size(), 0);
}

// A format record whose type byte was damaged takes the id of a type whose
// own format record comes later: until then the id names the damaged type
// (which has no rows there), after it the type it belongs to. No row of one
// type is read as another's.
void TestDFLogParser::damagedFormatLendsAnotherTypesId()
{
    DataFlashWriter w;
    w.fmt(128, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
    w.fmt(35, "ATT", "Qcc", "TimeUS,Roll,Pitch");
    w.fmt(88, "BCL", "QfHHHHHHHHHH", "TimeUS,Volt,V1,V2,V3,V4,V5,V6,V7,V8,V9,V10"); // its own id was 87
    for (int i = 0; i < 50; ++i)
        w.data(35, "Qcc", {quint64(1000000 + i * 20000), i, -i});
    w.fmt(88, "ISBD", "QHHhhh", "TimeUS,N,seqno,x,y,z");
    w.fmt(89, "PSCN", "Qfff", "TimeUS,TPN,PN,DVN");
    for (int i = 50; i < 200; ++i) {
        const quint64 t = quint64(1000000 + i * 20000);
        w.data(35, "Qcc", {t, i, -i});
        w.data(88, "QHHhhh", {t + 10, 1, i, 100, -100, 1000});
        if (i % 10 == 0)
            w.data(89, "Qfff", {t + 20, 1.5f, 2.5f, 0.5f});
    }
    const Parsed p = parseBytes(w.bytes);
    QCOMPARE(rows(p, "ATT"), 200);
    QCOMPARE(rows(p, "ISBD"), 150);
    QCOMPARE(rows(p, "PSCN"), 15);
    QCOMPARE(rows(p, "BCL"), 0);
    QCOMPARE(value(p, "ISBD", 0, "seqno").toInt(), 50);
    QCOMPARE(value(p, "ISBD", 149, "z").toInt(), 1000);
    QCOMPARE(p.status.lossReport(), QString());
    QCOMPARE(p.status.bootCount(), 1);
}

// Firmware changed between two boots of one file: three types laid out anew
// (longer, shorter, other fields). Both boots are read, each by its own
// formats; rows of the first keep their values under their own field names,
// and a field the first boot did not log is empty there.
void TestDFLogParser::firmwareChangeBetweenBoots()
{
    const auto boot = [](bool newer, double from) {
        DataFlashWriter w;
        w.fmt(128, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
        if (newer) {
            w.fmt(29, "IMU", "QffffffIIf", "TimeUS,GyrX,GyrY,GyrZ,AccX,AccY,AccZ,ErrG,ErrA,Temp");
            w.fmt(30, "RCOU", "QHHHH", "TimeUS,C1,C2,C3,C4");
            w.fmt(31, "BARO", "Qfffc", "TimeUS,Alt,Press,Temp,CRt");
        } else {
            w.fmt(29, "IMU", "Qffffff", "TimeUS,GyrX,GyrY,GyrZ,AccX,AccY,AccZ");
            w.fmt(30, "RCOU", "QHHHHHHHH", "TimeUS,C1,C2,C3,C4,C5,C6,C7,C8");
            w.fmt(31, "BARO", "Qff", "TimeUS,Alt,Press");
        }
        const int mark = newer ? 2 : 1;
        for (int i = 0; i < 100; ++i) {
            const quint64 t = quint64(std::llround(from * 1e6)) + quint64(i) * 100000;
            if (newer) {
                w.data(29, "QffffffIIf", {t, mark, 0, 0, 0, 0, -9.8, 7, 8, 45.5});
                w.data(30, "QHHHH", {t + 10, 1000 + 100 * mark, 1500, 1500, 1500});
                w.data(31, "Qfffc", {t + 20, 10.0 * mark, 101325, 25.0, 12});
            } else {
                w.data(29, "Qffffff", {t, mark, 0, 0, 0, 0, -9.8});
                w.data(30, "QHHHHHHHH", {t + 10, 1000 + 100 * mark, 1500, 1500, 1500, 1, 2, 3, 4});
                w.data(31, "Qff", {t + 20, 10.0 * mark, 101325});
            }
        }
        return w.bytes;
    };
    const Parsed p = parseBytes(boot(false, 300.0) + boot(true, 2.0));
    QCOMPARE(p.status.bootCount(), 2);
    QCOMPARE(p.store->partCount(), 2);
    QCOMPARE(p.status.lossReport(), QString());
    for (const char *type : {"IMU", "RCOU", "BARO"})
        QCOMPARE(rows(p, type), 200);
    // Each type is one type of the log, in its newest layout.
    QStringList names;
    for (const auto &f : p.store->messageFormats())
        names << f.name;
    QCOMPARE(names, (QStringList{"IMU", "RCOU", "BARO"}));
    QCOMPARE(p.store->format(QStringLiteral("IMU")).labels.size(), 10);
    QCOMPARE(value(p, "IMU", 0, "GyrX").toFloat(), 1.0f);
    QCOMPARE(value(p, "IMU", 0, "TimeUS").toULongLong(), quint64(300000000));
    QVERIFY(!value(p, "IMU", 0, "ErrG").isValid());
    QCOMPARE(value(p, "IMU", 150, "GyrX").toFloat(), 2.0f);
    QCOMPARE(value(p, "IMU", 150, "ErrG").toUInt(), 7u);
    QCOMPARE(value(p, "IMU", 150, "TimeUS").toULongLong(), quint64(2000000 + 50 * 100000));
    QCOMPARE(value(p, "RCOU", 0, "C1").toInt(), 1100);
    QCOMPARE(value(p, "RCOU", 150, "C1").toInt(), 1200);
    QCOMPARE(value(p, "BARO", 0, "Alt").toFloat(), 10.0f);
    QVERIFY(!value(p, "BARO", 0, "Temp").isValid());
    QCOMPARE(value(p, "BARO", 150, "Temp").toFloat(), 25.0f);
    // Both boots are drawn, the second from where the first ends.
    QVector<double> x, y;
    QVERIFY(p.store->fetchPlotSeries(QStringLiteral("IMU.GyrX"), true, x, y));
    QCOMPARE(x.size(), 200);
    QCOMPARE(y.first(), 1.0);
    QCOMPARE(y.last(), 2.0);
    QVERIFY(x.at(100) >= x.at(99) && x.at(100) - x.at(99) < 1e-3);
}

// Boots one after another are drawn one after another by their own times:
// 340 boots of 254 s make an axis of 340 x 254 s (about a day), one
// separator between each two, each where the boot before it ends.
void TestDFLogParser::manyBootsFollowEachOther()
{
    const int boots = 340;
    DataFlashWriter w;
    for (int b = 0; b < boots; ++b) {
        w.fmt(128, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
        w.fmt(35, "ATT", "Qcc", "TimeUS,Roll,Pitch");
        for (int s = 0; s <= 254; s += 2)
            w.data(35, "Qcc", {quint64(s) * 1000000 + 500000, b % 100, s % 100});
    }
    const Parsed p = parseBytes(w.bytes);
    QCOMPARE(p.status.bootCount(), boots);
    QCOMPARE(p.store->partCount(), boots);
    QCOMPARE(rows(p, "ATT"), boots * 128);
    const double span = p.store->endSeconds() - p.store->startSeconds();
    QVERIFY2(std::abs(span - boots * 254.0) < 1e-3, qPrintable(QString::number(span)));
    const QVector<double> separators = p.store->partSeparators();
    QCOMPARE(separators.size(), boots - 1);
    for (int i = 0; i < separators.size(); ++i)
        QVERIFY(std::abs(separators.at(i) - (p.store->startSeconds() + (i + 1) * 254.0)) < 1e-3);
}

// A copter's log and then a plane's in one file: the plane's clock goes on
// ahead of the copter's, but its header and formats are another firmware's,
// so it is a boot of its own, and each boot is of its own vehicle.
void TestDFLogParser::copterThenPlaneAreTwoBoots()
{
    DataFlashWriter copter;
    copter.fmt(128, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
    copter.fmt(35, "ATT", "QccccCC", "TimeUS,DesRoll,Roll,DesPitch,Pitch,DesYaw,Yaw");
    copter.fmt(41, "MODE", "QMBB", "TimeUS,Mode,ModeNum,Rsn");
    copter.fmt(44, "MSG", "QZ", "TimeUS,Message");
    copter.data(44, "QZ", {quint64(1000000), QByteArray("ArduCopter V4.5.1 (abcdef12)")});
    DataFlashWriter plane;
    plane.fmt(128, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
    plane.fmt(35, "ATT", "QccccCCCC", "TimeUS,DesRoll,Roll,DesPitch,Pitch,DesYaw,Yaw,ErrRP,ErrYaw");
    plane.fmt(41, "MODE", "QMBB", "TimeUS,Mode,ModeNum,Rsn");
    plane.fmt(44, "MSG", "QZ", "TimeUS,Message");
    plane.data(44, "QZ", {quint64(200000000), QByteArray("ArduPlane V4.2.3 (12345678)")});
    for (int i = 0; i < 100; ++i) {
        const quint64 t = quint64(i) * 100000;
        copter.data(35, "QccccCC", {1000000 + t, i, i, i, i, i, i});
        plane.data(35, "QccccCCCC", {200000000 + t, i, i, i, i, i, i, 1, 2});
        if (i == 50) {
            copter.data(41, "QMBB", {1000000 + t, 5, 5, 1});
            plane.data(41, "QMBB", {200000000 + t, 5, 5, 1});
        }
    }
    const Parsed p = parseBytes(copter.bytes + plane.bytes);
    QCOMPARE(p.status.bootCount(), 2);
    QCOMPARE(rows(p, "ATT"), 200);
    QCOMPARE(p.status.lossReport(), QString());
    const auto modes = p.store->rowsOfType(QStringLiteral("MODE"));
    QCOMPARE(modes.size(), 2);
    QCOMPARE(p.store->partVehicleType(modes.at(0).first), VehicleModes::mavTypeOf(VehicleModes::Kind::Copter));
    QCOMPARE(p.store->partVehicleType(modes.at(1).first), VehicleModes::mavTypeOf(VehicleModes::Kind::Plane));
}

namespace {

// One boot of a flight as a firmware of either clock logs it: older ones
// stamp rows in milliseconds (TimeMS, a 32-bit field), newer ones in
// microseconds (TimeUS). 100 attitude rows 0.1 s apart from `from` seconds,
// a mode change at the 50th; the older firmware also logs an error.
// Without `header`, the rows come with no format record before them.
QByteArray bootOnClock(bool millis, double from, bool header = true)
{
    DataFlashWriter w;
    const QByteArray clock = millis ? "I" : "Q";
    const QByteArray name = millis ? "TimeMS" : "TimeUS";
    const double tick = millis ? 1e3 : 1e6;
    if (header) {
        // An older firmware names one column of the format record less.
        w.fmt(128, "FMT", "BBnNZ", millis ? "Type,Length,Name,Format" : "Type,Length,Name,Format,Columns");
        w.fmt(35, "ATT", clock + "ccC", name + ",Roll,Pitch,Yaw");
        w.fmt(41, "MODE", clock + "MB", name + ",Mode,ModeNum");
        if (millis)
            w.fmt(42, "ERR", clock + "BB", name + ",Subsys,ECode");
    }
    for (int i = 0; i < 100; ++i) {
        const quint64 t = quint64(std::llround((from + i * 0.1) * tick));
        w.data(35, clock + "ccC", {t, i, -i, 100 * i});
        if (i == 50)
            w.data(41, clock + "MB", {t, 5, 5});
        if (i == 60 && millis)
            w.data(42, clock + "BB", {t, 3, 1});
    }
    return w.bytes;
}

QByteArray realBoot(const QString &name)
{
    QFile f(testdata(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

void TestDFLogParser::eachBootOnItsOwnClock_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    // Whether each boot read alone is drawn from its first stamp: the real
    // log begins with rows of no clock of their own (parameters), which
    // alone stand at 0 s and after another boot at that boot's end.
    QTest::addColumn<bool>("spansAdd");
    QTest::newRow("milliseconds, then microseconds") << bootOnClock(true, 300.0) << bootOnClock(false, 2.0) << true;
    QTest::newRow("microseconds, then milliseconds") << bootOnClock(false, 300.0) << bootOnClock(true, 2.0) << true;
    // The real older firmware's log with a newer firmware's boot either side.
    QTest::newRow("real old copter, then microseconds")
        << realBoot(QStringLiteral("copter-3.1.3-oldformat.bin")) << bootOnClock(false, 2.0) << true;
    QTest::newRow("microseconds, then the real old copter")
        << bootOnClock(false, 2000.0) << realBoot(QStringLiteral("copter-3.1.3-oldformat.bin")) << false;
}

// A firmware change between boots can change the clock the rows are
// stamped with. Each boot is read on its own clock, in its own unit: on the
// axis the second follows the first with no gap and no stretch, each with
// the span its own stamps give it, and every row keeps its stamp as logged.
void TestDFLogParser::eachBootOnItsOwnClock()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(bool, spansAdd);
    if (first.isEmpty() || second.isEmpty())
        QSKIP("real DataFlash logs not available");
    const Parsed one = parseBytes(first);
    const Parsed two = parseBytes(second);
    const Parsed both = parseBytes(first + second);
    QCOMPARE(both.status.bootCount(), 2);
    QCOMPARE(both.store->partCount(), 2);
    QCOMPARE(both.status.bootsWithoutFormats(), QList<int>());
    // Nothing lost but what each boot alone loses (the real log ends inside
    // a record, which the boot after it then follows).
    QVERIFY(both.status.droppedTypes().isEmpty());
    QCOMPARE(both.status.untrustedTimeCount(), one.status.untrustedTimeCount() + two.status.untrustedTimeCount());
    QCOMPARE(both.status.droppedBytes(), one.status.droppedBytes() + two.status.droppedBytes());

    // Every row of each boot, and the stamps as each boot logged them.
    QMap<QString, int> sum = rowsPerType(one);
    const QMap<QString, int> ofSecond = rowsPerType(two);
    for (auto it = ofSecond.cbegin(); it != ofSecond.cend(); ++it)
        sum[it.key()] += it.value();
    QCOMPARE(rowsPerType(both), sum);
    const auto clockOf = [](const Parsed &p, int row) {
        const auto f = p.store->format(QStringLiteral("ATT"));
        return p.store->rowsOfType(QStringLiteral("ATT")).at(row).second.at(f.timeFieldIndex).toULongLong();
    };
    const int firstRows = rows(one, "ATT");
    QCOMPARE(clockOf(both, 0), clockOf(one, 0));
    QCOMPARE(clockOf(both, firstRows - 1), clockOf(one, firstRows - 1));
    QCOMPARE(clockOf(both, firstRows), clockOf(two, 0));

    // One after the other: the first as alone, the line between them where
    // it ends, and the second moved as one piece to begin there (the line
    // stands midway between the last row of one and the first of the next:
    // where the first ends, there is no gap), with its own spacing and end.
    QVERIFY2(std::abs(both.store->startSeconds() - one.store->startSeconds()) < 1e-6,
             qPrintable(QString::number(both.store->startSeconds())));
    const QVector<double> separators = both.store->partSeparators();
    QCOMPARE(separators.size(), 1);
    QVERIFY2(std::abs(separators.first() - one.store->endSeconds()) < 1e-6,
             qPrintable(QStringLiteral("line at %1 s, first boot ends at %2 s")
                            .arg(separators.first())
                            .arg(one.store->endSeconds())));
    QVector<double> x1, y1, x2, y2, x, y;
    QVERIFY(one.store->fetchPlotSeries(QStringLiteral("ATT.Roll"), true, x1, y1));
    QVERIFY(two.store->fetchPlotSeries(QStringLiteral("ATT.Roll"), true, x2, y2));
    QVERIFY(both.store->fetchPlotSeries(QStringLiteral("ATT.Roll"), true, x, y));
    QCOMPARE(x.size(), x1.size() + x2.size());
    for (int i = 0; i < x1.size(); ++i)
        QCOMPARE(x.at(i), x1.at(i));
    const double moved = x.at(x1.size()) - x2.first();
    for (int i = 0; i < x2.size(); ++i)
        QVERIFY2(std::abs(x.at(x1.size() + i) - (x2.at(i) + moved)) < 1e-6, qPrintable(QString::number(i)));
    QVERIFY(std::abs(both.store->endSeconds() - (two.store->endSeconds() + moved)) < 1e-6);
    const double span1 = one.store->endSeconds() - one.store->startSeconds();
    const double span2 = two.store->endSeconds() - two.store->startSeconds();
    if (spansAdd)
        QVERIFY2(std::abs(both.store->endSeconds() - both.store->startSeconds() - (span1 + span2)) < 1e-6,
                 qPrintable(QStringLiteral("%1 s, boots of %2 s and %3 s")
                                .arg(both.store->endSeconds() - both.store->startSeconds())
                                .arg(span1)
                                .arg(span2)));
    // A row found at its time is that row, in either boot.
    const int last = both.store->rowCount() - 1;
    QVERIFY(std::abs(both.store->rowSeconds(last) - both.store->endSeconds()) < 1e-6);

    // Markers stand where their rows are drawn, in either boot (the real
    // log's modes have no clock of their own: they take the newest stamp).
    QMap<quint64, QSharedPointer<MessageBase>> modes, modes1, modes2;
    both.store->collectMessageRecords(QStringLiteral("MODE"), modes);
    one.store->collectMessageRecords(QStringLiteral("MODE"), modes1);
    two.store->collectMessageRecords(QStringLiteral("MODE"), modes2);
    QCOMPARE(modes.size(), modes1.size() + modes2.size());
    const auto modeTimes = modes.values();
    for (int i = 0; i < modes1.size() && spansAdd; ++i)
        QVERIFY(std::abs(modeTimes.at(i)->timeSeconds() - modes1.values().at(i)->timeSeconds()) < 1e-6);
    for (int i = 0; i < modes2.size() && spansAdd; ++i)
        QVERIFY(std::abs(modeTimes.at(modes1.size() + i)->timeSeconds()
                         - (modes2.values().at(i)->timeSeconds() + moved))
                < 1e-6);
    QMap<quint64, QSharedPointer<MessageBase>> errors, errors1, errors2;
    both.store->collectMessageRecords(QStringLiteral("ERR"), errors);
    one.store->collectMessageRecords(QStringLiteral("ERR"), errors1);
    two.store->collectMessageRecords(QStringLiteral("ERR"), errors2);
    QCOMPARE(errors.size(), errors1.size() + errors2.size());
}

void TestDFLogParser::bootWithoutFormatsReadByThoseBefore_data()
{
    QTest::addColumn<QList<QByteArray>>("boots");
    QTest::addColumn<QList<int>>("withoutFormats");
    QTest::newRow("a reboot without a header")
        << QList<QByteArray>{bootOnClock(false, 300.0), bootOnClock(false, 2.0, false)} << QList<int>{2};
    QTest::newRow("older firmware, newer, then a reboot of the newer without a header")
        << QList<QByteArray>{bootOnClock(true, 300.0), bootOnClock(false, 2.0), bootOnClock(false, 1.0, false)}
        << QList<int>{3};
    QTest::newRow("every boot with its header")
        << QList<QByteArray>{bootOnClock(false, 300.0), bootOnClock(true, 2.0), bootOnClock(false, 1.0)}
        << QList<int>{};
}

// A boot whose clock starts again with no header of format records (its
// header was lost, or a file was joined from pieces) is read with the
// formats (and the clock) of the boot before, as those are the formats in
// force where its rows are; what it was read with is said, in the report and
// on its line in the plot.
void TestDFLogParser::bootWithoutFormatsReadByThoseBefore()
{
    QFETCH(QList<QByteArray>, boots);
    QFETCH(QList<int>, withoutFormats);
    QByteArray log;
    double span = 0.0;
    for (const QByteArray &boot : boots) {
        log += boot;
        span += 9.9; // each boot's 100 rows 0.1 s apart
    }
    const Parsed p = parseBytes(log);
    QCOMPARE(p.status.bootCount(), boots.size());
    QCOMPARE(p.status.bootsWithoutFormats(), withoutFormats);
    QCOMPARE(p.status.lossReport(), QString());
    QCOMPARE(rows(p, "ATT"), 100 * boots.size());
    // Read by the formats as written: every boot's values in their fields.
    for (int b = 0; b < boots.size(); ++b) {
        QCOMPARE(value(p, "ATT", 100 * b + 7, "Roll").toInt(), 7);
        QCOMPARE(value(p, "ATT", 100 * b + 7, "Pitch").toInt(), -7);
        QCOMPARE(value(p, "ATT", 100 * b + 7, "Yaw").toInt(), 700);
    }
    QVERIFY2(std::abs(p.store->endSeconds() - p.store->startSeconds() - span) < 1e-6,
             qPrintable(QString::number(p.store->endSeconds() - p.store->startSeconds())));
    const auto lines = p.store->partLines();
    QCOMPARE(lines.size(), boots.size() - 1);
    for (const auto &line : lines)
        QCOMPARE(line.ownFormats, !withoutFormats.contains(line.boot));
    for (const int boot : withoutFormats)
        QVERIFY2(p.status.bootLine().contains(
                     QStringLiteral("Boot %1 has no format records of its own: it is read with those of boot %2.")
                         .arg(boot)
                         .arg(boot - 1)),
                 qPrintable(p.status.bootLine()));
    if (withoutFormats.isEmpty())
        QVERIFY(!p.status.bootLine().contains(QStringLiteral("format records")));
}

void TestDFLogParser::unknownFormatCharacterAndHardNaN()
{
    DataFlashWriter w;
    w.fmt(80, "UNK", "QBx", "TimeUS,A,X", false, 3 + 8 + 1 + 1);
    w.fmt(81, "FLT", "Qfd", "TimeUS,F,D");
    w.raw(QByteArray::fromHex("a39550") + QByteArray(10, '\0'));
    QByteArray body = DataFlashWriter::pack("Q", {1});
    body += QByteArray::fromHex("0000c07f");         // the standard quiet NaN: reported
    body += QByteArray::fromHex("010000000000f07f"); // another NaN: delivered, not reported
    w.raw(QByteArray::fromHex("a39551") + body);
    const Parsed p = parseBytes(w.bytes);
    QCOMPARE(rows(p, "UNK"), 0);
    QCOMPARE(rows(p, "FLT"), 1);
    QVERIFY(std::isnan(value(p, "FLT", 0, "F").toFloat()));
    QVERIFY(std::isnan(value(p, "FLT", 0, "D").toDouble()));
    QStringList texts;
    for (const auto &e : p.status.errors())
        if (e.kind != 0)
            texts << e.text;
    QCOMPARE(texts, (QStringList{"Corrupt data element found when decoding FLT data."}));
    // The type with a character no reader knows is left out with words.
    QCOMPARE(p.status.lostRows().value(QStringLiteral("UNK")), qint64(1));
    QCOMPARE(p.status.lossLines().first(),
             QStringLiteral("UNK: not read, 1 rows left out (its format has the field character 'x', which "
                            "no reader knows)."));
}

void TestDFLogParser::timeRepairs_data()
{
    QTest::addColumn<QList<double>>("stamps");
    QTest::addColumn<QList<double>>("plotted"); // the times on the axis
    QTest::addColumn<int>("untrusted");
    QTest::addColumn<int>("boots");

    QTest::newRow("steady") << QList<double>{10.0, 10.01, 10.02} << QList<double>{10.0, 10.01, 10.02} << 0 << 1;
    QTest::newRow("spike forward") << QList<double>{10.0, 10.01, 9000.0, 10.02, 10.03}
                                   << QList<double>{10.0, 10.01, 10.02, 10.03} << 1 << 1;
    QTest::newRow("spike back") << QList<double>{100.0, 100.01, 3.0, 100.02}
                                << QList<double>{100.0, 100.01, 100.02} << 1 << 1;
    // Rows written a little out of order are drawn where they were stamped.
    QTest::newRow("small step back") << QList<double>{10.0, 10.01, 10.005, 10.02}
                                     << QList<double>{10.0, 10.01, 10.005, 10.02} << 0 << 1;
    QTest::newRow("small spike forward") << QList<double>{10.0, 10.01, 10.04, 10.02, 10.03, 10.05}
                                         << QList<double>{10.0, 10.01, 10.04, 10.02, 10.03, 10.05} << 0 << 1;
    // Two bad stamps that agree with each other are still out of line with
    // the clock: they cost their own rows' time, not the rows after them.
    QTest::newRow("two agreeing spikes") << QList<double>{10.0, 10.01, 4000.0, 4000.01, 10.02, 10.03, 10.04}
                                         << QList<double>{10.0, 10.01, 10.02, 10.03, 10.04} << 2 << 1;
    // Logging that paused: the rows go on from the new time.
    QTest::newRow("gap") << QList<double>{10.0, 10.01, 500.0, 500.01}
                         << QList<double>{10.0, 10.01, 500.0, 500.01} << 0 << 1;
    QTest::newRow("sparse tail") << QList<double>{10.0, 10.01, 42.0, 80.0}
                                 << QList<double>{10.0, 10.01, 42.0, 80.0} << 0 << 1;
    // The clock goes back and the rows after it go on from there: a reboot.
    // The second boot is drawn from where the first ends, with its own stamps.
    QTest::newRow("clock back: a reboot") << QList<double>{300.0, 300.01, 5.0, 5.01}
                                          << QList<double>{300.0, 300.01, 300.01, 300.02} << 0 << 2;
}

void TestDFLogParser::timeRepairs()
{
    QFETCH(QList<double>, stamps);
    QFETCH(QList<double>, plotted);
    QFETCH(int, untrusted);
    QFETCH(int, boots);
    DataFlashWriter w;
    w.fmt(90, "TIM", "QB", "TimeUS,N");
    for (int i = 0; i < stamps.size(); ++i)
        w.data(90, "QB", {quint64(std::llround(stamps.at(i) * 1e6)), i});
    const Parsed p = parseBytes(w.bytes);
    // Every row is kept with its values and its stamp as logged.
    QList<double> stored;
    for (int i = 0; i < rows(p, "TIM"); ++i)
        stored << double(value(p, "TIM", i, "TimeUS").toULongLong()) / 1e6;
    QCOMPARE(stored, stamps);
    QVector<double> x, y;
    QVERIFY(p.store->fetchPlotSeries(QStringLiteral("TIM.N"), true, x, y));
    QList<double> drawn;
    for (double t : qAsConst(x))
        drawn << std::round(t * 1e6) / 1e6;
    QCOMPARE(drawn, plotted);
    QCOMPARE(p.status.untrustedTimeCount(), qint64(untrusted));
    QCOMPARE(p.status.bootCount(), boots);
    QCOMPARE(p.status.lossReport().isEmpty(), untrusted == 0);
    if (untrusted > 0)
        QVERIFY2(p.status.lossReport().contains(QStringLiteral("time stamp")), qPrintable(p.status.lossReport()));
    QCOMPARE(std::round(p.store->endSeconds() * 1e6) / 1e6, plotted.last());
}

// One byte of one format record damaged, in each of its fields, and the log
// read by the parser and by the reference reader: every type keeps the
// reference's rows value for value; a record whose field names are damaged
// gives its rows under the names that can be read (placeholders for the
// others) and says so, as does one whose name is damaged, under the name as
// far as it reads; a record that cannot be used costs its own type only,
// named in the words with the rows it had, whatever field was hit.
void TestDFLogParser::damagedFormatRecord_data()
{
    QTest::addColumn<QString>("log");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<int>("offset");      // in the record (3 type, 4 length, 5 name, 9 format, 25 labels)
    QTest::addColumn<QByteArray>("after"); // the offset counts from this text in the labels instead
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("lost");    // the name the words give the lost type; empty: none lost
    QTest::addColumn<QString>("words");   // in the loss lines
    QTest::addColumn<QStringList>("labels"); // the type's field names when it is read; empty: not checked
    // The reference reader takes the damaged record's id for its type and
    // reads another type's rows by it: the rows are compared with its rows of
    // the undamaged log instead.
    QTest::addColumn<bool>("referenceMisreads");

    const QString f = QStringLiteral("fixture");
    const QString lost = QStringLiteral("ATT");
    const QStringList names{"TimeUS", "DesRoll", "Roll", "DesPitch", "Pitch", "Yaw", "Flags"};
    auto with = [&](int at, const QString &name) {
        QStringList l = names;
        l[at] = name;
        return l;
    };
    QTest::newRow("type to an unused id") << f << QByteArray("ATT") << 3 << QByteArray() << 99 << lost
                                          << "its format record gives it type 99, its rows are of type 35"
                                          << QStringList() << false;
    QTest::newRow("type to a later type's id") << f << QByteArray("ATT") << 3 << QByteArray() << 36 << lost
                                               << "its format record gives it type 36, its rows are of type 35"
                                               << QStringList() << false;
    QTest::newRow("type to the format record's id") << f << QByteArray("ATT") << 3 << QByteArray() << 128 << lost
                                                    << "its format record gives it type 128, its rows are of type 35"
                                                    << QStringList() << false;
    QTest::newRow("IMU type to an earlier type's id") << f << QByteArray("IMU") << 3 << QByteArray() << 35
                                                      << "IMU"
                                                      << "its format record gives it type 35, its rows are of type 36"
                                                      << QStringList() << true;
    QTest::newRow("length 0") << f << QByteArray("ATT") << 4 << QByteArray() << 0 << lost
                              << "its format record gives each row 0 bytes, its fields take 30" << QStringList()
                              << false;
    QTest::newRow("length 1") << f << QByteArray("ATT") << 4 << QByteArray() << 1 << lost
                              << "gives each row 1 bytes" << QStringList() << false;
    QTest::newRow("length 31") << f << QByteArray("ATT") << 4 << QByteArray() << 31 << lost
                               << "gives each row 31 bytes, its fields take 30" << QStringList() << false;
    QTest::newRow("name first byte NUL") << f << QByteArray("ATT") << 5 << QByteArray() << 0 << QString()
                                         << "?TT: its name in its format record holds a damaged byte (type 35); "
                                            "every row is read under this name"
                                         << names << false;
    QTest::newRow("name byte 0xD3") << f << QByteArray("ATT") << 6 << QByteArray() << 0xD3 << QString()
                                    << "A?T: its name in its format record holds a damaged byte (type 35)" << names
                                    << false;
    QTest::newRow("name padding 0xD3") << f << QByteArray("ATT") << 8 << QByteArray() << 0xD3 << QString()
                                       << "ATT?: its name in its format record holds a damaged byte (type 35)"
                                       << names << false;
    QTest::newRow("format unknown character") << f << QByteArray("ATT") << 10 << QByteArray() << int('x') << lost
                                              << "the field character 'x', which no reader knows" << QStringList()
                                              << false;
    QTest::newRow("format byte 0xD3") << f << QByteArray("ATT") << 10 << QByteArray() << 0xD3 << lost
                                      << "its format \"Q?fffhB\" holds a damaged byte" << QStringList() << false;
    QTest::newRow("format byte NUL") << f << QByteArray("ATT") << 11 << QByteArray() << 0 << lost
                                     << "a damaged byte cuts its format \"Qf?ffhB\" short" << QStringList() << false;
    QTest::newRow("format other width") << f << QByteArray("ATT") << 14 << QByteArray() << int('d') << lost
                                        << "gives each row 30 bytes, its fields take 36" << QStringList() << false;
    QTest::newRow("format padding") << f << QByteArray("ATT") << 20 << QByteArray() << int('x') << QString()
                                    << QString()
                                    << names << false;
    QTest::newRow("labels first comma 0xD3") << f << QByteArray("ATT") << 0 << QByteArray(",") << 0xD3 << QString()
                                             << "ATT: its format record's field names hold a damaged byte, taken for "
                                                "the comma between TimeUS and DesRoll; every row is read"
                                             << names << false;
    QTest::newRow("labels comma NUL") << f << QByteArray("ATT") << 0 << QByteArray(",Pitch") << 0 << QString()
                                      << "taken for the comma between DesPitch and Pitch" << names << false;
    QTest::newRow("labels letter 0xD3") << f << QByteArray("ATT") << 2 << QByteArray(",Roll,") << 0xD3 << QString()
                                        << "ATT: its format record's field names hold a damaged byte; every row is "
                                           "read, field 3 under the name Field3"
                                        << with(2, "Field3") << false;
    QTest::newRow("labels letter NUL") << f << QByteArray("ATT") << 2 << QByteArray("Flags") << 0 << QString()
                                       << "field 7 under the name Field7" << with(6, "Field7") << false;
    QTest::newRow("labels first byte 0xD3") << f << QByteArray("ATT") << 0 << QByteArray("TimeUS") << 0xD3
                                            << QString() << "field 1 under the name Field1" << with(0, "Field1")
                                            << false;
    QTest::newRow("labels comma to a letter") << f << QByteArray("ATT") << 0 << QByteArray(",Roll") << int('x')
                                              << QString() << "has 6 field names for 7 fields"
                                              << QStringList{"Field1", "Field2", "Field3", "Field4", "Field5",
                                                             "Field6", "Field7"} << false;
    QTest::newRow("labels letter to a comma") << f << QByteArray("ATT") << 2 << QByteArray("DesPitch") << int(',')
                                              << QString() << "has 8 field names for 7 fields"
                                              << QStringList{"Field1", "Field2", "Field3", "Field4", "Field5",
                                                             "Field6", "Field7"} << false;
    QTest::newRow("labels padding 0xD3") << f << QByteArray("ATT") << 8 << QByteArray("Flags") << 0xD3 << QString()
                                         << QString() << names << false;

    // The cases of the real plane log: the ATT labels' first comma, its length byte.
    const QString plane = QStringLiteral("plane-4.2.3.bin");
    const QStringList planeAtt{"TimeUS", "DesRoll", "Roll",  "DesPitch", "Pitch",
                               "DesYaw", "Yaw",     "ErrRP", "ErrYaw",   "AEKF"};
    QTest::newRow("plane labels first comma 0xD3") << plane << QByteArray("ATT") << 0 << QByteArray(",") << 0xD3
                                                   << QString() << "taken for the comma between TimeUS and DesRoll"
                                                   << planeAtt << false;
    QTest::newRow("plane length 0") << plane << QByteArray("ATT") << 4 << QByteArray() << 0 << lost
                                    << "gives each row 0 bytes" << QStringList() << false;
    QTest::newRow("plane type to an unused id") << plane << QByteArray("ATT") << 3 << QByteArray() << 250 << lost
                                                << "gives it type 250" << QStringList() << false;
    QTest::newRow("plane name byte 0xD3") << plane << QByteArray("ATT") << 6 << QByteArray() << 0xD3 << QString()
                                          << "A?T: its name in its format record holds a damaged byte (type 68)"
                                          << planeAtt << false;
}

void TestDFLogParser::damagedFormatRecord()
{
    QFETCH(QString, log);
    QFETCH(QByteArray, type);
    QFETCH(int, offset);
    QFETCH(QByteArray, after);
    QFETCH(int, value);
    QFETCH(QString, lost);
    QFETCH(QString, words);
    QFETCH(QStringList, labels);
    QFETCH(bool, referenceMisreads);
    QByteArray bytes = log == QLatin1String("fixture") ? referenceFixture() : realOrFixture(log);
    if (bytes.isEmpty())
        QSKIP("real DataFlash logs not available");
    QString failure;
    // The undamaged log's rows, read once per log.
    static QHash<QString, QJsonObject> undamaged;
    if (!undamaged.contains(log))
        undamaged.insert(log, referenceRows(bytes, failure));
    const QJsonObject whole = undamaged.value(log);
    QVERIFY2(failure.isEmpty() && !whole.isEmpty(), qPrintable(failure));

    const int at = formatRecordOf(bytes, type);
    QVERIFY(at >= 0);
    const int hit = after.isEmpty() ? at + offset : bytes.indexOf(after, at + 25) + offset;
    QVERIFY(hit >= at && hit < at + 89);
    QVERIFY(quint8(bytes.at(hit)) != value);
    bytes[hit] = char(value);
    const QJsonObject reference = referenceMisreads ? whole : referenceRows(bytes, failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const Parsed p = parseBytes(bytes);

    const QStringList description{"FMT", "FMTU", "UNIT", "MULT"};
    QStringList stored;
    QStringList renamed; // types the undamaged log does not have: the damaged one under its damaged name
    for (const auto &format : p.store->messageFormats()) {
        if (p.store->typeRowCount(format.name) > 0 && !description.contains(format.name))
            stored << format.name;
        if (p.store->typeRowCount(format.name) > 0 && !whole.contains(format.name))
            renamed << format.name;
    }
    QStringList compared;
    for (auto it = reference.constBegin(); it != reference.constEnd(); ++it) {
        if (description.contains(it.key()) || (!lost.isEmpty() && it.key() == QString::fromLatin1(type)))
            continue;
        // Each reader shows the bytes of a damaged name its own way.
        QString ours = it.key();
        if (!whole.contains(it.key()) && lost.isEmpty() && renamed.size() == 1)
            ours = renamed.first();
        else if (!whole.contains(it.key()))
            continue;
        const QString differ = rowsDiffer(p, ours, it.value().toArray());
        QVERIFY2(differ.isEmpty(), qPrintable(differ));
        compared << ours;
    }
    std::sort(compared.begin(), compared.end());
    std::sort(stored.begin(), stored.end());
    QCOMPARE(stored, compared);

    const QStringList lines = p.status.lossLines();
    if (lost.isEmpty()) {
        const QString readAs = renamed.isEmpty() ? QString::fromLatin1(type) : renamed.first();
        QVERIFY(compared.contains(readAs));
        QVERIFY2(p.status.droppedTypes().isEmpty(), qPrintable(lines.join('\n')));
        if (!labels.isEmpty()) {
            // Without its clock's name the type's rows take the log's clock in front.
            QStringList names = p.store->format(readAs).labels;
            if (names.size() == labels.size() + 1)
                names.removeFirst();
            QCOMPARE(names, labels);
        }
    } else {
        QCOMPARE(p.status.droppedTypes().keys(), QStringList{lost});
        const int rowsHad = whole.value(QString::fromLatin1(type)).toArray().size();
        const QString line = QStringLiteral("%1: not read, %2 rows left out (")
                                 .arg(lost, QLocale(QLocale::English).toString(rowsHad));
        QVERIFY2(std::any_of(lines.cbegin(), lines.cend(), [&](const QString &l) { return l.startsWith(line); }),
                 qPrintable(line + QStringLiteral("\n---\n") + lines.join('\n')));
    }
    if (words.isEmpty())
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join('\n')));
    else
        QVERIFY2(lines.join('\n').contains(words), qPrintable(lines.join('\n')));
}

void TestDFLogParser::lyingFormatCostsItsTypeOnly_data()
{
    QTest::addColumn<QString>("log");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<int>("lengthChange"); // 0: an unknown field character instead
    QTest::addColumn<int>("length");       // taken when lengthChange is 1000
    QTest::addColumn<QString>("reason");

    for (const QString &log : {QStringLiteral("fixture"), QStringLiteral("plane-4.2.3.bin")}) {
        const QByteArray name = log.toUtf8();
        QTest::newRow(name + " length raised") << log << QByteArray("ATT") << 6 << 0 << "its fields take";
        QTest::newRow(name + " length lowered") << log << QByteArray("ATT") << -6 << 0 << "its fields take";
        QTest::newRow(name + " length 255") << log << QByteArray("ATT") << 1000 << 255 << "gives each row 255 bytes";
        QTest::newRow(name + " unknown character") << log << QByteArray("ATT") << 0 << 0 << "no reader knows";
    }
    QTest::newRow("sub length 255") << "sub-4.1.0.bin" << QByteArray("IMU") << 1000 << 255 << "255 bytes";
    QTest::newRow("old copter length raised") << "copter-3.1.3-oldformat.bin" << QByteArray("ATT") << 6 << 0
                                              << "its fields take";
}

void TestDFLogParser::lyingFormatCostsItsTypeOnly()
{
    QFETCH(QString, log);
    QFETCH(QByteArray, type);
    QFETCH(int, lengthChange);
    QFETCH(int, length);
    QFETCH(QString, reason);
    QByteArray bytes = realOrFixture(log);
    if (bytes.isEmpty())
        QSKIP("real DataFlash logs not available");
    const Parsed whole = parseBytes(bytes);
    QMap<QString, int> expected = rowsPerType(whole);
    QVERIFY(expected.value(QString::fromUtf8(type)) > 0);
    const int lost = expected.take(QString::fromUtf8(type));

    const int at = formatRecordOf(bytes, type);
    QVERIFY(at >= 0);
    if (lengthChange == 1000)
        bytes[at + 4] = char(length);
    else if (lengthChange != 0)
        bytes[at + 4] = char(quint8(bytes.at(at + 4)) + lengthChange);
    else
        bytes[at + 9 + 1] = 'x'; // the field after the clock
    const Parsed damaged = parseBytes(bytes);

    // Every other type keeps every row, the damaged one has none, and the
    // report names it with the reason and the rows it had.
    QCOMPARE(rowsPerType(damaged), expected);
    QCOMPARE(damaged.status.droppedTypes().keys(), QStringList{QString::fromUtf8(type)});
    QCOMPARE(damaged.status.lostRows().value(QString::fromUtf8(type)), qint64(lost));
    const QString report = damaged.status.lossReport();
    QVERIFY2(report.contains(QString::fromUtf8(type) + QStringLiteral(": not read, ")), qPrintable(report));
    QVERIFY2(report.contains(reason), qPrintable(report));
    QVERIFY2(report.contains(QLocale::c().toString(lost).remove(QLatin1Char(',')))
                 || report.contains(QLocale(QLocale::English).toString(lost)),
             qPrintable(report));
    QCOMPARE(damaged.status.untrustedTimeCount(), qint64(0));
    QVERIFY(damaged.store->startSeconds() >= whole.store->startSeconds());
    QVERIFY(damaged.store->endSeconds() <= whole.store->endSeconds());
}

void TestDFLogParser::cutLogSaysItIsCut_data()
{
    QTest::addColumn<QString>("log");
    QTest::newRow("fixture") << "fixture";
    QTest::newRow("plane") << "plane-4.2.3.bin";
}

void TestDFLogParser::cutLogSaysItIsCut()
{
    QFETCH(QString, log);
    const QByteArray bytes = realOrFixture(log);
    if (bytes.isEmpty())
        QSKIP("real DataFlash logs not available");
    // Cut inside the last ATT record of the first half, as power lost in a crash would.
    const int recordStart = bytes.lastIndexOf(QByteArray::fromHex("a395") + char(formatRecordOf(bytes, "ATT") >= 0
                                                                                     ? bytes.at(formatRecordOf(bytes, "ATT") + 3)
                                                                                     : 0),
                                              bytes.size() / 2);
    QVERIFY(recordStart > 0);
    const Parsed before = parseBytes(bytes.left(recordStart));
    const Parsed cut = parseBytes(bytes.left(recordStart + 10));
    QCOMPARE(rowsPerType(cut), rowsPerType(before));
    QVERIFY(cut.status.isCut());
    QVERIFY(!before.status.isCut());
    QCOMPARE(cut.status.lossLines(),
             QStringList{QStringLiteral("The log is cut: it ends inside a record of ATT (its last 10 bytes).")});
}

void TestDFLogParser::joinedLogsReadWhole_data()
{
    QTest::addColumn<QString>("log");
    QTest::newRow("fixture") << "fixture";
    QTest::newRow("plane") << "plane-4.2.3.bin";
    QTest::newRow("sub") << "sub-4.1.0.bin";
}

void TestDFLogParser::joinedLogsReadWhole()
{
    QFETCH(QString, log);
    const QByteArray bytes = realOrFixture(log);
    if (bytes.isEmpty())
        QSKIP("real DataFlash logs not available");
    const Parsed one = parseBytes(bytes);
    const Parsed two = parseBytes(bytes + bytes);
    QMap<QString, int> doubled = rowsPerType(one);
    for (auto it = doubled.begin(); it != doubled.end(); ++it)
        it.value() *= 2;
    QCOMPARE(rowsPerType(two), doubled);
    QCOMPARE(two.status.lossReport(), QString());
    QCOMPARE(two.status.errors().size(), one.status.errors().size());
    // Two boots: the second is drawn from where the first ends, no gap
    // between them, and its rows keep the stamps they were logged with.
    QCOMPARE(two.status.bootCount(), 2);
    QCOMPARE(two.store->partCount(), 2);
    const double span = one.store->endSeconds() - one.store->startSeconds();
    QVERIFY(std::abs(two.store->endSeconds() - (one.store->endSeconds() + span)) < 1e-6);
    QCOMPARE(two.store->partSeparators().size(), 1);
    const QString type = rowsPerType(one).firstKey();
    const auto first = one.store->rowsOfType(type);
    const auto both = two.store->rowsOfType(type);
    for (int i = 0; i < first.size(); ++i)
        QCOMPARE(both.at(first.size() + i).second, first.at(i).second);
}

void TestDFLogParser::flippedBytesNeverStretchTheClock_data()
{
    QTest::addColumn<QString>("log");
    QTest::addColumn<int>("flips");
    QTest::newRow("fixture") << "fixture" << 60;
    QTest::newRow("plane") << "plane-4.2.3.bin" << 300;
    QTest::newRow("sub") << "sub-4.1.0.bin" << 300;
    QTest::newRow("old copter") << "copter-3.1.3-oldformat.bin" << 300;
}

void TestDFLogParser::flippedBytesNeverStretchTheClock()
{
    QFETCH(QString, log);
    QFETCH(int, flips);
    const QByteArray bytes = realOrFixture(log);
    if (bytes.isEmpty())
        QSKIP("real DataFlash logs not available");
    const Parsed whole = parseBytes(bytes);
    const QMap<QString, int> undamaged = rowsPerType(whole);
    for (quint32 seed = 1; seed <= 5; ++seed) {
        QRandomGenerator rng(seed);
        QByteArray damaged = bytes;
        // Bytes changed after the format records: the flight's own rows.
        const int first = bytes.lastIndexOf(QByteArray::fromHex("a39580"), bytes.size() / 10) + 89;
        for (int i = 0; i < flips; ++i) {
            const int at = first + int(rng.bounded(damaged.size() - first));
            damaged[at] = char(damaged.at(at) ^ (1 << rng.bounded(8)));
        }
        const Parsed p = parseBytes(damaged);
        // Nothing plotted on a time outside the flight.
        QVERIFY2(p.store->endSeconds() <= whole.store->endSeconds() + 1.0,
                 qPrintable(QStringLiteral("seed %1: ends at %2 s, the flight at %3 s")
                                .arg(seed).arg(p.store->endSeconds()).arg(whole.store->endSeconds())));
        QVERIFY(p.store->startSeconds() >= whole.store->startSeconds() - 1.0);
        // No type lost: a type of many rows keeps most of them.
        const QMap<QString, int> got = rowsPerType(p);
        for (auto it = undamaged.constBegin(); it != undamaged.constEnd(); ++it) {
            if (it.value() >= 100)
                QVERIFY2(got.value(it.key()) >= it.value() * 8 / 10,
                         qPrintable(QStringLiteral("seed %1: %2 has %3 of %4 rows\n%5")
                                        .arg(seed).arg(it.key()).arg(got.value(it.key())).arg(it.value())
                                        .arg(p.status.lossReport())));
        }
        // Whatever was lost is said.
        const QString report = p.status.lossReport();
        QVERIFY(!report.isEmpty());
    }
}

void TestDFLogParser::endlessTimeErrorsKeepCountNotEntries()
{
    // Every fourth row stamped an hour ahead: one time error per four rows,
    // more than the status keeps. The report still counts each of them.
    DataFlashWriter w;
    w.fmt(90, "TIM", "QB", "TimeUS,N");
    const int errors = LogDataStatus::kMaxKeptErrors + 7;
    for (int i = 0; i < errors; ++i) {
        const quint64 t = 10000000 + quint64(i) * 40000;
        w.data(90, "QB", {t, 0});
        w.data(90, "QB", {t + 10000, 1});
        w.data(90, "QB", {t + 3600000000ULL, 2});
        w.data(90, "QB", {t + 20000, 3});
    }
    const Parsed p = parseBytes(w.bytes);
    // Each row keeps its values; each bad stamp is counted.
    QCOMPARE(rows(p, "TIM"), 4 * errors);
    QCOMPARE(p.status.untrustedTimes().value(QStringLiteral("TIM")), qint64(errors));
    QCOMPARE(p.status.corruptionSummary(), QString::number(errors) + QStringLiteral(" time corruptions\n"));
    QCOMPARE(p.status.errors().size(), LogDataStatus::kMaxKeptErrors);
    QCOMPARE(p.status.omittedErrorCount(), qint64(7));
    QCOMPARE(p.status.state(), int(LogDataStatus::FirstTimeError));
}

void TestDFLogParser::specialRecords()
{
    DataFlashWriter w;
    w.fmt(2, "MULT", "Qbd", "TimeUS,Id,Mult");
    w.fmt(3, "FMTU", "QBNN", "TimeUS,FmtType,UnitIds,MultIds");
    w.fmt(4, "PARM", "QNf", "TimeUS,Name,Value");
    w.fmt(40, "SENS", "Qhhhh", "TimeUS,A,B,C,D");
    w.data(2, "Qbd", {1, int('?'), 1.0});
    w.data(2, "Qbd", {1, int('B'), 0.01});
    // five unit ids against four multiplier ids: no unit information for the log
    w.data(3, "QBNN", {2, 40, QByteArray("s----"), QByteArray("B---")});
    w.data(40, "Qhhhh", {3, 1, 2, 3, 4});
    w.data(4, "QNf", {4, QByteArray("ATC_RAT_RLL_P"), 0.1});
    w.data(4, "QNf", {5, QByteArray("PTCH2SRV_P"), 0.2});
    w.data(40, "Qhhhh", {6, 5, 6, 7, 8});
    const Parsed p = parseBytes(w.bytes);

    QVERIFY(std::isnan(p.store->multiplierTable().value('?')));
    QCOMPARE(p.store->multiplierTable().value('B'), 0.01);
    QVERIFY(!p.store->hasFormatUnitInfo());
    QVERIFY(p.store->format("SENS").units.isEmpty());
    QCOMPARE(rows(p, "SENS"), 2);
    QCOMPARE(p.status.errors().first().text,
             QStringLiteral("Unit and multiplier info have size mismatch. Number of elements should be "
                            "the same. Data of type 40 will have no scaling nor Unit info"));
    QCOMPARE(p.status.corruptionSummary(), QStringLiteral("1 data corruptions\n"));
    // A name only one kind has decides it: a copter's rate gains are also a
    // sub's or a quadplane's, a plane's pitch servo gain is a plane's only.
    QCOMPARE(p.status.vehicleType(), 1);
}

void TestDFLogParser::otherClockAndCharacterFields()
{
    DataFlashWriter w;
    w.fmt(5, "ATT", "Ifn", "time_boot_ms,Roll,Tag");
    w.data(5, "Ifn", {1500, 1.0f, QByteArray("A\0B\0", 4)});
    w.data(5, "Ifn", {2500, 2.0f, QByteArray("CD")});
    const Parsed p = parseBytes(w.bytes);
    QCOMPARE(p.store->timeScale(), 1000.0);
    QCOMPARE(p.store->startSeconds(), 1.5);
    QCOMPARE(p.store->endSeconds(), 2.5);
    // NUL bytes inside a character field are skipped, not taken as its end.
    QCOMPARE(value(p, "ATT", 0, "Tag").toString(), QStringLiteral("AB"));
    QCOMPARE(value(p, "ATT", 1, "Tag").toString(), QStringLiteral("CD"));
}

void TestDFLogParser::randomDamageNeverCrashes()
{
    QByteArray base;
    if (QFile::exists(testdata("sub-4.1.0.bin"))) {
        QFile f(testdata("sub-4.1.0.bin"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        base = f.readAll().left(60000);
    } else {
        DataFlashWriter w;
        w.fmt(70, "RND", "QBhZ", "TimeUS,A,B,C");
        for (int i = 0; i < 500; ++i)
            w.data(70, "QBhZ", {i, i, -i, QByteArray("text")});
        base = w.bytes;
    }
    const int undamagedRows = parseBytes(base).store->rowCount();
    QRandomGenerator rng(20241212);
    for (int round = 0; round < 40; ++round) {
        QByteArray damaged = base;
        const int flips = 1 + int(rng.bounded(200));
        for (int i = 0; i < flips; ++i)
            damaged[int(rng.bounded(damaged.size()))] = char(rng.bounded(256));
        if (round % 4 == 0)
            damaged.truncate(int(rng.bounded(damaged.size())));
        const Parsed p = parseBytes(damaged);
        QVERIFY(p.store->rowCount() <= undamagedRows + flips);
        for (int row = 0; row < p.store->rowCount(); row += 97)
            p.store->data(p.store->index(row, 3));
        p.store->fieldTree(false);
        p.store->rowAtSeconds(1.0);
    }
}

void TestDFLogParser::threadCompleteRun()
{
    QTemporaryDir dir;
    DataFlashWriter w;
    w.fmt(70, "THR", "QIZ", "TimeUS,A,B");
    for (int i = 0; i < 400; ++i)
        w.data(70, "QIZ", {i, i, QByteArray("payload")});
    // A folder name with a blank: its URL carries %20, which must be decoded.
    QVERIFY(QDir(dir.path()).mkdir("my logs"));
    const QString path = dir.filePath("my logs/flight.BIN");
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(w.bytes);
    out.close();

    auto store = QSharedPointer<LogdataStorage>::create();
    LogParserThread thread(store);
    QSignalSpy start(&thread, &LogParserThread::startLoad);
    QSignalSpy progress(&thread, &LogParserThread::loadProgress);
    QSignalSpy done(&thread, &LogParserThread::done);
    QSignalSpy error(&thread, &LogParserThread::error);
    // As a QML file dialog hands it over, fully escaped.
    const QString url = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    QVERIFY(url.startsWith("file:///"));
    QVERIFY(url.contains("%20"));
    thread.loadFile(url);
    QVERIFY(done.wait(10000) || done.count() == 1);
    QCOMPARE(start.count(), 1);
    QCOMPARE(error.count(), 0);
    QCOMPARE(progress.count(), int((w.bytes.size() + 8191) / 8192));
    const auto status = done.first().first().value<LogDataStatus>();
    QCOMPARE(status.corruptionSummary(), QString());
    QCOMPARE(store->rowCount(), 400);
}

void TestDFLogParser::threadErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("create");
    QTest::addColumn<bool>("asUrl");
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing") << "missing.bin" << false << false << "Unable to open log file (%1)";
    // The text names the path the URL stands for.
    QTest::newRow("missing, given as URL") << "missing.bin" << false << true
                                           << "Unable to open log file (%1)";
    QTest::newRow("log extension") << "flight.log" << true << false
                                   << "Unable to detect file type from filename. Only DataFlash logs with a .bin extension are read";
}

void TestDFLogParser::threadErrors()
{
    QFETCH(QString, name);
    QFETCH(bool, create);
    QFETCH(bool, asUrl);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (create) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\xa3\x95");
    }
    LogParserThread thread(QSharedPointer<LogdataStorage>::create());
    QSignalSpy start(&thread, &LogParserThread::startLoad);
    QSignalSpy done(&thread, &LogParserThread::done);
    QSignalSpy error(&thread, &LogParserThread::error);
    thread.loadFile(asUrl ? QUrl::fromLocalFile(path).toString() : path);
    QVERIFY(error.wait(10000) || error.count() == 1);
    QVERIFY(thread.wait(10000));
    QCOMPARE(start.count(), 1);
    QCOMPARE(done.count(), 0);
    QCOMPARE(error.first().first().toString(),
             expected.contains("%1") ? expected.arg(path) : expected);
}

void TestDFLogParser::threadCancel()
{
    QTemporaryDir dir;
    DataFlashWriter w;
    w.fmt(70, "CAN", "QI", "TimeUS,A");
    for (int i = 0; i < 5000; ++i)
        w.data(70, "QI", {i, i});
    const QString path = dir.filePath("cancel.bin");
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(w.bytes);
    out.close();

    LogParserThread thread(QSharedPointer<LogdataStorage>::create());
    // Cancelling as the load starts, on the worker itself, is deterministic.
    connect(&thread, &LogParserThread::startLoad, &thread, [&thread] { thread.stopLoading(); },
            Qt::DirectConnection);
    QSignalSpy done(&thread, &LogParserThread::done);
    QSignalSpy error(&thread, &LogParserThread::error);
    thread.loadFile(path);
    QVERIFY(error.wait(10000) || error.count() == 1);
    QVERIFY(thread.wait(10000));
    QCOMPARE(error.first().first().toString(), QStringLiteral("Log loading Canceled"));
    QCOMPARE(done.count(), 0);
}

void TestDFLogParser::statsTool()
{
    const QString tool = QStringLiteral(SKYHOLD_BINARY_DIR "/dflog-stats");
    if (!QFile::exists(tool))
        QSKIP("dflog-stats is not built");
    QProcess missing;
    missing.start(tool, {QStringLiteral("/nonexistent/flight.bin")});
    QVERIFY(missing.waitForFinished(30000));
    QCOMPARE(missing.exitCode(), 2);

    // A format record that lies: the counts of every other type as the
    // undamaged log's, and the lost type said.
    {
        QByteArray bytes = flightFixture();
        bytes[formatRecordOf(bytes, "ATT") + 4] = char(255);
        QTemporaryDir dir;
        QFile log(dir.filePath(QStringLiteral("lying.bin")));
        QVERIFY(log.open(QIODevice::WriteOnly) && log.write(bytes) == bytes.size());
        log.close();
        QProcess run;
        run.start(tool, {log.fileName()});
        QVERIFY(run.waitForFinished(30000));
        QCOMPARE(run.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(run.readAllStandardOutput()).split('\n');
        QCOMPARE(lines.mid(0, 5), (QStringList{"AHR2 300", "EKF1 120", "RATE 600", "RCIN 60", "total 1080"}));
        QVERIFY2(lines.contains(QStringLiteral("ATT: not read, 600 rows left out (its format record gives each row "
                                               "255 bytes, its fields take 23).")),
                 qPrintable(lines.join('\n')));
    }

    if (!QFile::exists(testdata("copter-3.1.3-oldformat.bin")))
        QSKIP("real DataFlash logs not available");
    QProcess run;
    run.start(tool, {testdata("copter-3.1.3-oldformat.bin")});
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(run.readAllStandardOutput()).split('\n');
    QCOMPARE(lines.first(), QStringLiteral("ATDE 0"));
    QVERIFY(lines.contains("IMU 15051"));
    QVERIFY(lines.contains("PARM 331"));
    const int total = lines.indexOf("total 41487");
    QVERIFY(total > 0);
    // The format records are left out of the list and the total, and named.
    QCOMPARE(lines.mid(total + 1),
             (QStringList{"not counted: FMT, FMTU, UNIT, MULT (format records, read as the log's description)",
                          "3 Bytes were dropped", "The log is cut: it ends inside a record of IMU (its last 3 bytes).", ""}));
    QVERIFY(!lines.contains(QStringLiteral("FMT 0")));
    QStringList types = lines.mid(0, total);
    QStringList sorted = types;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(types, sorted);
}

QTEST_GUILESS_MAIN(TestDFLogParser)
#include "tst_dflogparser.moc"
