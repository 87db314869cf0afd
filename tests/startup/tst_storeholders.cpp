// Programs that find a store held by another program stopped, hung or killed
// inside its keep-aside: the station (its link settings store) and map-rip
// (its tile cache), as real processes, against a holder that is a child of
// this suite held at a step by the store's step seam; real signals.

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

#include "SerialPortSettings.h"
#include "SimTileServer.h"
#include "StoreFile.h"
#include "StoreFiles.h"
#include "TileDatabase.h"

namespace {

const QByteArray kJunk = QByteArray("not a store\n").repeated(400);

// "--hold STORE FOLDER": opens the store in FOLDER as its program does,
// stopping at "move store" of its keep-aside (saying "at move store" and
// reading a line), then says "done".
int runHolder(char *argv[])
{
    static int one = 1;
    QCoreApplication app(one, argv);
    const QString store = QString::fromLocal8Bit(argv[2]);
    const QString folder = QString::fromLocal8Bit(argv[3]);
    storefile::setStepHook([](const QString &step, const QString &) {
        if (step != QLatin1String("move store"))
            return;
        std::printf("at %s\n", qPrintable(step));
        std::fflush(stdout);
        char line[16] = {};
        if (!std::fgets(line, sizeof line, stdin))
            std::_Exit(4);
    });
    bool open = false;
    if (store == QLatin1String("tiles")) {
        core::TileDatabase tiles;
        open = tiles.SetFolder(folder + QLatin1Char('/'));
    } else {
        QDir::setCurrent(folder);
        SerialPortSettings settings;
        open = settings.isOpen();
    }
    std::printf("done %d\n", open ? 1 : 0);
    std::fflush(stdout);
    return 0;
}

// A program of this walk, its output gathered as it comes.
class Program
{
public:
    explicit Program(const QString &folder = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        m_process.setProcessEnvironment(env);
        if (!folder.isEmpty())
            m_process.setWorkingDirectory(folder);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                         [this] { m_out += m_process.readAllStandardOutput(); });
        QObject::connect(&m_process, &QProcess::readyReadStandardError,
                         [this] { m_err += m_process.readAllStandardError(); });
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            signal(SIGCONT);
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    void start(const QString &program, const QStringList &args)
    {
        m_process.start(program, args);
        m_process.waitForStarted();
    }
    // Whether the text came on standard output or error before the end.
    bool says(const QByteArray &text, int ms = 60000)
    {
        return QTest::qWaitFor([&] { return m_out.contains(text) || m_err.contains(text)
                                            || m_process.state() == QProcess::NotRunning; },
                               ms)
               && (m_out.contains(text) || m_err.contains(text));
    }
    void signal(int number) { ::kill(pid_t(m_process.processId()), number); }
    void write(const QByteArray &line)
    {
        m_process.write(line);
        m_process.waitForBytesWritten();
    }
    qint64 pid() const { return m_process.processId(); }
    // The exit code of a normal end, -1 for a crash or no end within a minute.
    int end()
    {
        if (m_process.state() != QProcess::NotRunning
            && !QTest::qWaitFor([&] { return m_process.state() == QProcess::NotRunning; }, 60000))
            return -1;
        m_out += m_process.readAllStandardOutput();
        m_err += m_process.readAllStandardError();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    QByteArray all() const { return m_out + m_err; }

private:
    QProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
};

// The files under the store's name and its kept names, with their bytes.
QStringList keptCopies(const QString &folder, const QString &store)
{
    return QDir(folder).entryList({store + QStringLiteral(".unreadable-*")}, QDir::Files);
}

} // namespace

class TestStoreHolders : public QObject
{
    Q_OBJECT

    SimTileServer m_server {1};

private slots:
    void initTestCase() { QVERIFY(m_server.start()); }

    // A damaged store whose keep-aside another program began and then stopped
    // in (SIGSTOP), hung in (waiting on a line) or was killed in. The waiter
    // says within a few seconds that the store is held, naming the holder's
    // process; SIGTERM ends it at once; the station shows its window all the
    // same; a holder killed lets the waiter go on. The damaged bytes are
    // under exactly one name afterwards: nothing is lost.
    void heldStore_data()
    {
        QTest::addColumn<QString>("waiter");
        QTest::addColumn<QString>("holder");
        for (const QString &waiter : {QStringLiteral("station"), QStringLiteral("map-rip")})
            for (const QString &holder : {QStringLiteral("stopped"), QStringLiteral("hung"), QStringLiteral("killed")})
                QTest::newRow(qPrintable(waiter + QStringLiteral(", holder ") + holder)) << waiter << holder;
    }

    void heldStore()
    {
        QFETCH(QString, waiter);
        QFETCH(QString, holder);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const bool station = waiter == QLatin1String("station");
        const QString folder = station ? dir.path() : dir.filePath(QStringLiteral("cache"));
        QVERIFY(QDir().mkpath(folder));
        const QString storeName = station ? SerialPortSettings::fileName() : core::TileDatabase::FileName();
        const QString store = folder + QLatin1Char('/') + storeName;
        QVERIFY(storefiles::write(store, kJunk));

        Program held;
        held.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--hold"), station ? QStringLiteral("serial") : QStringLiteral("tiles"), folder});
        QVERIFY2(held.says("at move store"), held.all().constData());
        if (holder == QLatin1String("stopped"))
            held.signal(SIGSTOP);

        Program waiting(dir.path());
        if (station)
            waiting.start(QStringLiteral(SKYHOLD_BINARY_DIR "/SkyholdConfig"), {});
        else
            waiting.start(QStringLiteral(MAP_RIP_EXE),
                          {QStringLiteral("--scheme"), QStringLiteral("http"), QStringLiteral("--host"),
                           m_server.hosts().first(), QStringLiteral("--cache"), folder, QStringLiteral("--type"),
                           QStringLiteral("GoogleMap"), QStringLiteral("--zoom"), QStringLiteral("15"),
                           QStringLiteral("46.951"), QStringLiteral("7.440"), QStringLiteral("46.945"),
                           QStringLiteral("7.452")});
        // Said, naming the store and the holder.
        QVERIFY2(waiting.says(storeName.toUtf8() + " is held by another program"),
                 (waiting.all() + "\nholder: " + held.all()).constData());
        QVERIFY2(waiting.all().contains("process " + QByteArray::number(held.pid())), waiting.all().constData());
        if (station)
            QVERIFY2(waiting.says("Root window shown"), waiting.all().constData());

        if (holder == QLatin1String("killed")) {
            held.signal(SIGKILL);
            QCOMPARE(held.end(), -1);
            if (station) {
                waiting.signal(SIGTERM);
                QVERIFY2(waiting.end() == 0, waiting.all().constData());
                // The next start finishes the move and says where the store went.
                Program next(dir.path());
                next.start(QStringLiteral(SKYHOLD_BINARY_DIR "/SkyholdConfig"), {});
                QVERIFY2(next.says("Root window shown"), next.all().constData());
                QVERIFY2(next.all().contains("finished keeping it"), next.all().constData());
                next.signal(SIGTERM);
                QVERIFY2(next.end() == 0, next.all().constData());
            } else {
                // The cache is opened after all: the move the holder began is
                // finished, and the tiles are ripped into a new store.
                QVERIFY2(waiting.end() == 0, waiting.all().constData());
                QVERIFY2(waiting.all().contains("finished keeping it"), waiting.all().constData());
            }
        } else {
            waiting.signal(SIGTERM);
            const int code = waiting.end();
            QVERIFY2(code == (station ? 0 : 1), waiting.all().constData());
            if (!station)
                QVERIFY2(waiting.all().contains("stopped by a signal"), waiting.all().constData());
            if (holder == QLatin1String("stopped"))
                held.signal(SIGCONT);
            held.write("go\n");
            QVERIFY2(held.says("done 1"), held.all().constData());
            QCOMPARE(held.end(), 0);
        }

        // Nothing lost: the damaged bytes whole under one name.
        const QStringList kept = keptCopies(folder, storeName);
        int whole = 0;
        for (const QString &name : kept)
            whole += storefiles::bytes(folder + QLatin1Char('/') + name) == kJunk ? 1 : 0;
        whole += storefiles::bytes(store) == kJunk ? 1 : 0;
        QVERIFY2(whole == 1, qPrintable(kept.join(QLatin1Char(' '))));
    }
};

int main(int argc, char *argv[])
{
    if (argc >= 4 && std::strcmp(argv[1], "--hold") == 0)
        return runHolder(argv);
    QCoreApplication app(argc, argv);
    TestStoreHolders suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "tst_storeholders.moc"
