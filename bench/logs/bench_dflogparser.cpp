// Parse speed (MB/s, one core) and peak memory (multiple of the file size) of
// the DataFlash parser and its store. Peak memory is measured in a forked
// child so that each file starts from the same baseline.
//
// Cases: each real log; a real copter flight copied end to end into logs of
// about 3, 30 and 300 MB (the speed must not fall as the log grows, and the
// store must stay within a small multiple of the file); a synthesised log of
// more than 100 MB (bench/support/SyntheticLog.h). Generated logs go to a
// temporary folder.

#include "BinLogParser.h"
#include "LogdataStorage.h"
#include "SyntheticLog.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Quiet : IParserCallback
{
    void onProgress(qint64, qint64) override {}
    void onError(const QString &) override {}
};

QSharedPointer<LogdataStorage> parseFile(const QString &path)
{
    auto store = QSharedPointer<LogdataStorage>::create();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return store;
    Quiet quiet;
    BinLogParser parser(store, &quiet);
    parser.parse(file);
    return store;
}

qint64 statusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key))).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Bytes the parse adds to the peak resident size, measured in a child process.
qint64 peakBytes(const QString &path)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // The child starts with the parent's peak; start counting afresh.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        clear.close();
        const qint64 before = statusKb("VmRSS:");
        parseFile(path);
        const qint64 peak = (statusKb("VmHWM:") - before) * 1024;
        if (write(fds[1], &peak, sizeof peak) != sizeof peak)
            _exit(1);
        _exit(0);
    }
    close(fds[1]);
    qint64 peak = -1;
    if (read(fds[0], &peak, sizeof peak) != sizeof peak)
        peak = -1;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return peak;
}

void parseBenchmark(benchmark::State &state, const QString &path, qint64 peak)
{
    const qint64 size = QFileInfo(path).size();
    qint64 rows = 0;
    for (auto _ : state) {
        auto store = parseFile(path);
        rows = store->rowCount();
        // Freeing the store is not part of parsing.
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
    state.counters["file_MB"] = double(size) / 1e6;
    state.counters["rows"] = double(rows);
    state.counters["peak_MB"] = double(peak) / 1e6;
    state.counters["peak_x_file"] = double(peak) / double(size);
}

// The real flight copied end to end until the log is about `targetBytes` long.
QString concatenate(const QString &folder, const QString &source, qint64 targetBytes, const QString &name)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray flight = in.readAll();
    if (flight.isEmpty())
        return QString();
    const qint64 copies = std::max<qint64>(1, (targetBytes + flight.size() / 2) / flight.size());
    const QString path = QDir(folder).filePath(name);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return QString();
    for (qint64 i = 0; i < copies; ++i) {
        if (out.write(flight) != flight.size())
            return QString();
    }
    return path;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    benchmark::Initialize(&argc, argv);

    const QDir real(QStringLiteral(SKYHOLD_TESTDATA_DIR "/dataflash"));
    for (const QString &name : real.entryList({QStringLiteral("*.bin")}, QDir::Files, QDir::Name)) {
        const QString path = real.filePath(name);
        // Measured before any parse in this process, so that no freed heap of
        // an earlier run hides the growth.
        const qint64 peak = peakBytes(path);
        benchmark::RegisterBenchmark(("parse/" + name).toStdString().c_str(),
                                     [path, peak](benchmark::State &s) { parseBenchmark(s, path, peak); })
            ->Unit(benchmark::kMillisecond);
    }
    QTemporaryDir temp;
    const QString flight = real.filePath(QStringLiteral("copter-3.1.3-oldformat.bin"));
    if (QFile::exists(flight)) {
        for (int megabytes : {3, 30, 300}) {
            const QString name = QStringLiteral("copter-3.1.3-x%1MB.bin").arg(megabytes);
            const QString path = concatenate(temp.path(), flight, qint64(megabytes) * 1000 * 1000, name);
            if (path.isEmpty())
                continue;
            const qint64 peak = peakBytes(path);
            auto *bench = benchmark::RegisterBenchmark(("parse/" + name).toStdString().c_str(),
                                                       [path, peak](benchmark::State &s) { parseBenchmark(s, path, peak); });
            bench->Unit(benchmark::kMillisecond);
            if (megabytes >= 300)
                bench->Iterations(3);
        }
    } else {
        std::fprintf(stderr, "bench_dflogparser: %s not found, the concatenated real-log cases are skipped\n",
                     qPrintable(flight));
    }
    const QString synthetic = benchsupport::synthesiseLog(temp.path(), qint64(110) * 1000 * 1000).path;
    if (!synthetic.isEmpty()) {
        const qint64 peak = peakBytes(synthetic);
        benchmark::RegisterBenchmark("parse/synthetic-110MB",
                                     [synthetic, peak](benchmark::State &s) { parseBenchmark(s, synthetic, peak); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
