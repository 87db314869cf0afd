// The log analysis window (offscreen) on a synthesised flight of 100 MB whose
// field IMU.I:0.GyrX reaches a million points (bench/support/SyntheticLog.h):
//   (a) loadLog to the end of the first replot with that field ticked, beside
//       the parse alone (window_s: what the window adds after the parse);
//   (b) ticking the million-point field to the end of its replot, and a
//       replot after a pan of the horizontal scroll bar;
//   (c) "Apply" of a type filter over all rows;
//   (d) peak resident memory of (a) beside the parse alone, each measured in
//       a child process of its own from the same baseline.
// The graph gets every point; QCustomPlot thins them only while drawing.

#include "DataSelection.h"
#include "LogAnalysis.h"
#include "LogParserThread.h"
#include "LogdataStorage.h"
#include "PeakMemory.h"
#include "SyntheticLog.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the wall clock during a run cannot distort the seconds
// returned.
double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs the event loop in 5 ms slices until done() holds. Returns false once the bound passes,
// which defaults to 600,000 ms (ten minutes). The callers here ignore the result, so a timeout
// only ends the wait and the measurement goes on with whatever state has been reached.
bool waitUntil(const std::function<bool()> &done, int milliseconds = 600000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// A clean log shows no box; should one come, it is answered so nothing hangs.
int answerBoxes()
{
    // The count is static, so it totals the boxes answered over every call. Each call clicks the
    // first button of the active modal message box, if it has any buttons.
    static int answered = 0;
    if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
        if (!box->buttons().isEmpty()) {
            box->buttons().first()->click();
            ++answered;
        }
    }
    return answered;
}

// Counts afterReplot signals of a plot. Callers note count, trigger an action and wait until count
// grows, so the first replot after the action ends the timing.
struct Replots
{
    explicit Replots(QCustomPlot *plot)
    {
        QObject::connect(plot, &QCustomPlot::afterReplot, [this] { ++count; });
    }
    int count = 0;
};

// One first-plot run. It holds the window it owns, the seconds from loadLog to the replot, the
// seconds from loadLog to the parser's done signal, and the number of points in the ticked field's
// graph.
struct Opened
{
    std::unique_ptr<LogAnalysis> window;
    double total = 0;
    double parse = 0;
    int points = 0;
};

// loadLog, the load, the field ticked, its replot: the operator's first plot.
Opened openToFirstPlot(const benchsupport::SyntheticLog &log)
{
    Opened o;
    o.window.reset(new LogAnalysis());
    Replots replots(o.window->plotWidget());
    QApplication::processEvents();
    // Atomic because the done handler is a direct connection: it runs in the parser's thread,
    // while the main thread reads the value later.
    std::atomic<double> parsedAt{0};
    const auto start = Clock::now();
    o.window->loadLog(log.path);
    QObject::connect(o.window->parserThread(), &LogParserThread::done, o.window->parserThread(),
                     [&] { parsedAt = secondsSince(start); }, Qt::DirectConnection);
    waitUntil([&] { answerBoxes(); return o.window->isLoaded(); });
    // Taken after the load finishes, so replots made during the load are not mistaken for the
    // replot of the ticked field.
    const int before = replots.count;
    o.window->form().dataSelectionScreen->enableItem(log.fieldPath);
    waitUntil([&] { return replots.count > before; });
    o.total = secondsSince(start);
    o.parse = parsedAt;
    // graphs() maps a field path to a pair whose second member is the graph. A missing or null
    // graph gives 0 points.
    const auto entry = o.window->graphs().value(log.fieldPath);
    o.points = entry.second ? entry.second->dataCount() : 0;
    return o;
}

// Set in main before any benchmark runs. It points at the log held in main's frame, which outlives
// RunSpecifiedBenchmarks.
const benchsupport::SyntheticLog *theLog = nullptr;

// One loaded window shared by (b) and (c).
LogAnalysis *loadedWindow()
{
    // Static, so the window is built and loaded once by whichever of tickField, panReplot or
    // filterApply runs first. That caller pays the load outside its timed spans, and the others
    // reuse the loaded state.
    static std::unique_ptr<LogAnalysis> window;
    if (!window) {
        window.reset(new LogAnalysis());
        window->loadLog(theLog->path);
        waitUntil([&] { answerBoxes(); return window->isLoaded(); });
    }
    return window.get();
}

// The parse alone, timed from loadFile until the done handler has set the flag. The flag is
// checked while events are processed.
void parseOnly(benchmark::State &state)
{
    for (auto _ : state) {
        auto store = QSharedPointer<LogdataStorage>::create();
        LogParserThread thread(store);
        bool done = false;
        QObject::connect(&thread, &LogParserThread::done, [&] { done = true; });
        const auto start = Clock::now();
        thread.loadFile(theLog->path);
        waitUntil([&] { return done; });
        // The time is recorded before wait(), so joining the thread is not counted. Joining still
        // has to finish before the thread object is destroyed at the end of the pass.
        state.SetIterationTime(secondsSince(start));
        thread.wait();
    }
    state.counters["file_MB"] = double(theLog->bytes) / 1e6;
}

// parse_s is the mean parse time and window_s is the mean of total minus parse. For example, runs
// of 12 s in total with 9 s of parse give a window_s of 3.
void openToFirstPlotBench(benchmark::State &state)
{
    double parse = 0;
    double total = 0;
    int points = 0;
    for (auto _ : state) {
        Opened o = openToFirstPlot(*theLog);
        state.SetIterationTime(o.total);
        parse += o.parse;
        total += o.total;
        points = o.points;
        // Destroying the window and handling the events this leaves behind stay out of the
        // measured time.
        state.PauseTiming();
        o.window.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["parse_s"] = parse / n;
    state.counters["window_s"] = (total - parse) / n;
    state.counters["points"] = points;
}

// With manual time, only the span from enableItem to the replot counts. Unticking the field and
// processing events after it happen outside that span, which also returns the shared window to no
// ticked field before the next pass.
void tickField(benchmark::State &state)
{
    LogAnalysis *window = loadedWindow();
    Replots replots(window->plotWidget());
    DataSelection *fields = window->form().dataSelectionScreen;
    int points = 0;
    for (auto _ : state) {
        const int before = replots.count;
        const auto start = Clock::now();
        fields->enableItem(theLog->fieldPath);
        waitUntil([&] { return replots.count > before; });
        state.SetIterationTime(secondsSince(start));
        points = window->graphs().value(theLog->fieldPath).second->dataCount();
        fields->disableItem(theLog->fieldPath);
        QApplication::processEvents();
    }
    state.counters["points"] = points;
}

void panReplot(benchmark::State &state)
{
    LogAnalysis *window = loadedWindow();
    Replots replots(window->plotWidget());
    window->form().dataSelectionScreen->enableItem(theLog->fieldPath);
    QApplication::processEvents();
    QScrollBar *bar = window->form().horizontalScrollBar;
    // A view of a tenth of the flight, panned back and forth.
    window->form().verticalScrollBar->setValue(10);
    QApplication::processEvents();
    // The two positions sit at a quarter and three quarters of the range. For a range of 0 to 1000
    // they are 250 and 750. The value goes to high on the first pass (step 0), then to low, and so
    // on, so every setValue is a real change and can start a replot.
    const int low = bar->minimum() + (bar->maximum() - bar->minimum()) / 4;
    const int high = bar->minimum() + (bar->maximum() - bar->minimum()) * 3 / 4;
    int step = 0;
    for (auto _ : state) {
        const int before = replots.count;
        const auto start = Clock::now();
        bar->setValue(step++ % 2 ? low : high);
        waitUntil([&] { return replots.count > before; });
        state.SetIterationTime(secondsSince(start));
    }
    // Unticks the field so the shared window is left as this benchmark found it.
    window->form().dataSelectionScreen->disableItem(theLog->fieldPath);
}

// Each pass first resets the filter, untimed: it selects all types and applies them, then unchecks
// IMU. Only the next Apply and the row count that follows it are timed. If no IMU item exists, the
// timed Apply runs with every type selected.
void filterApply(benchmark::State &state)
{
    LogAnalysis *window = loadedWindow();
    // The operator filters the table he looks at: open it first.
    if (!window->form().msgDisplayCheckBox->isChecked())
        window->form().msgDisplayCheckBox->click();
    QApplication::processEvents();
    QTreeWidget *list = window->form().filterSelectTreeWidget;
    QTreeWidgetItem *imu = list->findItems(QStringLiteral("IMU"), Qt::MatchExactly).value(0);
    int shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        window->form().filterSelectAllPushButton->click();
        window->form().filterAcceptPushButton->click();
        if (imu)
            imu->setCheckState(0, Qt::Unchecked);
        QApplication::processEvents();
        state.ResumeTiming();
        const auto start = Clock::now();
        window->form().filterAcceptPushButton->click();
        shown = window->tableModel()->rowCount(); // the rows the filter keeps
        QApplication::processEvents();
        state.SetIterationTime(secondsSince(start));
    }
    // Total rows in the store, shown beside rows_shown, the number the filter kept.
    state.counters["rows"] = window->logStore()->rowCount();
    state.counters["rows_shown"] = shown;
}

// --- peak memory, in child processes -----------------------------------------

int peakChild(int argc, char **argv)
{
    // Entry point of a child process. argv[2] names the case ("window" or "parse"), argv[3] is the
    // log path and argv[4] is the field path.
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    const QString what = QString::fromLocal8Bit(argv[2]);
    benchsupport::SyntheticLog log;
    log.path = QString::fromLocal8Bit(argv[3]);
    log.fieldPath = QString::fromLocal8Bit(argv[4]);
    std::unique_ptr<LogAnalysis> window;
    if (what == QLatin1String("window"))
        window.reset(new LogAnalysis()); // built before the baseline: (a) starts at loadLog
    QApplication::processEvents();
    // malloc_trim hands freed heap back to the system before the baseline. Writing 5 to clear_refs
    // resets VmHWM to the current resident size, so the later peak counts only what this case
    // adds.
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    const qint64 before = benchsupport::procStatusKb("VmRSS:");
    int points = 0;
    if (window) {
        Replots replots(window->plotWidget());
        window->loadLog(log.path);
        waitUntil([&] { answerBoxes(); return window->isLoaded(); });
        const int seen = replots.count;
        window->form().dataSelectionScreen->enableItem(log.fieldPath);
        waitUntil([&] { return replots.count > seen; });
        points = window->graphs().value(log.fieldPath).second->dataCount();
    } else {
        auto store = QSharedPointer<LogdataStorage>::create();
        LogParserThread thread(store);
        bool done = false;
        QObject::connect(&thread, &LogParserThread::done, [&] { done = true; });
        thread.loadFile(log.path);
        waitUntil([&] { return done; });
        thread.wait();
    }
    // Converted from kB to bytes. For example, a peak of 800,000 kB against a baseline of 200,000
    // kB gives 614,400,000 bytes.
    const qint64 peak = (benchsupport::procStatusKb("VmHWM:") - before) * 1024;
    // One line, "peak points", which peakOf splits on the space.
    std::printf("%lld %d\n", peak, points);
    std::fflush(stdout);
    // stdout is flushed just before this because _Exit runs no destructors, no atexit handlers and
    // no stdio flushing.
    std::_Exit(0); // the measurement is taken; tearing the window down is not part of it
}

// Starts this same executable in its --peak-child mode and waits up to ten minutes. A timeout
// gives {-1, 0}, and missing output fields read as 0.
QPair<qint64, int> peakOf(const QString &what)
{
    QProcess child;
    child.start(QApplication::applicationFilePath(),
                {QStringLiteral("--peak-child"), what, theLog->path, theLog->fieldPath});
    if (!child.waitForFinished(600000))
        return {-1, 0};
    const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
    return {parts.value(0).toLongLong(), parts.value(1).toInt()};
}

void peakMemory(benchmark::State &state)
{
    QPair<qint64, int> parse;
    QPair<qint64, int> window;
    for (auto _ : state) {
        parse = peakOf(QStringLiteral("parse"));
        window = peakOf(QStringLiteral("window"));
        // A fixed second per pass, since the child runs themselves are not what is measured: the
        // counters carry the results.
        state.SetIterationTime(1);
    }
    // The budget is 110 % of the parse peak plus 32 bytes per plotted point. For example, a parse
    // peak of 500 MB with 1,000,000 points gives 550 + 32 = 582 MB.
    const double budget = 1.10 * double(parse.first) + 32.0 * window.second;
    state.counters["parse_peak_MB"] = double(parse.first) / 1e6;
    state.counters["window_peak_MB"] = double(window.first) / 1e6;
    state.counters["points"] = window.second;
    state.counters["budget_MB"] = budget / 1e6;
    state.counters["within_budget"] = double(window.first) <= budget ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Checked before the parent's QApplication, benchmark flag parsing and log synthesis, so a
    // child does none of these. The argc check guarantees that argv[2] to argv[4] exist.
    if (argc >= 5 && std::strcmp(argv[1], "--peak-child") == 0)
        return peakChild(argc, argv);

    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    benchmark::Initialize(&argc, argv);
    QTemporaryDir temp;
    // The log lives in the temporary folder, which is removed when main returns, after every
    // benchmark has run.
    const benchsupport::SyntheticLog log =
        benchsupport::synthesiseLog(temp.path(), qint64(100) * 1000 * 1000);
    if (log.path.isEmpty()) {
        std::fprintf(stderr, "bench_loganalysis: cannot write the synthetic log\n");
        return 1;
    }
    theLog = &log;
    std::fprintf(stderr, "bench_loganalysis: %.1f MB, %lld IMU rows, field %s\n", double(log.bytes) / 1e6,
                 log.ticks, qPrintable(log.fieldPath));

    // Benchmarks run in the order they are registered, so the three window benchmarks after this
    // one share the window from loadedWindow, and peak memory is measured last.
    benchmark::RegisterBenchmark("window/parse-only", parseOnly)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
    benchmark::RegisterBenchmark("window/open-to-first-plot", openToFirstPlotBench)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
    benchmark::RegisterBenchmark("window/tick-1M-field", tickField)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
    benchmark::RegisterBenchmark("window/pan-replot", panReplot)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
    benchmark::RegisterBenchmark("window/filter-apply", filterApply)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
    benchmark::RegisterBenchmark("window/peak-memory", peakMemory)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
