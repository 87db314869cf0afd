/*
 * Benchmarks the station's firmware path: decoding shared firmware files, a full flash of a 2 MiB
 * image through a simulated bootloader, and the bare frame round trips of that flash, for
 * comparison. All of them share one scratch folder, which main makes the working folder before any
 * benchmark runs. The flash and round-trip benchmarks build a fresh simulator in each iteration,
 * so no flash state carries over between runs.
 */
#include "FirmBootloaderHlpr.h"
#include "FirmFileDecoder.h"
#include "SimBootloader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// One temporary folder for the whole run, made on first use and removed at program exit.
QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// Loads one shared firmware file per iteration, as the controller does before a flash.
void loadFile(benchmark::State &state, const char *name, quint32 boardId)
{
    const QString source = QStringLiteral(SKYHOLD_TESTDATA_DIR "/firmware/") + QLatin1String(name);
    if (!QFile::exists(source)) {
        state.SkipWithError("shared test data not present");
        return;
    }
    const QString copy = scratch().filePath(QLatin1String(name));
    // QFile::copy does not overwrite an existing file, so an earlier copy is removed first.
    QFile::remove(copy);
    QFile::copy(source, copy);
    qint64 bytes = 0;
    for (auto _ : state) {
        FirmFileDecoder d;
        if (!d.load(copy, boardId)) {
            state.SkipWithError("load failed");
            return;
        }
        // Summed over all iterations, so the reported throughput is decoded image bytes, not file
        // bytes.
        bytes += d.imageSize();
    }
    state.SetBytesProcessed(bytes);
}

void BM_LoadPx4(benchmark::State &state) { loadFile(state, "copter-3.3dev-fmuv1.px4", 5); }
void BM_LoadApj(benchmark::State &state) { loadFile(state, "plane-4.4.0-board150.apj", 150); }
void BM_LoadIhx(benchmark::State &state) { loadFile(state, "sik-hm_trp.ihx", 0); }

constexpr int kImageSize = 2 * 1024 * 1024;

QString twoMegabyteImage()
{
    const QString path = scratch().filePath(QStringLiteral("two-mb.bin"));
    // The image is written once and reused by later calls. Each byte is the top 8 bits of the
    // index times 2654435761, e.g. i=1 gives 158 and i=0 gives 0.
    if (!QFile::exists(path)) {
        QByteArray image(kImageSize, '\0');
        for (int i = 0; i < kImageSize; ++i)
            image[i] = static_cast<char>((i * 2654435761u) >> 24);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(image);
    }
    return path;
}

// The station's whole flash of a 2 MiB image: sync, board information, erase,
// program in 64-byte chunks, CRC verify and reboot.
void BM_Flash2MiB(benchmark::State &state)
{
    FirmFileDecoder image;
    // Decoded once, outside the timed loop, so that only the flash itself is timed.
    image.load(twoMegabyteImage(), 0);
    for (auto _ : state) {
        SimBootloader::Config config;
        config.flashSize = kImageSize;
        SimBootloader sim(config);
        sim.start();
        FirmBootloaderHlpr client;
        FirmBootloaderHlpr::Timeouts t;
        // A zero pause keeps waiting time out of the timed loop.
        t.rebootPause = 0;
        client.setTimeouts(t);
        quint32 rev, id, size;
        // The || chain stops at the first failing step, so errorString describes that step.
        if (!client.openPort(sim.portPath()) || !client.readBoardInfo(rev, id, size)
            || !client.eraseFlash() || !client.programImage(&image) || !client.verifyImage(&image)) {
            state.SkipWithError(qPrintable(client.errorString()));
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kImageSize);
    // 2097152 / 64 = 32768 program frames per flash.
    state.counters["chunks"] = kImageSize / 64;
}

// The protocol's own cost: the same 64-byte program frames and their replies
// through the same simulated bootloader, written and read with bare system calls.
void BM_ProtocolRoundTrips2MiB(benchmark::State &state)
{
    for (auto _ : state) {
        SimBootloader::Config config;
        config.flashSize = kImageSize;
        SimBootloader sim(config);
        sim.start();
        const int fd = ::open(sim.portPath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        // Frame layout: a command byte, the length 64, 64 data bytes, and a closing byte at index
        // 66.
        char frame[67];
        frame[0] = 0x27;
        frame[1] = 64;
        frame[66] = 0x20;
        const char erase[2] = {0x23, 0x20};
        char reply[2];
        auto roundTrip = [&](const char *data, size_t n) {
            if (::write(fd, data, n) != static_cast<ssize_t>(n))
                return false;
            size_t got = 0;
            // A read may return only one byte, so reading repeats until both reply bytes arrive.
            // Each wait is capped at 2000 ms, and a timeout, end of file or error counts as
            // failure.
            while (got < 2) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 2000) <= 0)
                    return false;
                const ssize_t r = ::read(fd, reply + got, 2 - got);
                if (r <= 0)
                    return false;
                got += static_cast<size_t>(r);
            }
            return true;
        };
        // The erase goes first, then 32768 program frames; the loop stops at the first failed
        // round trip.
        bool ok = roundTrip(erase, 2);
        for (int off = 0; ok && off < kImageSize; off += 64) {
            // Data bytes take the low byte of the offset, e.g. off=320 fills them with 0x40.
            memset(frame + 2, off & 0xFF, 64);
            ok = roundTrip(frame, sizeof(frame));
        }
        ::close(fd);
        if (!ok) {
            state.SkipWithError("round trip failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kImageSize);
}

} // namespace

BENCHMARK(BM_LoadPx4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadApj)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadIhx)->Unit(benchmark::kMillisecond);
// Three fixed iterations on wall-clock time, because most of the cost is waiting on the
// simulator's replies.
BENCHMARK(BM_Flash2MiB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ProtocolRoundTrips2MiB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QDir::setCurrent(scratch().path()); // metadata files land in the working folder
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
