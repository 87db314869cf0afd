// The longest block of the GUI event loop while the log analysis window
// (offscreen) opens a big log: a 2 ms timer on the GUI thread stands for the
// link's socket, and the longest gap between its ticks from loadLog until
// the window is loaded and its table has taken its rows is the longest time
// the link would not have been read. Then the operator scrolls the table to
// its end a few times (longest_scroll_ms), and closes the window: the
// process's resident memory before the open, with the log loaded and after
// the close (rss_*_MB, and anon_*_MB of it the process's own data) says
// what the log kept; close_ms is how long the close held the GUI thread. Logs
// of 100 MB, 600 MB and 1 GB (or the sizes given in MB on the command line)
// are synthesised into a temporary folder and removed afterwards.
//
// With --vehicle, the station's link is open to the simulated vehicle (on a
// thread of its own, over loopback TCP), which streams ATTITUDE at 100 Hz and
// a heartbeat a second while the log opens. A sampler thread reads the
// station socket's receive queue every millisecond: bytes that wait there are
// what the link has not read yet. Each size then also gives the most bytes
// that waited and the longest gap between two reads of the link, during a
// quiet 3 s before the open (idle_*) and during the open (open_*), and the
// longest stretch in which bytes waited there unread (*_unread_ms): the time
// the link was not read, whatever the vehicle's own pace.
//
//   bench_logstall [--vehicle] [MB ...]

#include "LogAnalysis.h"
#include "LogParserThread.h"
#include "SyntheticLog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QSettings>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <QThreadPool>

#include <cstdio>
#include <memory>

#include <unistd.h>

#include "LinkUnreadWatch.h"

namespace {

using benchsupport::ConnectedVehicle;
using benchsupport::LinkWatch;

// Runs the event loop for ms milliseconds.
void runFor(qint64 ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

struct Stall
{
    qint64 longestMs = 0;
    qint64 longestAfterParseMs = 0;
    double loadSeconds = 0;
    double parseSeconds = 0;
    int tableRows = 0;
    qint64 longestScrollMs = 0;
    double rssBeforeMb = 0, rssLoadedMb = 0, rssClosedMb = 0;
    // Of which anonymous memory (the heap and mappings of the process's own
    // data): the rest are pages of the program, its libraries and fonts,
    // which the window's first use brings in once for the process.
    double anonBeforeMb = 0, anonClosedMb = 0;
    qint64 closeMs = 0; // the window's destruction on the GUI thread
    LinkWatch idle, open;
};

// The process's resident memory in MB.
double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? double(fields.at(1).toLongLong()) * double(getpagesize()) / 1e6 : 0;
}

// The process's resident anonymous memory in MB.
double residentAnonMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:"))
            return double(line.mid(8).trimmed().split(' ').first().toLongLong()) / 1000.0;
    }
    return 0;
}

Stall openAndWatch(const QString &path, ConnectedVehicle *vehicle)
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
    s.rssBeforeMb = residentMb();
    s.anonBeforeMb = residentAnonMb();
    std::unique_ptr<LogAnalysis> window(new LogAnalysis());
    window->resize(1366, 768);
    window->show();
    QApplication::processEvents();
    if (vehicle) {
        vehicle->beginWatch();
        runFor(3000);
        s.idle = vehicle->endWatch();
        vehicle->beginWatch();
    }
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
    if (vehicle)
        s.open = vehicle->endWatch();

    // The operator then drags the table's scroll bar to its bottom, eight
    // times, each moving the table's window on along the log.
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
    s.rssLoadedMb = residentMb();
    QElapsedTimer closing;
    closing.start();
    window.reset();
    s.closeMs = closing.elapsed();
    // What the window handed to deleteLater goes too, and so do the rows
    // handed to a worker.
    runFor(500);
    QThreadPool::globalInstance()->waitForDone(60000);
    s.rssClosedMb = residentMb();
    s.anonClosedMb = residentAnonMb();
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    benchsupport::TimedApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QList<qint64> sizes;
    bool withVehicle = false;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--vehicle") {
            withVehicle = true;
            continue;
        }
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

    // The link keeps its settings in the user's store: this run's live in a
    // folder of its own, removed at the end.
    QTemporaryDir home;
    std::unique_ptr<ConnectedVehicle> vehicle;
    if (withVehicle) {
        if (!benchsupport::isolateStationSettings(home)) {
            std::fprintf(stderr, "bench_logstall: no temporary folder\n");
            return 1;
        }
        vehicle.reset(new ConnectedVehicle());
        if (!vehicle->start())
            return 1;
    }

    std::printf("%8s %10s %10s %14s %22s %12s %18s %14s %14s %14s %15s %15s %9s", "MB", "parse_s", "load_s",
                "longest_ms", "longest_after_parse_ms", "table_rows", "longest_scroll_ms", "rss_before_MB",
                "rss_loaded_MB", "rss_closed_MB", "anon_before_MB", "anon_closed_MB", "close_ms");
    if (withVehicle)
        std::printf(" %14s %15s %17s %14s %15s %17s", "idle_queue_B", "idle_unread_ms", "idle_read_gap_ms",
                    "open_queue_B", "open_unread_ms", "open_read_gap_ms");
    std::printf("\n");
    for (const qint64 mb : sizes) {
        QTemporaryDir dir;
        if (!dir.isValid()) {
            std::fprintf(stderr, "bench_logstall: no temporary folder\n");
            return 1;
        }
        const benchsupport::SyntheticLog log = benchsupport::synthesiseLog(dir.path(), mb * 1000 * 1000);
        const Stall s = openAndWatch(log.path, vehicle.get());
        std::printf("%8lld %10.2f %10.2f %14lld %22lld %12d %18lld %14.0f %14.0f %14.0f %15.0f %15.0f %9lld",
                    static_cast<long long>(log.bytes / 1000000), s.parseSeconds, s.loadSeconds,
                    static_cast<long long>(s.longestMs), static_cast<long long>(s.longestAfterParseMs), s.tableRows,
                    static_cast<long long>(s.longestScrollMs), s.rssBeforeMb, s.rssLoadedMb, s.rssClosedMb,
                    s.anonBeforeMb, s.anonClosedMb, static_cast<long long>(s.closeMs));
        if (withVehicle)
            std::printf(" %14d %15lld %17lld %14d %15lld %17lld", s.idle.maxQueuedBytes,
                        static_cast<long long>(s.idle.longestUnreadMs),
                        static_cast<long long>(s.idle.longestReadGapMs), s.open.maxQueuedBytes,
                        static_cast<long long>(s.open.longestUnreadMs),
                        static_cast<long long>(s.open.longestReadGapMs));
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}
