// What the log analysis window tells the operator in numbers: clock time from
// the GPS rows, minimum, maximum and mean between the range cursors (checked
// against an independent reader of the real logs, tests/logs/dfreader.py),
// the cursors dragged by mouse events, the value read-out and the table
// cursor. Peers: the station's parser thread on real logs and on logs written
// byte by byte; python3 for the reader.

#include "DataSelection.h"
#include "LogAnalysis.h"
#include "LogAnalysisCursor.h"
#include "LogWindowSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QToolTip>
#include <QTreeWidget>
#include <QtTest>

#include <cstdlib>

using namespace logwindow;

// Lets QTest data columns and QFETCH carry GpsRow values, which clockAlignment_data needs for its
// QList<GpsRow> column.
Q_DECLARE_METATYPE(logwindow::GpsRow)

namespace {

// Pairs handed to valueLog: the first becomes the sample's key on the time axis and the second its
// value, as the statistics rows check key for key.
typedef QVector<QPair<double, double>> Rows;

// Builds count rows whose value equals their key. For example, 5 gives (0,0) up to (4,4), so a
// range's minimum and maximum are the first and last keys that fall inside it.
Rows keysAsValues(int count)
{
    Rows rows;
    for (int i = 0; i < count; ++i)
        rows.append({double(i), double(i)});
    return rows;
}

// The cursors stand a tenth of the visible width apart around its centre:
// show twenty times the wanted range around the wanted centre, then tick
// "Show Range" as the operator would.
void placeRangeCursors(LogAnalysis &window, double from, double to)
{
    // Worked example: from 1.5 to 3.5 gives centre 2.5 and half 1. The view becomes -7.5..12.5,
    // twenty units wide, and a tenth of that, 2, centred on 2.5 puts the cursors back at 1.5 and
    // 3.5.
    const double centre = (from + to) / 2;
    const double half = (to - from) / 2;
    window.timeAxis()->setRange(centre - 10 * half, centre + 10 * half);
    // If the box is already ticked, the first click unticks it. The second click then creates
    // fresh cursors from the new view. Without the first click, the single click would take the
    // cursors away instead.
    if (window.form().rangeCursorCheckBox->isChecked())
        window.form().rangeCursorCheckBox->click();
    window.form().rangeCursorCheckBox->click();
}

// "%a" prints the double in hexadecimal floating form with no digits lost. Two values compare bit
// for bit as text, and the bounds reach the Python reader unrounded.
QString hex(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%a", value);
    return QString::fromLatin1(text);
}

// strtod reads the "%a" text back to exactly the same double.
double fromHex(const QJsonValue &value)
{
    return std::strtod(value.toString().toLatin1().constData(), nullptr);
}

// A window on a log, `field` ticked, the view at lower..upper and "Show
// Range" ticked: the cursors stand a tenth of the view apart around its centre.
std::unique_ptr<LogAnalysis> cursorsOver(const QString &path, const QString &field, double lower,
                                         double upper)
{
    // Returns null when the log does not finish loading; callers check it with QVERIFY(window).
    auto window = openLog(path);
    if (!waitLoaded(*window))
        return nullptr;
    // An empty field ticks nothing; cursorsStartAroundTheCentre uses this to test the cursors
    // alone.
    if (!field.isEmpty())
        window->form().dataSelectionScreen->enableItem(field);
    // The view is set before "Show Range" is ticked because the cursors are placed from the
    // visible range at that moment. For example, 0..100 puts them at 45 and 55.
    window->timeAxis()->setRange(lower, upper);
    window->form().rangeCursorCheckBox->click();
    // The replot lays out the axis rect, so later key-to-pixel conversions in at() match what is
    // drawn.
    window->plotWidget()->replot();
    return window;
}

// Gives the pixel of a key on the time axis, at the vertical centre of the first axis rect.
QPointF at(LogAnalysis &window, double key)
{
    QCPAxisRect *rect = window.plotWidget()->axisRect(0);
    // Rounded to a whole pixel as a real pointer would be. A cursor released at at(k) therefore
    // lands on pixelToCoord of that pixel, which is not always k exactly, and the tests compare
    // against that.
    return QPointF(qRound(window.timeAxis()->coordToPixel(key)), rect->center().y());
}

// Select the cursor with a click, press it again, move, release: a drag.
void drag(LogAnalysis &window, LogAnalysisCursor *cursor, double toKey, bool select = true)
{
    // With select false, the cursor is not selected by the first click. The
    // cursorGrabbedWhereDrawn test shows that an unselected range cursor can be dragged directly.
    QCustomPlot *plot = window.plotWidget();
    const QPointF from = at(window, cursor->cursorPos());
    if (select) {
        sendMouse(plot, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        sendMouse(plot, QEvent::MouseButtonRelease, from, Qt::LeftButton, Qt::NoButton);
    }
    const QPointF to = at(window, toKey);
    // The drag starts from the cursor's own pixel, so it must be read before any move.
    sendMouse(plot, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // An intermediate move at half the distance, keeping the same height, precedes the move to the
    // target.
    const QPointF half((from.x() + to.x()) / 2, from.y());
    sendMouse(plot, QEvent::MouseMove, half, Qt::NoButton, Qt::LeftButton);
    sendMouse(plot, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    sendMouse(plot, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// Statistics by the rule the window must follow, on the graph's own points.
LogAnalysis::RangeStats expectedStats(const QCPGraph *graph, double lower, double upper)
{
    // Fields of s are written only once a sample is counted. With no sample in range, min and max
    // keep RangeStats' defaults and mean is set to 0.
    LogAnalysis::RangeStats s;
    double sum = 0;
    int n = 0;
    for (auto p = graph->data()->constBegin(); p != graph->data()->constEnd(); ++p) {
        // Both ends are inclusive and NaN values are skipped. Points are summed in the graph's key
        // order, the order the exact comparisons rely on.
        if (p->key < lower || p->key > upper || std::isnan(p->value))
            continue;
        // The first counted sample seeds min and max; later ones are compared against them.
        s.min = n ? std::min(s.min, p->value) : p->value;
        s.max = n ? std::max(s.max, p->value) : p->value;
        sum += p->value;
        ++n;
    }
    s.mean = n ? sum / n : 0.0;
    return s;
}

} // namespace

// Each test opens its own window on a log written into the suite's temporary directory and drives
// it through its form's controls and synthetic mouse events.
class TestLogStats : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void gpsTimeOfDay_data();
    void gpsTimeOfDay();
    void clockAlignment_data();
    void clockAlignment();
    void fixtureStatistics_data();
    void fixtureStatistics();
    void onePointSeries_data();
    void onePointSeries();
    void cursorsStartAroundTheCentre();
    void exactAgainstIndependentReader_data();
    void exactAgainstIndependentReader();
    void dragBoundByPartner();
    void cursorGrabbedWhereDrawn_data();
    void cursorGrabbedWhereDrawn();
    void cursorsOnOneKeyChangeNothing();
    void readOut_data();
    void readOut();
    void labelFollowsTheWindow();
    void tableCursor();
    void rangeCursorsLeaveTheTimeLabels();

private:
    // Lives for the whole suite. Every data row of a test passes the same file name to writeLog.
    QTemporaryDir dir;
};

void TestLogStats::initTestCase()
{
    installQuietHandler();
    // Every test writes its logs here, so an invalid directory fails the suite before any of them
    // run.
    QVERIFY(dir.isValid());
}

void TestLogStats::gpsTimeOfDay_data()
{
    QTest::addColumn<qint64>("week");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<qint64>("timeOfDay");
    // Every expected time of day is the GPS seconds of the week minus 18, wrapped into one day.
    // For example, 345600 is exactly four days, so 345600 - 18 lands at 86382 of the day before.
    QTest::newRow("2022-03-09 23:59:42") << qint64(2200) << qint64(345600) << qint64(86382);
    QTest::newRow("noon") << qint64(2200) << qint64(43218) << qint64(43200);
    // At week 0 and second 0 the subtraction goes below zero and wraps to 86382, not a negative
    // time.
    QTest::newRow("GPS epoch, leap seconds back") << qint64(0) << qint64(0) << qint64(86382);
    // 481577 - 18 = 481559, and 481559 - 5 * 86400 = 49559, the clock time the plane log's
    // statistics rows are expressed in.
    QTest::newRow("plane log's first fix") << qint64(0) << qint64(481577) << qint64(49559);
}

void TestLogStats::gpsTimeOfDay()
{
    QFETCH(qint64, week);
    QFETCH(qint64, seconds);
    QFETCH(qint64, timeOfDay);
    QCOMPARE(LogAnalysis::gpsTimeOfDay(week, seconds), timeOfDay);
}

void TestLogStats::clockAlignment_data()
{
    QTest::addColumn<QList<GpsRow>>("gps");
    QTest::addColumn<double>("last");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<double>("firstTimedKey");
    const quint32 noon = 43218000; // week 2200: 12:00:00 UTC
    // Log second 30 carries clock 43200 (43218 - 18), so offset = 43200 - 30 = 43170, and the
    // timed row's key is 43200.
    QTest::newRow("12:00:00 at 30 s")
        << QList<GpsRow>{{30, noon, 2200, 10}, {40, noon + 10000, 2200, 11}} << 50.0 << qint64(43170)
        << 43200.0;
    // The first row has week and milliseconds both 0, so it carries no time. The offset comes from
    // the next row and is still applied to the untimed row's key (20 + 43170).
    QTest::newRow("a row without time first")
        << QList<GpsRow>{{20, 0, 0, 9}, {30, noon, 2200, 10}} << 50.0 << qint64(43170) << 43200.0;
    // 43200 - 30.75 = 43169.25 is taken as the whole second 43169. The timed row then lands at
    // 30.75 + 43169 = 43199.75, keeping its fraction.
    QTest::newRow("whole seconds: a fraction stays with the log")
        << QList<GpsRow>{{30.75, noon, 2200, 10}, {31.75, noon + 1000, 2200, 10}} << 50.0 << qint64(43169)
        << 43199.75;
    // 345600000 ms is 345600 s, which gives clock 86382, so offset = 86382 - 10 = 86372. The last
    // row's end, 30 + 86372 = 86402, passes the end of the day rather than wrapping.
    QTest::newRow("23:59:42, across midnight")
        << QList<GpsRow>{{10, 345600000, 2200, 10}, {30, 345620000, 2200, 11}} << 30.0
        << qint64(86372) << 86382.0;
}

void TestLogStats::clockAlignment()
{
    QFETCH(QList<GpsRow>, gps);
    QFETCH(double, last);
    QFETCH(qint64, offset);
    QFETCH(double, firstTimedKey);
    // Each row writes its GPS rows and a last log time of `last` into the same file name.
    const QString path = writeLog(dir, QStringLiteral("clock.bin"), gpsLog(gps, last));
    Operator op;
    auto window = openLog(path);
    QVERIFY(waitLoaded(*window));
    // Loading this hand-written log must leave op.seen empty.
    QVERIFY(op.seen.isEmpty());
    QCOMPARE(window->timeOffset(), offset);
    const QString alt = QStringLiteral("GPS.I:0.Alt [m]");
    window->form().dataSelectionScreen->enableItem(alt);
    QVERIFY(window->graphs().contains(alt));
    // graphs() maps a field path to a pair whose second member is the plotted QCPGraph.
    const QSharedPointer<QCPGraphDataContainer> data = window->graphs().value(alt).second->data();
    // Each GPS row at its log seconds plus the offset; the timed one at its clock time.
    QCOMPARE(data->size(), gps.size());
    for (int i = 0; i < gps.size(); ++i)
        QCOMPARE(data->at(i)->key, gps.at(i).seconds + offset);
    // Finds the first row with a week or millisecond value; the firstTimedKey column refers to
    // that row.
    int timed = 0;
    while (gps.at(timed).week == 0 && gps.at(timed).millisecondsOfWeek == 0)
        ++timed;
    QCOMPARE(data->at(timed)->key, firstTimedKey);
    // The axis ends at the last row's log time plus the same offset.
    QCOMPARE(window->logStore()->endSeconds(), last + offset);
    QCOMPARE(window->xMaximum(), qint64(last + offset));
    QCOMPARE(window->logStore()->startSeconds(), gps.first().seconds + offset);
    QCOMPARE(window->xMinimum(), qint64(gps.first().seconds + offset));
    // Integer division. In the first row, xMinimum is 43200 and xMaximum is 43220, so d = 1 and
    // the view's upper end is 43221.
    const qint64 d = (window->xMaximum() - window->xMinimum()) / 20;
    QCOMPARE(window->timeAxis()->range().upper, double(window->xMaximum() + d));
    // Clock labels: the x value taken as seconds of 1970-01-01, shown in local (UTC) time.
    auto *ticker = dynamic_cast<QCPAxisTickerDateTime *>(window->timeAxis()->ticker().data());
    QVERIFY(ticker);
    QCOMPARE(ticker->dateTimeFormat(), QStringLiteral("hh:mm:ss"));
    // For the key 43199.75, int gives 43199, and 43199 % 60 = 59, the seconds shown for 11:59:59.
    QCOMPARE(QCPAxisTickerDateTime::keyToDateTime(firstTimedKey).toUTC().time().second(),
             int(firstTimedKey) % 60);
}

void TestLogStats::fixtureStatistics_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("mean");
    QTest::addColumn<QString>("line");
    // A missing value as the autopilot writes it (its sign bit set); the
    // parser takes the positive quiet NaN for a damaged value instead.
    const double nan = -std::nan("");
    // Cursors at 1.5 and 3.5 enclose keys 2 and 3 only: min 2, max 3, mean 2.5.
    QTest::newRow("keys 0..4, cursors 1.5 and 3.5") << keysAsValues(5) << 1.5 << 3.5 << 2.0 << 3.0 << 2.5
                                                    << "VAL.V min: 2  max: 3  mean: 2.5\n";
    QTest::newRow("cursors on samples: both ends count") << keysAsValues(5) << 1.0 << 3.0 << 1.0 << 3.0
                                                         << 2.0 << "VAL.V min: 1  max: 3  mean: 2\n";
    // Values 0, 2 and 4 remain once the NaNs are skipped: mean 6 / 3 = 2.
    QTest::newRow("NaN left out") << Rows{{0, 0}, {1, nan}, {2, 2}, {3, nan}, {4, 4}} << -0.5 << 4.5 << 0.0
                                  << 4.0 << 2.0 << "VAL.V min: 0  max: 4  mean: 2\n";
    // Only NaNs fall between 0.5 and 3.5, so the numbers are zeros and the line reports no
    // samples, as for an empty range.
    QTest::newRow("only NaN inside") << Rows{{0, 0}, {1, nan}, {2, nan}, {3, nan}, {4, 4}} << 0.5 << 3.5
                                     << 0.0 << 0.0 << 0.0 << "VAL.V: no samples between the cursors\n";
    QTest::newRow("no sample inside") << keysAsValues(5) << 4.25 << 4.75 << 0.0 << 0.0 << 0.0
                                      << "VAL.V: no samples between the cursors\n";
    // The stored mean is the exact double 4/3. Only the label shortens it, to six significant
    // digits.
    QTest::newRow("a third is not rounded")
        << Rows{{0, 1}, {1, 1}, {2, 2}} << -0.5 << 2.5 << 1.0 << 2.0 << 4.0 / 3.0
        << "VAL.V min: 1  max: 2  mean: 1.33333\n";
}

void TestLogStats::fixtureStatistics()
{
    QFETCH(Rows, rows);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, mean);
    QFETCH(QString, line);
    // The log holds only rows from valueLog, read back as the VAL.V field.
    const QString path = writeLog(dir, QStringLiteral("stats.bin"), valueLog(rows));
    Operator op;
    auto window = openLog(path);
    QVERIFY(waitLoaded(*window));
    QVERIFY(op.seen.isEmpty());
    window->form().dataSelectionScreen->enableItem(QStringLiteral("VAL.V"));
    placeRangeCursors(*window, from, to);
    // Positions compare exactly because placeRangeCursors builds the view from these same bounds.
    QCOMPARE(window->rangeStartCursor()->cursorPos(), from);
    QCOMPARE(window->rangeEndCursor()->cursorPos(), to);
    const LogAnalysis::RangeStats stats = window->rangeStatistics().value(QStringLiteral("VAL.V"));
    QCOMPARE(stats.min, min);
    QCOMPARE(stats.max, max);
    QCOMPARE(stats.mean, mean);
    QVERIFY(window->rangeValuesLabel() && window->rangeValuesLabel()->isVisible());
    QCOMPARE(window->rangeValuesLabel()->text(), QStringLiteral("Range Values:\n") + line);
    // The distance is the end position minus the start position: 2 for the first row.
    QCOMPARE(window->cursorDistance(), to - from);

    // A field ticked with the cursors standing gets its numbers at once; an
    // unticked one loses them.
    window->form().dataSelectionScreen->enableItem(QStringLiteral("VAL.TimeUS"));
    QVERIFY(window->rangeStatistics().contains(QStringLiteral("VAL.TimeUS")));
    QVERIFY(window->rangeValuesLabel()->text().contains(QStringLiteral("VAL.TimeUS")));
    window->form().dataSelectionScreen->disableItem(QStringLiteral("VAL.TimeUS"));
    QCOMPARE(window->rangeValuesLabel()->text(), QStringLiteral("Range Values:\n") + line);

    // Unticking "Show Range" takes cursors and label away.
    window->form().rangeCursorCheckBox->click();
    // Unticking deletes both cursor items, so the getters return null.
    QVERIFY(!window->rangeStartCursor() && !window->rangeEndCursor());
    QVERIFY(!window->rangeValuesLabel()->isVisible());
    QCOMPARE(window->cursorDistance(), 0.0);
}

void TestLogStats::onePointSeries_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("value");
    // The ONE.W sample at key 2 is drawn as points at 2 and 3, both with value 7.
    QTest::newRow("around the point") << 1.5 << 2.5 << 7.0;
    // Both drawn points lie inside, and the numbers stay 7 because the two points carry the same
    // value.
    QTest::newRow("around both drawn points") << 1.5 << 3.5 << 7.0;
    // Nothing lies between 0.25 and 0.75, so all three numbers are zeros.
    QTest::newRow("left of it") << 0.25 << 0.75 << 0.0;
}

void TestLogStats::onePointSeries()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, value);
    DataFlashWriter w;
    // The writer appends to a complete valueLog, so the file keeps VAL.V and gains a second
    // message type.
    w.bytes = valueLog(keysAsValues(5));
    // fmt and data use the same id, 41, so the row is read with the "ONE" format whose fields are
    // TimeUS and W.
    w.fmt(41, "ONE", "Qf", "TimeUS,W");
    // micros(2) stands for log second 2, the key the drawn series starts at.
    w.data(41, "Qf", {micros(2), 7.0});
    const QString path = writeLog(dir, QStringLiteral("one.bin"), w.bytes);
    auto window = openLog(path);
    QVERIFY(waitLoaded(*window));
    window->form().dataSelectionScreen->enableItem(QStringLiteral("ONE.W"));
    // One point is drawn as a level line one unit long.
    const QCPGraph *graph = window->graphs().value(QStringLiteral("ONE.W")).second;
    QCOMPARE(graph->dataCount(), 2);
    QCOMPARE(graph->data()->at(0)->key, 2.0);
    QCOMPARE(graph->data()->at(1)->key, 3.0);
    placeRangeCursors(*window, from, to);
    const LogAnalysis::RangeStats stats = window->rangeStatistics().value(QStringLiteral("ONE.W"));
    QCOMPARE(stats.min, value);
    QCOMPARE(stats.max, value);
    QCOMPARE(stats.mean, value);
}

void TestLogStats::cursorsStartAroundTheCentre()
{
    // 400 samples keep the view 100..300 inside the log.
    const QString path = writeLog(dir, QStringLiteral("centre.bin"), valueLog(keysAsValues(400)));
    auto window = cursorsOver(path, QString(), 100, 300);
    QVERIFY(window);
    // The view is 200 wide, so the cursors stand 20 apart around the centre 200: 190 and 210.
    QCOMPARE(window->rangeStartCursor()->cursorPos(), 190.0);
    QCOMPARE(window->rangeEndCursor()->cursorPos(), 210.0);
    QCOMPARE(window->cursorDistance(), 20.0);
    // A 10-pixel red line on the cursor layer; cursorGrabbedWhereDrawn relies on this width.
    QCOMPARE(window->rangeStartCursor()->pen(), QPen(Qt::red, 10, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    QCOMPARE(window->rangeStartCursor()->layer()->name(), LogAnalysis::cursorLayer);
    QVERIFY(window->form().rangeCursorCheckBox->isChecked());
    // Range cursors move by the mouse only.
    window->rangeStartCursor()->setCursorPos(150);
    QCOMPARE(window->rangeStartCursor()->cursorPos(), 190.0);
}

void TestLogStats::exactAgainstIndependentReader_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    // Bounds are clock seconds of the plane log, whose first fix sits at 49559 (see
    // gpsTimeOfDay_data).
    QTest::newRow("climb") << 49555.5 << 49570.25;
    QTest::newRow("only NaN of RelOriginAlt") << 49559.01 << 49559.85;
    QTest::newRow("NaN, then values") << 49559.5 << 49562.3;
    QTest::newRow("middle") << 49580.123 << 49590.987;
    QTest::newRow("whole flight") << 49540.0 << 49610.0;
}

void TestLogStats::exactAgainstIndependentReader()
{
    QFETCH(double, from);
    QFETCH(double, to);
    // Skips the test when the real log is not present.
    SKIP_WITHOUT_TESTDATA("plane-4.2.3.bin");
    const QString log = testdata(QStringLiteral("plane-4.2.3.bin"));
    const QStringList paths{"ATT.Roll [deg]", "GPS.I:0.Alt [m]", "POS.RelOriginAlt [m]"};
    auto window = openLog(log);
    QVERIFY(waitLoaded(*window));
    window->form().dataSelectionScreen->enableItems(paths);
    placeRangeCursors(*window, from, to);
    // The reader gets the positions the cursors actually took, not from and to, so both sides
    // count exactly the same samples.
    const double lower = window->rangeStartCursor()->cursorPos();
    const double upper = window->rangeEndCursor()->cursorPos();

    QProcess reader;
    // Arguments: the log, the two bounds in "%a" form, then each field path. The output is one
    // JSON object with offset, per-path points, min, max and mean as hex strings, and the expected
    // label text.
    reader.start(QStringLiteral("python3"), QStringList{QStringLiteral(SKYHOLD_SOURCE_DIR "/tests/logs/dfreader.py"),
                                                        log, hex(lower), hex(upper)}
                                                << paths);
    QVERIFY2(reader.waitForFinished(120000), "python3 dfreader.py did not finish");
    // On a non-zero exit the reader's stderr becomes the failure message.
    QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
    const QJsonObject expected = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    QVERIFY(!expected.isEmpty());

    // The window's clock offset must equal the reader's.
    QCOMPARE(window->timeOffset(), qint64(expected.value("offset").toInt()));
    for (const QString &path : paths) {
        const QJsonObject e = expected.value("paths").toObject().value(path).toObject();
        QVERIFY2(!e.isEmpty(), qPrintable(path));
        // Point counts match first, so a difference in the samples shows up before the numbers do.
        QCOMPARE(window->graphs().value(path).second->dataCount(), e.value("points").toInt());
        const LogAnalysis::RangeStats got = window->rangeStatistics().value(path);
        // Bit for bit: the same samples, the same order of additions.
        QCOMPARE(hex(got.min), hex(fromHex(e.value("min"))));
        QCOMPARE(hex(got.max), hex(fromHex(e.value("max"))));
        QCOMPARE(hex(got.mean), hex(fromHex(e.value("mean"))));
    }
    // The whole label text, with its formatting and field order, must match the reader's.
    QCOMPARE(window->rangeValuesLabel()->text(), expected.value("label").toString());
}

void TestLogStats::cursorGrabbedWhereDrawn_data()
{
    QTest::addColumn<int>("offset"); // pixels from the line's centre
    QTest::addColumn<bool>("grabbed");
    // The line is drawn 10 pixels wide: anywhere on it takes the cursor.
    QTest::newRow("on its centre") << 0 << true;
    // ±4 pixels stays inside a line drawn 10 pixels wide around its centre.
    QTest::newRow("on its left edge") << -4 << true;
    QTest::newRow("on its right edge") << 4 << true;
    // 30 pixels is outside the line, so the press reaches the plot and pans it.
    QTest::newRow("beside it") << 30 << false;
}

// A press on an unselected range cursor and a drag move the cursor, not the
// plot; beside the line the same drag pans the plot.
void TestLogStats::cursorGrabbedWhereDrawn()
{
    QFETCH(int, offset);
    QFETCH(bool, grabbed);
    const QString path = writeLog(dir, QStringLiteral("grab.bin"), valueLog(keysAsValues(101)));
    auto window = cursorsOver(path, QStringLiteral("VAL.V"), 0, 100);
    QVERIFY(window);
    LogAnalysisCursor *start = window->rangeStartCursor();
    // View 0..100 puts the cursors at 45 and 55.
    QCOMPARE(start->cursorPos(), 45.0);
    QVERIFY(!start->selected());
    const QCPRange view = window->timeAxis()->range();

    QCustomPlot *plot = window->plotWidget();
    // The offset shifts both ends alike, so a grabbed cursor still moves by the pointer's full
    // motion.
    const QPointF from = at(*window, 45) + QPointF(offset, 0);
    const QPointF to = at(*window, 30) + QPointF(offset, 0);
    sendMouse(plot, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    sendMouse(plot, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    sendMouse(plot, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    sendMouse(plot, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    if (grabbed) {
        // The cursor lands at the key under the pointer's final pixel, offset included, not at 30.
        QCOMPARE(start->cursorPos(), window->timeAxis()->pixelToCoord(to.x()));
        // The view is unchanged: grabbing the cursor keeps the press from panning the plot.
        QCOMPARE(window->timeAxis()->range(), view);
        // A drag that starts on an unselected cursor leaves it unselected after release.
        QVERIFY(!start->selected());
    } else {
        QCOMPARE(start->cursorPos(), 45.0);
        // Beside the line, the same gesture pans the view and leaves the cursor where it was.
        QVERIFY(window->timeAxis()->range() != view);
    }
}

void TestLogStats::dragBoundByPartner()
{
    Rows rows;
    for (int i = 0; i <= 100; ++i)
        rows.append({double(i), std::sin(i / 9.0) * 100});
    const QString path = writeLog(dir, QStringLiteral("drag.bin"), valueLog(rows));
    auto window = cursorsOver(path, QStringLiteral("VAL.V"), 0, 100);
    QVERIFY(window);
    LogAnalysisCursor *start = window->rangeStartCursor();
    LogAnalysisCursor *end = window->rangeEndCursor();
    QCOMPARE(start->cursorPos(), 45.0);
    QCOMPARE(end->cursorPos(), 55.0);
    // rangeCursorMoving counts moves during the drag; cursorRangeChange counts committed
    // positions.
    QSignalSpy moving(start, &LogAnalysisCursor::rangeCursorMoving);
    QSignalSpy changed(start, &LogAnalysisCursor::cursorRangeChange);

    // Past the partner: held 1e-6 before it while moving...
    QCustomPlot *plot = window->plotWidget();
    const QPointF from = at(*window, 45);
    sendMouse(plot, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    sendMouse(plot, QEvent::MouseButtonRelease, from, Qt::LeftButton, Qt::NoButton);
    // The first press and release only select the cursor.
    QVERIFY(start->selected());
    sendMouse(plot, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    sendMouse(plot, QEvent::MouseMove, at(*window, 70), Qt::NoButton, Qt::LeftButton);
    // The pointer is at 70, but while the mouse moves the start cursor is held partnerGap before
    // the end cursor at 55.
    QCOMPARE(start->cursorPos(), 55.0 - LogAnalysisCursor::partnerGap);
    QCOMPARE(start->point1->coords().x(), 55.0 - LogAnalysisCursor::partnerGap);
    QCOMPARE(moving.count(), 1);
    // During the held drag, the cursor distance shrinks to partnerGap.
    QVERIFY(qAbs(window->cursorDistance() - LogAnalysisCursor::partnerGap) < 1e-9);
    // ...the release stores the pointer's key, and the line stands there too.
    const QPointF release = at(*window, 70);
    sendMouse(plot, QEvent::MouseButtonRelease, release, Qt::LeftButton, Qt::NoButton);
    // About 70, the key of the release pixel. On release the start cursor jumps past the end
    // cursor.
    const double key = window->timeAxis()->pixelToCoord(release.x());
    QCOMPARE(start->cursorPos(), key);
    QCOMPARE(start->point1->coords().x(), key);
    QCOMPARE(changed.count(), 1);
    // Release ends the drag and clears the selection.
    QVERIFY(!start->selected());
    // The statistics take the two positions in ascending order.
    const QCPGraph *graph = window->graphs().value(QStringLiteral("VAL.V")).second;
    // The start cursor now stands at key, after the end cursor at 55. The expected range is
    // therefore 55..key.
    const LogAnalysis::RangeStats want = expectedStats(graph, 55.0, key);
    const LogAnalysis::RangeStats got = window->rangeStatistics().value(QStringLiteral("VAL.V"));
    QCOMPARE(got.min, want.min);
    QCOMPARE(got.max, want.max);
    QCOMPARE(got.mean, want.mean);
    // Positive although the start cursor is right of the end cursor.
    QCOMPARE(window->cursorDistance(), key - 55.0);

    // The end cursor dragged left of the start one is held just after it.
    QSignalSpy endMoving(end, &LogAnalysisCursor::rangeCursorMoving);
    // The end cursor still stands at 55 after the start cursor's release.
    const QPointF endAt = at(*window, 55);
    sendMouse(plot, QEvent::MouseButtonPress, endAt, Qt::LeftButton, Qt::LeftButton);
    sendMouse(plot, QEvent::MouseButtonRelease, endAt, Qt::LeftButton, Qt::NoButton);
    sendMouse(plot, QEvent::MouseButtonPress, endAt, Qt::LeftButton, Qt::LeftButton);
    sendMouse(plot, QEvent::MouseMove, at(*window, 10), Qt::NoButton, Qt::LeftButton);
    // Held partnerGap after the start cursor, which now stands at key, not at 55.
    QCOMPARE(end->cursorPos(), key + LogAnalysisCursor::partnerGap);
    QCOMPARE(endMoving.count(), 1);
    sendMouse(plot, QEvent::MouseButtonRelease, at(*window, 10), Qt::LeftButton, Qt::NoButton);
}

void TestLogStats::cursorsOnOneKeyChangeNothing()
{
    Rows rows;
    for (int i = 0; i <= 100; ++i)
        rows.append({double(i), double(i % 7)});
    const QString path = writeLog(dir, QStringLiteral("onekey.bin"), valueLog(rows));
    auto window = cursorsOver(path, QStringLiteral("VAL.V"), 0, 100);
    QVERIFY(window);
    // Selects the start cursor and drags it to about 30.
    drag(*window, window->rangeStartCursor(), 30);
    const double startKey = window->rangeStartCursor()->cursorPos();
    // Numbers for the range from the start cursor to the end cursor at 55, taken before the second
    // drag.
    const LogAnalysis::RangeStats before = window->rangeStatistics().value(QStringLiteral("VAL.V"));
    const QString label = window->rangeValuesLabel()->text();
    // The end cursor released on the start cursor's pixel: the very same key.
    drag(*window, window->rangeEndCursor(), startKey);
    QCOMPARE(window->rangeEndCursor()->cursorPos(), startKey);
    const LogAnalysis::RangeStats after = window->rangeStatistics().value(QStringLiteral("VAL.V"));
    // With both cursors on one key, the statistics and label keep their previous numbers rather
    // than collapsing to a one-key range.
    QCOMPARE(after.min, before.min);
    QCOMPARE(after.max, before.max);
    QCOMPARE(after.mean, before.mean);
    QCOMPARE(window->rangeValuesLabel()->text(), label);
}

void TestLogStats::readOut_data()
{
    QTest::addColumn<bool>("timeAxis");
    QTest::addColumn<double>("key");
    QTest::addColumn<QString>("expected");
    // Between keys 2 and 3 the read-out takes the sample at or before the pointer.
    QTest::newRow("between samples: the one before") << true << 2.5 << "Time :00:00:02\nVAL.V val:2.0000";
    // At 0.4 the sample at 0 is the one before, so its value is shown rather than NONE.
    QTest::newRow("after the first sample: it, not NONE") << true << 0.4 << "Time :00:00:00\nVAL.V val:0.0000";
    // No sample precedes -0.5: the time part is empty and the value reads NONE.
    QTest::newRow("before the first sample") << true << -0.5 << "\nVAL.V val:VAL.VNONE";
    // In index mode the first line gives a record line number instead of a time.
    QTest::newRow("index mode") << false << 3.7 << "Line:4\nVAL.V val:3.0000";
}

void TestLogStats::readOut()
{
    QFETCH(bool, timeAxis);
    QFETCH(double, key);
    QFETCH(QString, expected);
    const QString path = writeLog(dir, QStringLiteral("readout.bin"), valueLog(keysAsValues(5)));
    auto window = openLog(path);
    QVERIFY(waitLoaded(*window));
    if (!timeAxis)
        window->indexTypeCheckBoxClicked(false);
    window->form().dataSelectionScreen->enableItem(QStringLiteral("VAL.V"));
    window->timeAxis()->setRange(-1, 5);
    window->form().showValuesCheckBox->click();
    QCustomPlot *plot = window->plotWidget();
    // The replot settles the layout, so coordToPixel below matches the drawn axis.
    plot->replot();
    const QPointF pointer(window->timeAxis()->coordToPixel(key), plot->axisRect(0)->center().y());
    sendMouse(plot, QEvent::MouseMove, pointer, Qt::NoButton, Qt::NoButton);
    // The tooltip appears after the event is handled, hence the retrying check.
    QTRY_VERIFY(!QToolTip::text().isEmpty());
    QVERIFY2(QToolTip::text().endsWith(expected), qPrintable(QToolTip::text()));
    QToolTip::hideText();
    // Waits until the tooltip is really gone, so the next check cannot see stale text.
    QTRY_VERIFY(QToolTip::text().isEmpty());

    // Near the range cursors the distance between them joins the first line.
    window->form().rangeCursorCheckBox->click();
    const double at = window->rangeStartCursor()->cursorPos();
    // Moves the pointer onto the start cursor's pixel, at the same height.
    sendMouse(plot, QEvent::MouseMove, QPointF(window->timeAxis()->coordToPixel(at), pointer.y()),
              Qt::NoButton, Qt::NoButton);
    QTRY_VERIFY(QToolTip::text().contains(QStringLiteral(" ") + QChar(916) + QStringLiteral(":")));
    QToolTip::hideText();

    // Unticked: the pointer shows nothing more.
    window->form().showValuesCheckBox->click();
    QTRY_VERIFY(QToolTip::text().isEmpty());
    sendMouse(plot, QEvent::MouseMove, pointer, Qt::NoButton, Qt::NoButton);
    // Gives the event loop time to show a tooltip if the move still produced one.
    QTest::qWait(50);
    QVERIFY(QToolTip::text().isEmpty());
}

void TestLogStats::labelFollowsTheWindow()
{
    const QString path = writeLog(dir, QStringLiteral("label.bin"), valueLog(keysAsValues(50)));
    auto window = openLog(path);
    QVERIFY(waitLoaded(*window));
    window->form().dataSelectionScreen->enableItem(QStringLiteral("VAL.V"));
    window->form().rangeCursorCheckBox->click();
    QLabel *label = window->rangeValuesLabel();
    QVERIFY(label && label->isVisible());
    // A tooltip-flagged label floats above the window instead of taking room in the layout.
    QVERIFY(label->windowFlags() & Qt::ToolTip);
    // The label lets clicks through to the plot beneath it.
    QVERIFY(label->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCustomPlot *plot = window->plotWidget();
    const QPoint topRight = plot->mapToGlobal(QPoint(plot->width() - 1, 0));
    // The right edge is 21 pixels left of the plot's top-right corner, with the left edge clamped
    // at 0. For example, with corner x 1000 and width 150, left = 1000 - 149 - 21 = 830 and right
    // = 979.
    QCOMPARE(label->geometry().right(), std::max(0, topRight.x() - (label->width() - 1) - 21) + label->width() - 1);
    // 20 pixels below the plot's top, never above screen row 0.
    QCOMPARE(label->y(), std::max(0, topRight.y() + 20));

    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(window.get(), &deactivate);
    // Deactivation hides the label so it does not float over other windows.
    QVERIFY(!label->isVisible());
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(window.get(), &activate);
    QVERIFY(label->isVisible());
    window->form().rangeCursorCheckBox->click();
    QVERIFY(!label->isVisible());
    QApplication::sendEvent(window.get(), &activate);
    // Activation shows the label again only while "Show Range" is ticked.
    QVERIFY(!label->isVisible());

    // A switch to record index takes the cursors and their numbers away.
    window->form().rangeCursorCheckBox->click();
    QVERIFY(label->isVisible());
    window->indexTypeCheckBoxClicked(false);
    QVERIFY(!window->rangeStartCursor());
    QVERIFY(!window->form().rangeCursorCheckBox->isChecked());
    QVERIFY(!label->isVisible());
    QApplication::sendEvent(window.get(), &activate);
    QVERIFY(!label->isVisible());
    // The switch leaves the ticked field in place; only cursors and their numbers go.
    QCOMPARE(window->graphs().keys(), QStringList{"VAL.V"});
}

void TestLogStats::rangeCursorsLeaveTheTimeLabels()
{
    QVector<QPair<double, double>> rows;
    // 201 samples 0.1 s apart cover keys 0..20.
    for (int i = 0; i <= 200; ++i)
        rows.append({i * 0.1, double(i % 7)});
    const QString path = writeLog(dir, QStringLiteral("cursorlabels.bin"), valueLog(rows));
    auto window = openLog(path);
    QVERIFY(waitLoaded(*window));
    window->setWindowState(Qt::WindowNoState);
    // A fixed 1366 by 768 frame gives a reproducible layout; processEvents applies it before
    // pixels are read.
    window->fitInto(QRect(0, 0, 1366, 768));
    QApplication::processEvents();
    // View -10..30 puts the cursors at 8 and 12.
    placeRangeCursors(*window, 8.0, 12.0);
    QVERIFY(window->rangeStartCursor());
    QCustomPlot *plot = window->plotWidget();
    plot->replot();
    const QImage image = plot->toPixmap().toImage();
    const QRect frame = plot->axisRect(0)->rect();
    // Converts widget coordinates into the pixmap's pixels, which differ under a device pixel
    // ratio above 1.
    const double ratio = double(image.width()) / plot->width();
    for (LogAnalysisCursor *cursor : {window->rangeStartCursor(), window->rangeEndCursor()}) {
        const int x = int(window->timeAxis()->coordToPixel(cursor->cursorPos()) * ratio);
        // Red only inside the frame; below it, where the time labels are, none.
        QCOMPARE(QColor(image.pixel(x, int((frame.top() + frame.height() / 2) * ratio))), QColor(Qt::red));
        // From three pixels below the frame down to the widget's bottom, that column must hold no
        // red.
        for (int y = frame.bottom() + 3; y < plot->height(); ++y)
            QVERIFY2(QColor(image.pixel(x, int(y * ratio))) != QColor(Qt::red),
                     qPrintable(QStringLiteral("red at %1,%2 below the frame's bottom %3").arg(x).arg(y).arg(frame.bottom())));
    }
}

void TestLogStats::tableCursor()
{
    const quint32 noon = 43218000;
    // The rows at log seconds 30, 31 and 32 carry clock 43200, 43201 and 43202, giving an offset
    // of 43170 and an end of 40 + 43170 = 43210.
    const QString path = writeLog(dir, QStringLiteral("table.bin"),
                                  gpsLog({{30, noon, 2200, 10}, {31, noon + 1000, 2200, 11}, {32, noon + 2000, 2200, 12}},
                                         40, {29.0}));
    auto window = openLog(path);
    QVERIFY(waitLoaded(*window));
    const QSharedPointer<LogdataStorage> store = window->logStore();
    QTableView *table = window->form().tableWidget;
    // The first GPS row: its global row number.
    int gpsRow = -1;
    // Column 1 of the store holds the message type. The first GPS row is searched for from the
    // top.
    for (int r = 0; r < store->rowCount() && gpsRow < 0; ++r) {
        if (store->index(r, 1).data().toString() == QLatin1String("GPS"))
            gpsRow = r;
    }
    // Other rows come before the first GPS row, so its index is above 0.
    QVERIFY(gpsRow > 0);

    window->enableTableCursor(true);
    LogAnalysisCursor *cursor = window->tableCursorItem();
    QVERIFY(cursor);
    QVERIFY(window->form().tableCursorCheckBox->isChecked());
    // The table cursor is drawn blue, unlike the red range cursors.
    QCOMPARE(cursor->pen().color(), QColor(0, 0, 255));

    // A row chosen in the table puts the cursor at its clock time.
    table->setCurrentIndex(window->tableShownModel()->index(gpsRow + 1, 0));
    QCOMPARE(cursor->cursorPos(), 43201.0);
    // The cursor put at a clock time chooses the row of that time.
    window->setTablePos(43202.0);
    // storeIndexOf maps the table's current index back to a store row, here the 32 s row.
    QCOMPARE(window->storeIndexOf(table->currentIndex()).row(), gpsRow + 2);
    QCOMPARE(cursor->cursorPos(), 43202.0);
    // Past the end: the cursor goes to the end of the log.
    window->setTablePos(99999.0);
    // A time past the log's end puts the cursor at its end: 43202 + 8 = 43210, the last log time
    // plus the offset.
    QCOMPARE(cursor->cursorPos(), 43202.0 + 8.0);

    // With GPS rows filtered out, the nearest earlier row that is shown.
    for (int i = 0; i < window->form().filterSelectTreeWidget->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = window->form().filterSelectTreeWidget->topLevelItem(i);
        // Top-level items of the filter tree are matched by message type in column 0.
        if (item->text(0) == QLatin1String("GPS"))
            item->setCheckState(0, Qt::Unchecked);
    }
    // The unchecked state takes effect only when the filter is accepted.
    window->form().filterAcceptPushButton->click();
    window->setTablePos(43202.0);
    const QModelIndex shown = window->storeIndexOf(table->currentIndex());
    QVERIFY(shown.isValid());
    // The chosen row comes before every GPS row, since all GPS rows are now hidden.
    QVERIFY(shown.row() < gpsRow);
    QVERIFY(store->index(shown.row(), 1).data().toString() != QLatin1String("GPS"));

    window->enableTableCursor(false);
    // Disabling removes the cursor item and unticks its box.
    QVERIFY(!window->tableCursorItem());
    QVERIFY(!window->form().tableCursorCheckBox->isChecked());
}

int main(int argc, char **argv)
{
    // Runs before the QApplication is created.
    prepareSuiteProcess();
    QApplication app(argc, argv);
    TestLogStats suite;
    // Records this source file's path for QTest.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&suite, argc, argv);
}

#include "tst_logstats.moc"
