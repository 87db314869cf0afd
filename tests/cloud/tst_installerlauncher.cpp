// The installer download against the simulated cloud over real HTTP, with an
// Ed25519 key pair made here: only a file whose detached signature checks out
// is kept and started (through the test's process seam); the skip count
// across a restart; the clean-up keeps to the station's own installer.

#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <openssl/evp.h>

#include <memory>

#include "CloudTestSupport.h"
#include "HttpServer.h"
#include "InstallerLauncher.h"

using Reply = SimCloud::Reply;
// Registers Reply as a metatype so the QTest data columns in refused_data can carry it and QFETCH
// can read it back.
Q_DECLARE_METATYPE(SimCloud::Reply)

namespace {
// Ten seconds: the usual wait for signals and conditions that depend on real HTTP round trips to
// the simulated cloud.
constexpr int kWait = 10000;

// One Ed25519 key pair.
struct KeyPair
{
    // Owns the key and frees it with EVP_PKEY_free; it stays null if generation fails, which
    // initTestCase checks before any test uses it.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, &EVP_PKEY_free};

    // Generates a fresh Ed25519 key through an EVP_PKEY_CTX; if any step fails it returns a pair
    // with a null key rather than throwing, and the context is freed on leaving scope either way.
    static KeyPair make()
    {
        KeyPair pair;
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                       &EVP_PKEY_CTX_free);
        EVP_PKEY *raw = nullptr;
        if (ctx && EVP_PKEY_keygen_init(ctx.get()) == 1 && EVP_PKEY_keygen(ctx.get(), &raw) == 1)
            pair.key.reset(raw);
        return pair;
    }
    QByteArray publicKeyBase64() const
    {
        // An Ed25519 public key is 32 raw bytes, so this buffer fits it exactly; the size passed
        // in is overwritten with the length actually written, and those bytes become the Base64
        // text stored as the launcher's key setting.
        unsigned char raw[32];
        size_t size = sizeof raw;
        EVP_PKEY_get_raw_public_key(key.get(), raw, &size);
        return QByteArray(reinterpret_cast<const char *>(raw), static_cast<int>(size)).toBase64();
    }
    QByteArray sign(const QByteArray &message) const
    {
        // Ed25519 signs the whole message in a single EVP_DigestSign call with no separate digest,
        // so init gets null digest arguments; the signature is 64 bytes, and an empty array comes
        // back if either call fails.
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        unsigned char sig[64];
        size_t size = sizeof sig;
        if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1
            || EVP_DigestSign(ctx.get(), sig, &size, reinterpret_cast<const unsigned char *>(message.constData()),
                              static_cast<size_t>(message.size()))
                   != 1)
            return QByteArray();
        return QByteArray(reinterpret_cast<const char *>(sig), static_cast<int>(size));
    }
};

// A fixed pattern, so every call yields identical bytes, and a signature made over one call
// matches the body served from another.
QByteArray installerBytes()
{
    // Large enough to arrive in several reads.
    QByteArray bytes;
    for (int i = 0; i < 400000; ++i)
        bytes.append(static_cast<char>((i * 131) ^ (i >> 7)));
    return bytes;
}

bool isInstaller(const SimCloud::Request &r)
{
    // Matches on the second path segment; value() gives an empty string when there are fewer
    // segments, so short paths match neither file.
    return r.segments().value(1) == QLatin1String("Skyhold_CONFIG_for_Ox++.exe");
}
bool isSignature(const SimCloud::Request &r)
{
    return r.segments().value(1) == QLatin1String("Skyhold_CONFIG_for_Ox++.exe.sig");
}
} // namespace

class TestInstallerLauncher : public QObject
{
    Q_OBJECT

private:
    // Stands in as HOME, so Downloads and the target path lie inside a temporary directory that is
    // removed with the test.
    QTemporaryDir m_home;
    QTemporaryDir m_work;
    SimCloud m_cloud;
    KeyPair m_keys;
    // Signs with a key the launcher is never given, for the bad-signature row.
    KeyPair m_stranger;
    // One entry per start through the seam, written as program, a bar, then the arguments joined
    // by spaces.
    QStringList m_started;
    // Looked up on every use, because skipCountAcrossRestart deletes the instance and the next
    // call is expected to hand out a new one.
    InstallerLauncher *launcher() { return InstallerLauncher::instance(); }
    QString downloads() const { return m_home.path() + "/Downloads"; }

    void setPublicKey(const QByteArray &key)
    {
        // An empty key is written as an empty string, which the "no key set" row relies on.
        SettingsHandler::getInstance()->writeKeyedValue(QString::fromLatin1(InstallerLauncher::kPublicKeyKey),
                                                        QString::fromLatin1(key));
    }
    // The server answers the installer and its signature with these replies.
    void serve(const Reply &installer, const Reply &signature)
    {
        // Captures the replies by value so the handler keeps them after serve returns; any path
        // other than the two files gets false, so only those two are answered here.
        m_cloud.setHandler([installer, signature](const SimCloud::Request &r, Reply *out) {
            if (isInstaller(r))
                *out = installer;
            else if (isSignature(r))
                *out = signature;
            else
                return false;
            return true;
        });
    }
    // The test's process seam: every start is recorded, nothing runs.
    void recordStarts()
    {
        // goodSignature expects no error after a start, so the empty string returned here reads as
        // success; a start with no arguments is recorded as the path followed by a bare bar.
        launcher()->setProcessStarter([this](const QString &program, const QStringList &arguments) {
            m_started << program + QLatin1Char('|') + arguments.join(QLatin1Char(' '));
            return QString();
        });
    }
    // An installer and its signature as a finished download leaves them.
    void placeInstaller(const QByteArray &bytes, const QByteArray &signature)
    {
        // A failing QVERIFY returns only from this helper, so the calling test carries on past a
        // failed placement.
        QVERIFY(QDir().mkpath(downloads()));
        QFile file(InstallerLauncher::targetPath());
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        QFile sig(InstallerLauncher::targetPath() + ".sig");
        QVERIFY(sig.open(QIODevice::WriteOnly) && sig.write(signature) == signature.size());
    }
    QStringList downloadsContent() const
    {
        // Hidden files are listed too, so an empty result means nothing at all was left behind;
        // sorting by name keeps comparisons stable.
        return QDir(downloads()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

private slots:
    // Order matters: test mode and the organisation and application names fix where QSettings and
    // standard paths point, HOME is redirected before anything reads it, and the cloud is started
    // before its port is written into the settings.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("tesk-test"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_installerlauncher"));
        QVERIFY(m_home.isValid() && m_work.isValid());
        // QDir::homePath reads HOME on Unix; the comparison stops the run on a platform where the
        // redirect does not take effect.
        qputenv("HOME", m_home.path().toLocal8Bit());
        QCOMPARE(QDir::homePath(), m_home.path());
        QDir::setCurrent(m_work.path());
        m_keys = KeyPair::make();
        m_stranger = KeyPair::make();
        QVERIFY(m_keys.key && m_stranger.key);
        QVERIFY(m_cloud.start());
        SettingsHandler *settings = SettingsHandler::getInstance();
        // Points the launcher at plain http on the loopback port of the simulated cloud instead of
        // its https default.
        settings->writeKeyedValue(QString::fromLatin1(InstallerLauncher::kSchemeKey), QStringLiteral("http"));
        settings->writeKeyedValue(QString::fromLatin1(InstallerLauncher::kHostKey), QStringLiteral("127.0.0.1"));
        settings->writeKeyedValue(QString::fromLatin1(InstallerLauncher::kPortKey), m_cloud.port());
        // Installed last, so no test launches a real process unless it removes the seam itself.
        recordStarts();
    }

    // Runs before each test: it empties Downloads, forgets recorded requests and starts, and
    // restores the good key, since refused rows overwrite it.
    void init()
    {
        QDir(downloads()).removeRecursively();
        m_cloud.clearRequests();
        m_started.clear();
        setPublicKey(m_keys.publicKeyBase64());
    }

    void defaultAddressIsHttps()
    {
        SettingsHandler *settings = SettingsHandler::getInstance();
        const QString scheme = QString::fromLatin1(InstallerLauncher::kSchemeKey);
        settings->writeKeyedValue(scheme, QStringLiteral("gopher"));
        QCOMPARE(InstallerLauncher::downloadUrl().scheme(), QStringLiteral("https"));
        settings->writeKeyedValue(scheme, QStringLiteral("http"));
        QCOMPARE(InstallerLauncher::downloadUrl().toString(),
                 QStringLiteral("http://127.0.0.1:%1/downloads/Skyhold_CONFIG_for_Ox++.exe").arg(m_cloud.port()));
    }

    void goodSignature()
    {
        const QByteArray bytes = installerBytes();
        serve(Reply::text(200, bytes), Reply::text(200, m_keys.sign(bytes)));
        // A file of the same name from before is replaced.
        QVERIFY(QDir().mkpath(downloads()));
        QFile old(InstallerLauncher::targetPath());
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        old.close();

        // The spies are made before startUpdateWorkflow, so a signal emitted early is not missed.
        QSignalSpy completed(launcher(), &InstallerLauncher::downloadCompleted);
        QSignalSpy errors(launcher(), &InstallerLauncher::processError);
        launcher()->startUpdateWorkflow();
        QVERIFY(completed.wait(kWait));
        QCOMPARE(errors.count(), 0);
        QFile file(InstallerLauncher::targetPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        // After success both files stay: the installer and its detached signature, which
        // runInstaller checks again before any start.
        QCOMPARE(downloadsContent(), QStringList({"Skyhold_CONFIG_for_Ox++.exe", "Skyhold_CONFIG_for_Ox++.exe.sig"}));
        // No credential goes to the download service.
        for (const SimCloud::Request &r : m_cloud.requests())
            QVERIFY(r.header("Authorization").isNull());

        // Starts the checked file through the seam with no arguments, so the record is its
        // absolute path followed by a bare bar.
        launcher()->onInstallerReady();
        QCOMPARE(errors.count(), 0);
        QCOMPARE(m_started, QStringList{QFileInfo(InstallerLauncher::targetPath()).absoluteFilePath() + "|"});
    }

    void refused_data()
    {
        // Each row pairs the server's replies and the configured key with the start of the
        // expected error text; only a prefix is compared, because some texts carry detail after
        // it, so "cut halfway" pins no more than "Download failed: ".
        const QByteArray bytes = installerBytes();
        Reply cut = Reply::text(200, bytes);
        cut.fault = SimCloud::Fault::Cut;
        QTest::addColumn<Reply>("installer");
        QTest::addColumn<Reply>("signature");
        QTest::addColumn<QByteArray>("publicKey"); // empty: none set
        QTest::addColumn<QString>("error");
        QTest::newRow("bad signature") << Reply::text(200, bytes) << Reply::text(200, m_stranger.sign(bytes))
                                       << m_keys.publicKeyBase64() << "Download failed: the installer's signature";
        QTest::newRow("signature of other bytes") << Reply::text(200, bytes) << Reply::text(200, m_keys.sign("other"))
                                                  << m_keys.publicKeyBase64() << "Download failed: the installer's signature";
        // One extra byte after a valid 64-byte signature is still refused.
        QTest::newRow("signature too long") << Reply::text(200, bytes) << Reply::text(200, m_keys.sign(bytes) + "x")
                                            << m_keys.publicKeyBase64() << "Download failed: the installer's signature";
        QTest::newRow("missing signature") << Reply::text(200, bytes) << Reply::text(404, "not found")
                                           << m_keys.publicKeyBase64() << "Download failed: no installer signature";
        QTest::newRow("no key set") << Reply::text(200, bytes) << Reply::text(200, m_keys.sign(bytes)) << QByteArray()
                                    << "No installer signing key is configured";
        QTest::newRow("key not Base64 of 32 bytes") << Reply::text(200, bytes) << Reply::text(200, m_keys.sign(bytes))
                                                    << QByteArray("c2hvcnQ=") << "Download failed: the installer's signature";
        QTest::newRow("cut halfway") << cut << Reply::text(200, m_keys.sign(bytes)) << m_keys.publicKeyBase64()
                                     << "Download failed: ";
        QTest::newRow("installer missing") << Reply::text(404, "not found") << Reply::text(200, m_keys.sign(bytes))
                                           << m_keys.publicKeyBase64() << "Download failed: ";
        QTest::newRow("station refused (401)")
            << Reply::text(401, "unauthorized") << Reply::text(200, m_keys.sign(bytes)) << m_keys.publicKeyBase64()
            << "Download failed: the download service refused the station (HTTP 401)";
        QTest::newRow("service failed (500)")
            << Reply::text(500, "oops") << Reply::text(200, m_keys.sign(bytes)) << m_keys.publicKeyBase64()
            << "Download failed: the download service failed (HTTP 500)";
        // A refused signature request is reported with its own cause nested after "no installer
        // signature".
        QTest::newRow("signature refused (401)")
            << Reply::text(200, bytes) << Reply::text(401, "unauthorized") << m_keys.publicKeyBase64()
            << "Download failed: no installer signature: the download service refused the station (HTTP 401)";
    }
    void refused()
    {
        QFETCH(Reply, installer);
        QFETCH(Reply, signature);
        QFETCH(QByteArray, publicKey);
        QFETCH(QString, error);
        // An empty publicKey column writes an empty key, which is how the "no key set" row clears
        // it.
        setPublicKey(publicKey);
        serve(installer, signature);
        QSignalSpy completed(launcher(), &InstallerLauncher::downloadCompleted);
        QSignalSpy errors(launcher(), &InstallerLauncher::processError);
        launcher()->startUpdateWorkflow();
        // Waits until downloading has stopped and an error has come; the extra 100 ms then gives a
        // late reply to the other request time to show up as a second report.
        QTRY_VERIFY_WITH_TIMEOUT(!launcher()->isDownloading() && errors.count() > 0, kWait);
        // Whatever else is still on its way, no second report and no file.
        QTest::qWait(100);
        QCOMPARE(errors.count(), 1);
        QVERIFY2(errors.first().first().toString().startsWith(error), qPrintable(errors.first().first().toString()));
        QCOMPARE(completed.count(), 0);
        // Neither the installer nor its signature may be kept after any refusal.
        QCOMPARE(downloadsContent(), QStringList());

        // With no file present, a later ready call must start nothing.
        launcher()->onInstallerReady();
        QCOMPARE(m_started, QStringList());
    }

    // An endless body is written to disk as it comes and cut at the bound,
    // said in words; nothing of it is left, and no signature is asked for.
    void endlessInstallerCutAtItsBound()
    {
        // A separate server, because this reply keeps sending its 64 KiB body without end; the
        // port setting is switched to it for this test only.
        HttpServer server;
        QVERIFY(server.start());
        HttpServer::Reply endless;
        endless.body = QByteArray(64 * 1024, 'x');
        endless.endless = true;
        server.setReply(InstallerLauncher::downloadUrl().path().toLatin1(), endless);
        SettingsHandler *settings = SettingsHandler::getInstance();
        const QString port = QString::fromLatin1(InstallerLauncher::kPortKey);
        settings->writeKeyedValue(port, server.port());
        // The guard restores the cloud's port and the default size bound even when a failed check
        // returns early, so later tests are not left pointing at this server.
        const auto restore = qScopeGuard([&] {
            settings->writeKeyedValue(port, m_cloud.port());
            launcher()->setMaxInstallerBytes(InstallerLauncher::kMaxInstallerBytes);
        });
        // 8 MiB is 8388608 bytes, so the error must contain "more than 8388608 bytes"; the 60 s
        // timeout leaves room to stream that much before the cut.
        const qint64 bound = 8 * 1024 * 1024;
        launcher()->setMaxInstallerBytes(bound);
        QSignalSpy completed(launcher(), &InstallerLauncher::downloadCompleted);
        QSignalSpy errors(launcher(), &InstallerLauncher::processError);
        launcher()->startUpdateWorkflow();
        QTRY_VERIFY_WITH_TIMEOUT(!launcher()->isDownloading() && errors.count() > 0, 60000);
        QCOMPARE(errors.count(), 1);
        const QString words = errors.first().first().toString();
        QVERIFY2(words.startsWith(QStringLiteral("Download failed: ")), qPrintable(words));
        QVERIFY2(words.contains(QStringLiteral("more than %1 bytes").arg(bound)), qPrintable(words));
        QCOMPARE(completed.count(), 0);
        QCOMPARE(downloadsContent(), QStringList());
        // The signature path was never requested: the launcher gave up on the installer before
        // asking for it.
        QCOMPARE(server.requestCount(InstallerLauncher::downloadUrl().path().toLatin1() + ".sig"), 0);
    }

    // A service that never answers is said as that, with the bound, not
    // in the network's words for our own abort ("Operation canceled").
    void silenceIsSaidAsSilence()
    {
        const QByteArray bytes = installerBytes();
        serve(Reply::failing(SimCloud::Fault::Silent), Reply::text(200, m_keys.sign(bytes)));
        InstallerLauncher::Timings timings;
        // An idle limit of 300 ms, which the error text expresses as "0.3 s".
        timings.transferIdleMs = 300;
        launcher()->setTimings(timings);
        QSignalSpy errors(launcher(), &InstallerLauncher::processError);
        launcher()->startUpdateWorkflow();
        QTRY_VERIFY_WITH_TIMEOUT(!launcher()->isDownloading() && errors.count() > 0, kWait);
        QCOMPARE(errors.first().first().toString(),
                 QStringLiteral("Download failed: the download service did not answer within 0.3 s"));
        QCOMPARE(downloadsContent(), QStringList());
        // Sets the default timings back so later tests are not bound by the 300 ms idle limit.
        launcher()->setTimings(InstallerLauncher::Timings{});
    }

    // Where installers are not started (a Windows program elsewhere), a
    // download that checked out is the whole job: the page says where it is.
    void startsInstallersOnlyWhereItCan()
    {
        // With the test's seam in place anything can start, and the installer path equals
        // targetPath().
        QVERIFY(launcher()->startsInstallers()); // the test's seam starts anything
        QCOMPARE(launcher()->installerPath(), InstallerLauncher::targetPath());
        // An empty starter leaves the launcher's own starter, which reports starting only on
        // Windows; recordStarts puts the seam back for later tests.
        launcher()->setProcessStarter({});
#ifdef Q_OS_WIN
        QVERIFY(launcher()->startsInstallers());
#else
        QVERIFY(!launcher()->startsInstallers());
#endif
        recordStarts();
    }

    void runChecksTheFileAgain()
    {
        // A file put in place by something else, or changed after the check.
        const QByteArray bytes = installerBytes();
        // The signature covers the bytes plus "tampered", so it does not match the file, and
        // runInstaller refuses even though the name is right.
        placeInstaller(bytes, m_keys.sign(bytes + "tampered"));
        QSignalSpy errors(launcher(), &InstallerLauncher::processError);
        launcher()->runInstaller(QString::fromLatin1(InstallerLauncher::kInstallerBaseName));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(m_started, QStringList());

        // Not found, and names that are paths.
        for (const QString &name : {QString(), QStringLiteral("../Downloads/Skyhold_CONFIG_for_Ox++"), QStringLiteral("x/y")}) {
            errors.clear();
            launcher()->runInstaller(name);
            QCOMPARE(errors.count(), 1);
            QVERIFY(errors.first().first().toString().startsWith("Installer not found: "));
        }
        QCOMPARE(m_started, QStringList());
    }

    void productionSeamStartsNothingHere()
    {
#ifdef Q_OS_WIN
        QSKIP("Installers do start on Windows");
#else
        // Even a validly signed file is not started by the launcher's own starter off Windows; the
        // refusal names Windows.
        const QByteArray bytes = installerBytes();
        placeInstaller(bytes, m_keys.sign(bytes));
        launcher()->setProcessStarter({});
        QSignalSpy errors(launcher(), &InstallerLauncher::processError);
        launcher()->onInstallerReady();
        QCOMPARE(errors.count(), 1);
        QVERIFY(errors.first().first().toString().startsWith("Installers start only on Windows"));
        recordStarts();
#endif
    }

    void skipCountAcrossRestart()
    {
        // Starts from zero, so the counts below do not depend on earlier runs.
        launcher()->resetSkipCount();
        QSignalSpy changed(launcher(), &InstallerLauncher::skipCountChanged);
        launcher()->incrementSkipCount();
        launcher()->incrementSkipCount();
        QCOMPARE(launcher()->skipCount(), 2);
        QCOMPARE(changed.count(), 2);
        // Setting the value already held writes nothing and emits nothing, so the signal count
        // stays at two.
        launcher()->setSkipCount(2); // the same value: nothing written, no signal
        QCOMPARE(changed.count(), 2);
        // A default QSettings uses the organisation and application names set in initTestCase, so
        // it reads the launcher's own store.
        QCOMPARE(QSettings().value("updateSkipCount").toInt(), 2);

        // A restart reads the store.
        delete InstallerLauncher::instance();
        QCOMPARE(launcher()->skipCount(), 2);
        QSignalSpy again(launcher(), &InstallerLauncher::skipCountChanged);
        launcher()->resetSkipCount();
        // A reset emits even when the count is already zero, and it removes the stored key rather
        // than writing 0.
        launcher()->resetSkipCount(); // at 0 it still tells
        QCOMPARE(again.count(), 2);
        QVERIFY(!QSettings().contains("updateSkipCount"));
        delete InstallerLauncher::instance();
        QCOMPARE(launcher()->skipCount(), 0);
        // The new instance has no seam, so it is installed again.
        recordStarts();
    }

    void cleanUpKeepsOtherPrograms()
    {
        QVERIFY(QDir().mkpath(downloads()));
        // The files are created empty, since only their names matter here.
        for (const char *name : {"Skyhold_CONFIG_for_Ox++.exe", "Skyhold_CONFIG_for_Ox++.exe.sig", "editor.exe", "notes.txt"}) {
            QFile f(downloads() + "/" + QLatin1String(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // Only the station's installer and its signature are removed; other files in Downloads,
        // even other programs, stay.
        launcher()->checkInstallerIsPresent();
        QCOMPARE(downloadsContent(), QStringList({"editor.exe", "notes.txt"}));
    }

    void waitForFileDoesNotBlock()
    {
        InstallerLauncher::Timings timings;
        // Polls every 10 ms and gives up after 200 ms.
        timings.waitPollMs = 10;
        timings.waitLimitMs = 200;
        launcher()->setTimings(timings);
        QSignalSpy completed(launcher(), &InstallerLauncher::downloadCompleted);
        QSignalSpy errors(launcher(), &InstallerLauncher::processError);
        // Returns at once; the file made afterwards is found by a later poll and reported through
        // downloadCompleted.
        launcher()->waitForFile();
        // It returned at once; the file appears while it looks.
        QVERIFY(QDir().mkpath(downloads()));
        QFile f(InstallerLauncher::targetPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(completed.wait(kWait));
        QCOMPARE(errors.count(), 0);

        QVERIFY(QFile::remove(InstallerLauncher::targetPath()));
        // With the file gone, the limit passes and one error comes, while the completed count
        // stays at one from the first round.
        launcher()->waitForFile();
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, kWait);
        QVERIFY(errors.first().first().toString().startsWith("Installer did not appear: "));
        QCOMPARE(completed.count(), 1);
        // Sets the default timings back for any test that runs after this one.
        launcher()->setTimings(InstallerLauncher::Timings{});
    }
};

QTEST_GUILESS_MAIN(TestInstallerLauncher)
#include "tst_installerlauncher.moc"
