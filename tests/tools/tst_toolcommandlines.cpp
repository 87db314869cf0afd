// The programs around the station started as an operator starts them, as real
// processes: per program a table of command lines with the exit code and the
// message they must give (--help, plain mistakes refused before anything
// starts, failures that say what happened), then the ends that must leave
// nothing behind, against the simulated vehicle (the program, or in-process
// over loopback TCP for the faults it plays) and closed ports.

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <csignal>
#include <cstring>
#include <functional>
#include <tuple>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include "LimitedProcess.h"
#include "RefusingPort.h"
#include "SimLogServer.h"
#include "SimVehicle.h"

namespace {

// Every wait in the suite gives up after 60 s: for a process to start, print or end. The
// pipe-streaming case waits four times this.
constexpr int kWait = 60000;

// Looks a program up by name. The benchmark comes from its own build definition when one is set;
// every other program comes from SKYHOLD_TOOL_PATHS, whose entries are NAME=PATH separated by '|'.
// An empty result means the program was not built, and each case that needs it skips.
QString programPath(const QString &name)
{
#ifdef SKYHOLD_BENCH_ONBOARDLOGS
    if (name == QLatin1String("bench_onboardlogs"))
        return QStringLiteral(SKYHOLD_BENCH_ONBOARDLOGS);
#endif
    // SkipEmptyParts lets the list begin, end or double its '|' without making an empty entry.
    for (const QString &entry : QStringLiteral(SKYHOLD_TOOL_PATHS).split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const int eq = entry.indexOf(QLatin1Char('='));
        // The whole text before the first '=' must equal the name, so a program whose name begins
        // another's never picks up the other's path.
        if (entry.left(eq) == name)
            return entry.mid(eq + 1);
    }
    return QString();
}

// Real flight logs come from the shared test data folder. The cases that need them skip when the
// file is absent.
QString testdata(const QString &name)
{
    return QStringLiteral(SKYHOLD_TESTDATA_DIR "/") + name;
}

// What one run of a program gave back: whether it ended, its exit code, and both of its output
// streams, read only after it ended.
struct Ran
{
    // false when the program was still running after kWait and had to be killed.
    bool finished = false;
    // Stays -1 unless the program exited by itself. A signal, a crash or the kill after the wait
    // all give -1.
    int exitCode = -1;
    QString out;
    QString err;
};

// A port nothing listens on, for the whole run (a port given back could be
// taken by a server of another suite running beside this one, and the tools
// pointed at it would then load that server's tiles).
quint16 closedPort()
{
    return refusingTcpPort();
}

// A DataFlash log as a flight controller writes it: the FMT record of FMT,
// that of GPS (time, latitude, longitude) and `fixes` fixes.
QByteArray dataFlashLog(int fixes = 10)
{
    // Builds the log byte by byte: two FMT records of 89 bytes, then one 19-byte GPS row per GPS
    // reading. The default of 10 readings gives 2 × 89 + 10 × 19 = 368 bytes.
    QByteArray bytes;
    const auto fmt = [&bytes](quint8 type, quint8 length, const char *name, const char *format, const char *labels) {
        // An FMT record: the two bytes that start every record here, then its own type 128 (0x80,
        // the type of the first call). Then come the type and length it describes, a 4-byte name
        // at 5, a 16-byte format at 9 and 64 bytes of labels at 25, ending at 89. memcpy copies no
        // terminating zero; the record's zero fill pads each field.
        QByteArray record(89, '\0');
        record[0] = char(0xA3);
        record[1] = char(0x95);
        record[2] = char(0x80);
        record[3] = char(type);
        record[4] = char(length);
        std::memcpy(record.data() + 5, name, std::strlen(name));
        std::memcpy(record.data() + 9, format, std::strlen(format));
        std::memcpy(record.data() + 25, labels, std::strlen(labels));
        bytes += record;
    };
    fmt(128, 89, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
    // 19 = 3 header bytes + an 8-byte time + two 4-byte coordinates, which is exactly the layout
    // of the rows written below.
    fmt(50, 19, "GPS", "QLL", "TimeUS,Lat,Lng");
    for (int i = 0; i < fixes; ++i) {
        char row[19];
        row[0] = char(0xA3);
        row[1] = char(0x95);
        row[2] = char(50);
        // Row i is stamped (i + 1) s in microseconds, so ten rows run from 1 to 10 s. Latitude
        // falls and longitude rises by 1000 per row, all written little-endian.
        qToLittleEndian<quint64>(quint64(i + 1) * 1000000u, row + 3);
        qToLittleEndian<qint32>(469510000 - i * 1000, row + 11);
        qToLittleEndian<qint32>(74400000 + i * 1000, row + 15);
        bytes += QByteArray(row, sizeof row);
    }
    return bytes;
}

// One MAVLink 1 HEARTBEAT frame, its checksum as the protocol computes it.
QByteArray heartbeatFrame()
{
    QByteArray frame = QByteArray::fromHex("fe0900010100") + QByteArray::fromHex("000000000203510403");
    quint16 crc = 0xFFFF;
    // One step of the 16-bit CRC that MAVLink uses, started from 0xFFFF.
    const auto accumulate = [&crc](quint8 byte) {
        quint8 tmp = byte ^ quint8(crc & 0xFF);
        tmp ^= quint8(tmp << 4);
        crc = quint16((crc >> 8) ^ (quint16(tmp) << 8) ^ (quint16(tmp) << 3) ^ (tmp >> 4));
    };
    // MAVLink's checksum covers every byte after the start byte, hence the loop from index 1, and
    // then the message's extra byte.
    for (int i = 1; i < frame.size(); ++i)
        accumulate(quint8(frame.at(i)));
    accumulate(50); // the HEARTBEAT's extra checksum byte
    // The checksum goes on the wire low byte first.
    frame += char(crc & 0xFF);
    frame += char(crc >> 8);
    return frame;
}

// A firmware file the flasher loads: its image compressed as the build
// writes it, and the image's true size.
QByteArray firmwareFile(const QByteArray &image, int statedSize = -1, int base64Length = -1, bool zlib = true)
{
    // qCompress puts a 4-byte length in front of the zlib stream; mid(4) leaves the bare stream,
    // as a firmware file holds it. A statedSize or base64Length that is not negative replaces the
    // true size or cuts the base64 text. The tables use these to make their damaged files.
    const QByteArray packed = zlib ? qCompress(image).mid(4) : image; // without Qt's length prefix
    return "{\n    \"board_id\": 9,\n    \"magic\": \"APJFWv1\",\n    \"image_size\": "
        + QByteArray::number(statedSize < 0 ? image.size() : statedSize) + ",\n    \"image\": \""
        + (base64Length < 0 ? packed.toBase64() : packed.toBase64().left(base64Length)) + "\"\n}\n";
}

// A program whose standard output is a pipe with no reader left (a pager
// quit early, "| head -1" done): every write fails with EPIPE, and SIGPIPE
// is as a shell leaves it (this suite ignores it for itself).
class ClosedPipeProcess : public QProcess
{
public:
    // writeEnd < 0: standard output as set on the process.
    explicit ClosedPipeProcess(int writeEnd) : m_writeEnd(writeEnd) {}

protected:
    // Runs in the child between fork and exec. A signal the parent ignores stays ignored across
    // exec, so without this reset the program could never be killed by SIGPIPE, and the case could
    // not show that it survives a broken pipe by its own handling.
    void setupChildProcess() override
    {
        std::signal(SIGPIPE, SIG_DFL);
        // dup2 gives standard output a copy of the pipe's write end without close-on-exec. That
        // copy outlives exec, while the O_CLOEXEC original closes.
        if (m_writeEnd >= 0)
            ::dup2(m_writeEnd, STDOUT_FILENO);
    }

private:
    int m_writeEnd;
};

} // namespace

class TestToolCommandLines : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Static because environment() is static. It is set once, in initTestCase, before any program
    // runs.
    static QString s_runtime;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Each case's own temporary folder for the programs (TMPDIR), so that
    // what they leave there can be seen.
    static QProcessEnvironment environment(const QString &tmp)
    {
        // Starts from the suite's own environment and overrides what changes a program's output.
        // offscreen lets the windowed programs run with no display. UTC makes every date printed
        // from a file time or a log time the same on any machine.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        // A settings store written anywhere shows up in the case's folder.
        if (!tmp.isEmpty()) {
            // Without a case folder (tmp empty), the program keeps the suite's own TMPDIR and
            // settings folder. mapRipGivesUp and the log-analysis result cases run that way.
            env.insert(QStringLiteral("TMPDIR"), tmp);
            // The settings store then lands at tmp/config/tesk/SkyholdConfig.conf. This is the
            // path the settings cases fill with damaged stores beforehand.
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), tmp + QStringLiteral("/config"));
        }
        // Qt makes a runtime folder in the temporary one when none is set.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), s_runtime);
        return env;
    }

    Ran run(const QString &program, const QStringList &args, const QString &tmp = QString(),
            const QString &workdir = QString()) const
    {
        // Runs a program to its end, then reads both streams. QProcess buffers them while the
        // program runs.
        QProcess p;
        p.setProcessEnvironment(environment(tmp));
        // The suite's own folder, unless the case gives a working folder.
        p.setWorkingDirectory(workdir.isEmpty() ? m_dir.path() : workdir);
        p.start(programPath(program), args);
        Ran r;
        r.finished = p.waitForFinished(kWait);
        // A program still running after kWait is killed, and the row fails on finished.
        if (!r.finished)
            p.kill();
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // The placeholders of the tables: an ordinary file, a folder, an empty
    // file, a port nothing listens on.
    QString expand(QString text, quint16 closed) const
    {
        // Each placeholder names a file that initTestCase writes into m_dir. None is the start of
        // another, so the order of the replacements does not matter. @CLOSED becomes a bare port
        // number, for HOST:PORT arguments.
        text.replace(QStringLiteral("@FILE"), path(QStringLiteral("plain.txt")));
        text.replace(QStringLiteral("@EMPTY"), path(QStringLiteral("empty.bin")));
        text.replace(QStringLiteral("@TEXT"), path(QStringLiteral("text.bin")));
        text.replace(QStringLiteral("@DIR"), path(QStringLiteral("folder")));
        text.replace(QStringLiteral("@HEX"), path(QStringLiteral("fw.hex")));
        text.replace(QStringLiteral("@APJ"), path(QStringLiteral("fw.apj")));
        text.replace(QStringLiteral("@CLOSED"), QString::number(closed));
        text.replace(QStringLiteral("@NOFWAPJ"), path(QStringLiteral("empty.apj")));
        text.replace(QStringLiteral("@ZIPTEXT"), path(QStringLiteral("text.zip")));
        text.replace(QStringLiteral("@CUTIHX"), path(QStringLiteral("cut.ihx")));
        text.replace(QStringLiteral("@GOODAPJ"), path(QStringLiteral("good.apj")));
        text.replace(QStringLiteral("@SIZEAPJ"), path(QStringLiteral("size.apj")));
        text.replace(QStringLiteral("@LOG"), path(QStringLiteral("flight.bin")));
        text.replace(QStringLiteral("@FRAMES"), path(QStringLiteral("frames.mavlink")));
        text.replace(QStringLiteral("@BADIMAGEAPJ"), path(QStringLiteral("text-image.apj")));
        text.replace(QStringLiteral("@ZEROAPJ"), path(QStringLiteral("zero-size.apj")));
        text.replace(QStringLiteral("@CUTAPJ"), path(QStringLiteral("cut-image.apj")));
        text.replace(QStringLiteral("@RAWAPJ"), path(QStringLiteral("raw-image.apj")));
        text.replace(QStringLiteral("@PKGARBAGE"), path(QStringLiteral("garbage.zip")));
        text.replace(QStringLiteral("@UPPERAPJ"), path(QStringLiteral("UPPER.APJ")));
        return text;
    }

    // Ctrl+C, kill and a closed terminal: the three ends of a run asked for.
    static void signalRows()
    {
        // Rows of one int column named signal. Every case built on it runs three times.
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    // fwinfo started on the named pipe `fifo`: the pipe's write end, opened
    // once the program reads it (non-blocking), or -1.
    int startFwinfoOnPipe(QProcess &tool, const QString &fifo, const QString &tmp, const QString &work) const
    {
        // mkfifo fails on a name that already exists, so each case passes a path in a fresh
        // folder.
        if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0)
            return -1;
        tool.setProcessEnvironment(environment(tmp));
        tool.setWorkingDirectory(work);
        tool.start(programPath(QStringLiteral("fwinfo")), {fifo});
        if (!tool.waitForStarted(kWait))
            return -1;
        // A writer may open the pipe only once the program reads it.
        int writer = -1;
        // A non-blocking open of a FIFO for writing fails while nothing has it open for reading.
        // This loop is therefore also the wait for fwinfo to open its file. The end returned stays
        // non-blocking.
        const bool opened = QTest::qWaitFor(
            [&] { return (writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK)) >= 0; }, kWait);
        return opened ? writer : -1;
    }

    static void columns()
    {
        // The three columns that every table of command lines has: the arguments, the exit code
        // and the text that must appear.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
    }

    // --help prints the usage on standard output; a refusal (2) names the
    // argument on standard error and prints nothing on standard output;
    // a failure (1) says what happened.
    void checkRow(const QString &program)
    {
        // Each row runs with a fresh temporary folder and working folder, and both must be empty
        // afterwards.
        if (programPath(program).isEmpty())
            QSKIP("the program is not built");
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        // A port that refuses connections; 0 would mean none could be had.
        const quint16 closed = closedPort();
        QVERIFY(closed != 0);
        for (QString &a : args)
            a = expand(a, closed);
        message = expand(message, closed);
        QTemporaryDir tmp;
        QTemporaryDir work;
        const Ran r = run(program, args, tmp.path(), work.path());
        QVERIFY2(r.finished, qPrintable(args.join(' ')));
        // The exit code is checked first, and a failure there shows both streams.
        QVERIFY2(r.exitCode == exitCode,
                 qPrintable(QStringLiteral("exit %1\nout: %2\nerr: %3").arg(r.exitCode).arg(r.out, r.err)));
        // Exit 0 puts the message in standard output (the usage, or results). Otherwise the
        // message may be in either stream, but a refusal (2) must print nothing at all on standard
        // output.
        if (exitCode == 0) {
            QVERIFY2(r.out.contains(message), qPrintable(r.out));
        } else {
            QVERIFY2((r.err + r.out).contains(message), qPrintable(r.out + r.err));
            if (exitCode == 2)
                QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
        }
        // Nothing left in the temporary folder or the working folder.
        QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        QCOMPARE(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // Starts the simulated vehicle; its port, or 0.
    quint16 startVehicle(QProcess &vehicle, const QStringList &args, const QString &tmp)
    {
        // --tcp 0 asks for any free port, and --telemetry-hz 0 turns the telemetry timer off. args
        // come after these, so a case that gives --tcp again is refused and this returns 0.
        vehicle.setProcessEnvironment(environment(tmp));
        vehicle.start(programPath(QStringLiteral("skyhold-simvehicle")),
                      QStringList {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--telemetry-hz"),
                                   QStringLiteral("0")}
                          + args);
        if (!vehicle.waitForStarted(kWait))
            return 0;
        // Waits for the first whole line or for the process to end, whichever comes first.
        if (!QTest::qWaitFor([&vehicle] { return vehicle.canReadLine() || vehicle.state() != QProcess::Running; },
                             kWait))
            return 0;
        const QStringList line = QString::fromUtf8(vehicle.readLine()).trimmed().split(QLatin1Char(' '));
        return line.value(0) == QLatin1String("tcp") ? quint16(line.value(2).toUInt()) : 0;
    }

    static void stop(QProcess &process, int signal)
    {
        // A process that ended has no id: kill(0, ...) would signal this
        // suite's whole process group.
        if (process.processId() > 0)
            ::kill(pid_t(process.processId()), signal);
        process.waitForFinished(kWait);
    }

    // skyhold-simcloud on a free port with these arguments: what it printed
    // until it announced its demo account (or ended).
    QString startSimCloud(QProcess &cloud, const QStringList &args, const QString &tmp, const QString &work) const
    {
        // Reads standard output in pieces as it comes. The wait's result is not checked: callers
        // look for "Demo account" in what is returned.
        cloud.setProcessEnvironment(environment(tmp));
        cloud.setWorkingDirectory(work);
        cloud.start(programPath(QStringLiteral("skyhold-simcloud")),
                    QStringList {QStringLiteral("--port"), QStringLiteral("0")} + args);
        QString out;
        if (!cloud.waitForStarted(kWait))
            return out;
        QTest::qWaitFor([&] {
            out += QString::fromUtf8(cloud.readAllStandardOutput());
            return out.contains(QStringLiteral("Demo account")) || cloud.state() == QProcess::NotRunning;
        }, kWait);
        return out;
    }

    // Hidden entries count too, so a dot file left behind also fails a case.
    static QStringList entries(const QString &folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    // Turns this process's event loop (the in-process vehicle answers
    // meanwhile) until the condition holds; false after kWait.
    static bool turnUntil(const std::function<bool()> &condition)
    {
        // Each turn runs a fresh event loop for 5 ms, so the in-process vehicle's sockets and
        // timers run between two checks of the condition.
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > kWait)
                return false;
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return true;
    }

    // A program run against a peer in this process; `tick` runs on every
    // turn of the loop.
    Ran runLive(QProcess &p, const QString &program, const QStringList &args, const QString &tmp,
                const std::function<void()> &tick = {}) const
    {
        // The program runs in its own process, while the vehicle it talks to runs in this one. The
        // event loop here must keep turning so the vehicle answers.
        QProcessEnvironment env = environment(tmp);
        // The list and download waits a tenth of an operator's.
        env.insert(QStringLiteral("SKYHOLD_ONBOARD_LOGS_TIME_SCALE"), QStringLiteral("10"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_dir.path());
        p.start(programPath(program), args);
        Ran r;
        // If the program never started, the && skips the wait. The tick runs on every turn, before
        // the program's state is checked.
        r.finished = p.waitForStarted(kWait) && turnUntil([&] {
            if (tick)
                tick();
            return p.state() == QProcess::NotRunning;
        });
        // kill, then a wait, so the exit status and output read below belong to a process that has
        // ended.
        if (!r.finished) {
            p.kill();
            p.waitForFinished(kWait);
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // The faults the in-process vehicle can play. Data rows carry them as int, and the cases cast
    // them back.
    enum LogFault { NoFault, ListUnanswered, ListInPart, DataStops, LinkCloses, SameBin, IdsWithGaps,
                    Px4ZeroSecond, NoTime, SystemTwo, EndsEarly, EraseKept, EraseTaken, GapsInPart, ListGrows,
                    HeartbeatsStop };

    // The in-process vehicle with its logs and the fault asked for.
    static void playLogFault(SimVehicle &sim, LogFault fault)
    {
        // Heartbeats every 200 ms in every case, so the tool always finds a vehicle. The switch
        // then sets the logs and, for some faults, replaces how the vehicle answers
        // LOG_REQUEST_LIST.
        sim.startHeartbeats(200);
        SimLogServer *logs = sim.logs();
        switch (fault) {
        case NoFault:
            // Two logs a minute apart, the second of 0 bytes. It must still be listed, and it
            // downloads as an empty file.
            logs->setLogs({{QByteArray(100, 'a'), 1700000000}, {QByteArray(), 1700000060}});
            break;
        case ListUnanswered:
            logs->setLogs({{QByteArray(100, 'a'), 1700000000}});
            // A handler that returns true and sends nothing: the request is taken and never
            // answered.
            sim.setHandler(MAVLINK_MSG_ID_LOG_REQUEST_LIST, [](const mavlink_message_t &) { return true; });
            break;
        case ListInPart:
            // Three logs announced, the first described, every time; the
            // first one's bytes are there to download.
            logs->setLogs({{QByteArray(100, 'a'), 1700000000}});
            // sim is captured by reference. It lives on the case's stack for the whole run, longer
            // than any request.
            sim.setHandler(MAVLINK_MSG_ID_LOG_REQUEST_LIST, [&sim](const mavlink_message_t &) {
                mavlink_log_entry_t e {};
                e.id = 1;
                // num_logs says 3, but only log 1 is ever described. The tool must report this as
                // a partial list.
                e.num_logs = 3;
                e.last_log_num = 3;
                e.size = 100;
                e.time_utc = 1700000000;
                SIM_SEND(sim, LOG_ENTRY, e);
                return true;
            });
            break;
        case DataStops: {
            logs->setLogs({{QByteArray(5000, 'd'), 1700000000}});
            // The 11th data frame on, every one arrives damaged.
            QList<int> lost;
            // No frame from the 11th to the end of the log arrives whole. After 10 frames the
            // download hears nothing usable and must give up after its data wait.
            for (int i = 11; i < 5000; ++i)
                lost << i;
            logs->loseData(lost);
            break;
        }
        case LinkCloses:
            logs->setLogs({{QByteArray(20000, 'c'), 1700000000}});
            // A pace of 5000 bytes a second (30000 bytes take some 6 s, as noted below). 20000
            // bytes then take about 4 s, time enough for the case's tick to close the link after
            // 10 data frames.
            sim.setBandwidth(5000);
            break;
        case HeartbeatsStop:
            // Some 6 s of data at this pace: longer than the tool waits
            // for a heartbeat when its waits are a tenth of an operator's.
            logs->setLogs({{QByteArray(30000, 'h'), 1700000000}});
            sim.setBandwidth(5000);
            break;
        case SameBin:
            // Every data ask answered with the first bin, for ever.
            logs->setLogs({{QByteArray(5000, 's'), 1700000000}});
            // Every request gets the first bin back, so data keep arriving while nothing new does.
            // The tool must tell those two apart.
            logs->setRepeatingFirstBin(true);
            sim.setBandwidth(20000);
            break;
        case IdsWithGaps:
            logs->setLogs({{QByteArray(100, '3'), 1700000000}, {QByteArray(200, '7'), 1700000060},
                           {QByteArray(300, 'c'), 1700000120}});
            // Ids 3, 7 and 12 at positions 1, 2 and 3. The list shows both numbers, and --download
            // takes the position.
            logs->setLogIds({3, 7, 12});
            break;
        case Px4ZeroSecond:
            logs->setLogs({{QByteArray(100, '0'), 1700000000}, {QByteArray(300, '1'), 1700000060}});
            // Ids from 0, listed in reverse here: id 1 before id 0. The rows still show id 0 at
            // position 1.
            logs->setLogIds({0, 1});
            logs->setListReversed(true);
            break;
        case NoTime:
            // A log time of 0 is printed with no date at all.
            logs->setLogs({{QByteArray(100, 'n'), 0}});
            break;
        case SystemTwo:
            logs->setLogs({{QByteArray(100, 'a'), 1700000000}});
            // The vehicle answers as system 2, while the tool serves only system 1 and must say
            // so.
            sim.setIds(2, MAV_COMP_ID_AUTOPILOT1);
            break;
        case EndsEarly:
            // Listed with 1000 bytes; the data end at 900 with count 0.
            logs->setLogs({{QByteArray(1000, 'e'), 1700000000}});
            logs->setDataEnd(900);
            break;
        case EraseKept:
            logs->setLogs({{QByteArray(100, 'k'), 1700000000}, {QByteArray(200, 'k'), 1700000060}});
            // The erase is acknowledged but the logs stay, so the list after it still has 2.
            logs->setKeepsLogsOnErase(true);
            break;
        case EraseTaken:
            logs->setLogs({{QByteArray(100, 'k'), 1700000000}, {QByteArray(200, 'k'), 1700000060}});
            break;
        case ListGrows:
            // Two logs announced with the first; a third written meanwhile,
            // announced and described by the later answers.
            sim.setHandler(MAVLINK_MSG_ID_LOG_REQUEST_LIST, [&sim](const mavlink_message_t &) {
                // Each request is answered with all three entries, and only the first says 2 logs.
                for (const uint16_t id : {uint16_t(1), uint16_t(2), uint16_t(3)}) {
                    mavlink_log_entry_t e {};
                    e.id = id;
                    e.num_logs = id == 1 ? 2 : 3;
                    e.last_log_num = id == 1 ? 2 : 3;
                    e.size = 100 * id;
                    e.time_utc = 1700000000 + 60 * (id - 1);
                    SIM_SEND(sim, LOG_ENTRY, e);
                }
                return true;
            });
            break;
        case GapsInPart:
            // Three logs announced up to number 12; 3 and 7 described,
            // every time: which one is missing cannot be told.
            sim.setHandler(MAVLINK_MSG_ID_LOG_REQUEST_LIST, [&sim](const mavlink_message_t &) {
                for (const uint16_t id : {uint16_t(3), uint16_t(7)}) {
                    mavlink_log_entry_t e {};
                    e.id = id;
                    e.num_logs = 3;
                    e.last_log_num = 12;
                    e.size = 100;
                    e.time_utc = 1700000000;
                    SIM_SEND(sim, LOG_ENTRY, e);
                }
                return true;
            });
            break;
        }
    }

private slots:
    // Writes every file the placeholders name into m_dir, once. The tables only read them.
    void initTestCase()
    {
        // A program killed while the in-process vehicle writes to it must
        // not take the suite with it.
        std::signal(SIGPIPE, SIG_IGN);
        QVERIFY(m_dir.isValid());
        // plain.txt and text.bin hold the same 24 bytes of text. These are the "24 bytes read" of
        // the tables' messages.
        QFile plain(path(QStringLiteral("plain.txt")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("not a log, not firmware\n");
        plain.close();
        // A file of 0 bytes: no log, no frames, no parameters.
        QFile empty(path(QStringLiteral("empty.bin")));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QFile text(path(QStringLiteral("text.bin")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a log, not firmware\n");
        text.close();
        // A real folder, for the rows that give a folder where a file is wanted.
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
        QFile hex(path(QStringLiteral("fw.hex")));
        QVERIFY(hex.open(QIODevice::WriteOnly));
        // fwinfo refuses it for its name alone, whatever it holds.
        hex.write(":00000001FF\n");
        hex.close();
        // The head of a firmware file: JSON lines, with commas and numbers.
        QFile apj(path(QStringLiteral("fw.apj")));
        QVERIFY(apj.open(QIODevice::WriteOnly));
        apj.write("{\n    \"board_id\": 9,\n    \"magic\": \"APJFWv1\",\n    \"image_size\": 1024,\n"
                  "    \"image\": \"eJwLz0gtSgUABQACEw==\"\n}\n");
        apj.close();
        // Each entry is a name and its exact bytes. good.apj and UPPER.APJ hold a 3000-byte image
        // the loader takes. size.apj states 4000 for the same image, which gives the rows'
        // Expected(4000) Actual(3000). frames.mavlink is two HEARTBEATs (message id 0), which
        // mavlink-stats counts as "0 2". flight.bin is the 10-row log behind "GPS 10".
        const QList<QPair<QString, QByteArray>> files {
            {QStringLiteral("empty.apj"), QByteArray()},
            {QStringLiteral("text.zip"), QByteArray("not a zip archive\n")},
            // A data record, and no end-of-file record after it: cut at a line's end.
            {QStringLiteral("cut.ihx"), QByteArray(":0400000001020304F2\n")},
            {QStringLiteral("good.apj"), firmwareFile(QByteArray(3000, 'f'))},
            {QStringLiteral("size.apj"), firmwareFile(QByteArray(3000, 'f'), 4000)},
            // What the flasher refuses, whatever the name says: no image
            // size, an image cut short, an image not zlib-packed, an archive
            // that only begins like one; and a good one under a name in
            // capitals.
            {QStringLiteral("zero-size.apj"), firmwareFile(QByteArray(3000, 'f'), 0)},
            {QStringLiteral("cut-image.apj"), firmwareFile(QByteArray(3000, 'f'), -1, 12)},
            {QStringLiteral("raw-image.apj"), firmwareFile(QByteArray(3000, 'f'), -1, -1, false)},
            {QStringLiteral("garbage.zip"), QByteArray("PK\x03\x04garbage")},
            {QStringLiteral("UPPER.APJ"), firmwareFile(QByteArray(3000, 'f'))},
            {QStringLiteral("flight.bin"), dataFlashLog()},
            {QStringLiteral("frames.mavlink"), heartbeatFrame() + heartbeatFrame()},
            // Every key a firmware file has, its image no base64.
            {QStringLiteral("text-image.apj"),
             QByteArray("{\n    \"board_id\": 9,\n    \"magic\": \"APJFWv1\",\n    \"image_size\": 10,\n"
                        "    \"image\": \"this is not base64!\"\n}\n")},
        };
        // Comparing the bytes written catches a short write. Each QFile closes at the end of its
        // turn of the loop.
        for (const auto &file : files) {
            QFile f(path(file.first));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(file.second), qint64(file.second.size()));
        }
        // Owner-only permissions, as the XDG rules ask of a runtime folder. With other permissions
        // Qt warns on standard error, and the cases that require an empty standard error would
        // fail.
        s_runtime = path(QStringLiteral("runtime"));
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("runtime")));
        QVERIFY(QFile::setPermissions(s_runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                     | QFileDevice::ExeOwner));
    }

    // ------------------------------------------------------- one table each

    void logAnalysis_data()
    {
        columns();
        // Every table starts with --help: exit 0, and the usage on standard output.
        QTest::newRow("help") << QStringList {"--help"} << 0 << "usage: log-analysis FILE";
        QTest::newRow("no file") << QStringList {} << 2 << "log-analysis: FILE is needed";
        QTest::newRow("missing file") << QStringList {"/nonexistent/a.bin"} << 2
                                      << "FILE: no such file: /nonexistent/a.bin";
        // @DIR is expanded in the message as well as in the arguments, so the full path is
        // compared.
        QTest::newRow("folder") << QStringList {"@DIR"} << 2 << "FILE: @DIR is a folder, not a file";
        QTest::newRow("unknown option") << QStringList {"@EMPTY", "--plott", "x"} << 2
                                        << "unknown argument --plott";
        QTest::newRow("range not a number") << QStringList {"@EMPTY", "--range", "a", "5"} << 2
                                            << "--range FROM: a is not a number";
        QTest::newRow("range backwards") << QStringList {"@EMPTY", "--range", "5", "1"} << 2
                                         << "--range: FROM (5) must be below TO (1)";
        QTest::newRow("range without TO") << QStringList {"@EMPTY", "--range", "5"} << 2
                                          << "--range needs FROM and TO";
        QTest::newRow("select not a number") << QStringList {"@EMPTY", "--map", "--select", "x"} << 2
                                             << "--select: x is not a whole number";
        QTest::newRow("host without --map") << QStringList {"@EMPTY", "--host", "127.0.0.1:1"} << 2
                                            << "--host needs --map";
        // Refused before the log is loaded (an empty one would fail later).
        QTest::newRow("screenshot in a missing folder")
            << QStringList {"@EMPTY", "--screenshot", "/nonexistent/dir/b.png"} << 2
            << "--screenshot: no such folder: /nonexistent/dir (to hold b.png)";
        QTest::newRow("screenshot not a picture") << QStringList {"@EMPTY", "--screenshot", "@DIR/b.txt"} << 2
                                                  << "--screenshot: @DIR/b.txt does not end in an image format";
        QTest::newRow("map screenshot is a folder")
            << QStringList {"@EMPTY", "--map", "--map-screenshot", "@DIR"} << 2
            << "--map-screenshot: @DIR is a folder, not a file";
        // 0 and 24 are the sizes of empty.bin and text.bin.
        QTest::newRow("empty file") << QStringList {"@EMPTY"} << 1 << "@EMPTY holds no log (0 bytes read";
        QTest::newRow("not a log") << QStringList {"@TEXT"} << 1 << "@TEXT holds no log (24 bytes read";
        // An option of one value given twice is refused, never read as its
        // last value (only --plot and --select come again).
        QTest::newRow("--screenshot twice")
            << QStringList {"@EMPTY", "--screenshot", "@DIR/a.png", "--screenshot", "@DIR/b.png"} << 2
            << "log-analysis: --screenshot is given more than once";
        QTest::newRow("--range twice") << QStringList {"@EMPTY", "--range", "1", "2", "--range", "3", "4"} << 2
                                       << "log-analysis: --range is given more than once";
        QTest::newRow("--host twice")
            << QStringList {"@EMPTY", "--map", "--host", "127.0.0.1:@CLOSED", "--host", "127.0.0.2:@CLOSED"} << 2
            << "log-analysis: --host is given more than once";
        QTest::newRow("--map-screenshot twice")
            << QStringList {"@EMPTY", "--map", "--map-screenshot", "@DIR/a.png", "--map-screenshot", "@DIR/b.png"}
            << 2 << "log-analysis: --map-screenshot is given more than once";
        QTest::newRow("--scheme twice") << QStringList {"@EMPTY", "--map", "--scheme", "http", "--scheme", "https"}
                                        << 2 << "log-analysis: --scheme is given more than once";
        QTest::newRow("--index twice") << QStringList {"@EMPTY", "--index", "--index"} << 2
                                       << "log-analysis: --index is given more than once";
    }
    void logAnalysis() { checkRow(QStringLiteral("log-analysis")); }

    void onboardLogs_data()
    {
        columns();
        // No row here reaches a vehicle. @CLOSED refuses every connection, and the rows of exit 2
        // are refused as arguments.
        QTest::newRow("help") << QStringList {"--help"} << 0 << "--download <N>";
        QTest::newRow("no address") << QStringList {} << 2 << "onboard-logs: --tcp HOST:PORT is needed";
        QTest::newRow("no port") << QStringList {"--tcp", "127.0.0.1"} << 2 << "--tcp: 127.0.0.1 is not HOST:PORT";
        QTest::newRow("port too large") << QStringList {"--tcp", "127.0.0.1:99999"} << 2
                                        << "--tcp port: 99999 is not a whole number from 1 to 65535";
        QTest::newRow("mask too large") << QStringList {"--tcp", "127.0.0.1:@CLOSED", "--mask", "300"} << 2
                                        << "--mask: 300 is not a whole number from 0 to 255";
        QTest::newRow("download without folder") << QStringList {"--tcp", "127.0.0.1:@CLOSED", "--download", "1"}
                                                 << 2 << "--download needs --to DIR";
        QTest::newRow("download not a number")
            << QStringList {"--tcp", "127.0.0.1:@CLOSED", "--download", "x", "--to", "@DIR"} << 2
            << "--download: x is not a whole number";
        QTest::newRow("folder path missing")
            << QStringList {"--tcp", "127.0.0.1:@CLOSED", "--download", "1", "--to", "/nonexistent/a/b"} << 2
            << "--to: no such folder: /nonexistent/a";
        QTest::newRow("unknown option") << QStringList {"--tcpp", "127.0.0.1:1"} << 2 << "Unknown option 'tcpp'";
        // Exit 1: the arguments were right, and the connection was refused.
        QTest::newRow("nothing listening") << QStringList {"--tcp", "127.0.0.1:@CLOSED"} << 1
                                           << "onboard-logs: cannot connect to 127.0.0.1:@CLOSED";
        // A host name is refused as an argument (exit 2) and never looked up.
        QTest::newRow("host name") << QStringList {"--tcp", "vehicle.invalid:5760"} << 2
                                   << "--tcp: HOST must be an IP address or localhost, not vehicle.invalid";
        QTest::newRow("help names the time limits") << QStringList {"--help"} << 0
                                                    << "10 s when a download stops receiving data";
        QTest::newRow("help-all prints the usage") << QStringList {"--help-all"} << 0 << "--download <N>";
        QTest::newRow("--tcp twice") << QStringList {"--tcp", "127.0.0.1:1", "--tcp", "127.0.0.1:@CLOSED"} << 2
                                     << "onboard-logs: --tcp is given more than once";
        QTest::newRow("--mask twice") << QStringList {"--tcp", "127.0.0.1:@CLOSED", "--mask", "1", "--mask", "2"}
                                      << 2 << "onboard-logs: --mask is given more than once";
        QTest::newRow("--download twice")
            << QStringList {"--tcp", "127.0.0.1:@CLOSED", "--download", "1", "--download", "2", "--to", "@DIR"} << 2
            << "onboard-logs: --download is given more than once";
    }
    void onboardLogs() { checkRow(QStringLiteral("onboard-logs")); }

    void mapLoad_data()
    {
        columns();
        // Host, type and zoom shared by most rows. The zoom-twice row adds a second --zoom on top
        // of these.
        const QStringList base {"--host", "127.0.0.1:@CLOSED", "--type", "GoogleMap", "--zoom", "3"};
        QTest::newRow("help") << QStringList {"--help"} << 0 << "usage: map-load";
        QTest::newRow("huge view") << base + QStringList {"--size", "100000x100000", "54", "25"} << 2
                                   << "--size: 100000x100000 is not WIDTHxHEIGHT in pixels, each 1 to 8192";
        QTest::newRow("size without height") << base + QStringList {"--size", "640", "54", "25"} << 2
                                             << "--size: 640 is not WIDTHxHEIGHT";
        QTest::newRow("latitude off the earth") << base + QStringList {"--size", "640x480", "954.68", "25"} << 2
                                                << "LAT: 954.68 is not a number from -90 to 90";
        QTest::newRow("longitude off the earth") << base + QStringList {"--size", "640x480", "54", "-181"} << 2
                                                 << "LNG: -181 is not a number from -180 to 180";
        QTest::newRow("no position") << base + QStringList {"--size", "640x480"} << 2 << "LAT LNG are needed";
        QTest::newRow("word for a position") << base + QStringList {"--size", "640x480", "north", "25"} << 2
                                             << "unknown argument north";
        // This row has no --host, and it is still a refusal (2): the zoom is judged before a host
        // is needed.
        QTest::newRow("zoom too deep") << QStringList {"--type", "GoogleMap", "--zoom", "30", "--size", "64x64", "1",
                                                       "1"}
                                       << 2 << "--zoom: 30 is not a whole number from 2 to 21";
        // Below the map's smallest zoom the view shows zoom 2 (or nothing):
        // a run that did another level than asked used to end with exit 0.
        for (const char *zoom : {"0", "1"})
            QTest::newRow(qPrintable(QStringLiteral("zoom %1").arg(QLatin1String(zoom))))
                << QStringList {"--host", "127.0.0.1:@CLOSED", "--type", "GoogleMap", "--zoom", zoom, "--size",
                                "64x64", "54", "25"}
                << 2 << QStringLiteral("map-load: --zoom: %1 is not a whole number from 2 to 21").arg(QLatin1String(zoom));
        QTest::newRow("unknown type") << QStringList {"--type", "Atlas", "--zoom", "3", "--size", "64x64", "1", "1"}
                                      << 2 << "--type: not a map type: Atlas";
        QTest::newRow("no type") << QStringList {"--zoom", "3", "--size", "64x64", "1", "1"} << 2
                                 << "--type is needed";
        QTest::newRow("option without value") << base + QStringList {"54", "25", "--size"} << 2
                                              << "--size needs a value";
        // Nothing could be fetched: a failure, not a list of empty tiles.
        QTest::newRow("nothing listening") << base + QStringList {"--size", "64x64", "54", "25"} << 1
                                           << "tiles could not be fetched (last: Connection refused)";
        // No --host, and no settings in the fresh working folder: there is nothing to fetch from,
        // which is a failure (1).
        QTest::newRow("no host") << QStringList {"--type", "GoogleMap", "--zoom", "3", "--size", "64x64", "54", "25"}
                                 << 1 << "map-load: no tile host for this map type: give --host H:P";
        QTest::newRow("--zoom twice") << base + QStringList {"--zoom", "4", "--size", "64x64", "54", "25"} << 2
                                      << "map-load: --zoom is given more than once";
    }
    void mapLoad() { checkRow(QStringLiteral("map-load")); }

    void mapRip_data()
    {
        columns();
        const QStringList area {"54.1", "25.1", "54.0", "25.2"};
        QTest::newRow("help") << QStringList {"--help"} << 0 << "--give-up-after S";
        // Joined the short way, these corners cross the 180th meridian: the
        // long way would be the other 340 degrees of the earth.
        QTest::newRow("across the antimeridian")
            << QStringList {"--host", "127.0.0.1:@CLOSED", "--type", "GoogleMap", "--zoom", "3", "-10", "170", "10",
                            "-170"}
            << 2 << "map-rip: LAT1 LNG1 LAT2 LNG2: the area between LNG 170 and -170 crosses the 180th meridian "
                    "(20 degrees the short way)";
        // --cache must be a folder. The file is refused before any tile is counted or fetched.
        QTest::newRow("cache is a file")
            << QStringList {"--host", "127.0.0.1:@CLOSED", "--cache", "@FILE", "--type", "GoogleMap", "--zoom", "3"}
                   + area
            << 2 << "--cache: @FILE is a file, not a folder";
        QTest::newRow("cache path missing")
            << QStringList {"--host", "127.0.0.1:@CLOSED", "--cache", "/nonexistent/a/b", "--type", "GoogleMap",
                            "--zoom", "3"}
                   + area
            << 2 << "--cache: no such folder: /nonexistent/a (to hold b)";
        QTest::newRow("corner off the earth")
            << QStringList {"--type", "GoogleMap", "--zoom", "3", "54.1", "25.1", "-95", "25.2"} << 2
            << "LAT2: -95 is not a number from -90 to 90";
        QTest::newRow("give-up not a number")
            << QStringList {"--give-up-after", "soon", "--type", "GoogleMap", "--zoom", "3"} + area << 2
            << "--give-up-after: soon is not a whole number from 0 to 86400";
        QTest::newRow("auto-to out of range")
            << QStringList {"--auto-to", "40", "--type", "GoogleMap", "--zoom", "3"} + area << 2
            << "--auto-to: 40 is not a whole number from 2 to 21";
        for (const char *zoom : {"0", "1"})
            QTest::newRow(qPrintable(QStringLiteral("zoom %1").arg(QLatin1String(zoom))))
                << QStringList {"--host", "127.0.0.1:@CLOSED", "--type", "GoogleMap", "--zoom", zoom} + area << 2
                << QStringLiteral("map-rip: --zoom: %1 is not a whole number from 2 to 21").arg(QLatin1String(zoom));
        // --auto-to must be at least --zoom, so 2 below 3 is refused.
        QTest::newRow("auto-to below the zoom")
            << QStringList {"--auto-to", "2", "--type", "GoogleMap", "--zoom", "3"} + area << 2
            << "--auto-to: 2 is below --zoom 3";
        // The working folder has no settings file: no tile host at all.
        QTest::newRow("no host") << QStringList {"--type", "GoogleMap", "--zoom", "3"} + area << 1
                                 << "map-rip: no tile host for this map type: give --host H:P";
        // Counted before anything is listed or fetched: a whole continent at
        // zoom 16 used to grow its list past the memory.
        // Half the earth: the widest area the corners can hold.
        QTest::newRow("area too large")
            << QStringList {"--host", "127.0.0.1:@CLOSED", "--type", "GoogleMap", "--zoom", "16", "-80", "-90", "80",
                            "90"}
            << 2 << "LAT1 LNG1 LAT2 LNG2: the area holds 1665386118 tiles from zoom 16 to 16, more than 100000";
        // From zoom 3 up to 21, the same small area grows past the 100000-tile limit. The row
        // checks only the start of the message.
        QTest::newRow("area too large over its levels")
            << QStringList {"--host", "127.0.0.1:@CLOSED", "--type", "GoogleMap", "--zoom", "3", "--auto-to", "21"}
                   + area
            << 2 << "LAT1 LNG1 LAT2 LNG2: the area holds";
        QTest::newRow("unknown option")
            << QStringList {"--host", "127.0.0.1:@CLOSED", "--caches", "@DIR", "--type", "GoogleMap", "--zoom", "3"}
                   + area
            << 2 << "unknown argument --caches";
        QTest::newRow("--zoom twice")
            << QStringList {"--host", "127.0.0.1:@CLOSED", "--type", "GoogleMap", "--zoom", "3", "--zoom", "4"} + area
            << 2 << "map-rip: --zoom is given more than once";
    }
    void mapRip() { checkRow(QStringLiteral("map-rip")); }

    void mavlinkStats_data()
    {
        columns();
        QTest::newRow("help") << QStringList {"--help"} << 0 << "usage: mavlink-stats FILE [--tlog]";
        QTest::newRow("no file") << QStringList {} << 2 << "mavlink-stats: FILE is needed";
        QTest::newRow("missing file") << QStringList {"/nonexistent/x.tlog", "--tlog"} << 2
                                      << "FILE: no such file: /nonexistent/x.tlog";
        QTest::newRow("folder") << QStringList {"@DIR"} << 2 << "FILE: @DIR is a folder, not a file";
        QTest::newRow("unknown option") << QStringList {"@FILE", "--tlogs"} << 2 << "unknown argument --tlogs";
        // frames.mavlink's two HEARTBEATs: message 0 counted twice, none with a bad checksum.
        QTest::newRow("two frames") << QStringList {"@FRAMES"} << 0 << "0 2\ncrc_errors 0\ntotal 2\n";
        // A file of no frames is no recording.
        QTest::newRow("a firmware file") << QStringList {"@APJ"} << 1
                                         << "mavlink-stats: @APJ holds no MAVLink frame (";
        QTest::newRow("empty file") << QStringList {"@EMPTY", "--tlog"} << 1
                                    << "mavlink-stats: @EMPTY holds no MAVLink frame (0 bytes read";
        QTest::newRow("--tlog twice") << QStringList {"@FRAMES", "--tlog", "--tlog"} << 2
                                      << "mavlink-stats: --tlog is given more than once";
    }
    void mavlinkStats() { checkRow(QStringLiteral("mavlink-stats")); }

    void dflogStats_data()
    {
        columns();
        QTest::newRow("help") << QStringList {"--help"} << 0 << "usage: dflog-stats FILE";
        QTest::newRow("no file") << QStringList {} << 2 << "dflog-stats: FILE is needed";
        QTest::newRow("missing file") << QStringList {"/nonexistent/f.bin"} << 2
                                      << "FILE: no such file: /nonexistent/f.bin";
        QTest::newRow("folder") << QStringList {"@DIR"} << 2 << "FILE: @DIR is a folder, not a file";
        // The same file given twice is still two files.
        QTest::newRow("two files") << QStringList {"@FILE", "@FILE"} << 2 << "one FILE only";
        // The format records are named as left out of the total.
        QTest::newRow("a log") << QStringList {"@LOG"} << 0
                               << "GPS 10\ntotal 10\nnot counted: FMT, FMTU, UNIT, MULT (format records";
        // A file that parses to no rows is no log: "total 0" would read as one.
        QTest::newRow("empty log") << QStringList {"@EMPTY"} << 1
                                   << "dflog-stats: @EMPTY holds no log (0 bytes read, none of them a log record)";
        // text.bin: 24 bytes, none of them a record.
        QTest::newRow("junk") << QStringList {"@TEXT"} << 1 << "dflog-stats: @TEXT holds no log (24 bytes read";
        QTest::newRow("a firmware file") << QStringList {"@APJ"} << 1 << "dflog-stats: @APJ holds no log (";
    }
    void dflogStats() { checkRow(QStringLiteral("dflog-stats")); }

    void fwinfo_data()
    {
        columns();
        QTest::newRow("help") << QStringList {"--help"} << 0 << "usage: fwinfo FILE [BOARD_ID]";
        QTest::newRow("no file") << QStringList {} << 2 << "fwinfo: FILE is needed";
        QTest::newRow("missing file") << QStringList {"/nonexistent/fw.apj"} << 2
                                      << "FILE: no such file: /nonexistent/fw.apj";
        QTest::newRow("folder") << QStringList {"@DIR"} << 2 << "FILE: @DIR is a folder, not a file";
        // BOARD_ID is judged before the file's kind, so plain.txt gets this message here and the
        // kind message in the row with 9.
        QTest::newRow("board id not a number") << QStringList {"@FILE", "abc"} << 2
                                               << "BOARD_ID: abc is not a whole number";
        QTest::newRow("three words") << QStringList {"@FILE", "9", "x"} << 2 << "unknown argument x";
        QTest::newRow("help names what it reads") << QStringList {"--help"} << 0 << ".px4, .apj, .bin or .ihx";
        // Judged by the name: fw.hex is refused whatever it holds.
        QTest::newRow("a .hex name") << QStringList {"@HEX"} << 2
                                     << "FILE: @HEX is not a .px4, .apj, .bin or .ihx file";
        QTest::newRow("a text file") << QStringList {"@FILE", "9"} << 2
                                     << "FILE: @FILE is not a .px4, .apj, .bin or .ihx file";
        QTest::newRow("a firmware file") << QStringList {"@GOODAPJ"} << 0 << "board_id 9\nimage_size 3000\n";
        // The extension is matched in any letter case.
        QTest::newRow("a firmware file named in capitals") << QStringList {"@UPPERAPJ"} << 0
                                                           << "format apj\nboard_id 9\nimage_size 3000\n";
        // An empty image is no firmware: nothing would be programmed.
        QTest::newRow("an empty .bin") << QStringList {"@EMPTY"} << 1
                                       << "fwinfo: @EMPTY holds no firmware image (0 bytes to program)";
        // The figure named first is the image's own size, after the name.
        QTest::newRow("image of another size")
            << QStringList {"@SIZEAPJ"} << 1
            << "fwinfo: Extracted image size 3000 does not match with stored size: Expected(4000) Actual(3000)";
        QTest::newRow("a cut .ihx") << QStringList {"@CUTIHX", "9"} << 1
                                    << "fwinfo: Incorrectly formatted .ihx file, it ends without an end-of-file record";
        // A flight log is a .bin too: the flasher's loader refuses it, named
        // as given.
        QTest::newRow("a DataFlash log") << QStringList {"@LOG"} << 1
                                         << "fwinfo: @LOG is a DataFlash log, not a firmware image";
    }
    void fwinfo() { checkRow(QStringLiteral("fwinfo")); }

    void manifestgen_data()
    {
        columns();
        QTest::newRow("help") << QStringList {"--help"} << 0 << "usage: manifestgen OUT";
        QTest::newRow("no output") << QStringList {} << 2 << "manifestgen: OUT is needed";
        QTest::newRow("entries not a number") << QStringList {"@DIR/m.gz", "many"} << 2
                                              << "ENTRIES: many is not a whole number";
        QTest::newRow("output is a folder") << QStringList {"@DIR", "5"} << 2 << "OUT: @DIR is a folder";
        QTest::newRow("output folder missing") << QStringList {"/nonexistent/dir/b.gz", "5"} << 2
                                               << "OUT: no such folder: /nonexistent/dir (to hold b.gz)";
        QTest::newRow("an option") << QStringList {"--bogus", "5"} << 2 << "unknown argument --bogus";
        // Ten million entries, against a limit of 100000.
        QTest::newRow("more entries than memory holds") << QStringList {"@DIR/m.gz", "10000000"} << 2
                                                        << "ENTRIES: 10000000 is not a whole number from 0 to 100000";
        QTest::newRow("an option after OUT") << QStringList {"@DIR/m.gz", "5", "-s"} << 2 << "unknown argument -s";
        QTest::newRow("URL base not a URL") << QStringList {"@DIR/m.gz", "5", "1", "firmware"} << 2
                                            << "URL_BASE: firmware is not a URL with a scheme and a host";
    }
    void manifestgen() { checkRow(QStringLiteral("manifestgen")); }

    void simVehicle_data()
    {
        columns();
        // skyhold-simvehicle judges in this order after parsing: one transport, the numbers, the
        // drone id, the folders, the parameter file, the key, then the backup folder.
        QTest::newRow("help") << QStringList {"--help"} << 0 << "--batteries <N>";
        // Listed in the usage: it prints the help and starts nothing.
        QTest::newRow("help-all") << QStringList {"--help-all", "--tcp", "0"} << 0 << "--batteries <N>";
        // No transport at all: zero of the three.
        QTest::newRow("no transport") << QStringList {} << 2 << "choose one of --tcp PORT, --udp PORT, --pty";
        QTest::newRow("radio 19") << QStringList {"--tcp", "0", "--radio", "19"} << 2
                                  << "--radio: 19 is not a whole number from 1 to 18";
        QTest::newRow("ten batteries") << QStringList {"--tcp", "0", "--batteries", "10"} << 2
                                       << "--batteries: 10 is not a whole number from 1 to 9";
        // --pty satisfies the transport count. The mask is refused before any terminal is opened.
        QTest::newRow("mask 256") << QStringList {"--pty", "--mask", "256"} << 2
                                  << "--mask: 256 is not a whole number from 0 to 255";
        QTest::newRow("port word") << QStringList {"--tcp", "any"} << 2
                                   << "--tcp: any is not a whole number from 0 to 65535";
        QTest::newRow("missing parameter file") << QStringList {"--tcp", "0", "--params", "/nonexistent/x.param"}
                                                << 2 << "--params: no such file: /nonexistent/x.param";
        QTest::newRow("firmware file as parameters") << QStringList {"--tcp", "0", "--params", "@APJ"} << 2
                                                     << "--params: @APJ is not a parameter file (line 1 is not";
        // Readable, but parameterFileProblem counts 0 NAME,VALUE lines in it.
        QTest::newRow("empty parameter file") << QStringList {"--tcp", "0", "--params", "@EMPTY"} << 2
                                              << "--params: no NAME,VALUE lines in @EMPTY";
        QTest::newRow("missing FTP root") << QStringList {"--tcp", "0", "--ftp-root", "/nonexistent/root"} << 2
                                          << "--ftp-root: no such folder: /nonexistent/root";
        QTest::newRow("logs is a file") << QStringList {"--tcp", "0", "--logs", "@FILE"} << 2
                                        << "--logs: @FILE is a file, not a folder";
        // The empty string is its own argument: 0 bytes, below the least of 1.
        QTest::newRow("empty drone id") << QStringList {"--tcp", "0", "--drone-id", ""} << 2
                                        << "--drone-id: 1 to 100 bytes";
        // plain.txt is readable, but "PUBLIC KEY" appears nowhere in it.
        QTest::newRow("no key in the key file") << QStringList {"--tcp", "0", "--firmware-key", "@FILE"} << 2
                                                << "--firmware-key: no PEM public key in @FILE";
        QTest::newRow("unknown option") << QStringList {"--tcp", "0", "--radios", "4"} << 2
                                        << "Unknown option 'radios'";
        // The message carries the program's name, unlike skyhold-simvehicle's own refusals above.
        QTest::newRow("--tcp twice") << QStringList {"--tcp", "0", "--tcp", "5760"} << 2
                                     << "skyhold-simvehicle: --tcp is given more than once";
    }
    void simVehicle() { checkRow(QStringLiteral("skyhold-simvehicle")); }

    void simBootloader_data()
    {
        columns();
        QTest::newRow("help") << QStringList {"--help"} << 0 << "--board-id <N>";
        // --help-all together with a --link that would work: the help is printed and no board
        // starts.
        QTest::newRow("help-all") << QStringList {"--help-all", "--link", "@DIR/board"} << 0 << "--board-id <N>";
        QTest::newRow("no link") << QStringList {} << 2 << "--link PATH is needed";
        QTest::newRow("link in a missing folder") << QStringList {"--link", "/nonexistent/dir/b"} << 2
                                                  << "--link: no such folder: /nonexistent/dir";
        QTest::newRow("board id abc") << QStringList {"--link", "@DIR/board", "--board-id", "abc"} << 2
                                      << "--board-id: abc is not a whole number from 0 to 4294967295";
        QTest::newRow("flash too small") << QStringList {"--link", "@DIR/board", "--flash-kb", "8"} << 2
                                         << "--flash-kb: 8 is not a whole number from 16 to 2048";
        // plain.txt already exists as a file, so the link path is taken.
        QTest::newRow("link is a file") << QStringList {"--link", "@FILE"} << 2 << "exists and is no link";
    }
    void simBootloader() { checkRow(QStringLiteral("skyhold-simbootloader")); }

    // Every argument, files and keys included, before the port opens.
    void simCloud_data()
    {
        columns();
        QTest::newRow("help") << QStringList {"--help"} << 0 << "--station-folder <DIR>";
        QTest::newRow("unknown option") << QStringList {"--bogus"} << 2 << "Unknown option 'bogus'";
        QTest::newRow("a stray word") << QStringList {"--port", "0", "extra"} << 2 << "unknown argument extra";
        QTest::newRow("port word") << QStringList {"--port", "any"} << 2
                                   << "--port: any is not a whole number from 0 to 65535";
        QTest::newRow("vehicle without station") << QStringList {"--vehicle-tcp", "5760"} << 2
                                                 << "--vehicle-tcp needs --station-folder DIR";
        QTest::newRow("missing firmware") << QStringList {"--port", "0", "--firmware", "/missing"} << 2
                                          << "--firmware: no such file: /missing";
        QTest::newRow("firmware of another kind") << QStringList {"--port", "0", "--firmware", "@FILE"} << 2
                                                  << "--firmware: @FILE is not an .apj or .zip file";
        // The name alone is no firmware.
        QTest::newRow("empty .apj") << QStringList {"--port", "0", "--firmware", "@NOFWAPJ"} << 2
                                    << "--firmware: @NOFWAPJ holds no firmware (Supplied file is not a valid JSON "
                                       "document)";
        // The name says zip, the bytes do not.
        QTest::newRow("text named .zip") << QStringList {"--port", "0", "--firmware", "@ZIPTEXT"} << 2
                                         << "--firmware: @ZIPTEXT holds no firmware (not a zip archive)";
        QTest::newRow("help-all") << QStringList {"--help-all", "--port", "0"} << 0 << "--station-folder <DIR>";
        // The usage names the store at its default place. In the cases it moves to tmp/config
        // through XDG_CONFIG_HOME.
        QTest::newRow("help names the settings store") << QStringList {"--help"} << 0
                                                       << "~/.config/tesk/SkyholdConfig.conf";
        QTest::newRow("missing signing key") << QStringList {"--port", "0", "--firmware-signing-key", "/missing"}
                                             << 2 << "--firmware-signing-key: no such file: /missing";
        QTest::newRow("no key in the key file") << QStringList {"--port", "0", "--firmware-signing-key", "@FILE"}
                                                << 2 << "--firmware-signing-key: no RSA private key in @FILE";
        // @DIR exists but @DIR/a does not. Only one missing step is made, and two are refused.
        QTest::newRow("station folder two steps away")
            << QStringList {"--port", "0", "--station-folder", "@DIR/a/b"} << 2
            << "--station-folder: no such folder: @DIR/a (to hold b)";
        QTest::newRow("--port twice") << QStringList {"--port", "0", "--port", "0"} << 2
                                      << "skyhold-simcloud: --port is given more than once";
        // Served, it would be refused by the flasher (fwinfo refuses it).
        QTest::newRow("an .apj whose image is no base64") << QStringList {"--port", "0", "--firmware", "@BADIMAGEAPJ"}
                                                          << 2
                                                          << "--firmware: @BADIMAGEAPJ holds no firmware (Firmware Image "
                                                             "has 0 length image)";
        // The station's own loader judges what is served, as fwinfo does.
        QTest::newRow("image_size wrong") << QStringList {"--port", "0", "--firmware", "@SIZEAPJ"} << 2
                                          << "--firmware: @SIZEAPJ holds no firmware (Extracted image size 3000 does "
                                             "not match with stored size: Expected(4000) Actual(3000))";
        QTest::newRow("image_size 0") << QStringList {"--port", "0", "--firmware", "@ZEROAPJ"} << 2
                                      << "--firmware: @ZEROAPJ holds no firmware (Firmware file has invalid "
                                         "decompressed size for image_size)";
        QTest::newRow("image cut") << QStringList {"--port", "0", "--firmware", "@CUTAPJ"} << 2
                                   << "--firmware: @CUTAPJ holds no firmware (Firmware Image has 0 length image)";
        QTest::newRow("no zlib") << QStringList {"--port", "0", "--firmware", "@RAWAPJ"} << 2
                                 << "--firmware: @RAWAPJ holds no firmware (Firmware Image has 0 length image)";
        QTest::newRow("PK header, then garbage") << QStringList {"--port", "0", "--firmware", "@PKGARBAGE"} << 2
                                                 << "--firmware: @PKGARBAGE holds no firmware (not a zip archive)";
    }
    void simCloud() { checkRow(QStringLiteral("skyhold-simcloud")); }

    // The station's --help answers without starting it: nothing is written
    // into the working folder.
    void station_data()
    {
        columns();
        QTest::newRow("help") << QStringList {"--help"} << 0 << "usage: SkyholdConfig [--sim-board PATH]";
        QTest::newRow("-h") << QStringList {"-h"} << 0 << "SKYHOLD_WORKDIR is read only by";
        // Refused as the tools refuse, before anything is written.
        QTest::newRow("an unknown option") << QStringList {"--bogus"} << 2 << "SkyholdConfig: unknown argument --bogus";
        QTest::newRow("a stray word") << QStringList {"extra"} << 2 << "SkyholdConfig: unknown argument extra";
        QTest::newRow("sim-board without a path") << QStringList {"--sim-board"} << 2
                                                  << "SkyholdConfig: --sim-board needs a PATH";
        QTest::newRow("sim-board before an option") << QStringList {"--sim-board", "--bogus"} << 2
                                                    << "SkyholdConfig: --sim-board needs a PATH";
        QTest::newRow("a word after the path") << QStringList {"--sim-board", "@DIR/board", "extra"} << 2
                                               << "SkyholdConfig: unknown argument extra";
        QTest::newRow("--sim-board twice") << QStringList {"--sim-board", "@DIR/a", "--sim-board", "@DIR/b"} << 2
                                           << "SkyholdConfig: --sim-board is given more than once";
    }
    void station() { checkRow(QStringLiteral("SkyholdConfig")); }

    // The onboard log benchmark's command line follows the tools' rules: a
    // word it cannot read never starts the five-minute run.
    void benchOnboardLogs_data()
    {
        columns();
        // LOSS must be a number from 0 to 0.3. Any other loss, or a word after the mode, is
        // refused before the run starts.
        QTest::newRow("help") << QStringList {"--help"} << 0 << "usage: bench_onboardlogs wire [LOSS] | loopback";
        QTest::newRow("nothing") << QStringList {} << 2 << "bench_onboardlogs: wire or loopback is needed";
        QTest::newRow("a loss that is a word") << QStringList {"wire", "abc"} << 2
                                               << "bench_onboardlogs: LOSS: abc is not a number from 0 to 0.3";
        QTest::newRow("a loss above a half") << QStringList {"wire", "2"} << 2
                                             << "bench_onboardlogs: LOSS: 2 is not a number from 0 to 0.3";
        // Its holes asked for again one by one would take most of an hour.
        QTest::newRow("half of the frames lost") << QStringList {"wire", "0.5"} << 2
                                                 << "bench_onboardlogs: LOSS: 0.5 is not a number from 0 to 0.3";
        QTest::newRow("a stray word after the loss") << QStringList {"wire", "0.02", "extra"} << 2
                                                     << "bench_onboardlogs: unknown argument extra";
        QTest::newRow("a stray word after loopback") << QStringList {"loopback", "extra"} << 2
                                                     << "bench_onboardlogs: unknown argument extra";
        QTest::newRow("another mode") << QStringList {"wires"} << 2 << "bench_onboardlogs: unknown argument wires";
    }
    void benchOnboardLogs() { checkRow(QStringLiteral("bench_onboardlogs")); }

    // A clean run asks for no byte twice: its re-requests are 0 (one
    // request covers many chunks, so requests less chunks is no count).
    void benchOnboardLogsCountsReRequests()
    {
        // Needs the built benchmark and the real copter log from the shared test data; it skips
        // otherwise.
        if (programPath(QStringLiteral("bench_onboardlogs")).isEmpty())
            QSKIP("the program is not built");
        if (!QFile::exists(testdata(QStringLiteral("dataflash/copter-3.1.3-oldformat.bin"))))
            QSKIP("real logs not present (../shared/testdata/dataflash)");
        QTemporaryDir tmp;
        const Ran r = run(QStringLiteral("bench_onboardlogs"), {QStringLiteral("loopback")}, tmp.path());
        QVERIFY(r.finished);
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        QVERIFY2(r.out.contains(QStringLiteral("SHA-256 equal")), qPrintable(r.out));
        // The output line must end in "lost), re-requests 0": no request asked again for bytes
        // already asked for.
        QVERIFY2(r.out.contains(QRegularExpression(QStringLiteral("lost\\), re-requests 0\n"))), qPrintable(r.out));
    }

    // ------------------------------------------------------- ends and results

    // Ctrl+C or SIGTERM: the vehicle's temporary FTP folder goes with it.
    void simVehicleRemovesItsFolder_data()
    {
        signalRows();
    }

    void simVehicleRemovesItsFolder()
    {
        if (programPath(QStringLiteral("skyhold-simvehicle")).isEmpty())
            QSKIP("the program is not built");
        QFETCH(int, signal);
        QTemporaryDir tmp;
        QProcess vehicle;
        // startVehicle returns the port from the first line, or 0 on any failure.
        QVERIFY(startVehicle(vehicle, {}, tmp.path()) != 0);
        // Its files come after its first line.
        QTRY_COMPARE_WITH_TIMEOUT(entries(tmp.path()).size(), 1, kWait);
        // The one entry is the vehicle's temporary FTP folder in the case's TMPDIR, named with the
        // program's prefix.
        const QString made = entries(tmp.path()).first();
        QVERIFY2(made.startsWith(QStringLiteral("skyhold-simvehicle-")), qPrintable(made));
        // BOOTLOGS.txt is put into that folder after the first line is printed. Waiting for it
        // means the vehicle is fully set up before it is stopped.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(tmp.filePath(made + QStringLiteral("/BOOTLOGS.txt"))), kWait);
        // The signal is caught, the event loop quits and main returns 0. A program killed by the
        // signal would show CrashExit instead.
        stop(vehicle, signal);
        QCOMPARE(vehicle.exitStatus(), QProcess::NormalExit);
        QCOMPARE(vehicle.exitCode(), 0);
        // The FTP folder went with the vehicle's destructors.
        QCOMPARE(entries(tmp.path()), QStringList());
    }

    // A PX4 vehicle's logs: list position and the vehicle's own id side by
    // side; --download takes the position. No parameter history is looked
    // for, and the tool's folder is gone after each run.
    void onboardLogsListsBothNumbers()
    {
        if (programPath(QStringLiteral("onboard-logs")).isEmpty()
            || programPath(QStringLiteral("skyhold-simvehicle")).isEmpty())
            QSKIP("the programs are not built");
        QTemporaryDir logs;
        QFile a(logs.filePath(QStringLiteral("a.bin")));
        QVERIFY(a.open(QIODevice::WriteOnly));
        a.write(QByteArray(100, 'a'));
        a.close();
        QFile b(logs.filePath(QStringLiteral("b.bin")));
        QVERIFY(b.open(QIODevice::WriteOnly));
        b.write(QByteArray(300, 'b'));
        b.close();
        // One modification time for both logs. With TZ=UTC both rows print the same date and time.
        const QDateTime when(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);
        for (const QString &name : {QStringLiteral("a.bin"), QStringLiteral("b.bin")}) {
            QFile f(logs.filePath(name));
            // setFileTime needs an open file. ReadWrite leaves the bytes as written.
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
        }
        QTemporaryDir vehicleTmp;
        QProcess vehicle;
        // --px4 numbers the logs from 0, and --logs serves the two files. a.bin comes first:
        // position 1, id 0.
        const quint16 port = startVehicle(vehicle, {QStringLiteral("--px4"), QStringLiteral("--logs"), logs.path()},
                                          vehicleTmp.path());
        QVERIFY(port != 0);
        const QString address = QStringLiteral("127.0.0.1:%1").arg(port);

        QTemporaryDir tmp;
        Ran r = run(QStringLiteral("onboard-logs"), {QStringLiteral("--tcp"), address}, tmp.path());
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 0);
        // Each row is position, id, size and date. The two numbers differ by one because the ids
        // start at 0 here.
        QCOMPARE(r.out, QStringLiteral("1 0 100 2024-05-06 07:08:09\n2 1 300 2024-05-06 07:08:09\n"));
        QVERIFY2(!r.err.contains(QStringLiteral("Parameter file")), qPrintable(r.err));
        QCOMPARE(entries(tmp.path()), QStringList());

        QTemporaryDir into;
        // --download 2 takes position 2, that is id 1. It yields b.bin's 300 bytes, saved under
        // the position's number.
        r = run(QStringLiteral("onboard-logs"),
                {QStringLiteral("--tcp"), address, QStringLiteral("--download"), QStringLiteral("2"),
                 QStringLiteral("--to"), into.path()},
                tmp.path());
        QCOMPARE(r.exitCode, 0);
        QFile got(into.filePath(QStringLiteral("2_LogFile.bin")));
        QVERIFY(got.open(QIODevice::ReadOnly));
        QCOMPARE(got.readAll(), QByteArray(300, 'b'));
        QCOMPARE(entries(tmp.path()), QStringList());
        // SIGTERM ends the vehicle; its exit is not checked here.
        stop(vehicle, SIGTERM);
    }

    // A vehicle that answers nothing the tool can read (another mask): a
    // failure that says so, not an empty list.
    void onboardLogsWithoutAVehicle()
    {
        if (programPath(QStringLiteral("onboard-logs")).isEmpty()
            || programPath(QStringLiteral("skyhold-simvehicle")).isEmpty())
            QSKIP("the programs are not built");
        QTemporaryDir vehicleTmp;
        QProcess vehicle;
        // The vehicle sends with mask 77, while the tool gets no --mask. Nothing the tool receives
        // can be read, so it hears no vehicle.
        const quint16 port = startVehicle(vehicle, {QStringLiteral("--mask"), QStringLiteral("77")}, vehicleTmp.path());
        QVERIFY(port != 0);
        QTemporaryDir tmp;
        const Ran r = run(QStringLiteral("onboard-logs"), {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(port)},
                          tmp.path());
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 1);
        // Exit 1 with the address named, and nothing on standard output.
        QVERIFY2(r.err.contains(QStringLiteral("no vehicle answered on 127.0.0.1:%1").arg(port)), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        QCOMPARE(entries(tmp.path()), QStringList());
        stop(vehicle, SIGTERM);
    }

    // Stopped while it waits for the vehicle: its working folder goes.
    void onboardLogsRemovesItsFolder_data()
    {
        signalRows();
    }

    void onboardLogsRemovesItsFolder()
    {
        if (programPath(QStringLiteral("onboard-logs")).isEmpty()
            || programPath(QStringLiteral("skyhold-simvehicle")).isEmpty())
            QSKIP("the programs are not built");
        QFETCH(int, signal);
        QTemporaryDir vehicleTmp;
        QProcess vehicle;
        // A vehicle the tool cannot read, so the tool keeps waiting for one until the signal
        // comes.
        const quint16 port = startVehicle(vehicle, {QStringLiteral("--mask"), QStringLiteral("77")}, vehicleTmp.path());
        QVERIFY(port != 0);
        QTemporaryDir tmp;
        QProcess tool;
        // Only TMPDIR and the settings folder move into tmp. The working folder stays the suite's.
        tool.setProcessEnvironment(environment(tmp.path()));
        tool.start(programPath(QStringLiteral("onboard-logs")),
                   {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(port)});
        QVERIFY(tool.waitForStarted(kWait));
        // Its folder holds the link settings once it works in it.
        QTRY_VERIFY_WITH_TIMEOUT(!entries(tmp.path()).isEmpty()
                                     && !entries(tmp.filePath(entries(tmp.path()).value(0))).isEmpty(),
                                 kWait);
        // The tool ends through its own handling: exit 1 with "stopped by a signal", not
        // CrashExit.
        stop(tool, signal);
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 1);
        QVERIFY(QString::fromUtf8(tool.readAllStandardError()).contains(QStringLiteral("stopped by a signal")));
        // The tool's folder in tmp is gone, along with the link settings inside it.
        QCOMPARE(entries(tmp.path()), QStringList());
        stop(vehicle, SIGTERM);
    }

    // Every list and download ends, within the waits the usage states: a
    // log of 0 bytes is a log; a list not answered, or answered in part, and
    // a download whose data stop or whose link closes are failures with the
    // reason. Nothing is left in the tool's temporary folder, the settings
    // stores or (after a failure) the download folder.
    void onboardLogsAlwaysEnds_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("download");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("a log of 0 bytes listed, by localhost")
            << int(NoFault) << "localhost" << 0 << 0 << "1 1 100 2023-11-14 22:13:20\n2 2 0 2023-11-14 22:14:20\n";
        // The 0-byte log downloads as an empty file, and standard output names it.
        QTest::newRow("a log of 0 bytes downloaded") << int(NoFault) << "127.0.0.1" << 2 << 0 << "2_LogFile.bin\n";
        QTest::newRow("the list unanswered")
            << int(ListUnanswered) << "127.0.0.1" << 0 << 1
            << "onboard-logs: the vehicle did not answer the log list within 0.5 s";
        QTest::newRow("the list answered in part")
            << int(ListInPart) << "127.0.0.1" << 0 << 1
            << "onboard-logs: the vehicle announced 3 logs but described only 1 of them (not: 2, 3)";
        // The list's own re-asks and their end are no failure of this run:
        // the log it described comes down, and only that is said.
        QTest::newRow("a download of a log the partial list described")
            << int(ListInPart) << "127.0.0.1" << 1 << 0 << "1_LogFile.bin\n";
        QTest::newRow("a download of a log the list left out")
            << int(ListInPart) << "127.0.0.1" << 2 << 1 << "announced 3 logs but described only 1 of them";
        // 1 s: the tool's 10 s data wait, at the tenth runLive sets.
        QTest::newRow("data stop after 10 frames")
            << int(DataStops) << "127.0.0.1" << 1 << 1
            << "onboard-logs: download of log 1 failed: the vehicle sent no data for 1 s";
        // @PORT is replaced in the case with the in-process vehicle's port.
        QTest::newRow("the link closes during the download")
            << int(LinkCloses) << "127.0.0.1" << 1 << 1
            << "onboard-logs: download of log 1 failed: the link to 127.0.0.1:@PORT closed";
        // The vehicle stops beating while its data still flows in order: a
        // vehicle that is heard is alive, and its log comes down whole (a
        // vehicle that falls silent is the data row above).
        QTest::newRow("the heartbeats stop during the download")
            << int(HeartbeatsStop) << "127.0.0.1" << 1 << 0 << "1_LogFile.bin\n";
        // Data keep arriving, all of them the first bin. One second without a new byte ends the
        // download.
        QTest::newRow("a vehicle repeating one bin")
            << int(SameBin) << "127.0.0.1" << 1 << 1
            << "onboard-logs: download of log 1 failed: the vehicle sent nothing new for 1 s";
        // Position, then the vehicle's id: ids 3, 7 and 12 at positions 1 to 3.
        QTest::newRow("ids with gaps listed")
            << int(IdsWithGaps) << "127.0.0.1" << 0 << 0
            << "1 3 100 2023-11-14 22:13:20\n2 7 200 2023-11-14 22:14:20\n3 12 300 2023-11-14 22:15:20\n";
        // Position 3 downloads id 12, 300 bytes, saved under the position's number.
        QTest::newRow("ids with gaps, the last downloaded") << int(IdsWithGaps) << "127.0.0.1" << 3 << 0
                                                            << "3_LogFile.bin\n";
        // Position 1 is id 0 even though the vehicle listed it second.
        QTest::newRow("a PX4 list whose 0 comes second")
            << int(Px4ZeroSecond) << "127.0.0.1" << 0 << 0
            << "1 0 100 2023-11-14 22:13:20\n2 1 300 2023-11-14 22:14:20\n";
        QTest::newRow("a PX4 list whose 0 comes second, 0 downloaded") << int(Px4ZeroSecond) << "127.0.0.1" << 1
                                                                       << 0 << "1_LogFile.bin\n";
        // NoTime: a log time of 0 leaves the date off.
        QTest::newRow("no time: no date") << int(NoTime) << "127.0.0.1" << 0 << 0 << "1 1 100\n";
        QTest::newRow("a vehicle of system id 2")
            << int(SystemTwo) << "127.0.0.1" << 0 << 1 << "system id 2 did, and only system id 1 is served";
        // ListGrows: the first entry says 2 logs and the later ones 3, and all three are listed.
        QTest::newRow("a log announced by a later answer")
            << int(ListGrows) << "127.0.0.1" << 0 << 0
            << "1 1 100 2023-11-14 22:13:20\n2 2 200 2023-11-14 22:14:20\n3 3 300 2023-11-14 22:15:20\n";
        QTest::newRow("the list answered in part, with gaps")
            << int(GapsInPart) << "127.0.0.1" << 0 << 1
            << "onboard-logs: the vehicle announced 3 logs but described only 2 of them (described: 3, 7)";
    }

    void onboardLogsAlwaysEnds()
    {
        if (programPath(QStringLiteral("onboard-logs")).isEmpty())
            QSKIP("the program is not built");
        QFETCH(int, fault);
        QFETCH(QString, host);
        QFETCH(int, download);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        // The vehicle runs in this process, on a free loopback port. runLive turns the event loop
        // so it answers the tool.
        SimVehicle sim;
        playLogFault(sim, LogFault(fault));
        QVERIFY(sim.listenTcp(0));
        message.replace(QStringLiteral("@PORT"), QString::number(sim.tcpPort()));
        QStringList args {QStringLiteral("--tcp"), QStringLiteral("%1:%2").arg(host).arg(sim.tcpPort())};
        QTemporaryDir into;
        // Only the rows with a download add --download and --to; the others only list.
        if (download > 0)
            args << QStringLiteral("--download") << QString::number(download) << QStringLiteral("--to") << into.path();
        bool closed = false;
        // Runs on every turn. Once 10 data frames have gone, the link closes (LinkCloses) or the
        // heartbeats stop (HeartbeatsStop), and closed makes this happen only once.
        const auto tick = [&] {
            if ((fault == LinkCloses || fault == HeartbeatsStop) && !closed && sim.logs()->dataFramesSent() >= 10) {
                closed = true;
                if (fault == LinkCloses)
                    sim.closePeer();
                else
                    sim.stopHeartbeats();
            }
        };
        QTemporaryDir tmp;
        QProcess tool;
        const Ran r = runLive(tool, QStringLiteral("onboard-logs"), args, tmp.path(), tick);
        QVERIFY2(r.finished, "still running");
        QVERIFY2(r.exitCode == exitCode, qPrintable(QStringLiteral("exit %1\nout: %2\nerr: %3").arg(r.exitCode).arg(r.out, r.err)));
        if (exitCode == 0) {
            // A success must end with the row's text (the list, or the file's name), with standard
            // error empty.
            QVERIFY2(r.out.endsWith(message), qPrintable(r.out));
            // It says what happened: a success carries no word of failure.
            QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        } else {
            // A failure names its reason on standard error and prints nothing on standard output.
            QVERIFY2(r.err.contains(message), qPrintable(r.err));
            QVERIFY(r.out.isEmpty());
        }
        // The file is named by the position asked for. Its size must equal that log's bytes at
        // index download − 1: for the --px4-style row, position 1 is id 0's 100 bytes.
        if (download > 0 && exitCode == 0) {
            const QFileInfo got(into.filePath(QStringLiteral("%1_LogFile.bin").arg(download)));
            QVERIFY(got.exists());
            QCOMPARE(got.size(), sim.logs()->logs().at(download - 1).bytes.size());
        } else {
            // A failure, or a run with no download, leaves the download folder empty: no partial
            // file.
            QCOMPARE(entries(into.path()), QStringList());
        }
        QCOMPARE(entries(tmp.path()), QStringList());
    }

    // Stopped half-way through a download: its partial file and its
    // working folder go, and it says why it ended.
    void onboardLogsStoppedDuringDownload_data()
    {
        signalRows();
    }

    void onboardLogsStoppedDuringDownload()
    {
        if (programPath(QStringLiteral("onboard-logs")).isEmpty())
            QSKIP("the program is not built");
        QFETCH(int, signal);
        SimVehicle sim;
        // LinkCloses only for its 20000 bytes at 5000 bytes a second. No tick closes the link
        // here; the signal ends the run.
        playLogFault(sim, LinkCloses);
        QVERIFY(sim.listenTcp(0));
        QTemporaryDir into;
        QTemporaryDir tmp;
        QProcess tool;
        bool sent = false;
        const Ran r = runLive(tool, QStringLiteral("onboard-logs"),
                              {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(sim.tcpPort()),
                               QStringLiteral("--download"), QStringLiteral("1"), QStringLiteral("--to"), into.path()},
                              tmp.path(), [&] {
                                  // The signal is sent once, after 10 data frames, while the
                                  // download is under way.
                                  if (!sent && sim.logs()->dataFramesSent() >= 10) {
                                      sent = true;
                                      ::kill(pid_t(tool.processId()), signal);
                                  }
                              });
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("onboard-logs: stopped by a signal")), qPrintable(r.err));
        QCOMPARE(entries(into.path()), QStringList());
        QCOMPARE(entries(tmp.path()), QStringList());
    }

    // --erase is done only when the vehicle lists no logs afterwards.
    void onboardLogsEraseChecked_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // An empty message: contains("") holds for any standard error, so this row checks only the
        // exit code.
        QTest::newRow("the vehicle erases") << int(EraseTaken) << 0 << "";
        QTest::newRow("the vehicle keeps its logs")
            << int(EraseKept) << 1 << "onboard-logs: the vehicle still lists 2 logs after the erase";
    }

    void onboardLogsEraseChecked()
    {
        if (programPath(QStringLiteral("onboard-logs")).isEmpty())
            QSKIP("the program is not built");
        QFETCH(int, fault);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        SimVehicle sim;
        playLogFault(sim, LogFault(fault));
        QVERIFY(sim.listenTcp(0));
        QTemporaryDir tmp;
        QProcess tool;
        const Ran r = runLive(tool, QStringLiteral("onboard-logs"),
                              {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(sim.tcpPort()),
                               QStringLiteral("--erase")},
                              tmp.path());
        QVERIFY(r.finished);
        QVERIFY2(r.exitCode == exitCode, qPrintable(QStringLiteral("exit %1\nerr: %2").arg(r.exitCode).arg(r.err)));
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // Both rows send exactly one erase, whatever the vehicle then does with its logs.
        QCOMPARE(sim.logs()->erases(), 1);
        QCOMPARE(entries(tmp.path()), QStringList());
    }

    // A log the vehicle ends (count 0) below the size it listed: the file
    // holds every byte the vehicle has, and the difference is said.
    void onboardLogsLogEndedEarly()
    {
        if (programPath(QStringLiteral("onboard-logs")).isEmpty())
            QSKIP("the program is not built");
        SimVehicle sim;
        playLogFault(sim, EndsEarly);
        QVERIFY(sim.listenTcp(0));
        QTemporaryDir into;
        QTemporaryDir tmp;
        QProcess tool;
        const Ran r = runLive(tool, QStringLiteral("onboard-logs"),
                              {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(sim.tcpPort()),
                               QStringLiteral("--download"), QStringLiteral("1"), QStringLiteral("--to"), into.path()},
                              tmp.path());
        QVERIFY(r.finished);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // Standard output is the file's path. The shortfall goes to standard error, and the exit
        // stays 0.
        QCOMPARE(r.out, into.filePath(QStringLiteral("1_LogFile.bin")) + QLatin1Char('\n'));
        QVERIFY2(r.err.contains(QStringLiteral("onboard-logs: log 1 ended at 900 bytes; the list said 1000")),
                 qPrintable(r.err));
        QFile got(into.filePath(QStringLiteral("1_LogFile.bin")));
        QVERIFY(got.open(QIODevice::ReadOnly));
        // The file holds the 900 bytes that were sent, not 1000.
        QCOMPARE(got.readAll(), QByteArray(900, 'e'));
        QCOMPARE(entries(tmp.path()), QStringList());
    }

    // Standard output that cannot be written is a failure, said on
    // standard error.
    void onboardLogsFullOutput_data()
    {
        QTest::addColumn<int>("download");
        QTest::newRow("the list") << 0;
        QTest::newRow("a download's path") << 1;
    }

    void onboardLogsFullOutput()
    {
        if (programPath(QStringLiteral("onboard-logs")).isEmpty())
            QSKIP("the program is not built");
        // /dev/full makes every write fail, as on a full disk.
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        QFETCH(int, download);
        SimVehicle sim;
        playLogFault(sim, NoFault);
        QVERIFY(sim.listenTcp(0));
        QStringList args {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(sim.tcpPort())};
        QTemporaryDir into;
        if (download > 0)
            args << QStringLiteral("--download") << QString::number(download) << QStringLiteral("--to") << into.path();
        QTemporaryDir tmp;
        QProcess tool;
        // Set before runLive starts the process, so standard output goes to /dev/full and r.out
        // stays empty.
        tool.setStandardOutputFile(QStringLiteral("/dev/full"));
        // NoFault: two logs, so there is a list of two lines to write, or for position 1 a file
        // path to print.
        const Ran r = runLive(tool, QStringLiteral("onboard-logs"), args, tmp.path());
        QVERIFY(r.finished);
        QVERIFY2(r.exitCode == 1, qPrintable(QStringLiteral("exit %1\nerr: %2").arg(r.exitCode).arg(r.err)));
        QVERIFY2(r.err.contains(QStringLiteral("onboard-logs: cannot write")), qPrintable(r.err));
        QCOMPARE(entries(tmp.path()), QStringList());
    }

    // Stopped by a signal, the simulated cloud ends as asked: exit 0 and a
    // last line that says so.
    void simCloudStops_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }

    void simCloudStops()
    {
        if (programPath(QStringLiteral("skyhold-simcloud")).isEmpty())
            QSKIP("the program is not built");
        QFETCH(int, signal);
        QTemporaryDir tmp;
        QTemporaryDir work;
        QProcess cloud;
        cloud.setProcessEnvironment(environment(tmp.path()));
        cloud.setWorkingDirectory(work.path());
        cloud.start(programPath(QStringLiteral("skyhold-simcloud")), {QStringLiteral("--port"), QStringLiteral("0")});
        QVERIFY(cloud.waitForStarted(kWait));
        QString out;
        // Each try appends what came since the last one, so nothing printed is lost between tries.
        QTRY_VERIFY_WITH_TIMEOUT((out += QString::fromUtf8(cloud.readAllStandardOutput())).contains("Demo account"),
                                 kWait);
        stop(cloud, signal);
        QCOMPARE(cloud.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cloud.exitCode(), 0);
        // What the cloud wrote after the signal, including its last line.
        out += QString::fromUtf8(cloud.readAllStandardOutput());
        QVERIFY2(out.endsWith(QStringLiteral("skyhold-simcloud stopped\n")), qPrintable(out));
        QCOMPARE(entries(tmp.path()), QStringList());
        QCOMPARE(entries(work.path()), QStringList());
    }

    // A firmware the loader takes is served, whatever the letter case of
    // its name.
    void simCloudServesAFirmwareNamedInCapitals()
    {
        if (programPath(QStringLiteral("skyhold-simcloud")).isEmpty())
            QSKIP("the program is not built");
        QTemporaryDir tmp;
        QTemporaryDir work;
        QProcess cloud;
        // The firmware is named in capitals. The cloud announces its demo account only once it
        // serves.
        const QString out = startSimCloud(cloud, {QStringLiteral("--firmware"), path(QStringLiteral("UPPER.APJ"))},
                                          tmp.path(), work.path());
        QVERIFY2(out.contains("Demo account"), qPrintable(out + cloud.readAllStandardError()));
        stop(cloud, SIGTERM);
        QCOMPARE(cloud.exitCode(), 0);
    }

    // --station-folder adds one step to a folder that exists, and writes
    // the station's settings there only.
    void simCloudStationFolder()
    {
        if (programPath(QStringLiteral("skyhold-simcloud")).isEmpty())
            QSKIP("the program is not built");
        QTemporaryDir tmp;
        QTemporaryDir work;
        QProcess cloud;
        // A relative folder, taken from the working folder: work/station.
        const QString out = startSimCloud(cloud, {QStringLiteral("--station-folder"), QStringLiteral("station")},
                                          tmp.path(), work.path());
        QVERIFY2(out.contains("Demo account"), qPrintable(out + cloud.readAllStandardError()));
        stop(cloud, SIGTERM);
        QCOMPARE(cloud.exitCode(), 0);
        // The working folder holds only that folder, and the folder is not empty.
        QCOMPARE(entries(work.path()), QStringList {QStringLiteral("station")});
        QVERIFY(!entries(work.filePath(QStringLiteral("station"))).isEmpty());
        QCOMPARE(entries(tmp.path()), QStringList());
    }

    // A field that is not in the log is a failure; a range wider than the
    // plot's axis holds is placed as near as it goes and said to be.
    void logAnalysisSaysWhatItCouldNotDo()
    {
        if (programPath(QStringLiteral("log-analysis")).isEmpty())
            QSKIP("the program is not built");
        const QString log = testdata(QStringLiteral("dataflash/plane-4.2.3.bin"));
        if (!QFile::exists(log))
            QSKIP("real logs not present (../shared/testdata/dataflash)");
        // NOPE.X names no field of the log: exit 1.
        Ran r = run(QStringLiteral("log-analysis"), {log, QStringLiteral("--plot"), QStringLiteral("NOPE.X")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("log-analysis: not plotted (no such field in the log): NOPE.X")),
                 qPrintable(r.err));
        // A range far wider than any axis: exit 0, with the cursors' real places on a line of
        // their own.
        r = run(QStringLiteral("log-analysis"),
                {log, QStringLiteral("--range"), QStringLiteral("-1e300"), QStringLiteral("1e300")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QRegularExpression(QStringLiteral("^range clamped: the cursors are at \\S+ \\S+, "
                                                                  "not at -1e\\+300 1e\\+300$"),
                                                   QRegularExpression::MultilineOption)),
                 qPrintable(r.out));
        // A range inside the log is where it was asked.
        r = run(QStringLiteral("log-analysis"), {log, QStringLiteral("--range"), QStringLiteral("100"), QStringLiteral("200")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(!r.out.contains(QStringLiteral("range clamped")), qPrintable(r.out));
    }

    // An unreachable tile host: the reason once for the tile, then the
    // download gives up after the wait asked for.
    void mapRipGivesUp()
    {
        if (programPath(QStringLiteral("map-rip")).isEmpty())
            QSKIP("the program is not built");
        // map-rip runs without a case folder: TMPDIR and the settings folder are the suite's, and
        // the fresh working folder has no settings.
        const quint16 closed = closedPort();
        QTemporaryDir work;
        // A small area at zoom 2, a host that refuses, and a 2 s limit.
        const Ran r = run(QStringLiteral("map-rip"),
                          {QStringLiteral("--host"), QStringLiteral("127.0.0.1:%1").arg(closed),
                           QStringLiteral("--give-up-after"), QStringLiteral("2"), QStringLiteral("--type"),
                           QStringLiteral("GoogleMap"), QStringLiteral("--zoom"), QStringLiteral("2"),
                           QStringLiteral("10"), QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("11")},
                          QString(), work.path());
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 1);
        // Only the lines starting "map-rip: tile " count. There must be one, for the tile,
        // carrying the connection's error.
        const QStringList reasons = r.err.split(QLatin1Char('\n')).filter(QStringLiteral("map-rip: tile "));
        QCOMPARE(reasons.size(), 1);
        QVERIFY2(reasons.first().contains(QStringLiteral("Connection refused")), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("map-rip: gave up: no tile arrived for 2 s")), qPrintable(r.err));
    }

    // A log cut short says how much of it was read; a range without samples
    // says so instead of showing zeros.
    void logAnalysisSaysWhatItRead()
    {
        if (programPath(QStringLiteral("log-analysis")).isEmpty())
            QSKIP("the program is not built");
        QFile whole(testdata(QStringLiteral("dataflash/plane-4.2.3.bin")));
        if (!whole.open(QIODevice::ReadOnly))
            QSKIP("real logs not present (../shared/testdata/dataflash)");
        // The first 30 KiB, 30720 bytes, of a real log, written as cut.bin in m_dir.
        const QByteArray bytes = whole.read(30 * 1024);
        QFile cut(path(QStringLiteral("cut.bin")));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write(bytes);
        cut.close();
        Ran r = run(QStringLiteral("log-analysis"), {cut.fileName()});
        QCOMPARE(r.exitCode, 0);
        const QRegularExpression warning(
            QStringLiteral("^warning: the log is cut short or damaged: (\\d+) of its 30720 bytes read as records, "
                           "(\\d+) not$"),
            QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = warning.match(r.out);
        QVERIFY2(m.hasMatch(), qPrintable(r.out));
        // Read and not read add up to the file's 30720 bytes, and some bytes must be counted as
        // not read.
        QCOMPARE(m.captured(1).toLongLong() + m.captured(2).toLongLong(), 30720LL);
        QVERIFY(m.captured(2).toLongLong() > 0);

        // The whole log: a range past its end holds no sample of the field.
        const QStringList plot {whole.fileName(), QStringLiteral("--plot"), QStringLiteral("ATT.Roll [deg]")};
        r = run(QStringLiteral("log-analysis"), plot);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(!r.out.contains(QStringLiteral("warning:")), qPrintable(r.out));
        // The x range of the whole plot, from its first to its last sample.
        const QRegularExpression range(QStringLiteral("^x range: (-?\\d+) (-?\\d+)$"),
                                       QRegularExpression::MultilineOption);
        const QRegularExpressionMatch xr = range.match(r.out);
        QVERIFY2(xr.hasMatch(), qPrintable(r.out));
        const qint64 first = xr.captured(1).toLongLong();
        const qint64 last = xr.captured(2).toLongLong();
        // 100 to 110 past the last sample: no sample falls inside.
        r = run(QStringLiteral("log-analysis"),
                plot + QStringList {QStringLiteral("--range"), QString::number(last + 100), QString::number(last + 110)});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QStringLiteral("no samples in the range: ATT.Roll [deg]\n")), qPrintable(r.out));
        // The whole range holds samples, so no such line appears.
        r = run(QStringLiteral("log-analysis"),
                plot + QStringList {QStringLiteral("--range"), QString::number(first), QString::number(last)});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(!r.out.contains(QStringLiteral("no samples")), qPrintable(r.out));
    }

    // What makes each generated entry unusable is named, and the reasons add
    // up to the entries that are not usable.
    void manifestgenSaysWhy()
    {
        if (programPath(QStringLiteral("manifestgen")).isEmpty())
            QSKIP("the program is not built");
        // 40 entries, written into m.json.gz in m_dir.
        const Ran r = run(QStringLiteral("manifestgen"), {path(QStringLiteral("m.json.gz")), QStringLiteral("40")});
        QCOMPARE(r.exitCode, 0);
        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Example: "40 entries, 31 usable", followed by lines whose leading counts add up to 9.
        const QRegularExpression head(QStringLiteral("^40 entries, (\\d+) usable$"));
        QVERIFY2(head.match(lines.value(0)).hasMatch(), qPrintable(r.out));
        int unusable = 0;
        for (const QString &line : lines.mid(1)) {
            QVERIFY2(line.contains(QStringLiteral(" not usable: ")), qPrintable(line));
            // Each line starts with its count, the word before the first space.
            unusable += line.section(QLatin1Char(' '), 0, 0).toInt();
        }
        QCOMPARE(unusable, 40 - head.match(lines.value(0)).captured(1).toInt());
        QVERIFY(r.out.contains(QStringLiteral("not usable: a versioned release")));
    }

    // What a program prints counts only once written: with standard output
    // on a full device, or a pipe whose reader is gone, every program says so
    // and exits 1 (not killed by SIGPIPE), whether it printed its usage or
    // its results, and leaves nothing in its temporary folder.
    void closedOutputFails_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("pipe");
        QList<std::tuple<QString, QString, QStringList>> rows;
        // Every tool's --help, then the results of the six that print results, then the station's
        // help: 15 rows. Each runs once with a full device and once with a closed pipe, 30 in all.
        for (const char *program : {"log-analysis", "onboard-logs", "map-load", "map-rip", "mavlink-stats",
                                    "dflog-stats", "fwinfo", "manifestgen"})
            rows.append({QStringLiteral("%1 --help").arg(QLatin1String(program)), QString::fromLatin1(program),
                         QStringList {"--help"}});
        rows.append({"fwinfo results", "fwinfo", {"@GOODAPJ"}});
        rows.append({"dflog-stats results", "dflog-stats", {"@LOG"}});
        rows.append({"mavlink-stats results", "mavlink-stats", {"@FRAMES"}});
        rows.append({"manifestgen results", "manifestgen", {"@OUT/m.json.gz", "40"}});
        rows.append({"log-analysis results", "log-analysis", {"@LOG"}});
        // map-load against a port that refuses.
        rows.append({"map-load results", "map-load",
                     {"--host", "127.0.0.1:@CLOSED", "--type", "GoogleMap", "--zoom", "3", "--size", "64x64", "54",
                      "25"}});
        rows.append({"station --help", "SkyholdConfig", {"--help"}});
        for (const bool pipe : {false, true}) {
            for (const auto &row : rows)
                QTest::newRow(qPrintable(std::get<0>(row) + (pipe ? QStringLiteral(", closed pipe")
                                                                  : QStringLiteral(", full device"))))
                    << std::get<1>(row) << std::get<2>(row) << pipe;
        }
    }

    void closedOutputFails()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(bool, pipe);
        if (programPath(program).isEmpty())
            QSKIP("the program is not built");
        // out is both the working folder and @OUT, where manifestgen writes its file.
        QTemporaryDir out;
        const quint16 closed = closedPort();
        for (QString &a : args)
            a = expand(a, closed).replace(QStringLiteral("@OUT"), out.path());
        QTemporaryDir tmp;
        int ends[2] = {-1, -1};
        // The reader goes before the program starts: nothing it prints is read.
        QVERIFY(::pipe2(ends, O_CLOEXEC) == 0);
        ::close(ends[0]);
        // With a pipe, the write end becomes the child's standard output. With -1 the child keeps
        // what the parent set, /dev/full below. The pipe is made for both kinds of row and closed
        // after.
        ClosedPipeProcess p(pipe ? ends[1] : -1);
        p.setProcessEnvironment(environment(tmp.path()));
        p.setWorkingDirectory(out.path());
        if (!pipe)
            p.setStandardOutputFile(QStringLiteral("/dev/full"));
        p.start(programPath(program), args);
        // The suite's copy of the write end stays open until the program ends, then it is closed.
        const bool finished = p.waitForFinished(kWait);
        ::close(ends[1]);
        QVERIFY(finished);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // NormalExit means the program was not killed by SIGPIPE, which the child has at its
        // default.
        QVERIFY2(p.exitStatus() == QProcess::NormalExit, qPrintable(QStringLiteral("killed: %1").arg(err)));
        QVERIFY2(p.exitCode() == 1, qPrintable(QStringLiteral("exit %1: %2").arg(p.exitCode()).arg(err)));
        QVERIFY2(err.contains(QStringLiteral("standard output cannot be written")), qPrintable(err));
        QCOMPARE(entries(tmp.path()), QStringList());
    }

    // Stopped while it reads its file (a pipe that has not given its bytes
    // yet): fwinfo ends through its own end, exit 1, and leaves nothing in
    // its temporary folder, whether it read the bytes or ended first.
    void fwinfoStoppedLeavesNothing_data()
    {
        signalRows();
    }

    void fwinfoStoppedLeavesNothing()
    {
        if (programPath(QStringLiteral("fwinfo")).isEmpty())
            QSKIP("the program is not built");
        QFETCH(int, signal);
        QTemporaryDir fifoDir;
        QTemporaryDir tmp;
        QTemporaryDir work;
        QProcess tool;
        // The pipe is named board.apj, so fwinfo takes it as an .apj by its name.
        const int writer =
            startFwinfoOnPipe(tool, fifoDir.filePath(QStringLiteral("board.apj")), tmp.path(), work.path());
        QVERIFY(writer >= 0);
        // Signal first, bytes after: the program is stopped while it waits in its read.
        QVERIFY(tool.processId() > 0);
        ::kill(pid_t(tool.processId()), signal);
        // The firmware arrives after the signal: the program may have ended
        // before reading any of it (the pipe then has no reader left).
        const QByteArray firmware = firmwareFile(QByteArray(3000, 'f'));
        // Clears O_NONBLOCK, so the write below waits for the reader instead of failing with
        // EAGAIN.
        QVERIFY(::fcntl(writer, F_SETFL, 0) == 0);
        const ssize_t written = ::write(writer, firmware.constData(), size_t(firmware.size()));
        // Either the firmware went in whole, or the program had already closed the pipe. That
        // shows as EPIPE and not a SIGPIPE, since the suite ignores that signal.
        QVERIFY2(written == ssize_t(firmware.size()) || (written < 0 && errno == EPIPE),
                 qPrintable(QString::fromLocal8Bit(std::strerror(errno))));
        ::close(writer);
        QVERIFY(tool.waitForFinished(kWait));
        const QString err = QString::fromUtf8(tool.readAllStandardError());
        QVERIFY2(tool.exitStatus() == QProcess::NormalExit, "killed by the signal");
        QCOMPARE(tool.exitCode(), 1);
        QVERIFY2(err.contains(QStringLiteral("fwinfo: stopped by a signal")), qPrintable(err));
        // Nothing on standard output: no result for bytes read after the signal.
        QCOMPARE(QString::fromUtf8(tool.readAllStandardOutput()), QString());
        QCOMPARE(entries(tmp.path()), QStringList());
        QCOMPARE(entries(work.path()), QStringList());
    }

    // A log given as a pipe (bash's <(...)) is read as the file would be.
    void pipesAreRead_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("dflog-stats, a log") << "dflog-stats" << "@LOG" << 0 << "GPS 10\ntotal 10\n";
        QTest::newRow("dflog-stats, no log") << "dflog-stats" << "@TEXT" << 1 << "holds no log (24 bytes read";
        QTest::newRow("mavlink-stats, two frames") << "mavlink-stats" << "@FRAMES" << 0
                                                   << "0 2\ncrc_errors 0\ntotal 2\n";
        QTest::newRow("mavlink-stats, no frames") << "mavlink-stats" << "@TEXT" << 1
                                                  << "holds no MAVLink frame (24 bytes read";
    }

    void pipesAreRead()
    {
        QFETCH(QString, program);
        QFETCH(QString, file);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        if (programPath(program).isEmpty())
            QSKIP("the program is not built");
        if (!QFileInfo::exists(QStringLiteral("/bin/bash")))
            QSKIP("no bash for <(...)");
        QTemporaryDir tmp;
        QProcess p;
        p.setProcessEnvironment(environment(tmp.path()));
        // bash runs the program ($0) on <(cat $1), so the program is given a /dev/fd path to a
        // pipe, not the file.
        p.start(QStringLiteral("/bin/bash"),
                {QStringLiteral("-c"), QStringLiteral("\"$0\" <(cat \"$1\")"), programPath(program), expand(file, 0)});
        QVERIFY(p.waitForFinished(kWait));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(p.exitCode() == exitCode, qPrintable(QStringLiteral("exit %1: %2%3").arg(p.exitCode()).arg(out, err)));
        // Success is judged on standard output, failure on standard error.
        QVERIFY2((exitCode == 0 ? out : err).contains(message), qPrintable(out + err));
    }

    // A log from a pipe is read as it comes and its rows are counted, not
    // kept: with its memory held to 64 MiB, dflog-stats counts every record
    // of a 128 MiB log of real GPS records (the format records, then rows
    // whose clock goes on), which kept whole would take twice that; the
    // bytes after it that are no records are counted as dropped.
    void dflogStatsStreamsAPipe()
    {
        if (programPath(QStringLiteral("dflog-stats")).isEmpty())
            QSKIP("the program is not built");
        if (!QFileInfo::exists(QStringLiteral("/bin/bash")))
            QSKIP("no bash for <(...)");
        QTemporaryDir tmp;
        const QString log = tmp.filePath(QStringLiteral("long.bin"));
        // Counts the GPS rows written, for the total the program must print.
        qint64 rows = 0;
        {
            QFile file(log);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Only the two format records, since dataFlashLog(0) writes no rows.
            QVERIFY(file.write(dataFlashLog(0)) > 0);
            // 128 MiB. The rows fill it: (134217728 − 178) / 19 rounded up is 7064082 rows, the
            // last one passing the mark by 8 bytes.
            const qint64 logBytes = 128ll * 1024 * 1024;
            QByteArray block;
            char row[19];
            row[0] = char(0xA3);
            row[1] = char(0x95);
            row[2] = char(50);
            while (file.size() + block.size() < logBytes) {
                // Rows 0.1 s apart with the clock always going on. The coordinates repeat every
                // 5000 rows.
                qToLittleEndian<quint64>(quint64(rows + 1) * 100000u, row + 3);
                qToLittleEndian<qint32>(469510000 - int(rows % 5000) * 10, row + 11);
                qToLittleEndian<qint32>(74400000 + int(rows % 5000) * 10, row + 15);
                block.append(row, sizeof row);
                ++rows;
                // Written 1 MiB at a time, so the suite never holds the log in memory either.
                if (block.size() >= 1024 * 1024) {
                    QCOMPARE(file.write(block), qint64(block.size()));
                    block.clear();
                }
            }
            // The last, partial block.
            QCOMPARE(file.write(block), qint64(block.size()));
        }
        QProcess p;
        p.setProcessEnvironment(environment(tmp.path()));
        // ulimit -d 65536 (in KiB) holds the program's data to 64 MiB, and exec makes the limit
        // the program's own. After the log come 1 MiB of zero bytes that are no records.
        p.start(QStringLiteral("/bin/bash"),
                {QStringLiteral("-c"), QStringLiteral("ulimit -d 65536 && exec \"$0\" <(cat \"$1\" && head -c 1048576 /dev/zero)"),
                 programPath(QStringLiteral("dflog-stats")), log});
        // Four times the usual wait, for 128 MiB through a pipe.
        QVERIFY(p.waitForFinished(kWait * 4));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
                 qPrintable(QStringLiteral("exit %1 (%2): %3%4").arg(p.exitCode()).arg(p.exitStatus()).arg(out, err)));
        // Every row is counted; none is lost to the memory limit.
        QVERIFY2(out.startsWith(QStringLiteral("GPS %1\ntotal %1\n").arg(rows)), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("1048576 Bytes were dropped")), qPrintable(out));
    }

    // A stream that fails before its writer ends it (a terminal whose other
    // side went away) is no log read: exit 1 with the reason, never the
    // counts of what came before.
    void dflogStatsReadErrorFails()
    {
        if (programPath(QStringLiteral("dflog-stats")).isEmpty())
            QSKIP("the program is not built");
        // A pseudo terminal. The suite writes the master end, and the program reads the terminal
        // side.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            QSKIP("no pseudo terminal here");
        const QString terminal = QString::fromLocal8Bit(::ptsname(master));
        // Bytes pass as they are: no line editing, no echo.
        const int side = ::open(QFile::encodeName(terminal).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(side >= 0);
        termios raw {};
        QVERIFY(::tcgetattr(side, &raw) == 0);
        ::cfmakeraw(&raw);
        QVERIFY(::tcsetattr(side, TCSANOW, &raw) == 0);
        QTemporaryDir tmp;
        QProcess tool;
        tool.setProcessEnvironment(environment(tmp.path()));
        tool.start(programPath(QStringLiteral("dflog-stats")), {terminal});
        QVERIFY(tool.waitForStarted(kWait));
        // The program's /proc entries: fd, io and syscall.
        const QString proc = QStringLiteral("/proc/%1/").arg(tool.processId());
        // Once it holds the terminal open, it reads nothing but the log.
        const auto holdsTerminal = [&] {
            // Each fd entry is a link to what the descriptor has open. One pointing at the
            // terminal means the program holds it.
            for (const QFileInfo &fd : QDir(proc + QStringLiteral("fd")).entryInfoList(QDir::Files | QDir::System))
                if (fd.symLinkTarget() == terminal)
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(holdsTerminal() || tool.state() != QProcess::Running, kWait);
        const auto bytesRead = [&proc] {
            QFile io(proc + QStringLiteral("io"));
            if (!io.open(QIODevice::ReadOnly))
                return qint64(-1);
            const QByteArray text = io.readAll();
            // rchar counts every byte the process has read through its read calls, from any file.
            const int at = text.indexOf("rchar: ");
            return at < 0 ? qint64(-1) : text.mid(at + 7, text.indexOf('\n', at) - at - 7).toLongLong();
        };
        // Taken once the terminal is open, as the base from which the log's bytes are counted.
        const qint64 before = bytesRead();
        // Without /proc/PID/io or /proc/PID/syscall the wait below cannot be made, so both ends
        // are closed before skipping.
        if (before < 0 || !QFile(proc + QStringLiteral("syscall")).open(QIODevice::ReadOnly)) {
            ::close(master);
            ::close(side);
            tool.waitForFinished(kWait);
            QSKIP("no /proc/PID/io or /proc/PID/syscall here");
        }
        // The default log of 368 bytes: 2 FMT records of 89 bytes and 10 GPS rows of 19.
        const QByteArray log = dataFlashLog();
        QCOMPARE(::write(master, log.constData(), size_t(log.size())), ssize_t(log.size()));
        // Its other side goes once the whole log was read and the program
        // waits in its next read of the terminal: a reader waiting there is
        // told the other side closed (an error). Closed while the program
        // still parses, its next read would meet a terminal already hung up,
        // which reads as a plain end: the fault would not happen at all.
        const auto waitsInReadOfTerminal = [&] {
            int terminalFd = -1;
            for (const QFileInfo &fd : QDir(proc + QStringLiteral("fd")).entryInfoList(QDir::Files | QDir::System))
                if (fd.symLinkTarget() == terminal)
                    terminalFd = fd.fileName().toInt();
            QFile call(proc + QStringLiteral("syscall"));
            if (terminalFd < 0 || !call.open(QIODevice::ReadOnly))
                return false;
            // /proc/PID/syscall holds the number of the call a blocked process waits in, then its
            // arguments in hex. A read (SYS_read) whose first argument is the terminal's fd is the
            // wait looked for; mid(2) drops the "0x".
            const QList<QByteArray> words = call.readAll().trimmed().split(' ');
            bool numbered = false;
            bool fdRead = false;
            return words.size() > 1 && words.at(0).toLong(&numbered) == SYS_read && numbered
                && words.at(1).mid(2).toLong(&fdRead, 16) == terminalFd && fdRead;
        };
        // Either all 368 bytes are read and the program waits in its next read, or it has already
        // ended.
        QTRY_VERIFY_WITH_TIMEOUT((bytesRead() >= before + log.size() && waitsInReadOfTerminal())
                                     || tool.state() != QProcess::Running,
                                 kWait);
        ::close(master);
        QVERIFY(tool.waitForFinished(kWait));
        ::close(side);
        const QString out = QString::fromUtf8(tool.readAllStandardOutput());
        const QString err = QString::fromUtf8(tool.readAllStandardError());
        QVERIFY2(tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 1,
                 qPrintable(QStringLiteral("exit %1: %2%3").arg(tool.exitCode()).arg(out, err)));
        QVERIFY2(err.startsWith(QStringLiteral("dflog-stats: cannot read %1 to its end: ").arg(terminal)),
                 qPrintable(err));
        // The fault comes after the whole log, so the message counts its 368 bytes.
        QVERIFY2(err.contains(QStringLiteral("(after %1 bytes)").arg(log.size())), qPrintable(err));
        // No counts are printed for what came before the error.
        QCOMPARE(out, QString());
    }

    // A signal while fwinfo reads a file that never ends (a pipe that keeps
    // giving): it ends within a piece of its reading, not at the file's end,
    // and leaves nothing behind.
    void fwinfoStopsWhileReading_data()
    {
        signalRows();
    }

    void fwinfoStopsWhileReading()
    {
        if (programPath(QStringLiteral("fwinfo")).isEmpty())
            QSKIP("the program is not built");
        QFETCH(int, signal);
        QTemporaryDir fifoDir;
        QTemporaryDir tmp;
        QTemporaryDir work;
        QProcess tool;
        const int writer =
            startFwinfoOnPipe(tool, fifoDir.filePath(QStringLiteral("endless.bin")), tmp.path(), work.path());
        QVERIFY(writer >= 0);
        // Writes `bytes` more as the program takes them; false once nobody
        // reads any more (or after kWait).
        const QByteArray piece(64 * 1024, '\0');
        QElapsedTimer clock;
        clock.start();
        // Writes 64 KiB pieces, waiting up to 100 ms at a time for room. It stops when `bytes`
        // have gone (true), or when the reader is gone (POLLERR, POLLHUP or a failed write other
        // than EAGAIN) or kWait has passed (false).
        const auto feed = [&](qint64 bytes, qint64 *written) {
            *written = 0;
            while (*written < bytes && clock.elapsed() < kWait) {
                pollfd out {writer, POLLOUT, 0};
                if (::poll(&out, 1, 100) < 0 || (out.revents & (POLLERR | POLLHUP)))
                    return false;
                if (!(out.revents & POLLOUT))
                    continue;
                // A full pipe gives EAGAIN on this non-blocking end and counts as 0 written. EPIPE
                // ends the feed.
                const ssize_t n = ::write(writer, piece.constData(), size_t(piece.size()));
                if (n < 0 && errno != EAGAIN)
                    return false;
                *written += std::max<ssize_t>(n, 0);
            }
            return *written >= bytes;
        };
        // Reading: more than a pipe holds has been taken.
        qint64 written = 0;
        // 4 MiB taken means fwinfo is reading, not still waiting to open.
        QVERIFY(feed(4 * 1024 * 1024, &written));
        QVERIFY(tool.processId() > 0);
        ::kill(pid_t(tool.processId()), signal);
        const qint64 beyond = 64 * 1024 * 1024;
        qint64 afterSignal = 0;
        // Up to 64 MiB more, until fwinfo closes the pipe. Its result is not checked; the count
        // is.
        feed(beyond, &afterSignal);
        ::close(writer);
        QVERIFY(tool.waitForFinished(kWait));
        const QString err = QString::fromUtf8(tool.readAllStandardError());
        QVERIFY2(tool.exitStatus() == QProcess::NormalExit, "killed by the signal");
        QCOMPARE(tool.exitCode(), 1);
        QVERIFY2(err.contains(QStringLiteral("fwinfo: stopped by a signal")), qPrintable(err));
        // Less than 64 MiB taken after the signal: fwinfo stopped within its reading, not at an
        // end the pipe never has.
        QVERIFY2(afterSignal < beyond, qPrintable(QStringLiteral("still reading %1 bytes after the signal").arg(afterSignal)));
        QCOMPARE(QString::fromUtf8(tool.readAllStandardOutput()), QString());
        QCOMPARE(entries(tmp.path()), QStringList());
        QCOMPARE(entries(work.path()), QStringList());
    }

    // The download benchmark at the wire's pace says what it does from its
    // start, and a signal ends it with its temporary folders removed.
    void benchOnboardLogsStops_data()
    {
        signalRows();
    }

    void benchOnboardLogsStops()
    {
        if (programPath(QStringLiteral("bench_onboardlogs")).isEmpty())
            QSKIP("the program is not built");
        if (!QFile::exists(testdata(QStringLiteral("dataflash/copter-3.1.3-oldformat.bin"))))
            QSKIP("real logs not present (../shared/testdata/dataflash)");
        QFETCH(int, signal);
        QTemporaryDir tmp;
        QTemporaryDir work;
        QProcess bench;
        bench.setProcessEnvironment(environment(tmp.path()));
        bench.setWorkingDirectory(work.path());
        // wire at 0.3, the highest loss the benchmark accepts.
        bench.start(programPath(QStringLiteral("bench_onboardlogs")), {QStringLiteral("wire"), QStringLiteral("0.3")});
        QVERIFY(bench.waitForStarted(kWait));
        QString out;
        QTRY_VERIFY_WITH_TIMEOUT((out += QString::fromUtf8(bench.readAllStandardOutput())).contains(QLatin1Char('\n'))
                                     || bench.state() != QProcess::Running,
                                 kWait);
        // The first line states the size, the pace, the loss and when it gives up, right from the
        // start.
        QVERIFY2(out.startsWith(QStringLiteral("downloading 1313420 B at 5,760 B/s, 0.3 of LOG_DATA frames lost; "
                                               "gives up after ")),
                 qPrintable(out));
        // Its temporary folders exist while it runs.
        QVERIFY(!entries(tmp.path()).isEmpty());
        stop(bench, signal);
        const QString err = QString::fromUtf8(bench.readAllStandardError());
        QVERIFY2(bench.exitStatus() == QProcess::NormalExit, "killed by the signal");
        QCOMPARE(bench.exitCode(), 1);
        QVERIFY2(err.contains(QStringLiteral("bench_onboardlogs: stopped by a signal")), qPrintable(err));
        QCOMPARE(entries(tmp.path()), QStringList());
        QCOMPARE(entries(work.path()), QStringList());
    }

    // The station's settings files in the folder the simulated cloud
    // prepares follow the station's start-up rule: another shape, another
    // build or a damaged file is kept aside and said, the new settings are
    // written into a file of this build (which the station keeps at its next
    // start), and a link settings store that cannot be used is kept aside
    // before it is written.
    void simCloudKeepsTheStationsRule_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QByteArray>("store");
        // An older build's file of the station's shape is renewed as at the
        // station's start, with a debug line only.
        QTest::addColumn<bool>("warned");
        // Not the station's shape: kept aside as .bak and named on standard error.
        QTest::newRow("an array of numbers") << QByteArray("[1, 2, 3]") << QByteArray() << true;
        QTest::newRow("a flat object") << QByteArray("{\"linkByteMask\": 165}") << QByteArray() << true;
        // warned is false: standard error is not checked for the name of the kept copy.
        QTest::newRow("an older build's file")
            << QByteArray("[{\"generalSettings\": {}}, {\"themeValue\": 0}, {\"defaultTeam\": \"\"}, "
                          "{\"disconnectTime\": 10}, {\"initialSetupFlag\": 0}, {\"versionNumber\": \"0.0.1\"}]")
            << QByteArray() << false;
        // No settings file, but a store cut in the middle of a key.
        QTest::newRow("a link store cut in a key")
            << QByteArray() << QByteArray("[CommLinkSettings]\nhostPort=5760\ninterf") << true;
    }

    void simCloudKeepsTheStationsRule()
    {
        if (programPath(QStringLiteral("skyhold-simcloud")).isEmpty())
            QSKIP("the program is not built");
        QFETCH(QByteArray, settings);
        QFETCH(QByteArray, store);
        QFETCH(bool, warned);
        QTemporaryDir tmp;
        QTemporaryDir work;
        // The station folder exists beforehand.
        const QString station = work.filePath(QStringLiteral("station"));
        QVERIFY(QDir().mkdir(station));
        const QString settingsFile = station + QStringLiteral("/generalSettings.json");
        if (!settings.isEmpty()) {
            QFile f(settingsFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(settings);
        }
        // Under XDG_CONFIG_HOME, as environment() sets it for tmp.
        const QString storeFolder = tmp.path() + QStringLiteral("/config/tesk");
        const QString storeFile = storeFolder + QStringLiteral("/SkyholdConfig.conf");
        if (!store.isEmpty()) {
            QVERIFY(QDir().mkpath(storeFolder));
            QFile f(storeFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(store);
        }
        QProcess cloud;
        cloud.setProcessEnvironment(environment(tmp.path()));
        cloud.setWorkingDirectory(work.path());
        // --vehicle-tcp needs --station-folder. With both given, the cloud writes the station's
        // settings.
        cloud.start(programPath(QStringLiteral("skyhold-simcloud")),
                    {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--station-folder"), station,
                     QStringLiteral("--vehicle-tcp"), QStringLiteral("5760")});
        QVERIFY(cloud.waitForStarted(kWait));
        QString out;
        QTRY_VERIFY_WITH_TIMEOUT((out += QString::fromUtf8(cloud.readAllStandardOutput())).contains("Demo account")
                                     || cloud.state() == QProcess::NotRunning,
                                 kWait);
        // Stopped once it has announced its demo account, so everything it writes at start is
        // already there.
        stop(cloud, SIGTERM);
        const QString err = QString::fromUtf8(cloud.readAllStandardError());
        QVERIFY2(out.contains(QStringLiteral("point at this cloud")), qPrintable(out + err));
        // The settings: a file of this build holding the cloud's keys.
        QFile written(settingsFile);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QJsonDocument doc = QJsonDocument::fromJson(written.readAll());
        QVERIFY(doc.isArray());
        // A JSON array of objects. Somewhere among them are the cloud's scheme and the build's
        // version.
        bool hasScheme = false;
        bool hasBuild = false;
        for (const QJsonValue &v : doc.array()) {
            QVERIFY(v.isObject());
            hasScheme = hasScheme || v.toObject().contains(QStringLiteral("cloudScheme"));
            hasBuild = hasBuild || v.toObject().contains(QStringLiteral("versionNumber"));
        }
        QVERIFY(hasScheme && hasBuild);
        if (!settings.isEmpty()) {
            // The old file kept beside it, byte for byte, and said.
            const QStringList kept = entries(station).filter(QStringLiteral("generalSettings.json.bak"));
            QCOMPARE(kept.size(), 1);
            QFile copy(station + QLatin1Char('/') + kept.first());
            QVERIFY(copy.open(QIODevice::ReadOnly));
            QCOMPARE(copy.readAll(), settings);
            if (warned)
                QVERIFY2(err.contains(kept.first()), qPrintable(err));
        }
        if (!store.isEmpty()) {
            // The unreadable store is kept under a name starting SkyholdConfig.conf.unreadable-,
            // byte for byte, and named on standard error.
            const QStringList kept = entries(storeFolder).filter(QStringLiteral("SkyholdConfig.conf.unreadable-"));
            QCOMPARE(kept.size(), 1);
            QFile copy(storeFolder + QLatin1Char('/') + kept.first());
            QVERIFY(copy.open(QIODevice::ReadOnly));
            QCOMPARE(copy.readAll(), store);
            QVERIFY2(err.contains(QStringLiteral("kept it as")), qPrintable(err));
        }
    }

    // The map window writes the station's settings store: one Qt cannot
    // read whole (a line cut in a key, binary bytes) is kept aside and said,
    // as the station does at its start, never rewritten without its line.
    void logAnalysisMapKeepsTheStoreAside_data()
    {
        QTest::addColumn<QByteArray>("store");
        QTest::newRow("cut in a key") << QByteArray("[CommLinkSettings]\nhostPort=5760\ninterf");
        QTest::newRow("a binary line") << QByteArray("[CommLinkSettings]\nhostPort=5760\n\x01\x02\xff\n");
    }

    void logAnalysisMapKeepsTheStoreAside()
    {
        if (programPath(QStringLiteral("log-analysis")).isEmpty())
            QSKIP("the program is not built");
        QFETCH(QByteArray, store);
        QTemporaryDir tmp;
        QTemporaryDir work;
        const QString storeFolder = tmp.path() + QStringLiteral("/config/tesk");
        QVERIFY(QDir().mkpath(storeFolder));
        QFile f(storeFolder + QStringLiteral("/SkyholdConfig.conf"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(store);
        f.close();
        // The map against a refusing host still exits 0. The store is set aside during the run.
        const Ran r = run(QStringLiteral("log-analysis"),
                          {path(QStringLiteral("flight.bin")), QStringLiteral("--map"), QStringLiteral("--scheme"),
                           QStringLiteral("http"), QStringLiteral("--host"),
                           QStringLiteral("127.0.0.1:%1").arg(closedPort())},
                          tmp.path(), work.path());
        QVERIFY(r.finished);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QStringList kept = entries(storeFolder).filter(QStringLiteral("SkyholdConfig.conf.unreadable-"));
        QCOMPARE(kept.size(), 1);
        QFile copy(storeFolder + QLatin1Char('/') + kept.first());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), store);
        // The full path of the kept copy is named on standard error.
        QVERIFY2(r.err.contains(QStringLiteral("kept it as ") + storeFolder + QLatin1Char('/') + kept.first()),
                 qPrintable(r.err));
    }

    // A picture is written whole or not at all: on a disk that fills while
    // it is written, the run fails and the earlier picture stays as it was,
    // with nothing else left beside it.
    void screenshotOnAFullDisk_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("log window") << QStringList {"--screenshot", "@SHOT"};
        QTest::newRow("flight map") << QStringList {"--map", "--scheme", "http", "--host", "127.0.0.1:@CLOSED",
                                                    "--map-screenshot", "@SHOT"};
    }

    void screenshotOnAFullDisk()
    {
        if (programPath(QStringLiteral("log-analysis")).isEmpty())
            QSKIP("the program is not built");
        QFETCH(QStringList, args);
        QTemporaryDir pictures;
        const QString shot = pictures.filePath(QStringLiteral("shot.png"));
        // An earlier picture already sits at the path asked for.
        const QByteArray earlierBytes("the earlier picture");
        QFile earlierFile(shot);
        QVERIFY(earlierFile.open(QIODevice::WriteOnly));
        QCOMPARE(earlierFile.write(earlierBytes), qint64(earlierBytes.size()));
        earlierFile.close();
        const quint16 closed = closedPort();
        for (QString &a : args)
            a = expand(a, closed).replace(QStringLiteral("@SHOT"), shot);
        QTemporaryDir tmp;
        QTemporaryDir work;
        // Room for the small files a run writes (its settings), not for a
        // picture of a whole window.
        LimitedProcess p(2048);
        p.setProcessEnvironment(environment(tmp.path()));
        p.setWorkingDirectory(work.path());
        p.start(programPath(QStringLiteral("log-analysis")), QStringList {path(QStringLiteral("flight.bin"))} + args);
        QVERIFY(p.waitForFinished(kWait));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == 1, qPrintable(QStringLiteral("exit %1: %2").arg(p.exitCode()).arg(err)));
        // The run fails, naming the path it was asked to write.
        QVERIFY2(err.contains(QStringLiteral("cannot write ") + shot), qPrintable(err));
        QVERIFY(earlierFile.open(QIODevice::ReadOnly));
        QCOMPARE(earlierFile.readAll(), earlierBytes);
        // Only the earlier picture remains, with no half-written file or copy beside it.
        QCOMPARE(entries(pictures.path()), QStringList {QStringLiteral("shot.png")});
    }

    // An earlier picture is never written over: the new one takes the next
    // free name, and the name printed is the one taken.
    void screenshotKeepsAnEarlierPicture()
    {
        if (programPath(QStringLiteral("log-analysis")).isEmpty())
            QSKIP("the program is not built");
        QTemporaryDir pictures;
        const QString shot = pictures.filePath(QStringLiteral("shot.png"));
        QFile earlier(shot);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("the earlier picture");
        earlier.close();
        QTemporaryDir tmp;
        QTemporaryDir work;
        QProcess p;
        p.setProcessEnvironment(environment(tmp.path()));
        p.setWorkingDirectory(work.path());
        p.start(programPath(QStringLiteral("log-analysis")),
                {path(QStringLiteral("flight.bin")), QStringLiteral("--screenshot"), shot});
        QVERIFY(p.waitForFinished(kWait));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(p.exitCode() == 0, qPrintable(QString::fromUtf8(p.readAllStandardError())));
        // The next free name, "shot (2).png".
        const QString taken = pictures.filePath(QStringLiteral("shot (2).png"));
        QVERIFY2(out.contains(QStringLiteral("screenshot: ") + taken), qPrintable(out));
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("the earlier picture"));
        QFile picture(taken);
        QVERIFY(picture.open(QIODevice::ReadOnly));
        // The eight bytes of the PNG signature, so the new picture is a real PNG.
        QVERIFY(picture.read(8) == QByteArray("\x89PNG\r\n\x1a\n"));
        // Sorted by name, the space in "shot (2)" comes before the dot of "shot.png".
        QCOMPARE(entries(pictures.path()), (QStringList {QStringLiteral("shot (2).png"), QStringLiteral("shot.png")}));
    }
};

// Defined once outside the class, as a static data member must be.
QString TestToolCommandLines::s_runtime;

// QCoreApplication only: the suite itself needs no display, and the programs get offscreen from
// environment().
QTEST_GUILESS_MAIN(TestToolCommandLines)
#include "tst_toolcommandlines.moc"
