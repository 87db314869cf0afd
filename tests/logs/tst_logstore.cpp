// The parsed-log store that keeps rows as record bytes: against fixtures of
// what the store of variant rows answered for the real logs, the parser's
// direct path against its variant path, rows given as variants, time order
// and a cancelled load on the parser thread. Peers: the real logs in
// ../shared/testdata and small logs written here.

#include "BinLogParser.h"
#include "DataFlashWriter.h"
#include "LogParserThread.h"
#include "LogdataStorage.h"
#include "StoreDump.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Parser callback that drops every progress report and error, so the test parses print nothing and
// their outcome is judged only from the store and the status.
struct Quiet : IParserCallback
{
    void onProgress(qint64, qint64) override {}
    void onError(const QString &) override {}
};

QString testdata(const QString &name)
{
    // The folder comes from the SKYHOLD_TESTDATA_DIR macro set at build time; the literals join at
    // compile time, so the macro must expand to a string literal.
    return QStringLiteral(SKYHOLD_TESTDATA_DIR "/dataflash/") + name;
}

QString fixturePath(const QString &log)
{
    // A fixture is named after its log plus ".store.txt", the same name the fixture-writing branch
    // of realLogsMatchRowStoreFixtures gives the file it writes.
    return QStringLiteral(SKYHOLD_SOURCE_DIR "/tests/logs/fixtures/") + log + QStringLiteral(".store.txt");
}

// Header put in front of each written fixture; every line starts with '#', so the reader in
// realLogsMatchRowStoreFixtures drops these lines before comparing.
const QString fixtureNote = QStringLiteral(
    "# What the parsed-log store answered for this log when it kept every row as a\n"
    "# list of variants. Lines starting with # are notes. Written by tst_logstore\n"
    "# with SKYHOLD_WRITE_STORE_FIXTURES=<folder>; see tests/logs/StoreDump.h.\n");

// Parses the bytes from an in-memory buffer into a fresh store and returns the parse status lines
// followed by the store's dump. directRecords picks the parser's direct path (true) or its variant
// path (false).
QStringList parseAndDump(const QByteArray &bytes, bool directRecords = true)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    auto store = QSharedPointer<LogdataStorage>::create();
    Quiet quiet;
    LogDataStatus status;
    {
        // The parser is scoped to its own block, so it is destroyed before the dump reads the
        // store; the shared store outlives it.
        BinLogParser parser(store, &quiet);
        parser.setDirectRecords(directRecords);
        status = parser.parse(buffer);
    }
    return StoreDump::statusLines(status) + StoreDump::lines(*store);
}

// The first line where two dumps differ, for a readable failure.
QString firstDifference(const QStringList &a, const QStringList &b)
{
    // Only the shared prefix is compared, and the line number reported is 1-based. If no line
    // differs but the sizes do, e.g. 5 lines against 6, the size message is returned instead. An
    // empty string means the dumps are equal.
    for (int i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a.at(i) != b.at(i))
            return QStringLiteral("line %1\n  direct: %2\n variant: %3").arg(i + 1).arg(a.at(i), b.at(i));
    }
    return a.size() == b.size() ? QString() : QStringLiteral("%1 lines against %2").arg(a.size()).arg(b.size());
}

QByteArray bytesOf(quint32 bits)
{
    // Copies the value's four bytes in host order, as the hand-built packet bodies carry them.
    return QByteArray(reinterpret_cast<const char *>(&bits), 4);
}

QByteArray bytesOf(quint64 bits)
{
    // Eight-byte form of the same copy, for clocks and doubles.
    return QByteArray(reinterpret_cast<const char *>(&bits), 8);
}

void packet(DataFlashWriter &w, int type, const QByteArray &body)
{
    // Writes the two fixed header bytes, the type byte and then the body as given, with no check
    // against the type's declared format. This lets the tests feed exact bit patterns and bodies
    // of any length.
    w.raw(QByteArray("\xa3\x95", 2) + char(type) + body);
}

// Small logs, each with what the direct path must decode exactly as the
// variant path does.
QByteArray everyFieldType()
{
    DataFlashWriter w;
    // The format of formats is declared first, as real logs carry it.
    w.fmt(128, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
    // One field of each integer and scaled kind, with the clock first.
    w.fmt(40, "INTS", "QbBMhHiIqQcCeEL", "TimeUS,b,B,M,h,H,i,I,q,Q,c,C,e,E,L");
    w.fmt(41, "FLTS", "Qfdnf", "TimeUS,F,D,N,G");
    w.fmt(42, "TXT", "QNZa", "TimeUS,Name,Text,Arr");
    const QList<QVariantList> ints = {
        {1000, -128, 255, 127, -32768, 65535, std::numeric_limits<int>::min(), 4294967295u,
         std::numeric_limits<qlonglong>::min(), std::numeric_limits<qulonglong>::max(), -32768, 65535,
         std::numeric_limits<int>::min(), 4294967295u, std::numeric_limits<int>::max()},
        {2000, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {3000, 5, 6, 7, 8, 9, 10, 11, 12, 13, -250, 250, -25256618, 516415774, 516415774},
    };
    // The first row holds each field's extremes, the second zeros and the third ordinary values;
    // the writer encodes each value by its format character.
    for (const auto &row : ints)
        w.data(40, "QbBMhHiIqQcCeEL", row);
    // Floats and doubles: ordinary, -0, infinity, the hard NaN and another NaN.
    const QList<QPair<quint32, quint64>> numbers = {
        {0x3FC00000u, 0x3FF8000000000000ull}, {0x80000000u, 0x8000000000000000ull},
        {0x7F800000u, 0x7FF0000000000000ull}, {0x7FC00000u, 0x7FF8000000000000ull},
        {0x7F800001u, 0xFFF0000000000001ull}};
    // Each hand-built float packet takes the next clock, 4000 to 4004.
    quint64 t = 4000;
    // The bodies are assembled by hand so the exact float and double bit patterns reach the
    // parser. The four bytes "ab\0c" fill the n field with a NUL inside it.
    for (const auto &n : numbers)
        packet(w, 41, bytesOf(t++) + bytesOf(n.first) + bytesOf(n.second) + QByteArray("ab\0c", 4)
                          + bytesOf(n.first)); // the last field ends the body
    // Texts: a NUL inside, Latin-1 beyond ASCII, every byte used.
    QByteArray name("PARAM\0NAME\xe9", 12);
    // N fields are sixteen bytes wide, so the name is brought to that width.
    name.resize(16);
    QByteArray text(64, 'z');
    // The NUL sits early, with 'z' bytes still following it, so a decoder that stops at the NUL
    // and one that keeps the whole field would disagree.
    text[10] = '\0';
    QByteArray array;
    for (int k = 0; k < 32; ++k)
        array += char(k * 37) + char(k % 3 == 0 ? 0x80 : 0x01);
    packet(w, 42, bytesOf(quint64(5000)) + name + text + array);
    // A second text row with an all-zero name and array and a text of 0xff bytes throughout.
    packet(w, 42, bytesOf(quint64(5001)) + QByteArray(16, '\0') + QByteArray(64, '\xff') + QByteArray(64, '\0'));
    return w.bytes;
}

// Every type puts a different field kind in the clock's place, so each kind must be read as a
// time. CM tests the clock standing after another field.
QByteArray clocksOfEveryKind()
{
    DataFlashWriter w;
    w.fmt(10, "CB", "bB", "TimeUS,V");
    w.fmt(11, "CH", "hB", "TimeUS,V");
    w.fmt(12, "CI", "iB", "TimeUS,V");
    w.fmt(13, "CU", "IB", "TimeUS,V");
    w.fmt(14, "CQ", "qB", "TimeUS,V");
    w.fmt(15, "CF", "fB", "TimeUS,V");
    w.fmt(16, "CD", "dB", "TimeUS,V");
    w.fmt(17, "CZ", "ZB", "TimeUS,V");
    w.fmt(18, "CC", "cB", "TimeUS,V");
    w.fmt(19, "CM", "BQ", "V,TimeUS"); // the clock after another field
    const QList<QPair<int, QByteArray>> types = {{10, "bB"}, {11, "hB"}, {12, "iB"}, {13, "IB"}, {14, "qB"},
                                                 {15, "fB"}, {16, "dB"}, {17, "ZB"}, {18, "cB"}};
    // The clock values are small, negative, a fraction, mid-sized, larger than the narrow kinds
    // hold, and a double.
    const QVariantList clocks = {5, -3, 100, 120, 99, 2000000000, 1.6e9};
    for (const QVariant &clock : clocks) {
        for (const auto &type : types) {
            QVariant value = clock;
            // A Z field takes bytes, so the clock is written as its text.
            if (type.second.startsWith('Z'))
                value = clock.toString().toLatin1();
            w.data(type.first, type.second, {value, 7});
        }
        // CM always gets the clock as an integer; 1.6e9 becomes 1600000000 through toLongLong.
        w.data(19, "BQ", {8, clock.toLongLong()});
    }
    return w.bytes;
}

QByteArray packetsShorterAndLonger()
{
    DataFlashWriter w;
    // Declared length = 3 header bytes + 8 for Q + 4 for I + 2 of f's 4, so the packet stops
    // halfway through B.
    w.fmt(50, "SHRT", "QIfZ", "TimeUS,A,B,C", false, 3 + 8 + 4 + 2);  // cut inside B
    w.fmt(51, "TINY", "QI", "TimeUS,A", false, 3 + 5);               // cut inside the clock
    w.fmt(52, "LONG", "QB", "TimeUS,A", false, 3 + 9 + 6);           // six bytes nobody reads
    w.fmt(53, "NONE", "QB", "TimeUS,A", false, 1);                   // shorter than its header
    w.data(50, "QIfZ", {1000, 7, 1.5, QByteArray("cut")});
    // The body is 8 + 4 + 2 = 14 bytes, which with the header is exactly the declared 17.
    packet(w, 50, bytesOf(quint64(1001)) + bytesOf(quint32(8)) + QByteArray("\x00\xc0", 2));
    // Five bytes of body match the declared 3 + 5: the whole of A and three bytes of the clock are
    // missing.
    packet(w, 51, QByteArray("\x10\x27\x00\x00\x00", 5));
    // The body is 8 + 1 + 6 = 15 bytes; the six trailing bytes lie past every field.
    packet(w, 52, bytesOf(quint64(1002)) + char(9) + QByteArray("junk..", 6));
    // An empty body for a type whose declared length does not even cover the three-byte header.
    packet(w, 53, QByteArray());
    // An ordinary LONG row after the odd ones, to show that parsing carries on.
    w.data(52, "QB", {1003, 10});
    return w.bytes.left(w.bytes.size());
}

QByteArray clocklessAndPending()
{
    DataFlashWriter w;
    // The four types are interleaved so that, in each of the four rounds, NOCL and PEND rows come
    // before that round's CLK row.
    w.fmt(20, "NOCL", "BH", "A,B");         // waits for the clock
    w.fmt(60, "PEND", "QB", "TimeUS,A");    // names the clock, but while pending
    w.fmt(21, "CLK", "Qf", "TimeUS,V");     // decides it
    w.fmt(22, "LATE", "hh", "X,Y");         // no clock of its own
    for (int i = 0; i < 4; ++i) {
        w.data(20, "BH", {i, 100 * i});
        w.data(60, "QB", {5000 + i, i});
        // CLK's clock steps through 1, 2, 3 and 4 seconds, while PEND's stays near 5000 µs, so the
        // two clocks disagree.
        w.data(21, "Qf", {1000000 * (i + 1), 0.5 * i});
        w.data(22, "hh", {-i, i});
    }
    return w.bytes;
}

QByteArray namesUsedTwice()
{
    DataFlashWriter w;
    // TWO is declared under three type ids and BAR under two, with rows still arriving under older
    // ids after each new declaration.
    w.fmt(30, "TWO", "Qh", "TimeUS,X");
    w.data(30, "Qh", {100, 1});
    w.fmt(31, "TWO", "Qf", "TimeUS,X");      // same labels, other field types
    w.data(30, "Qh", {200, 2});
    w.data(31, "Qf", {300, 2.5});
    w.fmt(32, "TWO", "QhB", "TimeUS,X,Y");   // other labels
    w.data(30, "Qh", {400, 3});
    w.data(31, "Qf", {500, 3.5});
    w.data(32, "QhB", {600, 4, 5});
    w.fmt(33, "BAR", "QB", "TimeUS,A");
    w.data(33, "QB", {700, 6});
    w.fmt(34, "BAR", "QB", "TimeUS,B");      // same layout, other label
    w.data(33, "QB", {800, 7});
    w.data(34, "QB", {900, 8});
    return w.bytes;
}

QByteArray timeRepairsAndRestarts()
{
    DataFlashWriter w;
    w.fmt(90, "TIM", "QB", "TimeUS,N");
    w.fmt(91, "OTH", "QB", "TimeUS,N");
    w.fmt(92, "NCL", "B", "N");
    // The clocks are in microseconds, so s is one second.
    const quint64 s = 1000000;
    // The clock steps back from 200 s to 150 s, later to 100 s, 5 s and 4 s, and a jump forward to
    // 210 s sits in between; clockless NCL rows fall between the steps.
    const QList<QPair<int, quint64>> rows = {{90, 100 * s}, {91, 99 * s}, {90, 200 * s}, {92, 0},
                                             {90, 150 * s}, {91, 210 * s}, {90, 100 * s}, {91, 5 * s},
                                             {92, 0},       {90, 120 * s}, {91, 4 * s}};
    // n numbers the rows in file order, so the dump shows where each row landed after any repair
    // of its time.
    int n = 0;
    for (const auto &row : rows) {
        if (row.first == 92)
            w.data(92, "B", {n++});
        else
            w.data(row.first, "QB", {row.second, n++});
    }
    return w.bytes;
}

QByteArray unitsInstancesAndParameters()
{
    DataFlashWriter w;
    // UNIT and MULT rows give ids their labels and factors; FMTU then ties type 60 to a unit id
    // and a multiplier id per field.
    w.fmt(1, "UNIT", "QbZ", "TimeUS,Id,Label");
    w.fmt(2, "MULT", "Qbd", "TimeUS,Id,Mult");
    w.fmt(3, "FMTU", "QBNN", "TimeUS,FmtType,UnitIds,MultIds");
    w.fmt(4, "PARM", "QNf", "TimeUS,Name,Value");
    w.fmt(60, "BAT", "QBfc", "TimeUS,Inst,Volt,Temp");
    w.fmt(61, "MODE", "QMBB", "TimeUS,Mode,ModeNum,Rsn");
    w.fmt(62, "MSG", "QZ", "TimeUS,Message");
    w.data(1, "QbZ", {1, int('v'), QByteArray("V")});
    w.data(1, "QbZ", {1, int('#'), QByteArray("instance")});
    w.data(2, "Qbd", {1, int('B'), 0.01});
    // The FMTU id strings have one character per BAT field, in field order.
    w.data(3, "QBNN", {2, 60, QByteArray("s#v-"), QByteArray("F--B")});
    w.data(4, "QNf", {3, QByteArray("SOME_PARAM"), 1.0});
    w.data(4, "QNf", {4, QByteArray("OTHER"), 2.0});
    // BAT instances repeat and appear out of order, and a fourth instance turns up late.
    const QList<int> instances = {0, 1, 2, 0, 1, 2, 3, 1};
    quint64 t = 10;
    for (int i : instances)
        w.data(60, "QBfc", {t++, i, 10.0f + i, -250 + i});
    // These PARM rows come after the BAT rows, so parameters are seen both before and after other
    // data.
    w.data(4, "QNf", {t++, QByteArray("PTCH2SRV_P"), 0.2});
    w.data(4, "QNf", {t++, QByteArray("ATC_RAT_RLL_P"), 0.1});
    w.data(61, "QMBB", {t++, 10, 10, 2});
    w.data(62, "QZ", {t++, QByteArray("Mission: 1 WP")});
    return w.bytes;
}

// An old firmware's boot (clock TimeMS, parameters with no clock of their
// own), its header written again, then a damaged format naming TimeUS: the
// log's clock is renamed while nothing is registered anew, and PARM, not
// declared again, keeps the slot the station put in front of its rows under
// the old name.
QByteArray clockRenamedUnderAnUndeclaredType()
{
    DataFlashWriter w;
    w.fmt(128, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
    w.fmt(4, "PARM", "Nf", "Name,Value");
    w.fmt(5, "IMU", "If", "TimeMS,V");
    w.fmt(8, "MSG", "Z", "Message");
    w.data(8, "Z", {QByteArray("ArduCopter V3.1.3 (92cddab6)")});
    w.data(5, "If", {1000, 1.0});
    w.data(4, "Nf", {QByteArray("FIRST"), 1.0});
    // IMU is declared again unchanged, as a rewritten header would do.
    w.fmt(5, "IMU", "If", "TimeMS,V");
    // The damaged format: three labels for two field types.
    w.fmt(7, "BAD", "Qf", "TimeUS,V,W");
    // PARM rows land before, between and after the new declarations: FIRST, SECOND, THIRD.
    w.data(4, "Nf", {QByteArray("SECOND"), 2.0});
    w.fmt(6, "NEW", "Qf", "TimeUS,V");
    w.data(6, "Qf", {5000000, 2.0});
    w.data(4, "Nf", {QByteArray("THIRD"), 3.0});
    return w.bytes;
}

} // namespace

// Each private slot is a QtTest case; a slot ending in _data fills the rows that the slot of the
// same name then runs once per row.
class TestLogStore : public QObject
{
    Q_OBJECT
private slots:
    void realLogsMatchRowStoreFixtures_data();
    void realLogsMatchRowStoreFixtures();
    void directPathMatchesVariantPath_data();
    void directPathMatchesVariantPath();
    void damagedLogsParseTheSameBothWays();
    void rowsOfATypeNotDeclaredAgainSurviveARenamedClock();
    void rowsKeepTheVariantsTheyWereGiven_data();
    void rowsKeepTheVariantsTheyWereGiven();
    void formatRegisteredAgainKeepsEarlierRows();
    void timeOrderAcrossTypes();
    void cancelledLoadStopsAndGivesMemoryBack();
    void rowChunksKeepEveryRowAndMoveWhole_data();
    void rowChunksKeepEveryRowAndMoveWhole();
};

void TestLogStore::realLogsMatchRowStoreFixtures_data()
{
    // Each row is the file name of a real log from the shared test data.
    QTest::addColumn<QString>("log");
    // Units, multipliers and instances; a clock of milliseconds put in front of
    // parameters and fixed scaling without unit records; a third vehicle class.
    for (const char *log : {"plane-4.2.3.bin", "copter-3.1.3-oldformat.bin", "sub-4.1.0.bin"})
        QTest::newRow(log) << QString::fromLatin1(log);
}

// Every type of each log: fetchRow, the table model's cells and headers,
// fieldSeries and fetchPlotSeries of every field, the field tree, rowAtSeconds
// and the message records, as the row store answered them.
void TestLogStore::realLogsMatchRowStoreFixtures()
{
    QFETCH(QString, log);
    QFile file(testdata(log));
    // Without the shared test data the case is skipped rather than failed.
    if (!file.exists())
        QSKIP("real DataFlash logs not available (../shared/testdata)");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList actual = parseAndDump(file.readAll());

    // Writing fixtures is for a store whose answers are known to be right.
    const QString writeTo = qEnvironmentVariable("SKYHOLD_WRITE_STORE_FIXTURES");
    // Setting the variable turns the run into a writer: the fixture is written from the current
    // store and the case is then skipped, so a writing run never compares.
    if (!writeTo.isEmpty()) {
        QFile out(QDir(writeTo).filePath(log + QStringLiteral(".store.txt")));
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write((fixtureNote + actual.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        QSKIP("fixture written");
    }

    QFile fixture(fixturePath(log));
    QVERIFY2(fixture.open(QIODevice::ReadOnly), qPrintable(fixture.fileName()));
    QStringList expected;
    // The fixture is split on newlines; blank lines (including the empty string after the final
    // newline) and '#' notes are dropped.
    for (const QString &line : QString::fromUtf8(fixture.readAll()).split(QLatin1Char('\n'))) {
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            expected << line;
    }
    // The first differing line is reported, 1-based. The size comparison afterwards fails a dump
    // that is shorter or longer but matches over the shared lines.
    for (int i = 0; i < std::min(actual.size(), expected.size()); ++i) {
        if (actual.at(i) != expected.at(i)) {
            QFAIL(qPrintable(QStringLiteral("line %1 differs\n   actual: %2\n expected: %3")
                                 .arg(i + 1)
                                 .arg(actual.at(i), expected.at(i))));
        }
    }
    QCOMPARE(actual.size(), expected.size());
}

void TestLogStore::directPathMatchesVariantPath_data()
{
    QTest::addColumn<QByteArray>("log");
    // Rows from the small logs built in this file, which are independent of outside files.
    QTest::newRow("every field type") << everyFieldType();
    QTest::newRow("clocks of every kind") << clocksOfEveryKind();
    QTest::newRow("packets shorter and longer than their format") << packetsShorterAndLonger();
    QTest::newRow("clockless and pending formats") << clocklessAndPending();
    QTest::newRow("names used twice") << namesUsedTwice();
    QTest::newRow("time repairs and restarts") << timeRepairsAndRestarts();
    QTest::newRow("units, instances, parameters") << unitsInstancesAndParameters();
    QTest::newRow("clock renamed under an undeclared type") << clockRenamedUnderAnUndeclaredType();
    // Inputs the parser's fuzzing found the two paths parting on.
    const QDir findings(QStringLiteral(SKYHOLD_SOURCE_DIR "/fuzz/logs/findings"));
    // Finding files are taken in name order, so the rows keep their names and order from run to
    // run.
    for (const QFileInfo &finding : findings.entryInfoList(QDir::Files, QDir::Name)) {
        QFile file(finding.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QTest::newRow(qPrintable(QStringLiteral("found: ") + finding.fileName())) << file.readAll();
    }
    for (const char *log : {"plane-4.2.3.bin", "copter-3.1.3-oldformat.bin", "sub-4.1.0.bin",
                            "copter-4.6.2-truncated.bin"}) {
        QFile file(testdata(QString::fromLatin1(log)));
        // A real log that cannot be opened adds no row instead of failing.
        if (file.open(QIODevice::ReadOnly))
            QTest::newRow(log) << file.readAll();
    }
}

// Packets stored as record bytes read back exactly as the packets decoded into
// variants and stored as rows: every value, cell, series, report and time.
void TestLogStore::directPathMatchesVariantPath()
{
    QFETCH(QByteArray, log);
    const QStringList direct = parseAndDump(log, true);
    const QStringList variant = parseAndDump(log, false);
    QVERIFY2(direct == variant, qPrintable(firstDifference(direct, variant)));
    // Guards against both paths yielding an almost empty dump and matching trivially.
    QVERIFY(direct.size() > 3);
}

void TestLogStore::damagedLogsParseTheSameBothWays()
{
    // Several built logs are joined into one input, and part of a real log is added when it can be
    // read.
    QByteArray base = everyFieldType() + clocksOfEveryKind() + namesUsedTwice() + unitsInstancesAndParameters();
    QFile sub(testdata("sub-4.1.0.bin"));
    if (sub.open(QIODevice::ReadOnly))
        base += sub.read(40000);
    // The fixed seed makes every run damage the same bytes, so a failing round can be repeated.
    QRandomGenerator rng(20250101);
    for (int round = 0; round < 30; ++round) {
        QByteArray damaged = base;
        // bounded(60) gives 0 to 59, so each round overwrites 1 to 60 bytes at random places.
        const int flips = 1 + int(rng.bounded(60));
        for (int i = 0; i < flips; ++i)
            damaged[int(rng.bounded(damaged.size()))] = char(rng.bounded(256));
        // Rounds 0, 3, …, 27 are also cut at a random length, which can be zero, so parsing an
        // empty input is compared too.
        if (round % 3 == 0)
            damaged.truncate(int(rng.bounded(damaged.size())));
        const QStringList direct = parseAndDump(damaged, true);
        const QStringList variant = parseAndDump(damaged, false);
        QVERIFY2(direct == variant,
                 qPrintable(QStringLiteral("round %1: ").arg(round) + firstDifference(direct, variant)));
    }
}

void TestLogStore::rowsOfATypeNotDeclaredAgainSurviveARenamedClock()
{
    // Both paths must keep the rows of a type that is never declared again across the clock
    // rename.
    for (const bool direct : {true, false}) {
        const QStringList dump = parseAndDump(clockRenamedUnderAnUndeclaredType(), direct);
        // All three PARM rows are still counted under PARM.
        QVERIFY2(dump.contains(QStringLiteral("T PARM rows=3")), qPrintable(dump.join(QLatin1Char('\n'))));
        QVERIFY2(!dump.filter(QStringLiteral("THIRD")).isEmpty(), qPrintable(dump.join(QLatin1Char('\n'))));
        // The dump must report no mismatch.
        QVERIFY2(dump.filter(QStringLiteral("mismatch")).isEmpty(), qPrintable(dump.join(QLatin1Char('\n'))));
    }
}

void TestLogStore::rowsKeepTheVariantsTheyWereGiven_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QVariantList>("values");
    // The parser delivers clocks as qulonglong, so most cases use this; one case deliberately uses
    // a plain int.
    const QVariant clock(qulonglong(5000));
    float otherNaN;
    const quint32 otherNaNBits = 0x7F800001u;
    // memcpy sets the float's exact bits without going through arithmetic.
    std::memcpy(&otherNaN, &otherNaNBits, 4);
    // A row shaped as the parser gives it, which records should hold exactly; the cases after it
    // each differ in one value's type, range or size.
    QTest::newRow("as the parser gives them") << "QBhIfdZ"
        << QVariantList{clock, 7, -3, 9u, QVariant::fromValue(1.5f), 2.25, QStringLiteral("text")};
    QTest::newRow("an int where a double is kept") << "QL" << QVariantList{clock, 516415774};
    QTest::newRow("a clock that is not unsigned") << "QB" << QVariantList{5000, 7};
    QTest::newRow("a byte out of range") << "QB" << QVariantList{clock, 300};
    QTest::newRow("a fraction where integers are scaled") << "Qc" << QVariantList{clock, 12.5};
    QTest::newRow("minus zero where integers are scaled") << "Qc" << QVariantList{clock, -0.0};
    QTest::newRow("a double where a float is kept") << "Qf" << QVariantList{clock, 1.5};
    QTest::newRow("a NaN other than the standard one") << "Qf" << QVariantList{clock, QVariant::fromValue(otherNaN)};
    QTest::newRow("a text with a NUL") << "QZ" << QVariantList{clock, QString::fromLatin1("a\0b", 3)};
    QTest::newRow("a text beyond Latin-1") << "QN" << QVariantList{clock, QStringLiteral("Gr\u00fc\u00dfe \u2713")};
    QTest::newRow("a text longer than its field") << "Qn" << QVariantList{clock, QStringLiteral("ABCDE")};
    QTest::newRow("a list that is not 32 numbers") << "Qa" << QVariantList{clock, QVariantList{1, 2, 3}};
    QTest::newRow("a boolean") << "QB" << QVariantList{clock, true};
    // A format character that maps to no known kind.
    QTest::newRow("an unknown format character") << "Qx" << QVariantList{clock, 4};
}

// appendMessageRow keeps what it is given: rows that records cannot hold
// exactly are kept as variants, and the type's earlier rows read as before.
void TestLogStore::rowsKeepTheVariantsTheyWereGiven()
{
    QFETCH(QString, format);
    QFETCH(QVariantList, values);
    LogdataStorage store;
    QStringList labels{"TimeUS"};
    // Labels are TimeUS followed by F1, F2, … up to one per format character.
    for (int i = 1; i < format.size(); ++i)
        labels << QStringLiteral("F%1").arg(i);
    QVERIFY(store.registerMessageFormat("TYP", 9, 0, format, labels, 0));
    // A row as the parser would give it, the row of the case, and the first kind again.
    QVariantList decoded{qulonglong(4000)};
    // A zero-filled buffer of the widest field, decoded per kind, gives a value of exactly the
    // type the parser would produce for that field.
    const uchar zeros[DataFlashFields::maxWidth] = {};
    for (int i = 1; i < format.size(); ++i)
        decoded << DataFlashFields::decode(DataFlashFields::kindOf(format.at(i)), zeros);
    // A parser-shaped row, the case's row, then a parser-shaped row again. The last checks that
    // the type still takes ordinary rows after an odd one, and all three must read back unchanged.
    const QList<QVariantList> rows{decoded, values, decoded};
    for (const QVariantList &given : rows) {
        LogFieldList row;
        for (int i = 0; i < format.size(); ++i)
            row << qMakePair(labels.at(i), given.at(i));
        QVERIFY(store.appendMessageRow("TYP", row));
    }
    // rowCount is over every type, and this store holds only TYP rows.
    QCOMPARE(store.rowCount(), rows.size());
    for (int g = 0; g < rows.size(); ++g) {
        QString type;
        QVector<QVariant> back;
        store.fetchRow(g, type, back);
        QCOMPARE(type, QStringLiteral("TYP"));
        QCOMPARE(back.size(), rows.at(g).size());
        for (int i = 0; i < back.size(); ++i)
            QCOMPARE(StoreDump::show(back.at(i)), StoreDump::show(rows.at(g).at(i)));
        // Column 3 of the table model must show the row's second value, the first one after the
        // clock.
        QCOMPARE(StoreDump::show(store.data(store.index(g, 3))), StoreDump::show(rows.at(g).at(1)));
    }
}

// A name registered again with another layout: rows stored before read as
// they were stored, rows after under the new layout.
void TestLogStore::formatRegisteredAgainKeepsEarlierRows()
{
    LogdataStorage store;
    const auto row = [](quint64 t, const QVariant &v) {
        return LogFieldList{qMakePair(QStringLiteral("TimeUS"), QVariant(qulonglong(t))),
                            qMakePair(QStringLiteral("V"), v)};
    };
    // The same name is registered three times, with a new layout only the second time.
    QVERIFY(store.registerMessageFormat("REG", 1, 12, "QH", {"TimeUS", "V"}, 0));
    QVERIFY(store.appendMessageRow("REG", row(1, 65535)));
    QVERIFY(store.registerMessageFormat("REG", 2, 14, "Qf", {"TimeUS", "V"}, 0));
    QVERIFY(store.appendMessageRow("REG", row(2, QVariant::fromValue(2.5f))));
    QVERIFY(store.registerMessageFormat("REG", 3, 14, "Qf", {"TimeUS", "V"}, 0));
    QVERIFY(store.appendMessageRow("REG", row(3, QVariant::fromValue(3.5f))));
    QStringList shown;
    for (int g = 0; g < store.rowCount(); ++g) {
        QString type;
        QVector<QVariant> values;
        store.fetchRow(g, type, values);
        shown << StoreDump::show(values.at(1));
    }
    // The first row keeps its integer form under the old layout, even though the name now has a
    // float layout.
    QCOMPARE(shown, (QStringList{"i:65535", "f:2.5", "f:3.5"}));
    // The type's row count spans all three registrations.
    QCOMPARE(store.typeRowCount("REG"), 3);
    // format() answers the latest layout.
    QCOMPARE(store.format("REG").format, QStringLiteral("Qf"));
}

// Types whose clocks interleave out of order: rowAtSeconds finds what a
// stable sort of every row by time finds.
void TestLogStore::timeOrderAcrossTypes()
{
    DataFlashWriter w;
    w.fmt(70, "FST", "QB", "TimeUS,N");
    w.fmt(71, "SLW", "QB", "TimeUS,N");
    w.fmt(72, "THR", "QB", "TimeUS,N");
    QRandomGenerator rng(7);
    quint64 fast = 0, slow = 0, third = 0;
    // 3000 rows, each of a randomly chosen type.
    for (int i = 0; i < 3000; ++i) {
        // Each type's clock only goes forward; across types they overtake each other.
        const int type = 70 + int(rng.bounded(3));
        quint64 &clock = type == 70 ? fast : type == 71 ? slow : third;
        // bounded(5) * 1000 steps a clock by 0 to 4000 µs, so equal times occur within a type and
        // across types.
        clock += rng.bounded(5) * 1000;
        w.data(type, "QB", {clock, i % 200});
    }
    Quiet quiet;
    QBuffer buffer;
    buffer.setData(w.bytes);
    buffer.open(QIODevice::ReadOnly);
    auto store = QSharedPointer<LogdataStorage>::create();
    BinLogParser parser(store, &quiet);
    parser.parse(buffer);
    QCOMPARE(store->rowCount(), 3000);

    QVector<QPair<quint64, int>> byTime;
    for (int g = 0; g < store->rowCount(); ++g) {
        QString type;
        QVector<QVariant> values;
        store->fetchRow(g, type, values);
        byTime << qMakePair(values.at(0).toULongLong(), g);
    }
    // A stable sort keeps file order among rows with equal times; that order is what rowAtSeconds
    // must match.
    std::stable_sort(byTime.begin(), byTime.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    // The sorted order must differ from file order, or the case would test nothing.
    QVERIFY(!std::is_sorted(byTime.cbegin(), byTime.cend(),
                            [](const auto &a, const auto &b) { return a.second < b.second; }));
    // Every seventh sorted entry is checked: lower_bound finds the first row holding that time,
    // and rowAtSeconds must return that row's global index.
    for (int i = 0; i < byTime.size(); i += 7) {
        const quint64 t = byTime.at(i).first;
        const auto first = std::lower_bound(byTime.cbegin(), byTime.cend(), t,
                                            [](const auto &e, quint64 v) { return e.first < v; });
        QCOMPARE(store->rowAtSeconds(double(t) / 1e6), first->second);
    }
    // A time past every row gives the last row in time order.
    QCOMPARE(store->rowAtSeconds(1e9), byTime.last().second);
}

// A cancel reaches the parse at the next packet: no block is read after it,
// the load ends with the cancel error, and the rows' memory is given back.
void TestLogStore::cancelledLoadStopsAndGivesMemoryBack()
{
    QTemporaryDir dir;
    DataFlashWriter w;
    w.fmt(70, "CAN", "QIfff", "TimeUS,A,X,Y,Z");
    w.fmt(71, "TXT", "QZ", "TimeUS,Message");
    // 40000 CAN rows plus a TXT row every 100th, i.e. 400 of them, make a file many blocks long.
    for (int i = 0; i < 40000; ++i) {
        w.data(70, "QIfff", {i, i, 0.5, 1.5, 2.5});
        if (i % 100 == 0)
            w.data(71, "QZ", {i, QByteArray("a message")});
    }
    const QString path = dir.filePath("cancel.bin");
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(w.bytes);
    out.close();
    // A ceiling division, so a final partial block counts as a whole one.
    const int blocks = int((w.bytes.size() + BinLogParser::blockSize - 1) / BinLogParser::blockSize);
    // Enough blocks that cancelling halfway leaves many blocks unread.
    QVERIFY(blocks > 40);

    auto store = QSharedPointer<LogdataStorage>::create();
    LogParserThread thread(store);
    // The cancel comes at half the progress reports, relying on one report per block.
    const int cancelAt = blocks / 2;
    int progressReports = 0;
    qint64 heldWhenCancelled = 0;
    int rowsWhenCancelled = 0;
    // On the worker itself, at a fixed block: deterministic.
    connect(&thread, &LogParserThread::loadProgress, &thread,
            [&](qint64, qint64) {
                if (++progressReports == cancelAt) {
                    heldWhenCancelled = store->heldBytes();
                    rowsWhenCancelled = store->rowCount();
                    thread.stopLoading();
                }
            },
            Qt::DirectConnection);
    QSignalSpy done(&thread, &LogParserThread::done);
    QSignalSpy error(&thread, &LogParserThread::error);
    thread.loadFile(path);
    // The error may already have arrived before wait starts, in which case wait returns false but
    // count is 1.
    QVERIFY(error.wait(10000) || error.count() == 1);
    QVERIFY(thread.wait(10000));
    QCOMPARE(error.first().first().toString(), QStringLiteral("Log loading Canceled"));
    QCOMPARE(done.count(), 0);
    // No progress report arrives after the cancel, so no block was read after it.
    QCOMPARE(progressReports, cancelAt);
    QVERIFY(rowsWhenCancelled > 1000);
    QVERIFY(heldWhenCancelled > 0);
    // After the cancel the store holds no rows and no bytes, even though it held many at the
    // moment of cancelling.
    QCOMPARE(store->rowCount(), 0);
    QCOMPARE(store->heldBytes(), qint64(0));
    QCOMPARE(store->typeRowCount("CAN"), 0);
}

void TestLogStore::rowChunksKeepEveryRowAndMoveWhole_data()
{
    QTest::addColumn<int>("rowBytes");
    // Rows of these widths fill the small chunks from the allocator, the
    // mapped ones and then the 2 MiB ones: some 3.5 MB of rows each.
    for (int bytes : {1, 12, 89})
        QTest::newRow(qPrintable(QStringLiteral("%1 bytes a row").arg(bytes))) << bytes;
}

void TestLogStore::rowChunksKeepEveryRowAndMoveWhole()
{
    QFETCH(int, rowBytes);
    // Roughly 3.5 MB of rows: 3500000, 291666 and 39325 rows for widths 1, 12 and 89.
    const quint64 rows = quint64(3500000 / rowBytes);
    // Each byte depends on both its row and its column, so a row stored in the wrong place or a
    // shifted byte is detected.
    const auto byteOf = [](quint64 row, int k) { return uchar((row * 131 + quint64(k)) & 0xFF); };
    RowChunks chunks(rowBytes);
    for (quint64 r = 0; r < rows; ++r) {
        uchar *row = chunks.appendRow();
        for (int k = 0; k < rowBytes; ++k)
            row[k] = byteOf(r, k);
    }
    // A row taken back is given again.
    chunks.dropLastRow();
    uchar *last = chunks.appendRow();
    for (int k = 0; k < rowBytes; ++k)
        last[k] = byteOf(rows - 1, k);
    QCOMPARE(chunks.rowCount(), rows);
    const size_t held = chunks.heldBytes();
    // Chunks may hold more than the rows use, but never less.
    QVERIFY(held >= rows * quint64(rowBytes));

    // Moving leaves the source empty and hands over the same held bytes.
    RowChunks moved(std::move(chunks));
    QCOMPARE(chunks.rowCount(), quint64(0));
    QCOMPARE(chunks.heldBytes(), size_t(0));
    QCOMPARE(moved.rowCount(), rows);
    QCOMPARE(moved.heldBytes(), held);
    // Every byte of every row is checked after the move.
    for (quint64 r = 0; r < rows; ++r) {
        const uchar *row = moved.row(r);
        for (int k = 0; k < rowBytes; ++k) {
            if (row[k] != byteOf(r, k))
                QFAIL(qPrintable(QStringLiteral("row %1, byte %2").arg(r).arg(k)));
        }
    }
    // The moved-from chunks start again from nothing.
    chunks.appendRow()[0] = 7;
    QCOMPARE(chunks.rowCount(), quint64(1));
    QCOMPARE(chunks.row(0)[0], uchar(7));
    // release gives back all memory and rows.
    moved.release();
    QCOMPARE(moved.heldBytes(), size_t(0));
    QCOMPARE(moved.rowCount(), quint64(0));
}

// Runs the tests without a GUI application; the moc include is needed because a Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestLogStore)
#include "tst_logstore.moc"
