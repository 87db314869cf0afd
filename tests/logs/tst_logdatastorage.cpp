// The parsed-log store on its own: what it accepts, and how it answers the
// table, the field tree, plot series and time queries.

#include "LogdataStorage.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {
// Pairs each label with the value at the same position; values.value(i) yields an invalid QVariant
// when fewer values than labels are given, so the row always has exactly labels.size() fields.
LogFieldList row(const QStringList &labels, const QVariantList &values)
{
    LogFieldList list;
    for (int i = 0; i < labels.size(); ++i)
        list << qMakePair(labels.at(i), values.value(i));
    return list;
}

// Four labels for the four type characters "QBLf" that every GPS registration below uses, with
// TimeUS at position 0, the clock index passed with them.
const QStringList gpsLabels{"TimeUS", "I", "Lat", "Alt"};
const QStringList msgLabels{"TimeUS", "Message"};
}

// Each slot builds its own LogdataStorage, so no registered format, row or offset carries over
// from one test function to the next.
class TestLogdataStorage : public QObject
{
    Q_OBJECT
private slots:
    void refusals();
    void formatsReplaceAndColumns();
    void timeIndexAndRowAtSeconds();
    void tableModel();
    void fieldTreeAndSeries();
    void fieldSeriesAndRows();
    void messageRecords();
};

void TestLogdataStorage::refusals()
{
    LogdataStorage s;
    // The type was never registered, so the row is refused and lastProblem keeps the reason as
    // text.
    QVERIFY(!s.appendMessageRow("NONE", row({"TimeUS"}, {1})));
    QCOMPARE(s.lastProblem(), QStringLiteral("Data of type NONE cannot be inserted cause its type is unknown."));

    QStringList twelve;
    for (int i = 0; i < 12; ++i)
        twelve << QStringLiteral("F%1").arg(i);
    // Twelve labels against a twelve-character type string; the row below offers only eleven
    // fields, so the field-count check refuses it.
    s.registerMessageFormat("TWL", 5, 60, QString(12, 'f'), twelve, 0);
    QVERIFY(!s.appendMessageRow("TWL", row(twelve.mid(0, 11), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})));
    QVERIFY(s.lastProblem().endsWith("Expected:12 got:11"));

    s.registerMessageFormat("GPS", 6, 30, "QBLf", gpsLabels, 0);
    QVERIFY(s.appendMessageRow("GPS", row(gpsLabels, {5000000, 0, 1, 2.0})));
    // Labels are checked position by position: the second one is "X" where the format has "I", so
    // the whole row is dropped.
    QVERIFY(!s.appendMessageRow("GPS", row({"TimeUS", "X", "Lat", "Alt"}, {9000000, 0, 1, 2.0})));
    QCOMPARE(s.lastProblem(),
             QStringLiteral("Data of type GPS Value name mismatch. Expected:I but got:X Dropping data."));
    // A refused row never widens the time range.
    s.applyTimeField("TimeUS", 1e6);
    // Only the 5000000 row was stored; at a scale of 1e6 both ends are 5.0 s, whereas the refused
    // row would have pushed the end to 9.0.
    QCOMPARE(s.startSeconds(), 5.0);
    QCOMPARE(s.endSeconds(), 5.0);
    QCOMPARE(s.rowCount(), 1);

    // A format whose clock index lies outside its rows is refused, not read out of bounds.
    s.registerMessageFormat("BAD", 7, 10, "B", {"A"}, 3);
    // The last argument 3 is the clock index, past the single label "A", so the row is refused and
    // the count stays at 1.
    QVERIFY(!s.appendMessageRow("BAD", row({"A"}, {1})));
    QCOMPARE(s.rowCount(), 1);
}

void TestLogdataStorage::formatsReplaceAndColumns()
{
    LogdataStorage s;
    QCOMPARE(s.columnCount(), 0);
    QStringList twenty;
    for (int i = 0; i < 20; ++i)
        twenty << QStringLiteral("L%1").arg(i);
    s.registerMessageFormat("WIDE", 1, 100, QString(20, 'B'), twenty, 0);
    s.registerMessageFormat("SML", 2, 10, "QB", {"TimeUS", "A"}, 0);
    s.registerMessageFormat("SML", 3, 11, "QH", {"TimeUS", "B"}, 0);
    // The column count is the widest format plus two leading columns: WIDE has 20 labels, so 20 +
    // 2 = 22.
    QCOMPARE(s.columnCount(), 22);
    // A type registered again is one type, in its place, with its newest format.
    const auto formats = s.messageFormats();
    QCOMPARE(formats.size(), 2);
    QCOMPARE(formats.at(1).name, QStringLiteral("SML"));
    // The second "SML" registration replaced the first: its id 3 and labels are kept, still at
    // position 1 of the list.
    QCOMPARE(formats.at(1).typeId, 3);
    QCOMPARE(s.format("SML").labels, (QStringList{"TimeUS", "B"}));
    // An unknown name yields a format whose typeId is -1 instead of failing.
    QCOMPARE(s.format("NONE").typeId, -1);
    // Without format-unit records nothing but the clock is applied.
    QVERIFY(s.resolveFieldUnits("TimeUS", 1e6).isEmpty());
    QVERIFY(!s.hasFormatUnitInfo());
    // timeScale reports the scale handed to resolveFieldUnits.
    QCOMPARE(s.timeScale(), 1e6);
    // A log without a single row has an empty range at its start, not one that ends before it begins.
    QCOMPARE(s.startSeconds(), 0.0);
    QCOMPARE(s.endSeconds(), 0.0);
}

void TestLogdataStorage::timeIndexAndRowAtSeconds()
{
    LogdataStorage s;
    // With no rows at all the lookup answers row 0.
    QCOMPARE(s.rowAtSeconds(3.0), 0);
    s.registerMessageFormat("A", 1, 10, "QB", {"TimeUS", "N"}, 0);
    s.registerMessageFormat("B", 2, 10, "QB", {"TimeUS", "N"}, 0);
    // arrival order: rows 0..5
    const QList<QPair<QString, quint64>> in = {{"A", 3000000}, {"B", 1000000}, {"A", 2000000},
                                               {"B", 2000000}, {"A", 2000000}, {"B", 4000001}};
    // Sorted by time the rows are 1 (1 s), 2, 3, 4 (2 s), 0 (3 s), 5 (4.000001 s); the lookups
    // below follow this order.
    for (int i = 0; i < in.size(); ++i)
        QVERIFY(s.appendMessageRow(in.at(i).first, row({"TimeUS", "N"}, {in.at(i).second, i})));
    s.applyTimeField("TimeUS", 1e6);
    QCOMPARE(s.startSeconds(), 1.0);
    QCOMPARE(s.endSeconds(), 4.000001);
    // The first offset moves the start (1 + 10 = 11), the second moves the end (4.000001 + 20 =
    // 24.000001).
    s.setTimeOffsets(10.0, 20.0);
    QCOMPARE(s.startSeconds(), 11.0);
    QCOMPARE(s.endSeconds(), 24.000001);
    // Offsets are reset so the lookups below work in the log's own seconds.
    s.setTimeOffsets(0.0, 0.0);

    // Each end of the range finds its own row, never a row outside the log.
    QCOMPARE(s.rowAtSeconds(0.5), 1);
    QCOMPARE(s.rowAtSeconds(1.0), 1);
    // equal times keep arrival order: the first of rows 2, 3, 4
    QCOMPARE(s.rowAtSeconds(2.0), 2);
    // 2.5 lies between 2.0 and 3.0; the answer is row 0 at 3.0, the first row at or after the
    // requested time.
    QCOMPARE(s.rowAtSeconds(2.5), 0);
    QCOMPARE(s.rowAtSeconds(3.0), 0);
    QCOMPARE(s.rowAtSeconds(4.000001), 5);
    // Past the last time the lookup clamps to row 5, the latest row.
    QCOMPARE(s.rowAtSeconds(99.0), 5);
    QCOMPARE(s.rowAtSeconds(-1.0), 1);
    // Raw clock values are divided by the 1e6 scale: 2500000 / 1e6 = 2.5.
    QCOMPARE(s.rawToSeconds(2500000), 2.5);
}

void TestLogdataStorage::tableModel()
{
    LogdataStorage s;
    s.registerMessageFormat("GPS", 6, 30, "QBLf", gpsLabels, 0);
    s.registerMessageFormat("MSG", 7, 75, "QZ", msgLabels, 0);
    // A label column has the text "No Data" before any row is stored.
    QCOMPARE(s.headerData(3, Qt::Horizontal).toString(), QStringLiteral("No Data"));
    QCOMPARE(s.rowCount(), 0);

    s.registerUnit('s', "s");
    s.registerUnit('D', "deglatitude");
    s.registerUnit('m', "m");
    s.registerUnit('#', "instance");
    s.registerMultiplier('F', 1e-6);
    s.registerMultiplier('G', 1e-7);
    s.registerMultiplier('B', 0.01);
    s.registerFormatUnits(6, "F-GB", "s#Dm");
    QVERIFY(s.appendMessageRow("GPS", row(gpsLabels, {1500000ull, 0, 516415774.0, 1255.0})));
    QVERIFY(s.appendMessageRow("MSG", row(msgLabels, {1600000ull, "hello"})));
    // MSG (type 7) has no format-unit record, so this is reported, while the GPS units still take
    // effect.
    QVERIFY(s.resolveFieldUnits("TimeUS", 1e6).contains("No unit description for data type MSG found"));
    QVERIFY(s.hasFormatUnitInfo());
    QCOMPARE(s.formatUnitIds(6), qMakePair(QByteArray("F-GB"), QByteArray("s#Dm")));
    // A type id without a record yields a pair of empty byte arrays.
    QCOMPARE(s.formatUnitIds(9), qMakePair(QByteArray(), QByteArray()));
    QCOMPARE(s.unitTable().value('D'), QStringLiteral("deglatitude"));
    QVERIFY(std::isnan(s.multiplierTable().value('-')));

    // GPS, the widest format, has four labels, plus Index and MSG Type: 6.
    QCOMPARE(s.columnCount(), 6);
    QCOMPARE(s.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Index"));
    QCOMPARE(s.headerData(1, Qt::Horizontal).toString(), QStringLiteral("MSG Type"));
    QCOMPARE(s.headerData(2, Qt::Horizontal).toString(), QStringLiteral("TimeUS [s]"));
    QCOMPARE(s.headerData(4, Qt::Horizontal).toString(), QStringLiteral("Lat [deglatitude]"));
    // Only the horizontal header answers; vertical headers give an invalid QVariant.
    QCOMPARE(s.headerData(2, Qt::Vertical), QVariant());

    QCOMPARE(s.data(s.index(0, 0)).toString(), QStringLiteral("0"));
    QCOMPARE(s.data(s.index(0, 1)).toString(), QStringLiteral("GPS"));
    // 1500000 × 1e-6 ('F') = 1.5, shown as text with six decimals.
    QCOMPARE(s.data(s.index(0, 2)).toString(), QStringLiteral("1.500000"));
    QCOMPARE(s.data(s.index(0, 3)).toInt(), 0);                  // '-' multiplier: raw
    // 516415774 × 1e-7 ('G') = 51.6415774.
    QCOMPARE(s.data(s.index(0, 4)).toDouble(), 51.6415774);
    // 1255 × 0.01 ('B') = 12.55.
    QCOMPARE(s.data(s.index(0, 5)).toDouble(), 12.55);
    // Column 3 holds each row's second field, whatever its type, so the MSG row shows its Message
    // text there.
    QCOMPARE(s.data(s.index(1, 3)).toString(), QStringLiteral("hello"));
    QCOMPARE(s.data(s.index(1, 4)), QVariant());                 // beyond the row's fields
    // Cells answer only the display role; EditRole gives an invalid QVariant.
    QCOMPARE(s.data(s.index(0, 2), Qt::EditRole), QVariant());

    QSignalSpy header(&s, &QAbstractItemModel::headerDataChanged);
    // The header labels now follow row 1's type, MSG, and one headerDataChanged is emitted for the
    // horizontal header.
    s.setHeaderSourceRow(s.index(1, 0));
    QCOMPARE(header.count(), 1);
    QCOMPARE(header.first().at(1).toInt(), 0);
    QCOMPARE(header.first().at(2).toInt(), 9);
    QCOMPARE(s.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Message"));
    // MSG has only two labels, so the column after them has an empty header.
    QCOMPARE(s.headerData(4, Qt::Horizontal).toString(), QString());
    // Another index in the same row emits no further signal.
    s.setHeaderSourceRow(s.index(1, 2));
    QCOMPARE(header.count(), 1);
}

void TestLogdataStorage::fieldTreeAndSeries()
{
    LogdataStorage s;
    s.registerMessageFormat("GPS", 6, 30, "QBLf", gpsLabels, 0);
    s.registerMessageFormat("MSG", 7, 75, "QZ", msgLabels, 0);
    s.registerMessageFormat("EMPTY", 8, 11, "QB", {"TimeUS", "A"}, 0);
    s.registerUnit('#', "instance");
    s.registerMultiplier('G', 1e-7);
    s.registerFormatUnits(6, "--G-", "-#--");
    // instance values 0, 1, 2, 0, 1, 2, 3: the true maximum counts
    const QList<int> instances = {0, 1, 2, 0, 1, 2, 3};
    for (int i = 0; i < instances.size(); ++i)
        QVERIFY(s.appendMessageRow("GPS", row(gpsLabels, {quint64(i) * 1000000, instances.at(i),
                                                           100.0 + i, double(i)})));
    QVERIFY(s.appendMessageRow("MSG", row(msgLabels, {7000000ull, "x"})));
    s.resolveFieldUnits("TimeUS", 1e6);
    // The start offset of 100 is added to every time-based x value below.
    s.setTimeOffsets(100.0, 0.0);

    const auto numeric = s.fieldTree(true);
    // The numeric tree leaves out MSG, whose field is text, and EMPTY, which has no rows.
    QCOMPARE(numeric.keys(), (QStringList{"GPS.I:0", "GPS.I:1", "GPS.I:2", "GPS.I:3"}));
    QCOMPARE(numeric.value("GPS.I:2"), (QStringList{"TimeUS", "Lat", "Alt"}));
    const auto all = s.fieldTree(false);
    QVERIFY(all.contains("MSG"));
    QVERIFY(!all.contains("EMPTY"));

    QVector<double> x, y;
    QVERIFY(s.fetchPlotSeries("GPS.I:1.Lat", true, x, y));
    // Instance 1 holds the rows with i = 1 and 4: x = 100 + i seconds, y = (100 + i) × 1e-7 from
    // the 'G' multiplier.
    QCOMPARE(x, (QVector<double>{101.0, 104.0}));
    QCOMPARE(y, (QVector<double>{101.0 * 1e-7, 104.0 * 1e-7}));
    // A trailing unit in brackets after the field name is still matched; instance 3 has only row
    // 6, whose Alt is 6.0.
    QVERIFY(s.fetchPlotSeries("GPS.I:3.Alt [m]", false, x, y));
    QCOMPARE(x, QVector<double>{6.0});
    QCOMPARE(y, QVector<double>{6.0});
    QVERIFY(s.fetchPlotSeries("MSG.TimeUS", true, x, y));
    // The MSG row at 7 s plus the offset of 100 gives 107.
    QCOMPARE(x, QVector<double>{107.0});
    // Paths with more than three dotted parts or only a type, unknown fields, unknown types and
    // types without rows are all refused.
    QVERIFY(!s.fetchPlotSeries("GPS.I:1.Lat.More", true, x, y));
    QVERIFY(!s.fetchPlotSeries("GPS", true, x, y));
    QVERIFY(!s.fetchPlotSeries("GPS.I:1.Nope", true, x, y));
    QVERIFY(!s.fetchPlotSeries("NONE.A", true, x, y));
    QVERIFY(!s.fetchPlotSeries("EMPTY.A", true, x, y));
}

void TestLogdataStorage::fieldSeriesAndRows()
{
    LogdataStorage s;
    s.registerMessageFormat("GPS", 6, 30, "QBLf", gpsLabels, 0);
    QVERIFY(s.appendMessageRow("GPS", row(gpsLabels, {2000000ull, 0, 516415774.0, 1.5})));
    s.applyTimeField("TimeUS", 1e6);
    // With no unit records the value stays raw, while the time is converted: 2000000 / 1e6 = 2.0.
    const auto series = s.fieldSeries("GPS", "Lat", true);
    QCOMPARE(series.size(), 1);
    QCOMPARE(series.first().first, 2.0);
    QCOMPARE(series.first().second.toDouble(), 516415774.0);
    QVERIFY(s.fieldSeries("GPS", "Nope", true).isEmpty());
    // With the flag false x is 0.0 instead of the row's 2.0 s, matching its row index 0.
    QCOMPARE(s.fieldSeries("GPS", "Alt", false).first().first, 0.0);

    QString type = "x";
    QVector<QVariant> values{1};
    // fetchRow replaces whatever type and values held before, here "x" and {1}.
    s.fetchRow(0, type, values);
    QCOMPARE(type, QStringLiteral("GPS"));
    QCOMPARE(values.size(), 4);
    // Row 1 does not exist, so both outputs are emptied.
    s.fetchRow(1, type, values);
    QVERIFY(type.isEmpty());
    QVERIFY(values.isEmpty());
    s.setSourceFile("/tmp/a.bin");
    QCOMPARE(s.sourceFile(), QStringLiteral("/tmp/a.bin"));
}

void TestLogdataStorage::messageRecords()
{
    LogdataStorage s;
    const QStringList modeLabels{"TimeUS", "Mode", "ModeNum", "Rsn"};
    s.registerMessageFormat("MODE", 9, 14, "QMBB", modeLabels, 0);
    QVERIFY(s.appendMessageRow("MODE", row(modeLabels, {3000000ull, 5, 5, 10})));
    QVERIFY(s.appendMessageRow("MODE", row(modeLabels, {4000000ull, 6, 6, 0})));
    s.applyTimeField("TimeUS", 1e6);
    QMap<quint64, QSharedPointer<MessageBase>> records;
    // Records are keyed 0 and 1 by row; "ERR" has no format or rows, so the second call adds
    // nothing.
    s.collectMessageRecords("MODE", records);
    s.collectMessageRecords("ERR", records);
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.value(1)->timeSeconds(), 4.0);
    // Mode 5 with reason 10 gives the copter text, as the message tests check.
    QCOMPARE(CopterMessageFormatter::format(records.value(0)), QStringLiteral("LOITER\nby fence breach"));
}

QTEST_GUILESS_MAIN(TestLogdataStorage)
#include "tst_logdatastorage.moc"
