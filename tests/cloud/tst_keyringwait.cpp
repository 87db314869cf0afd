// The keyring's wait against buses that do not answer: no session bus
// address with a D-Bus launcher on PATH that answers late or never (a fake
// dbus-launch), and a bus socket that takes the connection and says nothing
// until well after the wait ended. Every call ends within its bound, the
// event loop runs meanwhile, the launcher is never started, and the late
// answer is dropped without a crash; a signal meanwhile ends the wait.

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "CloudTestSupport.h"
#include "LocalStrings.h"
#include "SkyholdLoginSecrets.h"

namespace {

QString text(const char *key)
{
    return LocalStrings::getInstance()->getLocalTextValue(QString::fromLatin1(key));
}

// What a call did: its answer, and how many times a timer of the caller's
// thread fired while it waited (the event loop was not blocked).
struct Call
{
    bool kept = false;
    QString secret;
    int ticks = 0;
};

Call callKeyring(bool write)
{
    Call call;
    QTimer tick;
    tick.setInterval(20);
    QObject::connect(&tick, &QTimer::timeout, [&call] { ++call.ticks; });
    tick.start();
    if (write)
        call.kept = SkyholdLoginSecrets::store(QStringLiteral("walk"), QStringLiteral("never-kept-8c1"));
    else
        call.secret = SkyholdLoginSecrets::read(QStringLiteral("walk"));
    return call;
}

// A session bus that takes every connection and says nothing until
// hangUp(): the keyring's answer comes only then, late. It is the session's
// bus (DBUS_SESSION_BUS_ADDRESS) while it lives.
class SilentBus
{
public:
    explicit SilentBus(const QString &socketPath)
    {
        QLocalServer::removeServer(socketPath);
        m_listening = m_bus.listen(socketPath);
        QObject::connect(&m_bus, &QLocalServer::newConnection, &m_bus, [this] {
            while (QLocalSocket *peer = m_bus.nextPendingConnection())
                m_held << peer;
        });
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socketPath.toLocal8Bit());
    }
    ~SilentBus() { qunsetenv("DBUS_SESSION_BUS_ADDRESS"); }
    bool listening() const { return m_listening; }
    // The late answer: the bus hangs up on every caller.
    void hangUp()
    {
        for (const QPointer<QLocalSocket> &peer : qAsConst(m_held)) {
            if (peer)
                peer->abort();
        }
        m_bus.close();
    }

private:
    QLocalServer m_bus;
    QList<QPointer<QLocalSocket>> m_held;
    bool m_listening = false;
};

} // namespace

class TestKeyringWait : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QByteArray m_path;

    QString marker() const { return m_dir.filePath(QStringLiteral("launcher-ran")); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_path = qgetenv("PATH");
        QDir(m_dir.path()).mkpath(QStringLiteral("bin"));
        QDir(m_dir.path()).mkpath(QStringLiteral("run"));
        SkyholdLoginSecrets::setWaitMs(400);
    }

    void init()
    {
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        // Autolaunch needs an X display to name; one is named so that it
        // would run if anything let it.
        qputenv("DISPLAY", ":97");
        qputenv("XDG_RUNTIME_DIR", m_dir.filePath(QStringLiteral("run")).toLocal8Bit());
        QFile::remove(marker());
    }

    void cleanupTestCase() { qputenv("PATH", m_path); }

    // A launcher that answers late, and one that never does: neither is
    // started, each call says at once that there is no keyring.
    void noBusNoAutolaunch_data()
    {
        QTest::addColumn<int>("answerAfterS");
        QTest::addColumn<bool>("write");
        QTest::newRow("launcher answers after 30 s, store") << 30 << true;
        QTest::newRow("launcher answers after 30 s, read") << 30 << false;
        QTest::newRow("launcher never answers, store") << -1 << true;
        QTest::newRow("launcher never answers, read") << -1 << false;
    }
    void noBusNoAutolaunch()
    {
        QFETCH(int, answerAfterS);
        QFETCH(bool, write);
        const QString launcher = m_dir.filePath(QStringLiteral("bin/dbus-launch"));
        QFile script(launcher);
        QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker()).toUtf8());
        if (answerAfterS < 0)
            script.write("exec sleep 3600\n");
        else
            script.write(QStringLiteral("sleep %1\necho 'unix:path=/nonexistent/bus'\n").arg(answerAfterS).toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("PATH", m_dir.filePath(QStringLiteral("bin")).toLocal8Bit() + ':' + m_path);

        CloudTest::LogCatcher log;
        const Call call = callKeyring(write);
        QVERIFY(!call.kept);
        QVERIFY(call.secret.isEmpty());
        QCOMPARE(SkyholdLoginSecrets::lastProblem(), text("keyringNoBus"));
        QVERIFY(log.text().contains(text("keyringNoBus")));
        QVERIFY2(!QFile::exists(marker()), "the D-Bus launcher was started");
        QCOMPARE(SkyholdLoginSecrets::jobsUnderWay(), 0);
        QVERIFY(!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"));
    }

    // A bus that takes the connection and never answers within the bound:
    // the call ends at the bound, the event loop ran meanwhile, and the
    // answer that comes later (the bus hangs up) is dropped safely, twice
    // over (a second call while the first's job is still under way).
    void silentBusLateAnswer_data()
    {
        QTest::addColumn<bool>("write");
        QTest::newRow("store") << true;
        QTest::newRow("read") << false;
    }
    void silentBusLateAnswer()
    {
        QFETCH(bool, write);
        SilentBus bus(m_dir.filePath(QStringLiteral("silent-bus")));
        QVERIFY(bus.listening());

        CloudTest::LogCatcher log;
        const Call first = callKeyring(write);
        QVERIFY(!first.kept);
        QVERIFY(first.secret.isEmpty());
        QCOMPARE(SkyholdLoginSecrets::lastProblem(), text("keyringNoAnswer"));
        QVERIFY(first.ticks > 0);
        const Call second = callKeyring(!write);
        QCOMPARE(SkyholdLoginSecrets::lastProblem(), text("keyringNoAnswer"));
        QVERIFY(second.ticks > 0);
        QVERIFY(SkyholdLoginSecrets::jobsUnderWay() > 0);

        bus.hangUp();
        QTRY_COMPARE_WITH_TIMEOUT(SkyholdLoginSecrets::jobsUnderWay(), 0, 60000);
        // Nothing of the dropped answers reached the wait's words.
        QCOMPARE(SkyholdLoginSecrets::lastProblem(), text("keyringNoAnswer"));
    }

    // A signal while the keyring is silent: the station's handler ends every
    // event loop (QCoreApplication::exit), this wait's too. The call ends at
    // once and says so, and the answer that comes later is dropped. After
    // exit() no new event loop of this process runs: what follows waits
    // without one.
    void signalMeanwhile()
    {
        SilentBus bus(m_dir.filePath(QStringLiteral("silent-bus-2")));
        QVERIFY(bus.listening());
        // The keyring speaks to this bus before the signal comes: a call
        // ends at its bound unanswered. A connection the bus library was
        // still making to the bus of the case before (which hung up) can
        // end the first call with that bus's error instead; then it is made
        // again.
        SkyholdLoginSecrets::setWaitMs(400);
        for (int tries = 0; tries < 5; ++tries) {
            callKeyring(true);
            if (SkyholdLoginSecrets::lastProblem() == text("keyringNoAnswer"))
                break;
        }
        QCOMPARE(SkyholdLoginSecrets::lastProblem(), text("keyringNoAnswer"));
        SkyholdLoginSecrets::setWaitMs(60000);
        QTimer::singleShot(100, [] { QCoreApplication::exit(0); });
        QVERIFY(!SkyholdLoginSecrets::store(QStringLiteral("walk"), QStringLiteral("never-kept-8c1")));
        QCOMPARE(SkyholdLoginSecrets::lastProblem(), text("keyringWaitEnded"));
        bus.hangUp();
        QTRY_COMPARE_WITH_TIMEOUT(SkyholdLoginSecrets::jobsUnderWay(), 0, 60000);
        QCOMPARE(SkyholdLoginSecrets::lastProblem(), text("keyringWaitEnded"));
    }

    // The desktop's usual bus socket is named explicitly, so the D-Bus
    // libraries use it rather than autolaunch.
    void runtimeBusSocketNamed()
    {
        QLocalServer bus;
        const QString socketPath = m_dir.filePath(QStringLiteral("run/bus"));
        QLocalServer::removeServer(socketPath);
        QVERIFY(bus.listen(socketPath));
        connect(&bus, &QLocalServer::newConnection, &bus, [&] {
            while (QLocalSocket *peer = bus.nextPendingConnection())
                peer->abort();
        });
        callKeyring(false);
        QCOMPARE(qgetenv("DBUS_SESSION_BUS_ADDRESS"), "unix:path=" + socketPath.toLocal8Bit());
        QVERIFY(!QFile::exists(marker()));
        bus.close();
        QTRY_COMPARE_WITH_TIMEOUT(SkyholdLoginSecrets::jobsUnderWay(), 0, 60000);
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
};

QTEST_GUILESS_MAIN(TestKeyringWait)
#include "tst_keyringwait.moc"
