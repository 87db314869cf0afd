// SIGTERM, SIGINT and SIGHUP (a closed terminal) at each step of a start and in each wait of it: the
// station (its settings store and its link settings store held by another
// program, and the steps of a plain start) and the demo cloud waiting for a
// station folder another program holds; real processes, a holder that is a
// child of this suite, real signals.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <sys/types.h>
#include <unistd.h>

#include "SerialPortSettings.h"
#include "StoreLock.h"

namespace {

// What a program has to end in once asked: the suite waits no longer (a
// bound on the wait, not a measure of the end).
constexpr int kEndBoundMs = 20000;
constexpr int kWait = 60000;

// "--take-lock FILE": holds FILE's store lock as a program judging it does
// (exclusive), says "held", and lets it go at a line on standard input.
int runHolder(const char *file)
{
    storefile::UseLock lock(QString::fromLocal8Bit(file));
    if (lock.acquire() != storefile::UseLock::Turn::Judge)
        return 3;
    std::printf("held\n");
    std::fflush(stdout);
    char line[16] = {};
    if (!std::fgets(line, sizeof line, stdin))
        return 4;
    return 0;
}

class Program
{
public:
    explicit Program(const QString &folder, const QString &configHome)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
        // No secret service: the keyring's wait is not this suite's.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent-skyhold-bus"));
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        // The station names each step of its start in its debug lines,
        // which it keeps only when asked: the walk signals it at those steps.
        env.insert(QStringLiteral("SKYHOLD_DEBUG_MESSAGES"), QStringLiteral("1"));
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(folder);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_process, &QProcess::readyRead, [this] { m_out += m_process.readAll(); });
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    bool start(const QString &program, const QStringList &args)
    {
        m_process.start(program, args);
        return m_process.waitForStarted();
    }
    bool says(const QByteArray &text)
    {
        (void)QTest::qWaitFor([&] { return m_out.contains(text) || m_process.state() == QProcess::NotRunning; }, kWait);
        return m_out.contains(text);
    }
    // Whether the program has FILE open (a descriptor of it in /proc).
    bool holdsOpen(const QString &file) const
    {
        const QByteArray target = QFile::encodeName(QFileInfo(file).absoluteFilePath());
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(m_process.processId()));
        for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            char link[4096];
            const ssize_t length =
                ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), link, sizeof link - 1);
            if (length > 0 && QByteArray(link, int(length)) == target)
                return true;
        }
        return false;
    }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    void signal(int number) { ::kill(pid_t(m_process.processId()), number); }
    void write(const QByteArray &line)
    {
        m_process.write(line);
        m_process.waitForBytesWritten();
    }
    // The exit code of a normal end within the bound, -1 for a crash or none.
    int end()
    {
        if (running() && !QTest::qWaitFor([&] { return !running(); }, kEndBoundMs))
            return -1;
        m_out += m_process.readAll();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    QByteArray out() const { return m_out; }
    QByteArray lastLine() const
    {
        const QList<QByteArray> lines = m_out.trimmed().split('\n');
        return lines.isEmpty() ? QByteArray() : lines.last().trimmed();
    }

private:
    QProcess m_process;
    QByteArray m_out;
};

const QByteArray kStoppedWhileStarting = "Stopped by a signal while starting";

} // namespace

class TestStartSignals : public QObject
{
    Q_OBJECT

    static QString station() { return QStringLiteral(SKYHOLD_BINARY_DIR "/SkyholdConfig"); }

private slots:
    // A store the station opens while it starts, held by another program:
    // the signal that comes during that wait ends the station there, its
    // window never built, and the store is left as it was.
    void stationStopsInAStoreWait_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<int>("signal");
        QTest::addColumn<QByteArray>("step");
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
            const char *name = signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : "SIGHUP";
            QTest::newRow(qPrintable(QStringLiteral("settings store, %1").arg(QLatin1String(name))))
                << QStringLiteral("settings store") << signal << QByteArray("(settings store)");
            // Inside the window's build: stopped after it, or cut short
            // when the rest of the build would take too long.
            QTest::newRow(qPrintable(QStringLiteral("link settings store, %1").arg(QLatin1String(name))))
                << QStringLiteral("link settings") << signal << QByteArray("(window");
        }
    }
    void stationStopsInAStoreWait()
    {
        QFETCH(QString, store);
        QFETCH(int, signal);
        QFETCH(QByteArray, step);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString configHome = dir.filePath(QStringLiteral("config"));
        const QString folder = dir.filePath(QStringLiteral("work"));
        QVERIFY(QDir().mkpath(configHome + QStringLiteral("/tesk")) && QDir().mkpath(folder));
        // The settings store's turn is the lock of "<file>.store" (Qt keeps
        // "<file>.lock" for itself).
        const QString storeFile = store == QLatin1String("settings store")
            ? configHome + QStringLiteral("/tesk/SkyholdConfig.conf.store")
            : folder + QLatin1Char('/') + SerialPortSettings::fileName();

        Program holder(folder, configHome);
        QVERIFY(holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--take-lock"), storeFile}));
        QVERIFY2(holder.says("held"), holder.out().constData());

        Program waiting(folder, configHome);
        QVERIFY(waiting.start(station(), {}));
        const QString lockFile = storefile::UseLock::lockFileName(storeFile);
        QVERIFY2(QTest::qWaitFor([&] { return waiting.holdsOpen(lockFile) || !waiting.running(); }, kWait)
                     && waiting.running(),
                 waiting.out().constData());
        waiting.signal(signal);
        QVERIFY2(waiting.end() == 0, waiting.out().constData());
        QVERIFY2(waiting.lastLine().contains(kStoppedWhileStarting + " " + step), waiting.out().constData());
        QVERIFY2(!waiting.out().contains("Root window shown"), waiting.out().constData());
        holder.write("go\n");
        QCOMPARE(holder.end(), 0);
    }

    // A plain start in a fresh folder, signalled at each of its steps as the
    // station says it: it ends there, or, once its window is shown, as a
    // closed window ends it; never a crash, never a run that goes on.
    void stationStopsAtEachStep_data()
    {
        QTest::addColumn<QByteArray>("at");
        QTest::addColumn<int>("signal");
        for (const char *at : {"Initialising Skyhold", "screenWidth", "Root window shown"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, SIGTERM").arg(QLatin1String(at))))
                << QByteArray(at) << int(SIGTERM);
            QTest::newRow(qPrintable(QStringLiteral("%1, SIGINT").arg(QLatin1String(at))))
                << QByteArray(at) << int(SIGINT);
            // A closed terminal ends the station as SIGTERM does, not at once.
            QTest::newRow(qPrintable(QStringLiteral("%1, SIGHUP").arg(QLatin1String(at))))
                << QByteArray(at) << int(SIGHUP);
        }
    }
    void stationStopsAtEachStep()
    {
        QFETCH(QByteArray, at);
        QFETCH(int, signal);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Program program(dir.path(), dir.filePath(QStringLiteral("config")));
        QVERIFY(program.start(station(), {}));
        QVERIFY2(program.says(at), program.out().constData());
        program.signal(signal);
        QVERIFY2(program.end() == 0, program.out().constData());
        if (!program.out().contains("Root window shown"))
            QVERIFY2(program.lastLine().contains(kStoppedWhileStarting), program.out().constData());
        // A wait the signal ended is not said to have run out.
        QVERIFY2(!program.out().contains("did not answer in time"), program.out().constData());
    }

    // A signal a wait took does not leave the station deaf: once running, a
    // second one still ends it.
    void stationEndsOnASecondSignal()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Program program(dir.path(), dir.filePath(QStringLiteral("config")));
        QVERIFY(program.start(station(), {}));
        QVERIFY2(program.says("Root window shown"), program.out().constData());
        program.signal(SIGHUP);
        program.signal(SIGTERM);
        QVERIFY2(program.end() == 0, program.out().constData());
    }

    // The demo cloud told to point a station folder whose settings file
    // another program holds: a signal during that wait ends it as its usage
    // says, and it writes nothing into the folder.
    void simCloudStopsInAStoreWait_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void simCloudStopsInAStoreWait()
    {
        QFETCH(int, signal);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString configHome = dir.filePath(QStringLiteral("config"));
        const QString folder = dir.filePath(QStringLiteral("station"));
        QVERIFY(QDir().mkpath(folder));
        const QString settings = folder + QStringLiteral("/generalSettings.json");
        Program holder(dir.path(), configHome);
        QVERIFY(holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--take-lock"), settings}));
        QVERIFY2(holder.says("held"), holder.out().constData());
        const QStringList before = QDir(folder).entryList(QDir::Files);

        Program cloud(dir.path(), configHome);
        QVERIFY(cloud.start(QStringLiteral(SIMCLOUD_EXE),
                            {QStringLiteral("--station-folder"), folder}));
        const QString lockFile = storefile::UseLock::lockFileName(settings);
        QVERIFY2(QTest::qWaitFor([&] { return cloud.holdsOpen(lockFile) || !cloud.running(); }, kWait)
                     && cloud.running(),
                 cloud.out().constData());
        cloud.signal(signal);
        QVERIFY2(cloud.end() == 0, cloud.out().constData());
        QCOMPARE(cloud.lastLine(), QByteArray("skyhold-simcloud stopped"));
        QCOMPARE(QDir(folder).entryList(QDir::Files), before);
        holder.write("go\n");
        QCOMPARE(holder.end(), 0);
    }
};

int main(int argc, char *argv[])
{
    if (argc >= 3 && std::strcmp(argv[1], "--take-lock") == 0)
        return runHolder(argv[2]);
    QCoreApplication app(argc, argv);
    TestStartSignals suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "tst_startsignals.moc"
