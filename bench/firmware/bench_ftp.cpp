// A 1 MiB vehicle file over MAVLink FTP from the simulated vehicle at
// 5,760 bytes/s (a 57,600-baud radio), against the wire time of its data
// frames: by bursts, by bursts with 5 % of the vehicle's FTP frames lost
// (re-read, the bytes checked by SHA-256), and by plain reads.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "FileManager.h"
#include "BenchLink.h"
#include "MySerialPort.h"
#include "SimFtpServer.h"
#include "SimVehicle.h"
#include "Wiring.h"

namespace {
constexpr int kRadioBytesPerSecond = 5760;
constexpr int kFileBytes = 1024 * 1024;
constexpr int kDataFrameBytes = 266; // MAVLink 2, 254-byte payload (12-byte header, 239 data bytes)
constexpr int kSlowUnitMs = 100000;  // heartbeats and link checks out of the way

enum Mode { Burst = 0, BurstWithLoss = 1, Plain = 2 };

QByteArray fileBytes()
{
    QByteArray bytes(kFileBytes, '\0');
    quint32 x = 88172645u;
    for (int i = 0; i < kFileBytes; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char(x);
    }
    return bytes;
}

SimVehicle *connectedVehicle()
{
    static SimVehicle *sim = nullptr;
    if (sim)
        return sim;
    sim = new SimVehicle();
    sim->setParameters({{QStringLiteral("X"), 1, MAV_PARAM_TYPE_REAL32}});
    sim->setFolder(QStringLiteral("TESK"), {QStringLiteral("DTERRAIN")});
    sim->listenTcp();
    benchsupport::openLinkToVehicle(sim, kSlowUnitMs);
    // The link's own listing of the maker folder runs on after the parameters.
    QElapsedTimer wait;
    wait.start();
    while (FileManager::instance()->operation() != FileManager::Idle && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return sim;
}

void BM_FtpDownloadRadio(benchmark::State &state)
{
    const Mode mode = Mode(state.range(0));
    SimVehicle *sim = connectedVehicle();
    SimFtpServer *ftp = sim->ftp();
    const QByteArray bytes = fileBytes();
    const QByteArray sha = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    ftp->putFile(QStringLiteral("TESK/big.bin"), bytes);
    QTemporaryDir local;
    const int frames = (kFileBytes + 238) / 239;
    const double wireSeconds = double(frames) * kDataFrameBytes / kRadioBytesPerSecond;
    FileManager *fm = FileManager::instance();
    for (auto _ : state) {
        QFile::remove(local.filePath(QStringLiteral("big.bin")));
        ftp->clearRequests();
        ftp->setRandomLoss(mode == BurstWithLoss ? 0.05 : 0.0, 7);
        const int lostBefore = ftp->repliesLost();
        sim->setBandwidth(kRadioBytesPerSecond);
        QEventLoop loop;
        bool done = false;
        QString error;
        QObject::connect(fm, &FileManager::commandComplete, &loop, [&] {
            done = true;
            loop.quit();
        });
        QObject::connect(fm, &FileManager::commandError, &loop, [&](const QString &text) {
            error = text;
            loop.quit();
        });
        QTimer::singleShot(int(wireSeconds * 3000), &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        if (fm->download(QStringLiteral("TESK/big.bin"), QDir(local.path()), mode == Plain))
            loop.exec();
        const double seconds = clock.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        QFile got(local.filePath(QStringLiteral("big.bin")));
        const bool exact = got.open(QIODevice::ReadOnly)
            && QCryptographicHash::hash(got.readAll(), QCryptographicHash::Sha256) == sha;
        if (!done || !exact) {
            state.SkipWithError(qPrintable(QStringLiteral("download failed or bytes differ: ") + error));
            return;
        }
        const int reads = ftp->requestsOf(SimFtpServer::ReadFile).size();
        const int bursts = ftp->requestsOf(SimFtpServer::BurstReadFile).size();
        state.counters["wire_s"] = wireSeconds;
        state.counters["download_s"] = seconds;
        state.counters["ratio"] = seconds / wireSeconds;
        state.counters["lost_replies"] = ftp->repliesLost() - lostBefore;
        // Burst modes: the blocks read again one by one, and the bursts asked
        // for again after a silence; plain reads: every request.
        state.counters["re_reads"] = mode == Plain ? 0 : reads;
        state.counters["burst_requests"] = bursts;
        state.counters["read_requests"] = reads;
        state.counters["sha256_ok"] = exact ? 1 : 0;
        ftp->setRandomLoss(0);
        QEventLoop settle;
        QTimer::singleShot(500, &settle, &QEventLoop::quit);
        settle.exec();
    }
}
BENCHMARK(BM_FtpDownloadRadio)
    ->ArgName("mode")
    ->Arg(Burst)
    ->Arg(BurstWithLoss)
    ->Arg(Plain)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    installSubsystemHooks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
