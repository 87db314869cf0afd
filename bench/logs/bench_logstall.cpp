// The longest block of the GUI event loop while the log analysis window
// (offscreen) opens a big log: a 2 ms timer on the GUI thread stands for the
// link's socket, and the longest gap between its ticks from loadLog until
// the window is loaded and its table has taken its rows is the longest time
// the link would not have been read. Then the operator scrolls the table to
// its end a few times (longest_scroll_ms). Logs
// of 100 MB, 600 MB and 1 GB (or the sizes given in MB on the command line)
// are synthesised into a temporary folder and removed afterwards.
//
//   bench_logstall [MB ...]

#include "LogAnalysis.h"
#include "LogParserThread.h"
#include "SyntheticLog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// With BENCH_LOGSTALL_GAPS set, every event that held the GUI thread for
// more than 20 ms is named (its receiver's class and object name), so a
// stall is traced to what caused it rather than guessed.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!report)
            return QApplication::notify(receiver, event);
        QElapsedTimer t;
        t.start();
        const int type = event->type();
        const QByteArray cls = receiver->metaObject()->className();
        const QString name = receiver->objectName();
        ++depth;
        const bool result = QApplication::notify(receiver, event);
        --depth;
        const qint64 ms = t.elapsed();
        if (ms > 20)
            std::fprintf(stderr, "%*sevent %d to %s \"%s\": %lld ms\n", depth * 2, "", type, cls.constData(),
                         qPrintable(name), static_cast<long long>(ms));
        return result;
    }
    bool report = qEnvironmentVariableIsSet("BENCH_LOGSTALL_GAPS");
    int depth = 0;
};

struct Stall
{
    qint64 longestMs = 0;
    qint64 longestAfterParseMs = 0;
    double loadSeconds = 0;
    double parseSeconds = 0;
    int tableRows = 0;
    qint64 longestScrollMs = 0;
};

Stall openAndWatch(const QString &path)
{
    Stall s;
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 started = 0;
    bool parsed = false;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        const qint64 gap = now - lastTick;
        lastTick = now;
        s.longestMs = std::max(s.longestMs, gap);
        if (gap > 40 && qEnvironmentVariableIsSet("BENCH_LOGSTALL_GAPS"))
            std::fprintf(stderr, "gap %lld ms ending at %lld ms (%s)\n", static_cast<long long>(gap),
                         static_cast<long long>(now - started), parsed ? "after the parse" : "during the parse");
        if (parsed)
            s.longestAfterParseMs = std::max(s.longestAfterParseMs, gap);
        // A clean log shows no box; should one come, it is answered.
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            if (!box->buttons().isEmpty())
                box->buttons().first()->click();
        }
    });
    std::unique_ptr<LogAnalysis> window(new LogAnalysis());
    window->resize(1366, 768);
    window->show();
    QApplication::processEvents();
    tick.start(2);
    lastTick = clock.elapsed();
    started = clock.elapsed();
    window->loadLog(path);
    QObject::connect(window->parserThread(), &LogParserThread::done, window.get(), [&] {
        parsed = true;
        s.parseSeconds = double(clock.elapsed() - started) / 1000.0;
    });
    while (!window->isLoaded() && clock.elapsed() - started < 1800000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    // The window's own queued replot after the load counts as well, and so
    // does the table taking its rows: watched until its row count has stood
    // still for 300 ms.
    const qint64 loadedAt = clock.elapsed();
    const QTableView *table = window->form().tableWidget;
    int rows = -1;
    qint64 stillSince = loadedAt;
    while (clock.elapsed() - stillSince < 300 && clock.elapsed() - loadedAt < 600000) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const int now = table->model() ? table->model()->rowCount() : 0;
        if (now != rows) {
            rows = now;
            stillSince = clock.elapsed();
        }
    }
    s.tableRows = rows;

    // The operator then scrolls down the table to its end, a page at a time
    // with the scroll bar's big steps and by dragging it to the bottom.
    const qint64 scrollStart = clock.elapsed();
    QScrollBar *bar = table->verticalScrollBar();
    const qint64 before = s.longestMs;
    s.longestMs = 0;
    for (int drag = 0; drag < 8 && clock.elapsed() - scrollStart < 60000; ++drag) {
        bar->setValue(bar->maximum());
        const qint64 at = clock.elapsed();
        while (clock.elapsed() - at < 50)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    s.longestScrollMs = s.longestMs;
    s.longestMs = before;
    s.loadSeconds = double(loadedAt - started) / 1000.0;
    tick.stop();
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QList<qint64> sizes;
    for (int i = 1; i < argc; ++i) {
        bool ok = false;
        const qint64 mb = QByteArray(argv[i]).toLongLong(&ok);
        if (!ok || mb <= 0 || mb > 4096) {
            std::fprintf(stderr, "bench_logstall: not a size in MB: %s\n", argv[i]);
            return 2;
        }
        sizes << mb;
    }
    if (sizes.isEmpty())
        sizes = {100, 600, 1000};
    std::printf("%8s %10s %10s %14s %22s %12s %18s\n", "MB", "parse_s", "load_s", "longest_ms", "longest_after_parse_ms",
                "table_rows", "longest_scroll_ms");
    for (const qint64 mb : sizes) {
        QTemporaryDir dir;
        if (!dir.isValid()) {
            std::fprintf(stderr, "bench_logstall: no temporary folder\n");
            return 1;
        }
        const benchsupport::SyntheticLog log = benchsupport::synthesiseLog(dir.path(), mb * 1000 * 1000);
        const Stall s = openAndWatch(log.path);
        std::printf("%8lld %10.2f %10.2f %14lld %22lld %12d %18lld\n", static_cast<long long>(log.bytes / 1000000),
                    s.parseSeconds, s.loadSeconds, static_cast<long long>(s.longestMs),
                    static_cast<long long>(s.longestAfterParseMs), s.tableRows,
                    static_cast<long long>(s.longestScrollMs));
        std::fflush(stdout);
    }
    return 0;
}
