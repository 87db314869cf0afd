// Parse status bookkeeping and the marker records with their readable texts.

#include "LogDataStatus.h"
#include "MessageBase.h"
#include "VehicleModes.h"

#include <QtTest>

namespace {
// Every row starts with Index 7 and the clock 2500000 under the given label, so a record reads row
// 7 and 2.5 s at a scale of 1e6.
LogFieldList fields(const QString &timeLabel, std::initializer_list<QPair<QString, QVariant>> own)
{
    LogFieldList list;
    list << qMakePair(QStringLiteral("Index"), QVariant(7)) << qMakePair(timeLabel, QVariant(2500000));
    for (const auto &p : own)
        list << p;
    return list;
}

// Builds through the factory with TimeUS as clock and a scale of 1e6; for a type it does not know
// the pointer is null, as GPS shows below.
QSharedPointer<MessageBase> make(const QString &type, std::initializer_list<QPair<QString, QVariant>> own)
{
    return MessageFactory::CreateMessageOfType(type, fields("TimeUS", own), "TimeUS", 1000000.0);
}
}

class TestLogMessages : public QObject
{
    Q_OBJECT
private slots:
    void statusStates();
    void statusSummary();
    void factoryReadsRows();
    void copterTexts_data();
    void copterTexts();
    void planeAndRoverTexts();
    void nullRecords();
};

void TestLogMessages::statusStates()
{
    LogDataStatus s;
    s.addDataError(3, "d");
    // A data error alone leaves state 2.
    QCOMPARE(s.state(), 2);
    s.noteCleanMessage();
    s.addFormatError(4, "f");
    QCOMPARE(s.errors().size(), 3);
    // The data error is stored as kind 4, the clean message between as kind 0, the format error as
    // kind 1, and lastErrorKind follows the newest.
    QCOMPARE(s.errors().at(0).kind, 4);
    QCOMPARE(s.errors().at(1).kind, 0);
    QCOMPARE(s.errors().at(2).kind, 1);
    QCOMPARE(s.state(), 4);
    QCOMPARE(s.lastErrorKind(), 1);

    LogDataStatus t;
    t.addTimeError(1, "t");
    t.noteCleanMessage();
    t.noteCleanMessage();
    // After a time error, two clean messages add no entry and the state stays 3.
    QCOMPARE(t.state(), 3);
    QCOMPARE(t.errors().size(), 1);

    LogDataStatus u;
    u.addFormatError(1, "f");
    u.addDataError(2, "d");
    // Format then data error gives state 1, not the 2 a data error alone gave; a clean message
    // afterwards moves it to 4, as in s.
    QCOMPARE(u.state(), 1);
    u.noteCleanMessage();
    QCOMPARE(u.state(), 4);
}

void TestLogMessages::statusSummary()
{
    LogDataStatus s;
    // With nothing recorded the summary is empty.
    QCOMPARE(s.corruptionSummary(), QString());
    s.addFormatError(1, "a");
    s.noteCleanMessage();
    s.addFormatError(2, "b");
    s.setDroppedBytes(17);
    // One line per kind with a nonzero count, then the dropped bytes; the clean message between is
    // not counted and every line ends with a newline.
    QCOMPARE(s.corruptionSummary(), QStringLiteral("2 format corruptions\n17 Bytes were dropped\n"));
    s.addTimeError(3, "c");
    s.addDataError(4, "d");
    QCOMPARE(s.corruptionSummary(),
             QStringLiteral("2 format corruptions\n1 time corruptions\n1 data corruptions\n17 Bytes were dropped\n"));
}

void TestLogMessages::factoryReadsRows()
{
    const auto mode = make("MODE", {{"Mode", 5}, {"Rsn", 0}});
    QVERIFY(mode);
    // The Index field 7 becomes the row index and 2500000 / 1e6 gives 2.5 s.
    QCOMPARE(mode->rowIndex(), 7u);
    QCOMPARE(mode->timeSeconds(), 2.5);
    QCOMPARE(mode->markerColor(), QColor(50, 125, 0));
    // The missing ModeNum shows as 0, and the text starts with a space.
    QCOMPARE(mode->describe(), QStringLiteral(" Mode:5 ModeNum:0 Reason:0"));
    QVERIFY(mode->readFromFields(fields("TimeUS", {{"Mode", 5}}), 1e6)); // ModeNum is optional

    ErrorMessage err("TimeUS");
    // Reading fails without Subsys, yet the factory still returns a record, whose text shows the
    // missing subsystem as 0.
    QVERIFY(!err.readFromFields(fields("TimeUS", {{"ECode", 1}}), 1e6)); // Subsys is required
    const auto incomplete = make("ERR", {{"ECode", 1}});
    QVERIFY(incomplete);
    QCOMPARE(incomplete->describe(), QStringLiteral(" Subsystem:0 Errorcode:1"));

    QCOMPARE(make("EV", {{"Id", 10}})->describe(), QStringLiteral(" Event ID:10"));
    QCOMPARE(make("MSG", {{"Message", "ArduPlane V4.2.3"}})->describe(), QStringLiteral("ArduPlane V4.2.3"));
    // GPS is not a marker type, so the factory yields a null pointer.
    QVERIFY(make("GPS", {}).isNull());
}

void TestLogMessages::copterTexts_data()
{
    // Each row gives a type, two label/value pairs and the expected copter text; EV rows pass an
    // extra "X" field so every row has the same shape.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("label1");
    QTest::addColumn<int>("value1");
    QTest::addColumn<QString>("label2");
    QTest::addColumn<int>("value2");
    QTest::addColumn<QString>("text");
    QTest::newRow("loiter") << "MODE" << "Mode" << 5 << "Rsn" << 0 << "LOITER";
    QTest::newRow("loiter by fence") << "MODE" << "Mode" << 5 << "Rsn" << 10 << "LOITER\nby fence breach";
    // Numbers without a name fall back to text carrying the number itself.
    QTest::newRow("unknown mode") << "MODE" << "Mode" << 8 << "Rsn" << 0 << "Mode 8";
    QTest::newRow("unknown reason") << "MODE" << "Mode" << 24 << "Rsn" << 19 << "ZIGZAG\nby unknown reason:19";
    QTest::newRow("fs radio") << "ERR" << "Subsys" << 5 << "ECode" << 1 << "FS-Radio:Failed to init";
    QTest::newRow("fs batt") << "ERR" << "Subsys" << 6 << "ECode" << 1 << "FS-Batt:Detected";
    QTest::newRow("mode refused") << "ERR" << "Subsys" << 10 << "ECode" << 6 << "Flight-Mode RTL refused.";
    QTest::newRow("sub 30") << "ERR" << "Subsys" << 30 << "ECode" << 2 << "SubSys:30 ECode:2";
    QTest::newRow("unhealthy") << "ERR" << "Subsys" << 3 << "ECode" << 4 << "Compass:Is Unhealthy";
    QTest::newRow("odd code") << "ERR" << "Subsys" << 22 << "ECode" << 9 << "Navigation:Unknown ErrorCode(9)";
    QTest::newRow("armed") << "EV" << "Id" << 10 << "X" << 0 << "Armed";
    QTest::newRow("winch") << "EV" << "Id" << 70 << "X" << 0 << "Winch rate control";
    QTest::newRow("event gap") << "EV" << "Id" << 12 << "X" << 0 << "Unknown Event: 12";
    QTest::newRow("event out") << "EV" << "Id" << 71 << "X" << 0 << "Unknown Event: 71";
}

void TestLogMessages::copterTexts()
{
    QFETCH(QString, type);
    QFETCH(QString, label1);
    QFETCH(int, value1);
    QFETCH(QString, label2);
    QFETCH(int, value2);
    QFETCH(QString, text);
    // The copter formatter is called directly, so no vehicle kind lookup is involved.
    QCOMPARE(CopterMessageFormatter::format(make(type, {{label1, value1}, {label2, value2}})), text);
}

void TestLogMessages::planeAndRoverTexts()
{
    // Mode 10 reads AUTO for both plane and rover.
    const auto mode = make("MODE", {{"Mode", 10}, {"Rsn", 3}});
    QCOMPARE(PlaneMessageFormatter::format(mode), QStringLiteral("AUTO"));
    QCOMPARE(RoverMessageFormatter::format(mode), QStringLiteral("AUTO"));
    const auto mode2 = make("MODE", {{"Mode", 2}});
    QCOMPARE(PlaneMessageFormatter::format(mode2), QStringLiteral("STABILIZE"));
    // LEARNING left the rover firmware: its number is no mode any more.
    QCOMPARE(RoverMessageFormatter::format(mode2), QStringLiteral("Mode 2"));
    QCOMPARE(RoverMessageFormatter::format(make("MODE", {{"Mode", 1}})), QStringLiteral("ACRO"));
    // A sub's MANUAL is 19, a copter's AVOID ADSB.
    const auto sub = make("MODE", {{"Mode", 19}});
    QCOMPARE(SubMessageFormatter::format(sub), QStringLiteral("MANUAL"));
    // mavTypeOf turns a kind into the number MessageFormatter::format dispatches on, so mode 19
    // gets the sub's or the copter's name.
    QCOMPARE(MessageFormatter::format(VehicleModes::mavTypeOf(VehicleModes::Kind::Sub), sub), QStringLiteral("MANUAL"));
    QCOMPARE(MessageFormatter::format(VehicleModes::mavTypeOf(VehicleModes::Kind::Copter), sub), QStringLiteral("AVOID ADSB"));
    QCOMPARE(MessageFormatter::format(VehicleModes::mavTypeOf(VehicleModes::Kind::Plane), make("MODE", {{"Mode", 25}})),
             QStringLiteral("LOITER ALT QLAND"));
    // Kind 0 has no formatter, so the record's own describe() text is returned.
    QCOMPARE(MessageFormatter::format(0, sub), sub->describe());
    const auto msg = make("MSG", {{"Message", "hello"}});
    // MSG text passes through unchanged for every vehicle.
    QCOMPARE(CopterMessageFormatter::format(msg), QStringLiteral("hello"));
    QCOMPARE(PlaneMessageFormatter::format(msg), QStringLiteral("hello"));
    QCOMPARE(RoverMessageFormatter::format(msg), QStringLiteral("hello"));
    // The plane formatter gives ERR records their describe() text, not the named text the copter
    // gets for the same numbers.
    QCOMPARE(PlaneMessageFormatter::format(make("ERR", {{"Subsys", 5}, {"ECode", 1}})),
             QStringLiteral(" Subsystem:5 Errorcode:1"));
    // Event numbers are one list for every vehicle; a sub adds its own.
    const auto armed = make("EV", {{"Id", 10}});
    QCOMPARE(PlaneMessageFormatter::format(armed), QStringLiteral("Armed"));
    QCOMPARE(RoverMessageFormatter::format(make("EV", {{"Id", 11}})), QStringLiteral("Disarmed"));
    QCOMPARE(SubMessageFormatter::format(armed), QStringLiteral("Armed"));
    QCOMPARE(SubMessageFormatter::format(make("EV", {{"Id", 164}})), QStringLiteral("Not Surfaced"));
    // Event 164 is named only for a sub; the plane falls back to the number.
    QCOMPARE(PlaneMessageFormatter::format(make("EV", {{"Id", 164}})), QStringLiteral("Unknown Event: 164"));
    // A kind not known: the record's own numbers, never another kind's names.
    QCOMPARE(MessageFormatter::format(0, armed), armed->describe());
}

void TestLogMessages::nullRecords()
{
    const QSharedPointer<MessageBase> none;
    // A null record yields "Unknown Type" for each formatter shown.
    QCOMPARE(CopterMessageFormatter::format(none), QStringLiteral("Unknown Type"));
    QCOMPARE(PlaneMessageFormatter::format(none), QStringLiteral("Unknown Type"));
    QCOMPARE(RoverMessageFormatter::format(none), QStringLiteral("Unknown Type"));
}

QTEST_GUILESS_MAIN(TestLogMessages)
#include "tst_logmessages.moc"
