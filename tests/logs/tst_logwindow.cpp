// The log analysis window over real parses: the load (title, progress, the
// warning and error boxes, cancel, a second load), scroll bars, field axes with
// their grid and wheel, message markers and their layers, the data table and
// its type filter, and the log-analysis tool. Peers: the station's own parser
// thread on real logs (../shared/testdata) and on logs written byte by byte;
// modal boxes are answered as an operator would.

#include "DataSelection.h"
#include "LogAnalysis.h"
#include "LogAnalysisAxis.h"
#include "LogAnalysisCursor.h"
#include "LogParserThread.h"
#include "LogWindowSupport.h"
#include "VehicleModes.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTableView>
#include <QTreeWidget>

#include <functional>
#include <QtTest>

using namespace logwindow;

namespace {

// Builds a log of count value rows and count mode changes, interleaved: VAL at i + 0.5 s and MODE
// at i + 1 s. Each mode change therefore follows its value row, and mode change i is log row 2i +
// 1. Mode and ModeNum cycle through 0 to 4 (i % 5) with reason 1. markerHeights and
// manyMarkersEachOnce count on exactly these times and rows.
QByteArray modeLog(int count)
{
    DataFlashWriter w;
    // The FMT record that describes FMT itself comes first, so the parser can read every format
    // record after it; each log built in this file starts the same way.
    w.fmt(128, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
    w.fmt(40, "VAL", "Qf", "TimeUS,V");
    w.fmt(41, "MODE", "QMBB", "TimeUS,Mode,ModeNum,Rsn");
    for (int i = 0; i < count; ++i) {
        w.data(40, "Qf", {micros(i + 0.5), float(i)});
        w.data(41, "QMBB", {micros(i + 1.0), i % 5, i % 5, 1});
    }
    return w.bytes;
}

// Markers of every kind: two mode changes, an error, an event, a text.
QByteArray markerLog()
{
    // Markers come after all ten value rows in the file, yet their times of 1 to 5 s fall inside
    // the log's span of 0 to 9 s.
    DataFlashWriter w;
    w.fmt(128, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
    w.fmt(40, "VAL", "Qf", "TimeUS,V");
    // markerFormats declares the marker types; the ids 41 to 44 written below have to match the
    // ids it uses.
    markerFormats(w);
    for (int i = 0; i < 10; ++i)
        w.data(40, "Qf", {micros(i), float(i)});
    // Two MODE rows, at 1 s with mode 0 and at 5 s with mode 5, give markerTexts its first and
    // last marker.
    w.data(41, "QMBB", {micros(1), 0, 0, 1});
    w.data(42, "QBB", {micros(2), 3, 1});
    w.data(43, "QB", {micros(3), 10});
    w.data(44, "QZ", {micros(4), QByteArray("hello")});
    w.data(41, "QMBB", {micros(5), 5, 5, 1});
    return w.bytes;
}

// Types whose names contain one another: ARM inside PARM and XARM.
QByteArray armLog()
{
    // Each of six rounds writes PARM, XARM, GPS and GPA; ARM is written only on even rounds. That
    // gives ARM 3 rows against 6 of each other type, 27 rows in all. ARM's name lies inside PARM
    // and XARM, so a filter matching by substring would count the wrong rows.
    DataFlashWriter w;
    w.fmt(128, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
    w.fmt(40, "PARM", "QNf", "TimeUS,Name,Value");
    w.fmt(41, "ARM", "QB", "TimeUS,ArmState");
    w.fmt(42, "XARM", "QB", "TimeUS,X");
    w.fmt(43, "GPS", "Qf", "TimeUS,Alt");
    w.fmt(44, "GPA", "Qf", "TimeUS,VDop");
    for (int i = 0; i < 6; ++i) {
        // Parameter names P0 to P5, each with the value 1.5.
        w.data(40, "QNf", {micros(i), QByteArray("P") + QByteArray::number(i), 1.5});
        if (i % 2 == 0)
            w.data(41, "QB", {micros(i + 0.1), i % 4 == 0});
        w.data(42, "QB", {micros(i + 0.2), i});
        w.data(43, "Qf", {micros(i + 0.3), 10.0 + i});
        w.data(44, "Qf", {micros(i + 0.4), 1.0});
    }
    return w.bytes;
}

// Returns (time in seconds, value) pairs from `from` to `to` inclusive, each value a sine of
// amplitude 10. The 1e-9 slack keeps the last step when adding a fraction again and again drifts
// just past `to`. For example, steps(0, 9, 0.01) yields 901 rows ending at 9 s, and steps(0, 3, 1)
// yields 4 rows.
QVector<QPair<double, double>> steps(double from, double to, double step)
{
    QVector<QPair<double, double>> rows;
    for (double t = from; t <= to + 1e-9; t += step)
        rows.append({t, std::sin(t / 7.0) * 10.0});
    return rows;
}

// Gathers the plot's text items in item order, keeping those on the named layer, or every one when
// the name is empty; the marker tests read keys, heights and texts through it.
QList<QCPItemText *> textItems(QCustomPlot *plot, const QString &layer = QString())
{
    QList<QCPItemText *> texts;
    for (int i = 0; i < plot->itemCount(); ++i) {
        auto *text = qobject_cast<QCPItemText *>(plot->item(i));
        if (text && (layer.isEmpty() || text->layer()->name() == layer))
            texts << text;
    }
    return texts;
}

// A press that carries the left button, then a release with no button still held. Both are sent
// straight to the widget, so no real pointer moves.
void click(QWidget *target, const QPointF &pos)
{
    sendMouse(target, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
    sendMouse(target, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
}

// Sends a wheel event straight to the widget, with an angle delta only on the vertical and no
// pixel delta; 120 is one notch forward and -120 one back. The global position is mapped from pos,
// so handlers reading either one agree.
void wheel(QWidget *target, const QPointF &pos, int delta)
{
    QWheelEvent event(pos, target->mapToGlobal(pos.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

// Counts the rows whose column 1 (the record type, the column the tests also read from the store)
// equals type exactly, so ARM never counts a PARM or XARM row.
int rowsOfTypeInTable(QAbstractItemModel *model, const QString &type)
{
    int n = 0;
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->index(r, 1).data().toString() == type)
            ++n;
    }
    return n;
}

// The window on the operator's smaller screen, laid out and drawn: the
// marker heights have room there, and none has to give way to another.
bool atOperatorSize(LogAnalysis &window)
{
    // The window opens full screen (titleAndLabel checks this), so its state is cleared before a
    // fixed geometry is set.
    window.setWindowState(Qt::WindowNoState);
    window.setGeometry(QRect(0, 0, 1366, 768));
    // The window system may apply the size later. This waits until both sides match, and on
    // timeout returns false so that the caller's QVERIFY fails instead of measuring a window of
    // another size.
    if (!QTest::qWaitFor([&window] { return window.width() == 1366 && window.height() == 768; }))
        return false;
    // Replotting lays the axes and text items out at the new size, so positions read afterwards
    // belong to 1366 by 768.
    window.plotWidget()->replot();
    return true;
}

} // namespace

// Qt Test runs these private slots in the order they are declared. A slot whose name ends in _data
// supplies the rows for the slot of the same name without that suffix. Every test writes its logs
// into the one temporary folder, dir.
class TestLogWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void slotsAsListed();
    void titleAndLabel_data();
    void titleAndLabel();
    void titleFitsItsRoom_data();
    void titleFitsItsRoom();
    void progressWhileParsing();
    void warningBoxThenData();
    void lossSaidInWords_data();
    void lossSaidInWords();
    void ticksOfAShortLogWithoutTheDay();
    void noLogRefused_data();
    void noLogRefused();
    void ticksCarryTheDay();
    void loadErrors_data();
    void loadErrors();
    void cancelEndsInErrorBox();
    void secondLoadDuringParse();
    void tablePane();
    void tableWindowOverALongLog();
    void tableWindowOverTheTypeFilter();
    void fitsA1366By768Screen();
    void tableTextsWhole();
    void scrollBars();
    void singleInstant();
    void gridFollowsFieldAxes();
    void axisWheel();
    void markerHeights();
    void manyMarkersEachOnce_data();
    void manyMarkersEachOnce();
    void markerLabelsInsideTheFrame();
    void markerTexts_data();
    void markerTexts();
    void markerTextsOfFirmware_data();
    void markerTextsOfFirmware();
    void modesOfEachBoot();
    void bootsNamedOnTheirLines();
    void layerCheckBoxes_data();
    void layerCheckBoxes();
    void typeFilter_data();
    void typeFilter();
    void filterListSearch();
    void realLogsLoad_data();
    void realLogsLoad();
    void unitWithDotPlots();
    void colours();
    void contextMenuIsEmpty();
    void secondLoadForgetsTheFirst();
    void tool_data();
    void tool();

private:
    // One temporary folder for the whole suite, created with the suite object and removed with it;
    // every test writes its logs here.
    QTemporaryDir dir;
};

void TestLogWindow::initTestCase()
{
    // After the test library's own handler, so that warnings still reach it.
    installQuietHandler();
    // If the folder could not be made, a failed verify in initTestCase stops the whole suite here,
    // instead of each test failing on its own.
    QVERIFY(dir.isValid());
}

void TestLogWindow::slotsAsListed()
{
    // LogAnalysis's own slots, written as moc normalises them: parameter types without names, the
    // pointer star bound to its type, and no spaces after commas.
    const QStringList expected = {
        "setTablePos(double)", "rangeCursorsMoving()", "cursorRangeChange()", "LogViewClose()",
        "hideTableView(bool)", "showValueUnderMouseClicked(bool)", "logLoadingStarted()",
        "logLoadingProgress(qlonglong,qlonglong)", "logLoadingError(QString)",
        "logLoadingDone(LogDataStatus)", "logLoadingThreadTerminated()",
        "logLoadingProgressDialogCanceled()", "modeCheckboxClicked(bool)", "errorCheckboxClicked(bool)",
        "eventCheckboxClicked(bool)", "msgCheckboxClicked(bool)", "verticalScrollMoved(int)",
        "horizontalScrollMoved(int)", "xAxisChanged(QCPRange)", "itemEnabled(QString)",
        "itemDisabled(QString)", "indexTypeCheckBoxClicked(bool)",
        "filterItemChanged(QTreeWidgetItem*,int)", "filterAcceptClicked()", "filterCancelClicked()",
        "filterSelectAllClicked()", "filterSelectInvertClicked()",
        "selectedRowChanged(QModelIndex,QModelIndex)", "exportAsciiLogClicked()", "exportKmlClicked()",
        "doExport(bool,double)", "graphControlsButtonClicked()",
        "graphColorsChanged(QMap<QString,QColor>)", "generateDistinctColors(int)",
        "contextMenuRequest(QPoint)", "insertSimpleCursor()", "insertRangeCursors()",
        "removeSimpleCursor()", "removeRangeCursors()", "plotMouseMove(QMouseEvent*)",
        "resetValueScaling()", "enableRangeCursor(bool)", "enableTableCursor(bool)",
        "storeGraphSettingsPressed()", "applyGraphSettingsPressed()", "showMapViewClicked()",
        "showRangeValuesTooltip()"};
    const QMetaObject &mo = LogAnalysis::staticMetaObject;
    QStringList slotList;
    // Starting at methodOffset leaves out the slots inherited from the base classes, so only the
    // slots LogAnalysis declares are listed. moc keeps them in declaration order, which is why the
    // list compare below also checks their order.
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i) {
        if (mo.method(i).methodType() == QMetaMethod::Slot)
            slotList << QString::fromLatin1(mo.method(i).methodSignature());
    }
    // The count is checked first, so a slot gained or lost shows as a plain number before the
    // longer list differs.
    QCOMPARE(slotList.size(), 47);
    QCOMPARE(slotList, expected);
    // The slot's return type: colours calls generateDistinctColors directly and uses the list it
    // returns.
    QCOMPARE(QString::fromLatin1(mo.method(mo.indexOfSlot("generateDistinctColors(int)")).typeName()),
             QStringLiteral("QList<QColor>"));
}

void TestLogWindow::titleAndLabel_data()
{
    QTest::addColumn<bool>("withFolder");
    // A full path first, then the bare name, which the test resolves from the log's own folder by
    // changing the working folder.
    QTest::newRow("full path") << true;
    QTest::newRow("name without a folder") << false;
}

void TestLogWindow::titleFitsItsRoom_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("addition");
    QTest::addColumn<int>("width");
    // The rows run from a short name with plenty of room to a long name with no addition in only
    // 150 pixels. The checks below cover both outcomes, the title whole or its middle cut.
    QTest::newRow("room for all") << "fwchange1.bin" << " (2 boots in this log)" << 600;
    QTest::newRow("a long name, two boots") << "2024-05-06 flight of the survey drone over the quarry.bin"
                                            << " (2 boots in this log)" << 300;
    QTest::newRow("a long name, one boot") << "2024-05-06 flight of the survey drone over the quarry.bin" << ""
                                           << 150;
}

// The title bar's file title keeps its end whole (how many boots), a name
// too long for the rest losing its middle, and never needs more than its room.
void TestLogWindow::titleFitsItsRoom()
{
    QFETCH(QString, name);
    QFETCH(QString, addition);
    QFETCH(int, width);
    // The same metrics go to fittedFileTitle and to the width checks, so the bound is judged by
    // the measure the function fitted to.
    const QFontMetrics metrics(QApplication::font());
    const QString whole = QStringLiteral("- ") + name + addition;
    const QString shown = LogAnalysis::fittedFileTitle(metrics, name, addition, width);
    QVERIFY2(shown.endsWith(addition), qPrintable(shown));
    QVERIFY2(shown.startsWith(QStringLiteral("- ")), qPrintable(shown));
    QVERIFY2(metrics.horizontalAdvance(shown) <= width, qPrintable(shown));
    // When the whole title fits, nothing may be cut; only when it does not fit must the name give
    // way.
    if (metrics.horizontalAdvance(whole) <= width) {
        QCOMPARE(shown, whole);
    } else {
        // Its start and its end, its middle given way.
        QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
        // The first two characters of the name must survive, so the name's start is kept as well
        // as the addition at its end.
        QVERIFY2(shown.contains(name.left(2)), qPrintable(shown));
    }
}

void TestLogWindow::titleAndLabel()
{
    QFETCH(bool, withFolder);
    // steps(0, 3, 1) gives four rows, the count checked against the store below.
    const QString path = writeLog(dir, QStringLiteral("00000042.BIN"), valueLog(steps(0, 3, 1)));
    // The parser opens a name without a folder in the working folder.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    Operator op;
    LogAnalysis window;
    // Called on a window that is not open yet: loadLog itself shows the window, which is full
    // screen by the end of the test.
    window.loadLog(withFolder ? path : QStringLiteral("00000042.BIN"));
    // Title and label are set by loadLog at once, before the parse has finished.
    QCOMPARE(window.windowTitle(), QStringLiteral("Log Analyzer - 00000042.BIN"));
    QCOMPARE(window.form().selectedFileLable->text(), QStringLiteral("- 00000042.BIN"));
    // The result is kept and the working folder is restored before it is verified. A failed
    // QVERIFY returns from the function, and would otherwise leave every later test running in the
    // suite's folder.
    const bool loaded = waitLoaded(window);
    QDir::setCurrent(previous);
    QVERIFY(loaded);
    // A clean log answers no box.
    QVERIFY(op.seen.isEmpty());
    // The store keeps the name without its folder even when the log was opened by its full path;
    // both rows compare with the bare name.
    QCOMPARE(window.logStore()->sourceFile(), QStringLiteral("00000042.BIN"));
    QCOMPARE(window.logStore()->rowCount(), 4);
    // The form as built: texts, hidden marker layers made visible by the load.
    QCOMPARE(window.form().marovineUsername->text(), QStringLiteral("Log Analyzer"));
    QCOMPARE(window.form().rangeCursorCheckBox->text(), QStringLiteral("Show Range"));
    QCOMPARE(window.form().filterAcceptPushButton->text(), QStringLiteral("Apply"));
    // The zoom bar runs from 1 to 100; scrollBars and singleInstant show 100 as the whole log in
    // view.
    QCOMPARE(window.form().verticalScrollBar->minimum(), 1);
    QCOMPARE(window.form().verticalScrollBar->maximum(), 100);
    QVERIFY(!window.windowIcon().isNull());
    QVERIFY(window.isFullScreen());
}

void TestLogWindow::progressWhileParsing()
{
    // ParseGate is created before openLog. waitReached then confirms that the parser is held, so
    // the progress dialog is still up while the progress slot is called by hand below.
    const QString path = writeLog(dir, QStringLiteral("progress.bin"), valueLog(steps(0, 50, 1)));
    ParseGate gate;
    Operator op;
    auto window = openLog(path);
    QVERIFY(gate.waitReached());
    QTRY_VERIFY(window->progressDialog() && window->progressDialog()->isVisible());
    QProgressDialog *dialog = window->progressDialog();
    QCOMPARE(dialog->labelText(), QStringLiteral("Loading File"));
    // 512 of 2048 gives 512 × 100 / 2048 = 25 percent.
    window->logLoadingProgress(512, 2048);
    QCOMPARE(dialog->value(), 25);
    // Nothing to divide by: the dialog keeps what it showed.
    window->logLoadingProgress(100, 0);
    QCOMPARE(dialog->value(), 25);
    gate.release();
    QVERIFY(waitLoaded(*window));
    // The same dialog object, checked after the load, is hidden once the parse has finished.
    QVERIFY(!dialog->isVisible());
    QVERIFY(op.seen.isEmpty());
}

void TestLogWindow::warningBoxThenData()
{
    DataFlashWriter w;
    w.fmt(128, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
    w.fmt(40, "VAL", "Qf", "TimeUS,V");
    // The BAD format claims 20 bytes a row, while its fields take 15. The expected box below
    // states both numbers, and the parse still goes on with VAL.
    w.fmt(41, "BAD", "Qf", "TimeUS,W", false, 20); // a length its fields do not take
    for (int i = 0; i < 5; ++i) {
        w.data(40, "Qf", {micros(i), float(i)});
        w.data(41, "Qf", {micros(i), float(i)});
    }
    const QString path = writeLog(dir, QStringLiteral("lying.bin"), w.bytes);
    Operator op;
    auto window = openLog(path);
    QVERIFY(waitLoaded(*window));
    // Exactly one box: the damage is reported once, as a warning, and the load still completes.
    QCOMPARE(op.seen.size(), 1);
    QCOMPARE(op.seen.first().title, QStringLiteral("Warning"));
    QCOMPARE(op.seen.first().text,
             QStringLiteral("The log is damaged. Only what could be read is shown:\n"
                            "BAD: not read, 5 rows left out (its format record gives each row 20 bytes, "
                            "its fields take 15)."));
    // The box offers only an Ok button; Operator records the buttons it was shown.
    QCOMPARE(op.seen.first().buttons, QStringList{"Ok"});
    QVERIFY(window->isVisible());
    // Only VAL's 5 rows reach the store; BAD's 5 rows are left out, as the box says.
    QCOMPARE(window->logStore()->rowCount(), 5);
    // enableItem ticks the field in the tree as an operator would, and that adds the graph.
    window->form().dataSelectionScreen->enableItem(QStringLiteral("VAL.V"));
    // graphs() maps a field path to the pair of its value axis and its graph; the graph holds all
    // 5 points.
    QCOMPARE(window->graphs().value(QStringLiteral("VAL.V")).second->dataCount(), 5);
}

void TestLogWindow::lossSaidInWords_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QStringList>("words"); // in the one box; none: no box
    QTest::addColumn<double>("end");        // the last time plotted, log seconds

    // 901 rows, from 0 to 9 s every 10 ms, reused as each boot of the joined rows.
    const QByteArray steady = valueLog(steps(0, 9, 0.01));
    QTest::newRow("valid") << steady << QStringList() << 9.0;
    // Two boots: the second drawn from where the first ends; a boot is no loss.
    QTest::newRow("joined") << steady + steady << QStringList() << 18.0;
    // The second boot an older firmware's, stamped in milliseconds: drawn
    // on the same axis in seconds, neither a thousand times longer nor apart.
    QTest::newRow("joined, the second on a clock of milliseconds") << steady + [] {
        DataFlashWriter w;
        // This boot's FMT format lists no Columns field, and its VAL row has a 32-bit TimeMS stamp
        // in place of TimeUS.
        w.fmt(128, "FMT", "BBnNZ", "Type,Length,Name,Format");
        w.fmt(40, "VAL", "If", "TimeMS,V");
        for (const auto &row : steps(0, 9, 0.01))
            w.data(40, "If", {quint64(std::llround(row.first * 1e3)), row.second});
        return w.bytes;
    }() << QStringList() << 18.0;
    // The same id is defined twice with the same format, then one row at 1 s: no box is expected,
    // and the log ends at 1 s.
    QTest::newRow("doubled format") << [] {
        DataFlashWriter w;
        w.fmt(128, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
        w.fmt(40, "VAL", "Qf", "TimeUS,V");
        w.fmt(40, "VAL", "Qf", "TimeUS,V");
        w.data(40, "Qf", {micros(1), 1.0f});
        return w.bytes;
    }() << QStringList() << 1.0;
    // With four bytes taken off, the last VAL record is incomplete. The rows before it load up to
    // 8.99 s, and the one box names the cut and the type whose record it falls in.
    QTest::newRow("cut") << steady.left(steady.size() - 4) << QStringList{"The log is cut", "record of VAL"} << 8.99;
    QTest::newRow("stamp damaged") << [] {
        QVector<QPair<double, double>> rows = steps(0, 9, 0.01);
        // Row 400 (at 4 s) gets a stamp far from its neighbours. The log must still end at 9 s,
        // and the box must count that one VAL row.
        rows[400].first = 30064835.0;
        return valueLog(rows);
    }() << QStringList{"1 rows whose time stamp disagrees with the rows around it", "VAL 1"} << 9.0;
}

// A file of no log record (empty, a telemetry log named .bin) is refused in
// the words of the tools, not shown as an empty or damaged log.
void TestLogWindow::noLogRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    // Some file content that the test expects to be refused as holding no log; the length of the
    // file goes into the expected words.
    QByteArray tlog;
    for (int i = 0; i < 400; ++i)
        tlog += QByteArray::fromHex("0000000000000001fd0900000001010000000000000000000203510403") + char(i);
    QTest::newRow("a telemetry log") << tlog;
}

void TestLogWindow::noLogRefused()
{
    QFETCH(QByteArray, bytes);
    const QString path = writeLog(dir, QStringLiteral("nolog.bin"), bytes);
    Operator op;
    auto window = openLog(path);
    // No load completes here, so the test waits for the box itself; the long timeout leaves room
    // for the parser to read the whole file before it refuses it.
    QTRY_VERIFY_WITH_TIMEOUT(!op.seen.isEmpty(), 60000);
    QCOMPARE(op.seen.size(), 1);
    QCOMPARE(op.seen.first().title, QStringLiteral("Error"));
    // noLogText builds the expected words from the path and the size, so the window and the test
    // share one wording. The contains check still pins the phrase itself.
    QCOMPARE(op.seen.first().text, LogDataStatus::noLogText(path, bytes.size()));
    QVERIFY(op.seen.first().text.contains(QStringLiteral("holds no log (")));
    // A refused file leaves the window unloaded.
    QVERIFY(!window->isLoaded());
}

void TestLogWindow::lossSaidInWords()
{
    QFETCH(QByteArray, log);
    QFETCH(QStringList, words);
    QFETCH(double, end);
    const QString path = writeLog(dir, QStringLiteral("loss.bin"), log);
    Operator op;
    auto window = openLog(path);
    QVERIFY(waitLoaded(*window));
    // No box for a clean log; exactly one box for a damaged one.
    QCOMPARE(op.seen.size(), words.isEmpty() ? 0 : 1);
    // Every expected phrase must appear in that one box.
    for (const QString &word : words)
        QVERIFY2(op.seen.first().text.contains(word), qPrintable(op.seen.first().text));
    // The end is compared in log seconds, within 1e-6 to allow for floating point.
    QVERIFY(qAbs(window->logStore()->endSeconds() - end) < 1e-6);
    // xMaximum is whole seconds, and may be at most one above the end; for the cut log, which ends
    // at 8.99 s, that allows 9.
    QVERIFY(window->xMaximum() <= qint64(end) + 1);
}

void TestLogWindow::ticksOfAShortLogWithoutTheDay()
{
    // A four-minute log from its boot: the view's margin before 0 s is no
    // other day, the ticks read in clock time alone and do not overlap.
    const QString path = writeLog(dir, QStringLiteral("short.bin"), valueLog(steps(0, 240, 1)));
    Operator op;
    auto window = openLog(path);
    QVERIFY(waitLoaded(*window));
    // Taken out of full screen to a fixed 800 by 600 and replotted, so the tick labels are worked
    // out for a known width.
    window->resize(800, 600);
    window->plotWidget()->replot();
    const QVector<QString> labels = window->timeAxis()->tickVectorLabels();
    QVERIFY(!labels.isEmpty());
    for (const QString &label : labels)
        QVERIFY2(!label.contains(QStringLiteral("day")), qPrintable(label));
}

void TestLogWindow::ticksCarryTheDay()
{
    // A log of thirty hours: ticks across midnight name their day.
    QVector<QPair<double, double>> rows;
    // 1801 rows a minute apart, from 0 to 108000 s, which is 30 hours.
    for (int minute = 0; minute <= 30 * 60; ++minute)
        rows << qMakePair(minute * 60.0, double(minute));
    const QString path = writeLog(dir, QStringLiteral("days.bin"), valueLog(rows));
    Operator op;
    auto window = openLog(path);
    QVERIFY(waitLoaded(*window));
    QVERIFY(op.seen.isEmpty());
    // The whole 30 hours is in view.
    window->timeAxis()->setRange(0, 30 * 3600);
    window->plotWidget()->replot();
    const QVector<QString> labels = window->timeAxis()->tickVectorLabels();
    QVERIFY(!labels.isEmpty());
    // Either label is accepted, because which one appears depends on the step the ticker picks for
    // this width.
    QVERIFY2(labels.contains(QStringLiteral("day 2 00:00:00")) || labels.contains(QStringLiteral("day 1 12:00:00")),
             qPrintable(QStringList(labels.toList()).join(QLatin1Char('|'))));
    // Dropping duplicates must leave as many labels as before: no two ticks read the same.
    QStringList unique = labels.toList();
    unique.removeDuplicates();
    QCOMPARE(unique.size(), labels.size());
    // Once the range crosses days, every label names its day, the first day's labels included.
    for (const QString &label : labels)
        QVERIFY2(label.startsWith(QStringLiteral("day ")), qPrintable(label));
    // Within one day the ticks stay clock times.
    window->timeAxis()->setRange(3600, 7200);
    window->plotWidget()->replot();
    for (const QString &label : window->timeAxis()->tickVectorLabels())
        QVERIFY2(!label.startsWith(QStringLiteral("day ")), qPrintable(label));
    // 86400 + 3723 is one day plus 1 h 2 min 3 s. Days count from 1, so this reads "day 2
    // 01:02:03"; with the day flag off, 3723 reads 01:02:03.
    QCOMPARE(LogTimeTicker::label(86400.0 + 3723.0, true), QStringLiteral("day 2 01:02:03"));
    QCOMPARE(LogTimeTicker::label(3723.0, false), QStringLiteral("01:02:03"));
    // Within one second the ticks carry the digits that tell them apart.
    window->timeAxis()->setRange(3600, 3601.5);
    window->plotWidget()->replot();
    const QVector<QString> fine = window->timeAxis()->tickVectorLabels();
    // 1.5 s of range gives at least three ticks, which must all differ and show a decimal point.
    QVERIFY(fine.size() >= 3);
    QCOMPARE(QSet<QString>(fine.begin(), fine.end()).size(), fine.size());
    QVERIFY2(fine.first().contains(QLatin1Char('.')), qPrintable(fine.first()));
    // The third argument asks for two decimals, so 3723.25 keeps its .25.
    QCOMPARE(LogTimeTicker::label(3723.25, false, 2), QStringLiteral("01:02:03.25"));
    // 59.6 s without decimals reads 00:00:59, not 00:01:00: the seconds are cut, not rounded.
    QCOMPARE(LogTimeTicker::label(59.6, false), QStringLiteral("00:00:59"));
}

void TestLogWindow::loadErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("create");
    QTest::addColumn<QString>("text");
    // The file is never written and its folder does not exist; %1 in the expected text is filled
    // with the path.
    QTest::newRow("missing file") << "missing/none.bin" << false << "Unable to open log file (%1)";
    // A real log is written under a .txt name and refused by the name alone.
    QTest::newRow("not a .bin name")
        << "notes.txt" << true
        << "Unable to detect file type from filename. Only DataFlash logs with a .bin extension are read";
}

void TestLogWindow::loadErrors()
{
    QFETCH(QString, name);
    QFETCH(bool, create);
    QFETCH(QString, text);
    // Only the row that needs a file writes a log; the other just names a path in the suite
    // folder.
    const QString path = create ? writeLog(dir, name, valueLog(steps(0, 3, 1))) : dir.filePath(name);
    Operator op;
    auto window = openLog(path);
    // The window shows first; the error arrives later from the load.
    QVERIFY(window->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(op.seen.size(), 1, 30000);
    QCOMPARE(op.seen.first().title, QStringLiteral("Error"));
    // Only texts that hold the placeholder get the path filled in.
    QCOMPARE(op.seen.first().text, text.contains(QLatin1String("%1")) ? text.arg(path) : text);
    QCOMPARE(op.seen.first().buttons, QStringList{"Ok"});
    // After the error the window closes itself.
    QTRY_VERIFY(!window->isVisible());
    QVERIFY(!window->isLoaded());
}

void TestLogWindow::cancelEndsInErrorBox()
{
    // 401 rows, every half second from 0 to 200 s, held at the gate so the Cancel click comes
    // during the parse.
    const QString path = writeLog(dir, QStringLiteral("cancelled.bin"), valueLog(steps(0, 200, 0.5)));
    ParseGate gate;
    Operator op;
    auto window = openLog(path);
    QVERIFY(gate.waitReached());
    QTRY_VERIFY(window->progressDialog() && window->progressDialog()->isVisible());
    QPushButton *cancel = nullptr;
    // The dialog's Cancel button is found by its text among the dialog's child buttons and clicked
    // as an operator would.
    for (QPushButton *button : window->progressDialog()->findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String("Cancel"))
            cancel = button;
    }
    QVERIFY(cancel);
    // The click comes while the parser is held, so the cancel is already in place when the parse
    // goes on.
    cancel->click();
    gate.release();
    QTRY_COMPARE_WITH_TIMEOUT(op.seen.size(), 1, 30000);
    QCOMPARE(op.seen.first().title, QStringLiteral("Error"));
    // A cancel ends in an error box with these words, and the window then closes unloaded.
    QCOMPARE(op.seen.first().text, QStringLiteral("Log loading Canceled"));
    QTRY_VERIFY(!window->isVisible());
    QVERIFY(!window->isLoaded());
}

void TestLogWindow::secondLoadDuringParse()
{
    // The first log has 201 rows over 0 to 100 s; the second has 11 rows, one a second from 10 to
    // 20 s.
    const QString first = writeLog(dir, QStringLiteral("first.bin"), valueLog(steps(0, 100, 0.5)));
    const QString second = writeLog(dir, QStringLiteral("second.bin"), valueLog(steps(10, 20, 1)));
    ParseGate gate;
    Operator op;
    auto window = openLog(first);
    QVERIFY(gate.waitReached());
    QTRY_VERIFY(window->progressDialog());
    // The second log is asked for while the first parse is still held at the gate.
    window->loadLog(second);
    // The first parse goes on now, is stopped and reports its cancel to nobody.
    gate.release();
    QVERIFY(waitLoaded(*window));
    // The wait gives the stopped first parse time for any late box or data; none may arrive.
    QTest::qWait(200);
    QVERIFY(op.seen.isEmpty());
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Log Analyzer - second.bin"));
    // Only the second log is shown: 11 rows, with its span of 10 to 20 s.
    QCOMPARE(window->logStore()->rowCount(), 11);
    QCOMPARE(window->xMinimum(), 10);
    QCOMPARE(window->xMaximum(), 20);
    // Once both parses have ended, no parser thread is left.
    QTRY_VERIFY(!window->parserThread());
}

void TestLogWindow::tablePane()
{
    // steps(0, 9, 1) gives 10 rows, all of which fit in the table.
    const QString path = writeLog(dir, QStringLiteral("table.bin"), valueLog(steps(0, 9, 1)));
    auto window = openLog(path);
    QVERIFY(waitLoaded(*window));
    Ui_LogAnalysis &ui = window->form();
    // Loaded, the table is open with all its rows: plot and table share the
    // height (each keeps at least its minimum).
    QVERIFY(ui.msgDisplayCheckBox->isChecked());
    // The view shows tableShownModel, the row window over the table's model.
    QCOMPARE(ui.tableWidget->model(), window->tableShownModel());
    QCOMPARE(ui.tableWidget->model()->rowCount(), 10);
    auto shared = [&ui] {
        const QList<int> sizes = ui.splitter->sizes();
        // The table pane must be open and hold at least a third of the splitter's total height.
        return sizes.value(1) > 0 && sizes.value(1) * 3 >= sizes.value(0) + sizes.value(1);
    };
    QVERIFY(shared());
    // "Data table" collapses it and opens it again.
    ui.msgDisplayCheckBox->click();
    // A size of zero means the pane is collapsed.
    QCOMPARE(ui.splitter->sizes().value(1), 0);
    ui.msgDisplayCheckBox->click();
    QVERIFY(shared());
}

// A log longer than the table's window: the view holds the window's rows
// only, and scrolling, the table cursor and a chosen row reach every row of
// the log (here a window of 100 rows over 1,000).
void TestLogWindow::tableWindowOverALongLog()
{
    const QString path = writeLog(dir, QStringLiteral("long.bin"), valueLog(steps(0, 999, 1)));
    // openLog's second argument gives a row window of 100 rows over a log of 1000.
    auto window = openLog(path, 100);
    QVERIFY(waitLoaded(*window));
    // Shown and exposed, so the view has a viewport and the scroll bar a range.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const int total = window->logStore()->rowCount();
    QCOMPARE(total, 1000);
    QTableView *table = window->form().tableWidget;
    TableRowWindow *rows = window->tableShownModel();
    // The tester follows the row window through every move below and fails the test on any
    // inconsistent signal or index.
    QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(table->model(), rows);
    QCOMPARE(rows->rowCount(), 100);
    QCOMPARE(table->verticalHeader()->count(), 100);
    // With ScrollPerItem, bar values are row numbers within the window, which is why the bar's
    // maximum can be compared with the store row at the top.
    QCOMPARE(table->verticalScrollMode(), QAbstractItemView::ScrollPerItem);
    // Maps the row drawn at the viewport's top-left back to its row in the store.
    const auto storeRowAtTop = [&] { return window->storeIndexOf(table->indexAt(QPoint(1, 1))).row(); };

    // Scrolled to the window's end, the window moves on and the row scrolled
    // to stays at the top; scrolling on reaches the log's last row.
    QScrollBar *bar = table->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    // wanted is a row of the first window, whose firstRow is 0 here, so it is also a store row.
    const int wanted = bar->maximum();
    bar->setValue(wanted);
    QVERIFY(rows->firstRow() > 0);
    QCOMPARE(storeRowAtTop(), wanted);
    // Each push to the end moves the window on; the cap of 100 pushes keeps a window that stops
    // moving from looping for ever.
    for (int step = 0; step < 100 && rows->firstRow() + rows->rowCount() < total; ++step)
        bar->setValue(bar->maximum());
    QCOMPARE(rows->firstRow() + rows->rowCount(), total);
    table->scrollToBottom();
    // Two pixels above the viewport's bottom lies the last row drawn, which must be the log's last
    // row, 999.
    QCOMPARE(window->storeIndexOf(table->indexAt(QPoint(1, table->viewport()->height() - 2))).row(), total - 1);
    // The window's last row shows the same text as the store's last row.
    QCOMPARE(rows->data(rows->index(rows->rowCount() - 1, 0)).toString(),
             window->logStore()->index(total - 1, 0).data().toString());

    // The table cursor brings the window back to the row of its time.
    window->enableTableCursor(true);
    // Rows are one second apart from 0 s, so 20 s is store row 20 and 870 s is store row 870.
    window->setTablePos(20.0);
    QCOMPARE(window->storeIndexOf(table->currentIndex()).row(), 20);
    // A window row is its store row minus firstRow.
    QCOMPARE(table->currentIndex().row(), 20 - rows->firstRow());
    window->setTablePos(870.0);
    QCOMPARE(window->storeIndexOf(table->currentIndex()).row(), 870);
    // The cursor's row must be drawn within the viewport, not just be current.
    QVERIFY(table->visualRect(table->currentIndex()).intersects(table->viewport()->rect()));
    // A row chosen in a moved window puts the cursor at that row's time.
    const int chosen = rows->firstRow() + 10;
    table->setCurrentIndex(rows->index(10, 0));
    QCOMPARE(window->tableCursorItem()->cursorPos(), double(chosen));
}

// With a type filter the window runs over the rows the filter keeps: 100 of
// its 600, then, the filter taken away, over the log's 1,200 again.
void TestLogWindow::tableWindowOverTheTypeFilter()
{
    // 600 VAL rows at whole seconds and 600 OTH rows half a second later, so store rows alternate:
    // VAL on even rows and OTH on odd ones.
    DataFlashWriter w;
    w.fmt(128, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
    w.fmt(40, "VAL", "Qf", "TimeUS,V");
    w.fmt(41, "OTH", "Qf", "TimeUS,W");
    for (int i = 0; i < 600; ++i) {
        w.data(40, "Qf", {micros(i), float(i)});
        w.data(41, "Qf", {micros(i + 0.5), float(-i)});
    }
    const QString path = writeLog(dir, QStringLiteral("two.bin"), w.bytes);
    auto window = openLog(path, 100);
    QVERIFY(waitLoaded(*window));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QSharedPointer<LogdataStorage> store = window->logStore();
    QCOMPARE(store->rowCount(), 1200);
    QTableView *table = window->form().tableWidget;
    TableRowWindow *rows = window->tableShownModel();
    QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QTreeWidget *list = window->form().filterSelectTreeWidget;
    // Sets the check state of the type's entry in the filter list; nothing changes in the table
    // until Apply is clicked.
    auto tick = [list](const QString &type, bool on) {
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            if (list->topLevelItem(i)->text(0) == type)
                list->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        }
    };
    tick(QStringLiteral("OTH"), false);
    window->form().filterAcceptPushButton->click();
    // tableModel is the filtered model: the 600 VAL rows.
    QCOMPARE(window->tableModel()->rowCount(), 600);
    QCOMPARE(table->model(), rows);
    QCOMPARE(rows->rowCount(), 100);
    // An applied filter starts the window again at row 0.
    QCOMPARE(rows->firstRow(), 0);
    // Maps a shown index back to its store row and reads that row's type from column 1.
    const auto typeOf = [&](const QModelIndex &shown) {
        return store->index(window->storeIndexOf(shown).row(), 1).data().toString();
    };
    QCOMPARE(typeOf(rows->index(0, 0)), QStringLiteral("VAL"));
    // Scrolled on to the end: the last row is the log's last VAL row.
    QScrollBar *bar = table->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    for (int step = 0; step < 100 && rows->firstRow() + rows->rowCount() < 600; ++step)
        bar->setValue(bar->maximum());
    QCOMPARE(rows->firstRow() + rows->rowCount(), 600);
    const QModelIndex last = rows->index(rows->rowCount() - 1, 0);
    QCOMPARE(typeOf(last), QStringLiteral("VAL"));
    // VAL rows sit at even store rows, so the last one is 2 × 599 = 1198.
    QCOMPARE(window->storeIndexOf(last).row(), 1198);
    // The filter taken away: the window starts again over the whole log.
    tick(QStringLiteral("OTH"), true);
    window->form().filterAcceptPushButton->click();
    QCOMPARE(rows->firstRow(), 0);
    QCOMPARE(rows->rowCount(), 100);
    // With the filter off, window row 1 is store row 1, which is an OTH row.
    QCOMPARE(window->storeIndexOf(rows->index(1, 0)).row(), 1);
    QCOMPARE(typeOf(rows->index(1, 0)), QStringLiteral("OTH"));
}

// On a 1366 x 768 screen the window lies within the screen with every part in
// sight: the plot, the table pane, the options and the field tree with every
// field name whole.
void TestLogWindow::fitsA1366By768Screen()
{
    // The real log brings the long field names this check is about; without it, a small written
    // log keeps the test running.
    const bool real = QFile::exists(testdata(QStringLiteral("plane-4.2.3.bin")));
    const QString path = real ? testdata(QStringLiteral("plane-4.2.3.bin"))
                              : writeLog(dir, QStringLiteral("fit.bin"), valueLog(steps(0, 9, 1)));
    auto window = openLog(path);
    QVERIFY(waitLoaded(*window));
    const QRect area(0, 0, 1366, 768);
    window->setWindowState(Qt::WindowNoState);
    // fitInto lays the window into the area; QTRY waits for the window system to apply it.
    window->fitInto(area);
    QTRY_VERIFY(area.contains(window->geometry()));
    QApplication::processEvents();
    Ui_LogAnalysis &ui = window->form();
    auto inSight = [&window](QWidget *part) {
        // A part is in sight when it is visible, not empty, and wholly inside the window's rect,
        // measured in the window's coordinates.
        const QRect r(part->mapTo(window.get(), QPoint(0, 0)), part->size());
        return part->isVisible() && !r.isEmpty() && window->rect().contains(r);
    };
    QVERIFY(inSight(ui.dataSelectionScreen));
    QVERIFY(inSight(ui.verticalLayoutWidget)); // the options
    QVERIFY(inSight(ui.layoutWidget));         // the table pane
    QVERIFY(inSight(window->plotWidget()));
    QTreeWidget *tree = ui.dataSelectionScreen->tree();
    QVERIFY(tree->topLevelItemCount() > 0);
    tree->expandAll();
    QApplication::processEvents();
    // Each name ends within the tree's view: its indentation, check box and
    // whole text.
    const QAbstractItemModel *model = tree->model();
    // A std::function so that the lambda can call itself for each item's children.
    std::function<void(const QModelIndex &)> check = [&](const QModelIndex &parent) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            // The item's visual left edge plus its size hint is where its check box and whole name
            // end.
            const int end = tree->visualRect(index).left() + tree->sizeHintForIndex(index).width();
            QVERIFY2(end <= tree->viewport()->width(),
                     qPrintable(QStringLiteral("%1 ends at %2 of %3")
                                    .arg(index.data().toString())
                                    .arg(end)
                                    .arg(tree->viewport()->width())));
            check(index);
        }
    };
    check(QModelIndex());
}

// Parameter names as long as they get stand whole in the table, at the
// start and after a scroll down to rows of another length.
void TestLogWindow::tableTextsWhole()
{
    DataFlashWriter w;
    w.fmt(128, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
    w.fmt(40, "VAL", "Qf", "TimeUS,V");
    w.fmt(41, "PARM", "QNf", "TimeUS,Name,Value");
    const QList<QByteArray> names = {"FORMAT_VERSION", "SYSID_THISMAV", "COMPASS_ORIENT3", "BATT_FS_CRT_ACT"};
    int n = 0;
    // 60 rounds of four names give 240 PARM and 240 VAL rows, stamped n × 0.1 s from 0 to 23.9 s.
    for (int round = 0; round < 60; ++round) {
        for (const QByteArray &name : names) {
            w.data(41, "QNf", {micros(n * 0.1), name, 1.0});
            w.data(40, "Qf", {micros(n * 0.1), double(n)});
            ++n;
        }
    }
    // The longest name is the log's last row, at 24 s, so only the scroll to the bottom brings it
    // into view.
    w.data(41, "QNf", {micros(n * 0.1), QByteArray("WPNAV_SPEED_DN_X"), 1.0});
    const QString path = writeLog(dir, QStringLiteral("params.bin"), w.bytes);
    // Each screen size gets a window of its own, loaded afresh.
    for (const QSize screen : {QSize(1366, 768), QSize(1920, 1080)}) {
    auto window = openLog(path);
    QVERIFY(waitLoaded(*window));
    window->setWindowState(Qt::WindowNoState);
    window->fitInto(QRect(QPoint(0, 0), screen));
    QTableView *table = window->form().tableWidget;
    auto allWhole = [table](QString *cut) {
        const int top = table->rowAt(0);
        int bottom = table->rowAt(table->viewport()->height() - 1);
        // rowAt gives -1 when the rows do not reach the viewport's bottom; the last row then
        // stands in as the bottom.
        if (bottom < 0)
            bottom = table->model()->rowCount() - 1;
        for (int row = qMax(0, top); row <= bottom; ++row) {
            for (int column = 0; column < table->model()->columnCount(); ++column) {
                const QModelIndex index = table->model()->index(row, column);
                // A size hint wider than the column means the text would be cut; that text is
                // handed back for the failure message.
                if (table->sizeHintForIndex(index).width() > table->columnWidth(column)) {
                    *cut = index.data().toString();
                    return false;
                }
            }
        }
        return true;
    };
    QString cut;
    // QTRY, because the column widths may be set on a later turn of the event loop after the fit.
    QTRY_VERIFY2(allWhole(&cut), qPrintable(cut));
    table->scrollToBottom();
    QTRY_VERIFY2(allWhole(&cut), qPrintable(cut));
    // When the named environment variable points to a folder, a picture of the window at each
    // width is saved there; when it is unset, none is taken.
    const QString shots = qEnvironmentVariable("SKYHOLD_SHOT_DIR");
    if (!shots.isEmpty())
        window->grab().save(QDir(shots).filePath(QStringLiteral("logwindow-table-%1.png").arg(screen.width())));
    }
}

void TestLogWindow::scrollBars()
{
    // 201 rows, one a second from 100 to 300 s.
    const QString path = writeLog(dir, QStringLiteral("scroll.bin"), valueLog(steps(100, 300, 1)));
    auto window = openLog(path);
    QVERIFY(waitLoaded(*window));
    Ui_LogAnalysis &ui = window->form();
    QCPAxis *x = window->timeAxis();
    QCOMPARE(window->xMinimum(), 100);
    QCOMPARE(window->xMaximum(), 300);
    // The view reaches 10 s past each end of the 200 s log: 90 to 310.
    QCOMPARE(x->range().lower, 90.0);
    QCOMPARE(x->range().upper, 310.0);
    // A zoom value of 100 is the whole log in view.
    QCOMPARE(ui.verticalScrollBar->value(), 100);
    QCOMPARE(ui.horizontalScrollBar->minimum(), 100);
    QCOMPARE(ui.horizontalScrollBar->maximum(), 300);
    // The pan bar counts whole seconds from 100 to 300; its value is the view's centre, 200, and
    // its page step is the view's width, 220.
    QCOMPARE(ui.horizontalScrollBar->value(), 200);
    QCOMPARE(ui.horizontalScrollBar->pageStep(), 220);

    // Zoom: half the log's width around the present centre.
    ui.verticalScrollBar->setValue(50);
    QCOMPARE(x->range().lower, 150.0);
    QCOMPARE(x->range().upper, 250.0);
    QCOMPARE(ui.verticalScrollBar->value(), 50);
    QCOMPARE(ui.horizontalScrollBar->pageStep(), 100);

    // Pan: the bar's value becomes the centre, the width stays.
    ui.horizontalScrollBar->setValue(180);
    QCOMPARE(x->range().lower, 130.0);
    QCOMPARE(x->range().upper, 230.0);
    // The same value again changes nothing.
    window->horizontalScrollMoved(180);
    QCOMPARE(x->range().lower, 130.0);

    // A drag moves the view and the bar with it; the bar then pans from there,
    // back to where it stood before too.
    x->setRange(250, 350);
    QCOMPARE(ui.horizontalScrollBar->value(), 300);
    ui.horizontalScrollBar->setValue(180);
    QCOMPARE(x->range().lower, 130.0);
    QCOMPARE(x->range().upper, 230.0);

    // Index mode: 0 to the row count, the whole range in view.
    window->indexTypeCheckBoxClicked(false);
    QCOMPARE(window->xMinimum(), 0);
    QCOMPARE(window->xMaximum(), 201);
    QCOMPARE(x->range().lower, 0.0);
    QCOMPARE(x->range().upper, 201.0);
    QCOMPARE(ui.verticalScrollBar->value(), 100);
    QCOMPARE(ui.horizontalScrollBar->maximum(), 201);
    QCOMPARE(x->label(), QStringLiteral("Index"));
    // Back on time, the label reads Time and the view starts again at 100 s.
    window->indexTypeCheckBoxClicked(true);
    QCOMPARE(x->label(), QStringLiteral("Time"));
    QCOMPARE(x->range().lower, 100.0);
}

void TestLogWindow::singleInstant()
{
    // Every row at one instant: the x range has no width to divide by.
    QVector<QPair<double, double>> rows;
    for (int i = 0; i < 5; ++i)
        rows.append({5.0, double(i)});
    const QString path = writeLog(dir, QStringLiteral("instant.bin"), valueLog(rows));
    auto window = openLog(path);
    QVERIFY(waitLoaded(*window));
    Ui_LogAnalysis &ui = window->form();
    QCOMPARE(window->xMinimum(), 5);
    QCOMPARE(window->xMaximum(), 5);
    // A span of zero width is given one second on each side: 4 to 6.
    QCOMPARE(window->timeAxis()->range().lower, 4.0);
    QCOMPARE(window->timeAxis()->range().upper, 6.0);
    QCOMPARE(ui.verticalScrollBar->value(), 100);
    // The zoom is worked out from the log's width, here zero; the range has to stay finite and
    // centred on 5 s.
    ui.verticalScrollBar->setValue(50);
    QVERIFY(std::isfinite(window->timeAxis()->range().size()));
    QCOMPARE(window->timeAxis()->range().center(), 5.0);
    window->form().dataSelectionScreen->enableItem(QStringLiteral("VAL.V"));
    QCOMPARE(window->graphs().value(QStringLiteral("VAL.V")).second->dataCount(), 5);
}

void TestLogWindow::gridFollowsFieldAxes()
{
    const QString path = writeLog(dir, QStringLiteral("grid.bin"), valueLog(steps(0, 20, 1)));
    auto window = openLog(path);
    QVERIFY(waitLoaded(*window));
    DataSelection *fields = window->form().dataSelectionScreen;
    QCPAxisRect *rect = window->plotWidget()->axisRect(0);
    const QString a = QStringLiteral("VAL.V");
    // The time stamp field, plotted as a value, gives a second field of the same log.
    const QString b = QStringLiteral("VAL.TimeUS");
    fields->enableItem(a);
    // The message axis comes first on the left, then one axis for each plotted field.
    QCOMPARE(rect->axes(QCPAxis::atLeft).size(), 2);
    QCOMPARE(rect->axes(QCPAxis::atLeft).first(), window->messageAxis());
    QCPAxis *axisA = window->graphs().value(a).first;
    QVERIFY(dynamic_cast<LogAnalysisAxis *>(axisA));
    QCOMPARE(axisA->label(), a);
    // QCustomPlot's "gb" format: general notation, with powers of ten written in its beautiful
    // form.
    QCOMPARE(axisA->numberFormat(), QStringLiteral("gb"));
    QCOMPARE(axisA->selectableParts(), QCPAxis::SelectableParts(QCPAxis::spAxis));
    // The axis label takes the graph's pen colour, so each axis can be matched to its line.
    QCOMPARE(axisA->labelColor(), window->graphs().value(a).second->pen().color());
    QVERIFY(axisA->grid()->visible());
    // Grids of several value axes would cross: with two fields none shows.
    fields->enableItem(b);
    QCOMPARE(rect->axes(QCPAxis::atLeft).size(), 3);
    // With two fields plotted, neither field's grid shows.
    QVERIFY(!axisA->grid()->visible());
    QVERIFY(!window->graphs().value(b).first->grid()->visible());
    fields->disableItem(b);
    QCOMPARE(rect->axes(QCPAxis::atLeft).size(), 2);
    // Back to one field: its grid shows again, and the other field's graph and axis are gone.
    QVERIFY(axisA->grid()->visible());
    QVERIFY(!window->graphs().contains(b));
    QCOMPARE(window->plotWidget()->graphCount(), 1);
    // A path with no series is unticked again at once and plots nothing.
    fields->enableItem(QStringLiteral("VAL.Missing"));
    QCOMPARE(window->plotWidget()->graphCount(), 1);
}

void TestLogWindow::axisWheel()
{
    const QString path = writeLog(dir, QStringLiteral("wheel.bin"), valueLog(steps(0, 100, 1)));
    auto window = openLog(path);
    QVERIFY(waitLoaded(*window));
    window->form().dataSelectionScreen->enableItem(QStringLiteral("VAL.V"));
    QCustomPlot *plot = window->plotWidget();
    // The plot is replotted so that axis offsets are laid out before the point on the line is
    // worked out.
    plot->replot();
    QCPAxis *axis = window->graphs().value(QStringLiteral("VAL.V")).first;
    QCPAxis *x = window->timeAxis();
    // The point on the value axis's line: left of the axis rect by the axis's offset, at the
    // rect's mid-height.
    const QPointF onLine(axis->axisRect()->left() - axis->offset(), axis->axisRect()->center().y());
    // A non-negative distance from selectTest confirms that the point hits the axis.
    QVERIFY(axis->selectTest(onLine, false) >= 0);

    // Not selected: the wheel zooms the time axis, the value axis stays.
    const QCPRange valueBefore = axis->range();
    const double timeWidth = x->range().size();
    // One notch forward over an unselected axis.
    wheel(plot, onLine, 120);
    QCOMPARE(axis->range(), valueBefore);
    QVERIFY(x->range().size() < timeWidth);

    // A click on its line selects it; then the wheel zooms it alone.
    click(plot, onLine);
    QCOMPARE(axis->selectedParts(), QCPAxis::SelectableParts(QCPAxis::spAxis));
    const QCPRange timeBefore = x->range();
    struct Step
    {
        int delta;
        double factor;
    };
    // One notch forward narrows the value axis to 0.9 of its width, one back widens it to 1.1, and
    // a zero delta leaves it as it is; the time axis stays put each time.
    for (const Step step : {Step{120, 0.9}, Step{-120, 1.1}, Step{0, 1.0}}) {
        const double width = axis->range().size();
        wheel(plot, onLine, step.delta);
        // The tolerance is relative, 1e-9 of the width, so it holds at any scale.
        QVERIFY2(qAbs(axis->range().size() - width * step.factor) < 1e-9 * width,
                 qPrintable(QString::number(axis->range().size() / width)));
        QCOMPARE(x->range(), timeBefore);
    }
}

void TestLogWindow::markerHeights()
{
    // 13 mode changes, at 1 to 13 s.
    const QString path = writeLog(dir, QStringLiteral("modes.bin"), modeLog(13));
    auto window = openLog(path);
    QVERIFY(waitLoaded(*window));
    QVERIFY(atOperatorSize(*window));
    QCOMPARE(window->messages().size(), 13);
    // The expected heights on the message axis: 1 to 12 for the first twelve markers, and 1 again
    // for the thirteenth.
    const QList<double> heights = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1};
    auto check = [&](bool timeAxis) {
        const QList<QCPItemText *> texts = textItems(window->plotWidget(), QStringLiteral("MODE"));
        QCOMPARE(texts.size(), 13);
        for (int i = 0; i < texts.size(); ++i) {
            QCOMPARE(texts.at(i)->position->value(), heights.at(i));
            // Rows alternate VAL, MODE: the i-th mode change is row 2i + 1, at i + 1 s.
            QCOMPARE(texts.at(i)->position->key(), timeAxis ? i + 1.0 : 2.0 * i + 1);
            // Markers are placed against the message axis, not against any field's axis.
            QCOMPARE(texts.at(i)->position->valueAxis(), window->messageAxis());
        }
    };
    check(true);
    // After marking, the next height reads 1.
    QCOMPARE(window->nextMarkerHeight(), 1);
    // Switching to index mode marks again: keys become row numbers while the heights stay the
    // same.
    window->indexTypeCheckBoxClicked(false);
    check(false);
    QCOMPARE(window->messageAxis()->range().upper, 13.0);
    // The message axis stays hidden while its range, up to 13, holds the heights.
    QVERIFY(!window->messageAxis()->visible());
}

void TestLogWindow::manyMarkersEachOnce_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("left to load") << QString();
    QTest::newRow("axis switched to the index while marking") << QStringLiteral("index axis");
    QTest::newRow("another log opened while marking") << QStringLiteral("another log");
}

void TestLogWindow::manyMarkersEachOnce()
{
    // More mode changes than one turn of the event loop marks: the window
    // marks them over several turns, and whatever the operator does
    // meanwhile, the log shown ends with each of its markers once.
    QFETCH(QString, meanwhile);
    // 4000 mode changes, 8000 rows in all.
    const int count = 4000;
    const QString path = writeLog(dir, QStringLiteral("many-modes.bin"), modeLog(count));
    const QString other = writeLog(dir, QStringLiteral("no-modes.bin"), valueLog(steps(0, 5, 1)));
    auto window = openLog(path);
    // Waits until marking has begun (a first marker) or the load is over, so that the operator's
    // action falls while markers may still be added.
    QTRY_VERIFY_WITH_TIMEOUT(window->isLoaded() || !textItems(window->plotWidget(), QStringLiteral("MODE")).isEmpty(),
                             60000);
    if (meanwhile == QLatin1String("index axis"))
        window->indexTypeCheckBoxClicked(false);
    else if (meanwhile == QLatin1String("another log"))
        window->loadLog(other);
    QVERIFY(waitLoaded(*window));
    // Turns still pending would add to the plot after the load.
    QTest::qWait(50);

    QSet<double> expected;
    // For the other log the expected set stays empty; otherwise it holds each key on the axis in
    // force.
    if (meanwhile != QLatin1String("another log")) {
        // Rows alternate VAL, MODE: the i-th mode change is row 2i + 1, at i + 1 s.
        for (int i = 0; i < count; ++i)
            expected.insert(meanwhile == QLatin1String("index axis") ? 2.0 * i + 1 : i + 1.0);
    }
    QSet<double> keys;
    const QList<QCPItemText *> texts = textItems(window->plotWidget(), QStringLiteral("MODE"));
    for (QCPItemText *text : texts)
        keys.insert(text->position->key());
    // The number of texts must equal the number of distinct keys: no marker was added twice.
    QCOMPARE(texts.size(), expected.size());
    QCOMPARE(keys, expected);
    // The window's message list agrees with the markers drawn.
    QCOMPARE(window->messages().size(), expected.size());
}

void TestLogWindow::markerLabelsInsideTheFrame()
{
    const QString path = writeLog(dir, QStringLiteral("edge.bin"), markerLog());
    Operator op;
    auto window = openLog(path);
    QVERIFY(waitLoaded(*window));
    window->setWindowState(Qt::WindowNoState);
    // Fitted to the operator's 1366 by 768 screen so that the pixel bounds are those of that
    // layout.
    window->fitInto(QRect(0, 0, 1366, 768));
    QApplication::processEvents();
    // The last marker (5 s) at the right edge, then at the left edge.
    for (const QCPRange &range : {QCPRange(0.5, 5.02), QCPRange(4.99, 9.0)}) {
        window->timeAxis()->setRange(range);
        window->plotWidget()->replot();
        const QRect frame = window->plotWidget()->axisRect(0)->rect();
        for (QCPItemText *label : textItems(window->plotWidget())) {
            const double key = label->position->key();
            // Only labels whose key is in view are checked.
            if (key < range.lower || key > range.upper)
                continue;
            const double left = label->left->pixelPosition().x();
            const double right = label->right->pixelPosition().x();
            // One pixel of slack allows for rounding between coordinates.
            QVERIFY2(left >= frame.left() - 1 && right <= frame.right() + 1,
                     qPrintable(QStringLiteral("%1 from %2 to %3, frame %4 to %5")
                                    .arg(label->text()).arg(left).arg(right).arg(frame.left()).arg(frame.right())));
        }
    }
}

void TestLogWindow::markerTexts_data()
{
    QTest::addColumn<QString>("parm");
    QTest::addColumn<int>("vehicle");
    QTest::addColumn<QString>("firstMode");
    // Without a deciding parameter the vehicle type is 0, and the marker shows the record's own
    // fields.
    QTest::newRow("no vehicle type: the record's own text") << "" << 0 << "Mode:0 ModeNum:0 Reason:1";
    // A parameter name alone decides the vehicle type when nothing else names it.
    QTest::newRow("copter") << "ATC_RAT_RLL_P" << 2 << "STABILIZE";
    QTest::newRow("plane") << "PTCH2SRV_P" << 1 << "MANUAL";
}

// The log's vehicle from the firmware's own words (its MSG banner, or VER's
// build type), ahead of any guess from parameter names, and its mode markers
// named from that kind's table.
void TestLogWindow::markerTextsOfFirmware_data()
{
    QTest::addColumn<QString>("parm");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<int>("buildType");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("vehicle");
    QTest::addColumn<QString>("shown");
    // Columns: the parameter, the banner text, the value for VER's last field (-1 writes no VER
    // row), the mode, the expected vehicle type and the marker's expected first line.
    QTest::newRow("plane banner, 0") << "" << "ArduPlane V4.2.3 (b1a3c2d4)" << -1 << 0 << 1 << "MANUAL";
    QTest::newRow("plane banner, 25") << "" << "ArduPlane V4.5.7 (2a3dc4b7)" << -1 << 25 << 1
                                      << "LOITER ALT QLAND";
    QTest::newRow("sub banner, 19") << "" << "ArduSub V4.1.0 (5a3c2b1d)" << -1 << 19 << 12 << "MANUAL";
    // The banner decides even though the parameter points to another kind.
    QTest::newRow("sub banner after a copter's parameter")
        << "ATC_RAT_RLL_P" << "ArduSub V4.1.0 (5a3c2b1d)" << -1 << 19 << 12 << "MANUAL";
    QTest::newRow("rover banner, 15") << "" << "ArduRover V4.5.7 (2a3dc4b7)" << -1 << 15 << 10 << "GUIDED";
    // A mode number with no name in that kind's table reads as "Mode 2".
    QTest::newRow("rover banner, 2") << "" << "ArduRover V4.5.7 (2a3dc4b7)" << -1 << 2 << 10 << "Mode 2";
    QTest::newRow("copter banner, 27") << "" << "ArduCopter V4.5.7 (2a3dc4b7)" << -1 << 27 << 2 << "AUTO RTL";
    QTest::newRow("VER of a sub") << "" << "" << 7 << 19 << 12 << "MANUAL";
    // No banner, no VER: a name only a sub has decides, a copter's rate gain does not.
    QTest::newRow("sub-only parameter") << "SURFACE_DEPTH" << "" << -1 << 19 << 12 << "MANUAL";
    QTest::newRow("sub's joystick gain") << "JS_GAIN_DEFAULT" << "" << -1 << 19 << 12 << "MANUAL";
    QTest::newRow("plane-only parameter") << "PTCH2SRV_P" << "" << -1 << 25 << 1 << "LOITER ALT QLAND";
    // Nothing names the kind: the mode's number, not another kind's name.
    QTest::newRow("no kind") << "" << "" << -1 << 19 << 0 << "Mode:19 ModeNum:19 Reason:1";
    QTest::newRow("VER of a plane") << "" << "" << 3 << 15 << 1 << "GUIDED";
}

void TestLogWindow::markerTextsOfFirmware()
{
    QFETCH(QString, parm);
    QFETCH(QString, banner);
    QFETCH(int, buildType);
    QFETCH(int, mode);
    QFETCH(int, vehicle);
    QFETCH(QString, shown);
    DataFlashWriter w;
    w.fmt(128, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
    w.fmt(40, "VAL", "Qf", "TimeUS,V");
    w.fmt(41, "MODE", "QMBB", "TimeUS,Mode,ModeNum,Rsn");
    w.fmt(44, "MSG", "QZ", "TimeUS,Message");
    w.fmt(45, "PARM", "QNf", "TimeUS,Name,Value");
    // The VER row below fills fixed values and puts the data row's buildType in its last field,
    // BU.
    w.fmt(46, "VER", "QBHBBBBIZH", "TimeUS,BT,BST,Maj,Min,Pat,FWT,GH,FWS,BU");
    for (int i = 0; i < 4; ++i)
        w.data(40, "Qf", {micros(i), float(i)});
    // Each record is written only when its row asks for it: an empty parameter, an empty banner or
    // a buildType of -1 leaves it out.
    if (!parm.isEmpty())
        w.data(45, "QNf", {micros(0), parm.toLatin1(), 0.1});
    if (!banner.isEmpty())
        w.data(44, "QZ", {micros(1), banner.toLatin1()});
    if (buildType >= 0)
        w.data(46, "QBHBBBBIZH", {micros(1), 3, 0, 4, 5, 7, 255, 0, QByteArray("4.5.7"), buildType});
    // The one MODE row comes at 2 s, after the parameter (0 s) and the banner and VER (1 s).
    w.data(41, "QMBB", {micros(2), mode, mode, 1});
    // The file name is built from the data tag, spaces made underscores and commas removed, so
    // each row writes a file of its own.
    const QString path = writeLog(dir, QStringLiteral("firmware%1.bin").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')).remove(QLatin1Char(',')), w.bytes);
    auto window = openLog(path);
    QVERIFY(waitLoaded(*window));
    // The vehicle type number is compared with the row's expected number.
    QCOMPARE(window->logVehicleType(), vehicle);
    const QList<QCPItemText *> modes = textItems(window->plotWidget(), QStringLiteral("MODE"));
    QCOMPARE(modes.size(), 1);
    // The first line names the mode; a reason may follow.
    QCOMPARE(modes.first()->text().trimmed().section(QLatin1Char('\n'), 0, 0), shown);
}

// A copter's log and then a plane's in one file: each boot's modes are
// named by its own firmware.
void TestLogWindow::modesOfEachBoot()
{
    QByteArray bytes;
    // Two whole logs one after the other, each with its own format records and banner, make two
    // boots in one file.
    for (const char *banner : {"ArduCopter V4.5.1 (abcdef12)", "ArduPlane V4.2.3 (12345678)"}) {
        DataFlashWriter w;
        w.fmt(128, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
        w.fmt(40, "VAL", "Qf", "TimeUS,V");
        w.fmt(41, "MODE", "QMBB", "TimeUS,Mode,ModeNum,Rsn");
        w.fmt(44, "MSG", "QZ", "TimeUS,Message");
        w.data(44, "QZ", {micros(0), QByteArray(banner)});
        for (int i = 0; i < 4; ++i)
            w.data(40, "Qf", {micros(i), float(i)});
        // Both boots change to mode 5, so only the firmware kind can make their names differ.
        w.data(41, "QMBB", {micros(2), 5, 5, 1});
        bytes += w.bytes;
    }
    const QString path = writeLog(dir, QStringLiteral("copter-then-plane.bin"), bytes);
    auto window = openLog(path);
    QVERIFY(waitLoaded(*window));
    // One separator stands between the two boots.
    QCOMPARE(window->bootSeparators().size(), 1);
    QStringList shown;
    for (QCPItemText *mode : textItems(window->plotWidget(), QStringLiteral("MODE")))
        shown << mode->text().trimmed().section(QLatin1Char('\n'), 0, 0);
    // The names are taken from VehicleModes for each kind, so the test depends on the kind and not
    // on the wording.
    QCOMPARE(shown, (QStringList{VehicleModes::name(VehicleModes::Kind::Copter, 5),
                                 VehicleModes::name(VehicleModes::Kind::Plane, 5)}));
    QVERIFY(shown.first() != shown.last());
}

// Each boot after the first is named on its line; one that came without
// format records of its own says it is read with those of the boot before.
void TestLogWindow::bootsNamedOnTheirLines()
{
    // Boot 1 runs from 100 to 109 s. Boot 2 starts again at 2 s with formats of its own. Boot 3
    // has only data rows with id 40, from 1 s, and relies on boot 2's formats.
    const QByteArray first = valueLog(steps(100, 109, 0.5));
    DataFlashWriter headerless;
    for (const auto &row : steps(1, 10, 0.5))
        headerless.data(40, "Qf", {micros(row.first), row.second});
    const QString path = writeLog(dir, QStringLiteral("boots.bin"), first + valueLog(steps(2, 11, 0.5)) + headerless.bytes);
    auto window = openLog(path);
    QVERIFY(waitLoaded(*window));
    QCOMPARE(window->bootSeparators().size(), 2);
    QStringList names;
    // The boot labels are on the cursors layer.
    for (QCPItemText *label : textItems(window->plotWidget(), QStringLiteral("cursors")))
        names << label->text();
    // The first boot has no label; each later boot is named, and the headerless one says whose
    // formats it was read with.
    QCOMPARE(names, (QStringList{QStringLiteral("boot 2"), QStringLiteral("boot 3, read with the formats of boot 2")}));
}

void TestLogWindow::markerTexts()
{
    QFETCH(QString, parm);
    QFETCH(int, vehicle);
    QFETCH(QString, firstMode);
    DataFlashWriter w;
    // markerLog's bytes, with a PARM format and one PARM row at 6 s appended after the markers.
    w.bytes = markerLog();
    if (!parm.isEmpty()) {
        w.fmt(45, "PARM", "QNf", "TimeUS,Name,Value");
        w.data(45, "QNf", {micros(6), parm.toLatin1(), 0.1});
    }
    // Named by the vehicle number, so each data row writes its own file.
    const QString path = writeLog(dir, QStringLiteral("texts%1.bin").arg(vehicle), w.bytes);
    auto window = openLog(path);
    QVERIFY(waitLoaded(*window));
    QVERIFY(atOperatorSize(*window));
    QCOMPARE(window->logVehicleType(), vehicle);
    const QList<QCPItemText *> modes = textItems(window->plotWidget(), QStringLiteral("MODE"));
    QCOMPARE(modes.size(), 2);
    QVERIFY2(modes.first()->text().trimmed().startsWith(firstMode), qPrintable(modes.first()->text()));
    QCOMPARE(textItems(window->plotWidget(), QStringLiteral("ERR")).size(), 1);
    QCOMPARE(textItems(window->plotWidget(), QStringLiteral("EV")).size(), 1);
    // The text message shows its text as written.
    QCOMPARE(textItems(window->plotWidget(), QStringLiteral("MSG")).first()->text(), QStringLiteral("hello"));
    // Log order across the kinds: MODE at 1 s, ERR 2, EV 3, MSG 4, MODE 5.
    const QList<QCPItemText *> all = textItems(window->plotWidget());
    QCOMPARE(all.size(), 5);
    // Each marker stands above the last line of the one before it.
    double row = 1.0;
    for (int i = 0; i < all.size(); ++i) {
        QCOMPARE(all.at(i)->position->key(), i + 1.0);
        QCOMPARE(all.at(i)->position->value(), row);
        // The next marker's height is this one's plus its line count (newlines + 1); a two-line
        // label at 1 puts the next marker at 3.
        row += all.at(i)->text().count(QLatin1Char('\n')) + 1;
    }
}

void TestLogWindow::layerCheckBoxes_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("layer");
    QTest::addColumn<bool>("tickedAtLoad");
    QTest::newRow("MODE") << "modeDisplayCheckBox" << "MODE" << true;
    QTest::newRow("ERR") << "errDisplayCheckBox" << "ERR" << true;
    QTest::newRow("EV") << "evDisplayCheckBox" << "EV" << true;
    QTest::newRow("ERR unticked before the load") << "errDisplayCheckBox" << "ERR" << false;
}

void TestLogWindow::layerCheckBoxes()
{
    QFETCH(QString, box);
    QFETCH(QString, layer);
    QFETCH(bool, tickedAtLoad);
    const QString path = writeLog(dir, QStringLiteral("layers.bin"), markerLog());
    // A window that is not loaded, so the check boxes and layers can be seen before any load.
    LogAnalysis window;
    auto *check = window.findChild<QCheckBox *>(box);
    QVERIFY(check);
    // The boxes start ticked, while the marker layers stay hidden until a load.
    QCOMPARE(check->isChecked(), true);
    QCustomPlot *plot = window.plotWidget();
    QVERIFY(!plot->layer(layer)->visible());
    if (!tickedAtLoad)
        check->click();
    window.loadLog(path);
    QVERIFY(waitLoaded(window));
    QCOMPARE(plot->layer(layer)->visible(), tickedAtLoad);
    // After a load the cursor layer shows, while MSG stays hidden because no box is tied to it.
    QVERIFY(plot->layer(LogAnalysis::cursorLayer)->visible());
    QVERIFY(!plot->layer(QStringLiteral("MSG"))->visible());
    // Each click flips the layer, and the second click puts it back.
    check->click();
    QCOMPARE(plot->layer(layer)->visible(), !tickedAtLoad);
    check->click();
    QCOMPARE(plot->layer(layer)->visible(), tickedAtLoad);
    // Text messages: drawn, shown only through the slot no control reaches.
    QCOMPARE(textItems(plot, QStringLiteral("MSG")).size(), 1);
    window.msgCheckboxClicked(true);
    QVERIFY(plot->layer(QStringLiteral("MSG"))->visible());
}

void TestLogWindow::typeFilter_data()
{
    QTest::addColumn<QString>("log");
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<bool>("apply");
    // Only ARM should keep its 3 rows, none of them PARM or XARM.
    QTest::newRow("only ARM (inside PARM and XARM)") << "" << QStringList{"ARM"} << true;
    QTest::newRow("ARM and GPS") << "" << QStringList{"ARM", "GPS"} << true;
    QTest::newRow("all ticked: no filter") << "" << QStringList{"PARM", "ARM", "XARM", "GPS", "GPA"} << true;
    // Nothing ticked keeps no row.
    QTest::newRow("nothing ticked: no row") << "" << QStringList{} << true;
    // Ticked but not applied: Cancel leaves the table whole.
    QTest::newRow("ticked, not applied: unchanged") << "" << QStringList{"ARM"} << false;
    // A real log with the same choice, run only when the test data is there.
    QTest::newRow("sub log, only ARM") << "sub-4.1.0.bin" << QStringList{"ARM"} << true;
}

void TestLogWindow::typeFilter()
{
    QFETCH(QString, log);
    QFETCH(QStringList, ticked);
    QFETCH(bool, apply);
    QString path;
    if (log.isEmpty()) {
        path = writeLog(dir, QStringLiteral("arm.bin"), armLog());
    } else {
        SKIP_WITHOUT_TESTDATA(log);
        path = testdata(log);
    }
    auto window = openLog(path);
    QVERIFY(waitLoaded(*window));
    Ui_LogAnalysis &ui = window->form();
    QTreeWidget *list = ui.filterSelectTreeWidget;
    const QSharedPointer<LogdataStorage> store = window->logStore();
    QStringList listed;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        listed << list->topLevelItem(i)->text(0);
    // The synthetic log's list is sorted by name.
    if (log.isEmpty())
        QCOMPARE(listed, (QStringList{"ARM", "GPA", "GPS", "PARM", "XARM"}));
    // tableFilterTypes returns the ticked types, which after a load is every listed type.
    QCOMPARE(window->tableFilterTypes(), listed);
    for (const QString &type : ticked)
        QVERIFY2(listed.contains(type), qPrintable(type));

    // The operator looks at the table (open since the load) while filtering it.
    QVERIFY(ui.msgDisplayCheckBox->isChecked());
    QCOMPARE(ui.tableWidget->model()->rowCount(), store->rowCount());

    // Untick all with Invert, then tick the wanted types.
    ui.filterInvertSelectPushButton->click();
    QVERIFY(window->tableFilterTypes().isEmpty());
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (ticked.contains(list->topLevelItem(i)->text(0)))
            list->topLevelItem(i)->setCheckState(0, Qt::Checked);
    }
    const QStringList filterTypes = window->tableFilterTypes();
    // Compared as sets, so the order of the list does not matter.
    QCOMPARE(QSet<QString>(filterTypes.begin(), filterTypes.end()), QSet<QString>(ticked.begin(), ticked.end()));
    if (apply)
        ui.filterAcceptPushButton->click();
    // Cancel after Apply keeps the applied filter; without Apply there is no filter to keep.
    ui.filterCancelPushButton->click();

    QSortFilterProxyModel *table = window->tableModel();
    // Unapplied, or with every type ticked, the table keeps all of the store's rows.
    if (!apply || ticked.size() == listed.size()) {
        QCOMPARE(table->rowCount(), store->rowCount());
        return;
    }
    int expected = 0;
    for (const QString &type : ticked)
        expected += store->typeRowCount(type);
    QCOMPARE(table->rowCount(), expected);
    QCOMPARE(ui.tableWidget->model()->rowCount(), expected);
    // The filtered model, the view's model and the view's header all hold that same number of
    // rows.
    QCOMPARE(ui.tableWidget->verticalHeader()->count(), expected);
    for (const QString &type : ticked)
        QCOMPARE(rowsOfTypeInTable(table, type), store->typeRowCount(type));
    if (ticked.contains(QStringLiteral("ARM")))
        QVERIFY(store->typeRowCount(QStringLiteral("ARM")) > 0);

    // Select All ticks everything again; Apply then lifts the filter.
    ui.filterSelectAllPushButton->click();
    QCOMPARE(window->tableFilterTypes().size(), listed.size());
    QCOMPARE(table->rowCount(), expected);
    ui.filterAcceptPushButton->click();
    QCOMPARE(table->rowCount(), store->rowCount());
}

void TestLogWindow::filterListSearch()
{
    const QString path = writeLog(dir, QStringLiteral("search.bin"), armLog());
    auto window = openLog(path);
    QVERIFY(waitLoaded(*window));
    Ui_LogAnalysis &ui = window->form();
    // The lower-case "gp" shows GPA and GPS: case is ignored, and PARM, ARM and XARM are hidden.
    ui.lineEdit->setText(QStringLiteral("gp"));
    QStringList shown;
    for (int i = 0; i < ui.filterSelectTreeWidget->topLevelItemCount(); ++i) {
        if (!ui.filterSelectTreeWidget->topLevelItem(i)->isHidden())
            shown << ui.filterSelectTreeWidget->topLevelItem(i)->text(0);
    }
    QCOMPARE(shown, (QStringList{"GPA", "GPS"}));
    // With the search cleared, every type shows again.
    ui.lineEdit->clear();
    for (int i = 0; i < ui.filterSelectTreeWidget->topLevelItemCount(); ++i)
        QVERIFY(!ui.filterSelectTreeWidget->topLevelItem(i)->isHidden());
    QVERIFY(ui.tableFilterGroupBox->isVisible());
}

void TestLogWindow::realLogsLoad_data()
{
    QTest::addColumn<QString>("log");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<qint64>("xMin");
    QTest::addColumn<qint64>("xMax");
    QTest::addColumn<int>("markers");
    QTest::addColumn<QString>("said"); // the one box's first words; empty: no box
    // -1: not pinned here.
    QTest::newRow("plane") << "plane-4.2.3.bin" << qint64(49549) << qint64(49552) << qint64(49601) << 13 << "";
    // Both copter logs end inside a record: they say so.
    QTest::newRow("old copter, no GPS time") << "copter-3.1.3-oldformat.bin" << qint64(0) << qint64(0)
                                             << qint64(352) << 10 << "The log is cut: it ends inside a";
    QTest::newRow("sub, no GPS rows") << "sub-4.1.0.bin" << qint64(0) << qint64(265) << qint64(401) << 12 << "";
    QTest::newRow("copter, cut short") << "copter-4.6.2-truncated.bin" << qint64(-1) << qint64(-1)
                                       << qint64(-1) << -1 << "The log is cut: it ends inside a";
}

void TestLogWindow::realLogsLoad()
{
    QFETCH(QString, log);
    QFETCH(qint64, offset);
    QFETCH(qint64, xMin);
    QFETCH(qint64, xMax);
    QFETCH(int, markers);
    QFETCH(QString, said);
    SKIP_WITHOUT_TESTDATA(log);
    Operator op;
    auto window = openLog(testdata(log));
    QVERIFY(waitLoaded(*window));
    if (said.isEmpty()) {
        QVERIFY(op.seen.isEmpty());
    } else {
        QCOMPARE(op.seen.size(), 1);
        QVERIFY2(op.seen.first().text.contains(said), qPrintable(op.seen.first().text));
    }
    // A row whose offset is -1 is held only to the general checks below.
    if (offset >= 0) {
        QCOMPARE(window->timeOffset(), offset);
        QCOMPARE(window->xMinimum(), xMin);
        QCOMPARE(window->xMaximum(), xMax);
        QCOMPARE(window->messages().size(), markers);
    }
    QVERIFY(window->xMaximum() >= window->xMinimum());
    QVERIFY(window->timeAxis()->range().size() > 0);
    QVERIFY(window->form().dataSelectionScreen->tree()->topLevelItemCount() > 0);
    // With no filter, the table holds every stored row.
    QCOMPARE(window->tableModel()->rowCount(), window->logStore()->rowCount());
    // One text item is drawn for each message.
    QCOMPARE(textItems(window->plotWidget()).size(), window->messages().size());
}

void TestLogWindow::unitWithDotPlots()
{
    SKIP_WITHOUT_TESTDATA("sub-4.1.0.bin");
    auto window = openLog(testdata(QStringLiteral("sub-4.1.0.bin")));
    QVERIFY(waitLoaded(*window));
    // A field path whose unit holds a dot; the whole path, unit included, must be taken as one
    // field.
    const QString path = QStringLiteral("BAT.Instance:0.EnrgTot [W.h]");
    window->form().dataSelectionScreen->enableItem(path);
    QVERIFY(window->graphs().contains(path));
    // The field plots its 237 points.
    QCOMPARE(window->graphs().value(path).second->dataCount(), 237);
    window->form().dataSelectionScreen->disableItem(path);
    // With its only field disabled, no graph is left.
    QVERIFY(window->graphs().isEmpty());
}

void TestLogWindow::colours()
{
    LogAnalysis window;
    // Four colours with hues 0, 90, 180 and 270, spaced 360 / 4 apart.
    const QList<QColor> four = window.generateDistinctColors(4);
    QCOMPARE(four.size(), 4);
    QList<int> hues;
    for (const QColor &c : four)
        hues << c.hslHue();
    QCOMPARE(hues, (QList<int>{0, 90, 180, 270}));
    // Zero and negative counts give an empty list.
    QVERIFY(window.generateDistinctColors(0).isEmpty());
    QVERIFY(window.generateDistinctColors(-3).isEmpty());

    const QString path = writeLog(dir, QStringLiteral("colours.bin"), valueLog(steps(0, 10, 1)));
    window.loadLog(path);
    QVERIFY(waitLoaded(window));
    window.form().dataSelectionScreen->enableItems({QStringLiteral("VAL.V"), QStringLiteral("VAL.TimeUS")});
    // Map order; keys that are not plotted take no colour.
    window.graphColorsChanged({{QStringLiteral("AAA.none"), Qt::black},
                               {QStringLiteral("VAL.TimeUS"), Qt::black},
                               {QStringLiteral("VAL.V"), Qt::black}});
    QCOMPARE(window.graphs().value(QStringLiteral("VAL.TimeUS")).second->pen().color().hslHue(), 0);
    QCOMPARE(window.graphs().value(QStringLiteral("VAL.V")).second->pen().color().hslHue(), 120);
    QCOMPARE(window.graphs().value(QStringLiteral("VAL.V")).second->pen().width(), 1);
    // The value axis's tick labels take the same hue as the graph's pen.
    QCOMPARE(window.graphs().value(QStringLiteral("VAL.V")).first->tickLabelColor().hslHue(), 120);
}

void TestLogWindow::contextMenuIsEmpty()
{
    LogAnalysis window;
    // The request builds the menu as a child of the window, which is where findChild looks.
    window.contextMenuRequest(QPoint(20, 20));
    QMenu *menu = window.findChild<QMenu *>();
    QVERIFY(menu);
    QVERIFY(menu->actions().isEmpty());
    // The menu deletes itself once closed.
    QVERIFY(menu->testAttribute(Qt::WA_DeleteOnClose));
    // Closed so that no menu is left open for the next check.
    menu->close();
    // The KML export asks for its icon interval and writes nothing.
    Operator op;
    // With no log loaded, the KML export asks for the icon interval; Operator records the dialog
    // as its title and label joined by "|".
    window.exportKmlClicked();
    QCOMPARE(op.dialogTitles, QStringList{"Set icon interval|Icon interval (meters):"});
}

void TestLogWindow::secondLoadForgetsTheFirst()
{
    const QString first = writeLog(dir, QStringLiteral("forget1.bin"), markerLog());
    const QString second = writeLog(dir, QStringLiteral("forget2.bin"), valueLog(steps(0, 5, 1)));
    auto window = openLog(first);
    QVERIFY(waitLoaded(*window));
    window->form().dataSelectionScreen->enableItem(QStringLiteral("VAL.V"));
    // The range cursor is turned on, and its values label shows.
    window->form().rangeCursorCheckBox->click();
    QVERIFY(window->rangeValuesLabel()->isVisible());
    // loadLog clears the graphs, the range cursor, its box and its label at once; the checks that
    // follow run before the second parse has finished.
    window->loadLog(second);
    QVERIFY(window->graphs().isEmpty());
    QVERIFY(!window->rangeStartCursor());
    QVERIFY(!window->form().rangeCursorCheckBox->isChecked());
    QVERIFY(!window->rangeValuesLabel()->isVisible());
    QVERIFY(waitLoaded(*window));
    // One tree, one filter list, the second log's markers only (none).
    QCOMPARE(window->form().dataSelectionScreen->tree()->topLevelItemCount(), 1);
    QCOMPARE(window->form().filterSelectTreeWidget->topLevelItemCount(), 1);
    QVERIFY(window->messages().isEmpty());
    QCOMPARE(textItems(window->plotWidget()).size(), 0);
    // Only the message axis is left on the left.
    QCOMPARE(window->plotWidget()->axisRect(0)->axes(QCPAxis::atLeft).size(), 1);
}

void TestLogWindow::tool_data()
{
    QTest::addColumn<QString>("log");
    QTest::newRow("plane") << "plane-4.2.3.bin";
    QTest::newRow("old copter") << "copter-3.1.3-oldformat.bin";
    QTest::newRow("sub") << "sub-4.1.0.bin";
    QTest::newRow("copter, cut short") << "copter-4.6.2-truncated.bin";
}

void TestLogWindow::tool()
{
    QFETCH(QString, log);
    // The tool is looked for among the build's binaries; when it was not built, the test is
    // skipped.
    const QString tool = QStringLiteral(SKYHOLD_BINARY_DIR "/log-analysis");
    if (!QFile::exists(tool))
        QSKIP("log-analysis is not built (tools off)");
    SKIP_WITHOUT_TESTDATA(log);
    QProcess run;
    run.start(tool, {testdata(log)});
    // Two minutes allows for the largest test log.
    QVERIFY(run.waitForFinished(120000));
    const QString out = QString::fromUtf8(run.readAllStandardOutput());
    QCOMPARE(run.exitCode(), 0);
    // The "x range:" line must give two whole numbers, which may be negative; the maximum must not
    // be below the minimum.
    const QRegularExpression range(QStringLiteral("^x range: (-?\\d+) (-?\\d+)$"),
                                   QRegularExpression::MultilineOption);
    // The "view:" line must give two numbers, and the view's end must be past its start.
    const QRegularExpression view(QStringLiteral("^view: (\\S+) (\\S+)$"), QRegularExpression::MultilineOption);
    const auto r = range.match(out);
    const auto v = view.match(out);
    QVERIFY2(r.hasMatch() && v.hasMatch(), qPrintable(out));
    QVERIFY(r.captured(2).toLongLong() >= r.captured(1).toLongLong());
    QVERIFY(v.captured(2).toDouble() > v.captured(1).toDouble());
    // The title the tool prints carries the log's file name.
    QVERIFY(out.contains(QStringLiteral("title: Log Analyzer - ") + log));

    // A damaged log: the loss is said in the window's words.
    DataFlashWriter w;
    w.fmt(128, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
    w.fmt(40, "VAL", "Qf", "TimeUS,V");
    // BAD claims 255 bytes a row, so its 50 rows are left out and VAL's 50 are read.
    w.fmt(41, "BAD", "Qf", "TimeUS,W", false, 255);
    for (int i = 0; i < 50; ++i) {
        w.data(40, "Qf", {micros(i * 0.1), float(i)});
        w.data(41, "Qf", {micros(i * 0.1), float(i)});
    }
    // The same QProcess is started again; each read takes only the output of the run just
    // finished.
    run.start(tool, {writeLog(dir, QStringLiteral("toollying.bin"), w.bytes)});
    QVERIFY(run.waitForFinished(120000));
    QCOMPARE(run.exitCode(), 0);
    const QString said = QString::fromUtf8(run.readAllStandardOutput());
    QVERIFY2(said.contains(QStringLiteral("warning: The log is damaged. Only what could be read is shown:\n"
                                          "BAD: not read, 50 rows left out")),
             qPrintable(said));

    // A file that is not there is refused before the window opens: exit 2,
    // the argument named.
    run.start(tool, {dir.filePath(QStringLiteral("absent.bin"))});
    QVERIFY(run.waitForFinished(60000));
    // Exit code 2, nothing on standard output, and the message on standard error names the FILE
    // argument.
    QCOMPARE(run.exitCode(), 2);
    QVERIFY(run.readAllStandardOutput().isEmpty());
    QVERIFY(QString::fromUtf8(run.readAllStandardError()).contains(QStringLiteral("log-analysis: FILE: no such file")));
}

int main(int argc, char **argv)
{
    // Suite-wide setup, run before the application object is made.
    prepareSuiteProcess();
    QApplication app(argc, argv);
    TestLogWindow suite;
    // Records this source file's folder, the one QFINDTESTDATA searches.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&suite, argc, argv);
}

#include "tst_logwindow.moc"
