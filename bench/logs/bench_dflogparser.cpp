// Parse speed (MB/s, one core) and peak memory (multiple of the file size) of
// the DataFlash parser and its store. Peak memory is measured in a forked
// child so that each file starts from the same baseline.
//
// Cases: each real log; a real copter flight copied end to end into logs of
// about 3, 30 and 300 MB (the speed must not fall as the log grows, and the
// store must stay within a small multiple of the file); a synthesised log of
// more than 100 MB. Generated logs go to a temporary folder.

#include "BinLogParser.h"
#include "LogdataStorage.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QtEndian>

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

void put(QByteArray &out, const QByteArray &name, int type, const QByteArray &format,
         const QByteArray &labels)
{
    QByteArray record(89, '\0');
    record[0] = char(0xA3);
    record[1] = char(0x95);
    record[2] = char(0x80);
    record[3] = char(type);
    int length = 3;
    for (char c : format) {
        switch (c) {
        case 'b': case 'B': case 'M': length += 1; break;
        case 'h': case 'H': case 'c': case 'C': length += 2; break;
        case 'q': case 'Q': case 'd': length += 8; break;
        case 'N': length += 16; break;
        case 'Z': length += 64; break;
        default: length += 4; break;
        }
    }
    record[4] = char(length);
    std::memcpy(record.data() + 5, name.constData(), size_t(name.size()));
    std::memcpy(record.data() + 9, format.constData(), size_t(format.size()));
    std::memcpy(record.data() + 25, labels.constData(), size_t(labels.size()));
    out += record;
}

// A log shaped like a real flight: the usual fast and slow message types in
// their usual proportions, with a running clock and plausible values.
QString synthesise(const QString &folder, qint64 targetBytes)
{
    struct Type
    {
        int id;
        QByteArray name, format, labels;
        int every;
    };
    const QList<Type> types = {
        {60, "IMU", "QBffffffIIfBBHH", "TimeUS,I,GyrX,GyrY,GyrZ,AccX,AccY,AccZ,EG,EA,T,GH,AH,GHz,AHz", 1},
        {61, "ATT", "QccccCCCCB", "TimeUS,DesRoll,Roll,DesPitch,Pitch,DesYaw,Yaw,ErrRP,ErrYaw,AEKF", 2},
        {62, "RATE", "Qfffffffffffff", "TimeUS,RDes,R,ROut,PDes,P,POut,YDes,Y,YOut,ADes,A,AOut,AOutSlew", 2},
        {63, "XKF1", "QBccCfffffffccce", "TimeUS,C,Roll,Pitch,Yaw,VN,VE,VD,dPD,PN,PE,PD,GX,GY,GZ,OH", 4},
        {64, "RCOU", "QHHHHHHHHHHHHHH", "TimeUS,C1,C2,C3,C4,C5,C6,C7,C8,C9,C10,C11,C12,C13,C14", 4},
        {65, "BARO", "QBffcfIffB", "TimeUS,I,Alt,Press,Temp,CRt,SMS,Offset,GndTemp,Health", 8},
        {66, "GPS", "QBBIHBcLLeffffB", "TimeUS,I,Status,GMS,GWk,NSats,HDop,Lat,Lng,Alt,Spd,GCrs,VZ,Yaw,U", 20},
        {67, "MSG", "QZ", "TimeUS,Message", 2000},
        {68, "PARM", "QNf", "TimeUS,Name,Value", 500},
    };
    QByteArray head;
    put(head, "FMT", 128, "BBnNZ", "Type,Length,Name,Format,Columns");
    for (const Type &t : types)
        put(head, t.name, t.id, t.format, t.labels);

    QVector<QByteArray> packets;
    for (int k = 0; k < types.size(); ++k) {
        const Type &t = types.at(k);
        const int length = uchar(head.at(89 * (1 + k) + 4));
        QByteArray packet(length, '\0');
        packet[0] = char(0xA3);
        packet[1] = char(0x95);
        packet[2] = char(t.id);
        for (int i = 11; i < length; ++i)
            packet[i] = char((i * 37 + t.id) & 0x3F); // small finite values, never a NaN
        if (t.name == "MSG")
            std::memcpy(packet.data() + 11, "Flight mode changed", 19);
        if (t.name == "PARM")
            std::memcpy(packet.data() + 11, "ATC_RAT_RLL_P", 13);
        packets.append(packet);
    }

    const QString path = QDir(folder).filePath(QStringLiteral("synthetic.bin"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return QString();
    out.write(head);
    QByteArray chunk;
    chunk.reserve(1 << 20);
    quint64 timeUs = 1000000;
    qint64 written = head.size();
    for (qint64 tick = 0; written < targetBytes; ++tick) {
        timeUs += 2500; // 400 Hz
        for (int k = 0; k < types.size(); ++k) {
            if (tick % types.at(k).every)
                continue;
            QByteArray &packet = packets[k];
            qToLittleEndian<quint64>(timeUs, packet.data() + 3);
            chunk += packet;
        }
        if (chunk.size() > (1 << 20) - 1024) {
            written += out.write(chunk);
            chunk.clear();
        }
    }
    written += out.write(chunk);
    return path;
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
    const QString synthetic = synthesise(temp.path(), qint64(110) * 1000 * 1000);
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
