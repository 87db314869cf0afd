// The operator's password in a real secret service: a private D-Bus session
// with gnome-keyring-daemon, both started here in a home folder of their own.
// The password goes in and comes back; no file of the station, the settings
// store or the keyring's folder holds it in clear.

#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include "CloudTestSupport.h"
#include "SkyholdLoginSecrets.h"

// Runs against a dbus-daemon and gnome-keyring-daemon that initTestCase starts for this suite
// alone, with HOME and the XDG folders moved into m_home, so the password checks can scan every
// file the station, the settings store and the keyring wrote.
class TestLoginKeyring : public QObject
{
    Q_OBJECT

private:
    // HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR all point inside this folder, so
    // the keyring's files and the test-mode settings land here, where passwordRoundTrip looks for
    // the password in clear.
    QTemporaryDir m_home;
    // Made the current folder, so anything the station writes by a relative path lands here and is
    // scanned as well.
    QTemporaryDir m_work;
    QProcess m_bus;
    QProcess m_keyring;

    // Ends the keyring before the bus. Each process gets terminate(), then kill() only if it has
    // not finished within 3 s, and the second wait lets the killed process be reaped. Processes
    // that never started are passed over.
    void stopDaemons()
    {
        for (QProcess *p : {&m_keyring, &m_bus}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(3000))
                    p->kill();
                p->waitForFinished(3000);
            }
        }
    }

private slots:
    void initTestCase()
    {
        const QString busProgram = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        const QString keyringProgram = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        // Both programs are needed; a QSKIP in initTestCase skips every test of the suite.
        if (busProgram.isEmpty() || keyringProgram.isEmpty())
            QSKIP("dbus-daemon or gnome-keyring-daemon is not installed (scripts/deps.sh installs them)");
        QVERIFY(m_home.isValid() && m_work.isValid());
        QDir::setCurrent(m_work.path());
        const QString home = m_home.path();
        QDir().mkpath(home + QStringLiteral("/run"));
        // The XDG base directory rules ask for a runtime folder that only its owner can reach, and
        // daemons that use it may refuse one that is more open.
        QFile::setPermissions(home + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("HOME", home.toLocal8Bit());
        qputenv("XDG_DATA_HOME", (home + QStringLiteral("/data")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", (home + QStringLiteral("/run")).toLocal8Bit());
        // Test mode moves the QStandardPaths locations, and with them the QSettings store, away
        // from the user's real folders.
        QStandardPaths::setTestModeEnabled(true);
        // These two names choose the settings file that passwordRoundTrip checks for a stored
        // password.
        QCoreApplication::setOrganizationName(QStringLiteral("tesk-test"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_loginkeyring"));

        // A bus of our own without service folders: otherwise the first
        // keychain call, made before our daemon owns the secret service's
        // name, makes the bus start a second keyring daemon that outlives
        // the suite.
        const QString busConfig = home + QStringLiteral("/session-bus.conf");
        {
            QFile conf(busConfig);
            QVERIFY(conf.open(QIODevice::WriteOnly));
            conf.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                       "<auth>EXTERNAL</auth>"
                       "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        }
        // --nofork keeps the daemon as the child this QProcess tracks, so stopDaemons can end it.
        // --print-address=1 writes the bus address to standard output, which is read below.
        m_bus.start(busProgram, {QStringLiteral("--config-file=") + busConfig, QStringLiteral("--nofork"),
                                 QStringLiteral("--print-address=1")});
        if (!m_bus.waitForStarted(5000))
            QSKIP("dbus-daemon could not start");
        QByteArray address;
        // Up to 50 waits of 100 ms, about 5 s, until a whole line has come. The address can arrive
        // in pieces, so each read is appended.
        for (int i = 0; i < 50 && !address.contains('\n'); ++i) {
            m_bus.waitForReadyRead(100);
            address += m_bus.readAllStandardOutput();
        }
        // Drops the trailing newline, which must not be part of DBUS_SESSION_BUS_ADDRESS.
        address = address.trimmed();
        if (address.isEmpty())
            QSKIP("dbus-daemon gave no address");
        // Set before any keychain call, so the library's first connection goes to this bus and not
        // to the desktop's.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);

        // The keyring's errors go to the test output; its standard output stays with the QProcess.
        m_keyring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // --unlock reads the login keyring's passphrase from standard input, so it is written next
        // and the channel is closed to end that input. --foreground keeps the daemon a child that
        // can be stopped.
        m_keyring.start(keyringProgram, {QStringLiteral("--unlock"), QStringLiteral("--components=secrets"),
                                         QStringLiteral("--foreground")});
        if (!m_keyring.waitForStarted(5000))
            QSKIP("gnome-keyring-daemon could not start");
        m_keyring.write("keyring-unlock-passphrase");
        m_keyring.closeWriteChannel();

        // The service is there once an entry can be kept.
        bool ready = false;
        // Up to 20 tries 250 ms apart, about 5 s. The daemon may not yet own the secret service's
        // name when it starts, and a kept "probe" entry is the sign that it does.
        for (int i = 0; i < 20 && !ready; ++i) {
            ready = SkyholdLoginSecrets::store(QStringLiteral("probe"), QStringLiteral("probe"));
            if (!ready)
                QTest::qWait(250);
        }
        if (!ready) {
            // The daemons already started are stopped before skipping, so they do not run on after
            // the suite.
            stopDaemons();
            QSKIP("gnome-keyring-daemon did not offer a secret service");
        }
    }

    void cleanupTestCase() { stopDaemons(); }

    void passwordRoundTrip()
    {
        const QString password = QStringLiteral("Keyr1ng-pass-5e0a");
        CloudTest::LogCatcher log;
        SkyholdLogin *login = SkyholdLogin::instance();
        login->setLoginCredentials(QStringLiteral("pilot@x.example"), password);
        login->storeSystemPassword(QStringLiteral("first-") + password);
        login->storeSystemPassword(QStringLiteral("second-") + password);

        login->loadLoginCredentials();
        QCOMPARE(login->getUserName(), QStringLiteral("pilot@x.example"));
        QCOMPARE(login->getPassword(), password);
        // One entry: the latest password stored is the one kept.
        QCOMPARE(login->readSystemPassword(), QStringLiteral("second-") + password);

        // Flushes the settings to disk, so the file scan below sees what the store really holds.
        QSettings().sync();
        QVERIFY(!QSettings().contains(QStringLiteral("Credentials/password")));
        // An empty name means that no file under the folder holds the password's bytes.
        QCOMPARE(CloudTest::fileHolding(m_work.path(), password.toUtf8()), QString());
        QCOMPARE(CloudTest::fileHolding(m_home.path(), password.toUtf8()), QString());
        // Nothing the station logged during the round trip may show the password.
        QVERIFY(!log.text().contains(password));
    }

    // A new user and password set after the first replace them when the credentials are loaded
    // again.
    void passwordChanges()
    {
        SkyholdLogin *login = SkyholdLogin::instance();
        login->setLoginCredentials(QStringLiteral("other@x.example"), QStringLiteral("new-one"));
        login->loadLoginCredentials();
        QCOMPARE(login->getUserName(), QStringLiteral("other@x.example"));
        QCOMPARE(login->getPassword(), QStringLiteral("new-one"));
    }
};

// Runs with a QCoreApplication; nothing here needs a window.
QTEST_GUILESS_MAIN(TestLoginKeyring)
#include "tst_loginkeyring.moc"
