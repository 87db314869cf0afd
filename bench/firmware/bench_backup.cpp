// The backup writer on a 2 MiB firmware image and a 256 KiB FRAM image, on
// one core: both compressed at zlib level 9, put in base64 and written as
// the indented JSON backup file. Goal: under 300 ms (it runs on the GUI
// thread).

#include "FileManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Firmware-like bytes: runs that repeat with small changes, as code and
// tables do, so that zlib has real work at level 9.
QByteArray imageOf(int size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) {
        const quint32 block = quint32(i) / 512u;
        bytes[i] = char(((quint32(i % 512) * 2654435761u) >> 24) ^ ((block * seed) & 0x0F));
    }
    return bytes;
}

void BM_BackupWriter(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString firmware = dir.filePath(QStringLiteral("main_firm.bin"));
    const QString fram = dir.filePath(QStringLiteral("tesk_fram.bin"));
    QFile a(firmware), b(fram);
    if (!a.open(QIODevice::WriteOnly) || !b.open(QIODevice::WriteOnly)) {
        state.SkipWithError("scratch files");
        return;
    }
    a.write(imageOf(2 * 1024 * 1024, 7));
    b.write(imageOf(256 * 1024, 13));
    a.close();
    b.close();
    QJsonObject info {{QStringLiteral("board_id"), 140}, {QStringLiteral("flash_total"), 2048},
                      {QStringLiteral("USBID"), QStringLiteral("1209/5740")}};
    const QVariantMap map = FileManager::boardInfoMap(info);
    const QString out = dir.filePath(QStringLiteral("backup.apj"));
    for (auto _ : state) {
        if (!FileManager::instance()->writeBackupFile(firmware, fram, out, map, QStringLiteral("OX-BENCH-1"))) {
            state.SkipWithError("backup writer failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * qint64(2 * 1024 * 1024 + 256 * 1024));
}
BENCHMARK(BM_BackupWriter)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
