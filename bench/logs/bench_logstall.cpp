// The longest block of the GUI event loop while the log analysis window
// (offscreen) opens a big log: a 2 ms timer on the GUI thread stands for the
// link's socket, and the longest gap between its ticks from loadLog to the
// loaded window is the longest time the link would not have been read. Logs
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
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

struct Stall
{
    qint64 longestMs = 0;
    qint64 longestAfterParseMs = 0;
    double loadSeconds = 0;
    double parseSeconds = 0;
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
    // The window's own queued replot after the load counts as well.
    const qint64 loadedAt = clock.elapsed();
    while (clock.elapsed() - loadedAt < 300)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    s.loadSeconds = double(loadedAt - started) / 1000.0;
    tick.stop();
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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
    std::printf("%8s %10s %10s %14s %22s\n", "MB", "parse_s", "load_s", "longest_ms", "longest_after_parse_ms");
    for (const qint64 mb : sizes) {
        QTemporaryDir dir;
        if (!dir.isValid()) {
            std::fprintf(stderr, "bench_logstall: no temporary folder\n");
            return 1;
        }
        const benchsupport::SyntheticLog log = benchsupport::synthesiseLog(dir.path(), mb * 1000 * 1000);
        const Stall s = openAndWatch(log.path);
        std::printf("%8lld %10.2f %10.2f %14lld %22lld\n", static_cast<long long>(log.bytes / 1000000),
                    s.parseSeconds, s.loadSeconds, static_cast<long long>(s.longestMs),
                    static_cast<long long>(s.longestAfterParseMs));
        std::fflush(stdout);
    }
    return 0;
}
