// Reply limits count what a body holds, for every reader of an outside
// service: map tiles, the cloud, firmware catalogues and firmware files, each
// against the real HTTP test peer serving packed (gzip, deflate), chunked,
// endless and bomb bodies, whatever the station asked for. And the request
// walk: every way the station sends an HTTP request (the internet probe,
// tiles, the cloud, downloads, the installer, the tracking file) against no
// answer, a late answer, a refused connection and a cut answer, with or
// without SIGTERM during the wait.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QtTest>


#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include <csignal>
#include <memory>

#include "RefusingPort.h"
#include "CloudRequest.h"
#include "FileDownloads.h"
#include "FirmwareServers.h"
#include "GCSLogs.h"
#include "HttpFetch.h"
#include "HttpServer.h"
#include "InstallerLauncher.h"
#include "NetConnectivity.h"
#include "OPMaps.h"
#include "PackedZeros.h"
#include "ServerApiConfig.h"
#include "SettingsHandler.h"
#include "TerminationSignals.h"

namespace {

enum class Reader { Tile, Cloud, Catalogue, Firmware };

// The warnings said while it lives (the cloud's reasons go to the log).
class Warnings
{
public:
    Warnings() : m_previous(qInstallMessageHandler(&Warnings::take)) { s_lines.clear(); }
    ~Warnings() { qInstallMessageHandler(m_previous); }
    QString text() const { return s_lines.join(QLatin1Char('\n')); }

private:
    static void take(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type != QtDebugMsg)
            s_lines << message;
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

// What one reader made of the reply: whether it took the body, and its words.
struct Outcome
{
    bool taken = false;
    QString words;
};

// The request walk. Each way the station sends a request, and each way the
// outside world can fail it; its bound is shortened for the walk, and a
// signal, when the row has one, comes while the request waits.
enum class Site { Probe, Tile, Cloud, Download, Installer, TrackingFile };
enum class Fault { NoAnswer, Late, Refused, Cut };
constexpr int kWalkBoundMs = 600;
constexpr int kSignalAfterMs = 150;
// What a wait may take before the walk calls it unbounded: its bound and
// the time a loaded machine needs to end it (a cap on the wait, not a
// measure of it).
constexpr int kWalkEndCapMs = kWalkBoundMs + 10000;

// The files that send those requests, as the source scan of
// tst_boundedreaders names them: a new way to send one is walked here.
const QList<QPair<Site, QString>> &siteFiles()
{
    static const QList<QPair<Site, QString>> files {
        {Site::Probe, QStringLiteral("app/NetConnectivity.cpp")},
        {Site::Tile, QStringLiteral("map/core/HttpFetch.cpp")},
        {Site::Cloud, QStringLiteral("cloud/CloudRequest.cpp")},
        {Site::Download, QStringLiteral("firmware/FileDownloads.cpp")},
        {Site::Installer, QStringLiteral("cloud/InstallerLauncher.cpp")},
        {Site::TrackingFile, QStringLiteral("cloud/GCSLogs.cpp")},
    };
    return files;
}

// A port on 127.0.0.1 that nobody listens on.
quint16 closedPort()
{
    return refusingTcpPort();
}

} // namespace

class TestPackedReplies : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    HttpServer m_server;
    QByteArray m_gzip;    // past every limit once inflated
    QByteArray m_deflate;
    QByteArray m_gzipBomb;

    // Every bound the walk meets, shortened, and the probe's page.
    void writeWalkSettings(const QString &probeUrl, int installerPort = 0)
    {
        QVERIFY(SettingsHandler::writeSettingsArray(QJsonArray {
            QJsonObject {{QString::fromLatin1(NetConnectivity::kProbeUrlKey), probeUrl}},
            QJsonObject {{QString::fromLatin1(ServerApiConfig::kRequestTimeoutKey), kWalkBoundMs}},
            QJsonObject {{QString::fromLatin1(ServerApiConfig::kSchemeKey), QStringLiteral("http")}},
            QJsonObject {{QString::fromLatin1(FirmwareServers::kTransferTimeoutKey), kWalkBoundMs}},
            QJsonObject {{QString::fromLatin1(InstallerLauncher::kSchemeKey), QStringLiteral("http")}},
            QJsonObject {{QString::fromLatin1(InstallerLauncher::kHostKey), QStringLiteral("127.0.0.1")}},
            QJsonObject {{QString::fromLatin1(InstallerLauncher::kPortKey), installerPort ? installerPort : 1}},
            // Any key: no answer of the walk comes as far as its check.
            QJsonObject {{QString::fromLatin1(InstallerLauncher::kPublicKeyKey),
                          QString::fromLatin1(QByteArray(32, 'k').toBase64())}}}));
    }

    // A signal ends every event loop and lets Qt start no new one until the
    // main loop runs (the station ends then). The walk goes on: the main
    // loop runs once, which lets Qt start loops again.
    void endSignal()
    {
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
    }

    Outcome read(Reader reader, const QByteArray &path)
    {
        const QString url = m_server.baseUrl() + QString::fromLatin1(path);
        Outcome outcome;
        switch (reader) {
        case Reader::Tile: {
            const core::HttpResult result =
                core::HttpGet(url, {}, 60000, core::OPMaps::kMaxTileBytes);
            outcome.taken = result.outcome == core::HttpResult::Finished;
            outcome.words = result.outcome == core::HttpResult::TooLarge
                ? QStringLiteral("too large: %1 bytes read").arg(result.bytesRead)
                : result.errorText;
            break;
        }
        case Reader::Cloud: {
            Warnings log;
            bool done = false;
            sendCloudRequest("GET", QUrl(url), QByteArray(), QByteArray(), this, [&](QNetworkReply *reply) {
                outcome.taken = reply->error() == QNetworkReply::NoError;
                done = true;
            });
            [&] { QTRY_VERIFY_WITH_TIMEOUT(done, 60000); }();
            outcome.words = log.text();
            break;
        }
        case Reader::Catalogue:
        case Reader::Firmware: {
            FileDownloads downloads;
            const QString target = m_dir.filePath(reader == Reader::Catalogue ? QStringLiteral("manifest.json")
                                                                              : QStringLiteral("firmware.apj"));
            bool done = false;
            downloads.start(QUrl(url), target, FileDownloads::ResultHandler([&](const FileDownloads::Result &r) {
                                outcome.taken = r.error.isEmpty();
                                outcome.words = r.error;
                                done = true;
                            }));
            [&] { QTRY_VERIFY_WITH_TIMEOUT(done, 60000); }();
            // Nothing of a refused body is left under the target's name.
            if (!outcome.taken && QFile::exists(target))
                outcome.words += QStringLiteral(" [left on disk]");
            QFile::remove(target);
            break;
        }
        }
        return outcome;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QDir::setCurrent(m_dir.path());
        QVERIFY(m_server.start());
        m_gzip = packedZeros(128ll * 1024 * 1024, 31);
        m_deflate = packedZeros(128ll * 1024 * 1024, 15);
        QVERIFY(!m_gzip.isEmpty() && !m_deflate.isEmpty());
        // A megabyte on the line that holds a gibibyte.
        m_gzipBomb = packedZeros(1024ll * 1024 * 1024, 31);
        QVERIFY(!m_gzipBomb.isEmpty() && m_gzipBomb.size() < 2 * 1024 * 1024);

        // The walk: SIGTERM as the station takes it, past its start; the
        // bounds shortened; the probe made (it probes once) on a page that
        // answers.
        quitOnTerminationSignals(qApp);
        startIsOver();
        // The installer lands in the Downloads of a home of the suite's own.
        qputenv("HOME", m_dir.path().toLocal8Bit());
        m_server.setReply("/up", HttpServer::Reply {200, {}, {}, "up"});
        writeWalkSettings(m_server.baseUrl() + QStringLiteral("/up"));
        ServerApiConfig::instance()->resetFromSettings();
        NetConnectivity::setTimeLimitMs(kWalkBoundMs);
        QVERIFY(NetConnectivity::getInstance()->getNetworkAvailableFlag());
    }

    // The walk holds every file that sends requests, as the scan finds them.
    void requestWalkCoversItsFiles()
    {
        for (const auto &site : siteFiles()) {
            const QString &file = site.second;
            QFile source(QStringLiteral(SKYHOLD_SOURCE_DIR "/src/") + file);
            QVERIFY2(source.open(QIODevice::ReadOnly), qPrintable(file));
            QVERIFY2(source.readAll().contains("QNetworkAccessManager"), qPrintable(file));
        }
    }

    void refusedOrCutAtTheLimit_data()
    {
        QTest::addColumn<int>("reader");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("words");
        const QList<QPair<Reader, QString>> readers {{Reader::Tile, QStringLiteral("tile")},
                                                     {Reader::Cloud, QStringLiteral("cloud")},
                                                     {Reader::Catalogue, QStringLiteral("catalogue")},
                                                     {Reader::Firmware, QStringLiteral("firmware")}};
        for (const auto &reader : readers) {
            const QString packed = QStringLiteral("answer packed (%1) although asked for it unpacked");
            for (const QString &shape : {QStringLiteral("gzip"), QStringLiteral("deflate"), QStringLiteral("chunked"),
                                         QStringLiteral("bomb")})
                QTest::newRow(qPrintable(reader.second + QLatin1String(", ") + shape))
                    << int(reader.first) << shape
                    << packed.arg(shape == QLatin1String("deflate") ? QStringLiteral("deflate") : QStringLiteral("gzip"));
            const qint64 limit = reader.first == Reader::Tile    ? core::OPMaps::kMaxTileBytes
                                 : reader.first == Reader::Cloud ? kMaxCloudReplyBytes
                                                                 : FileDownloads::kMaxDownloadBytes;
            QTest::newRow(qPrintable(reader.second + QLatin1String(", endless")))
                << int(reader.first) << QStringLiteral("endless")
                << (reader.first == Reader::Tile ? QStringLiteral("too large: ")
                                                 : QStringLiteral("more than %1 bytes").arg(limit));
        }
    }

    void refusedOrCutAtTheLimit()
    {
        QFETCH(int, reader);
        QFETCH(QString, shape);
        QFETCH(QString, words);
        HttpServer::Reply reply;
        if (shape == QLatin1String("endless")) {
            reply.body = QByteArray(64 * 1024, 'x');
            reply.endless = true;
        } else {
            reply.body = shape == QLatin1String("bomb")      ? m_gzipBomb
                         : shape == QLatin1String("deflate") ? m_deflate
                                                             : m_gzip;
            reply.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray(shape == QLatin1String("deflate") ? "deflate" : "gzip")));
            reply.chunked = shape == QLatin1String("chunked");
        }
        const QByteArray path = "/" + shape.toLatin1() + "/" + QByteArray::number(reader);
        m_server.setReply(path, reply);
        m_server.clearRequests();

        const Outcome outcome = read(Reader(reader), path);
        QVERIFY2(!outcome.taken, qPrintable(outcome.words));
        QVERIFY2(outcome.words.contains(words), qPrintable(outcome.words));
        QVERIFY2(!outcome.words.contains(QLatin1String("[left on disk]")), qPrintable(outcome.words));
        // Asked for the body as it is: Qt inflates nothing behind the count.
        const QList<HttpServer::Request> requests = m_server.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().header("Accept-Encoding"), QByteArray("identity"));
    }

    // Every request × (no answer, late answer, refused, cut) × (SIGTERM
    // during the wait, or none): the wait ends within its bound, says why in
    // words, and nothing of an answer that came after it is acted on (no
    // second end, no file). A signal ends every event loop running then, so
    // a wait the station runs itself (probe, tile) ends at once; a request
    // the event loop carries (cloud, download) ends with its owner, which
    // the station's close destroys: its answer then never acts.
    void requestWalk_data()
    {
        QTest::addColumn<int>("site");
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("signal");
        const QList<QPair<Site, const char *>> sites {
            {Site::Probe, "probe"},         {Site::Tile, "tile"},           {Site::Cloud, "cloud"},
            {Site::Download, "download"},   {Site::Installer, "installer"}, {Site::TrackingFile, "tracking file"}};
        const QList<QPair<Fault, const char *>> faults {
            {Fault::NoAnswer, "no answer"}, {Fault::Late, "late answer"}, {Fault::Refused, "refused"},
            {Fault::Cut, "cut answer"}};
        for (const auto &site : sites)
            for (const auto &fault : faults)
                for (bool signal : {false, true}) {
                    // A refused connection on this machine ends before any
                    // signal could come during it.
                    if (signal && fault.first == Fault::Refused)
                        continue;
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2%3").arg(QLatin1String(site.second),
                                                                             QLatin1String(fault.second),
                                                                             signal ? QStringLiteral(", SIGTERM")
                                                                                    : QString())))
                        << int(site.first) << int(fault.first) << signal;
                }
    }

    void requestWalk()
    {
        QFETCH(int, site);
        QFETCH(int, fault);
        QFETCH(bool, signal);
        const QByteArray answer = QByteArray("{\"ok\": true, \"pad\": \"") + QByteArray(4000, 'x') + "\"}";
        HttpServer::Reply reply;
        reply.body = answer;
        switch (Fault(fault)) {
        case Fault::NoAnswer: reply.held = true; break;
        case Fault::Late: reply.delayMs = kWalkBoundMs * 3; break;
        case Fault::Cut:
            // Paced, so that a signal comes while the body is under way.
            reply.chunkBytes = 100;
            reply.chunkIntervalMs = 50;
            reply.dropAfter = 700;
            break;
        case Fault::Refused: break;
        }
        // The installer's address has a path of its own.
        const QByteArray path = Site(site) == Site::Installer
            ? InstallerLauncher::downloadUrl().path().toLatin1()
            : "/walk/" + QByteArray::number(site) + "/" + QByteArray::number(fault) + "/walk.json";
        m_server.setReply(path, reply);
        m_server.clearRequests();
        const QString url = Fault(fault) == Fault::Refused
            ? QStringLiteral("http://127.0.0.1:%1%2").arg(closedPort()).arg(QString::fromLatin1(path))
            : m_server.baseUrl() + QString::fromLatin1(path);
        const QString target = Site(site) == Site::Installer     ? InstallerLauncher::targetPath()
                               : Site(site) == Site::TrackingFile ? GCSLogs::trackingFolder() + QStringLiteral("/walk.json")
                                                                  : m_dir.filePath(QStringLiteral("walk.json"));
        QFile::remove(target);
        if (Site(site) == Site::Installer)
            writeWalkSettings(m_server.baseUrl() + QStringLiteral("/up"),
                              Fault(fault) == Fault::Refused ? closedPort() : m_server.port());

        if (Site(site) == Site::Probe)
            writeWalkSettings(url);
        bool raised = false;
        if (signal)
            QTimer::singleShot(kSignalAfterMs, [&raised] {
                raised = true;
                ::raise(SIGTERM);
            });
        QElapsedTimer waited;
        waited.start();
        int ends = 0;
        bool taken = false;
        QString words;
        // What owns a request the event loop carries; gone with the row, as
        // at the close, whatever the row's end.
        std::unique_ptr<QObject> owner;
        std::function<bool()> ended = [&] { return ends > 0; };
        std::unique_ptr<Warnings> log;
        switch (Site(site)) {
        case Site::Probe: {
            NetConnectivity *probe = NetConnectivity::getInstance();
            taken = probe->checkConnectivity();
            words = probe->lastProblem();
            ++ends;
            break;
        }
        case Site::Tile: {
            const core::HttpResult result = core::HttpGet(url, {}, kWalkBoundMs, core::OPMaps::kMaxTileBytes);
            taken = result.outcome == core::HttpResult::Finished;
            words = result.outcome == core::HttpResult::TimedOut  ? QStringLiteral("no answer in time")
                    : result.outcome == core::HttpResult::Aborted ? QStringLiteral("ended before its answer")
                                                                  : result.errorText;
            ++ends;
            break;
        }
        case Site::Cloud:
        case Site::Download: {
            owner.reset(new QObject);
            if (Site(site) == Site::Cloud) {
                sendCloudRequest("GET", QUrl(url), QByteArray(), QByteArray(), owner.get(), [&](QNetworkReply *r) {
                    const QByteArray body = r->readAll();
                    words = cloudAnswerProblem(r, body);
                    taken = words.isEmpty() && body == answer;
                    ++ends;
                });
            } else {
                auto *downloads = new FileDownloads(owner.get());
                downloads->start(QUrl(url), target, FileDownloads::ResultHandler([&](const FileDownloads::Result &r) {
                                     taken = r.error.isEmpty();
                                     words = r.error;
                                     ++ends;
                                 }));
            }
            break;
        }
        case Site::Installer: {
            // The singleton is what the station's close destroys.
            InstallerLauncher *installer = InstallerLauncher::instance();
            owner.reset(installer);
            installer->setTimings(InstallerLauncher::Timings {kWalkBoundMs, 500, 120000});
            connect(installer, &InstallerLauncher::processError, this, [&](const QString &error) {
                words = error;
                ++ends;
            });
            connect(installer, &InstallerLauncher::downloadCompleted, this, [&] {
                taken = true;
                ++ends;
            });
            installer->startUpdateWorkflow();
            break;
        }
        case Site::TrackingFile: {
            // Its words go to the log (a download the operator did not ask
            // for, after a sign-in), its answer to a file.
            log.reset(new Warnings);
            ended = [&] {
                if (ends == 0 && log->text().contains(QLatin1String("tracking file"))) {
                    words = log->text();
                    ++ends;
                }
                return ends > 0;
            };
            GCSLogs *logs = GCSLogs::instance();
            owner.reset(logs);
            logs->downloadTrackingFileFromUrl(url);
            break;
        }
        }
        if (owner) {
            QTRY_VERIFY_WITH_TIMEOUT(ended() || raised, kWalkEndCapMs);
            if (!ended()) {
                // The signal came first: the station's close destroys what
                // owns the request (the event loop it ended saw it first).
                QTRY_VERIFY(terminationAsked());
                owner.reset();
                words = QStringLiteral("ended with its owner at the close");
            }
            if (Site(site) == Site::TrackingFile)
                taken = QFile::exists(target);
        }
        const qint64 ms = waited.elapsed();
        QVERIFY2(ms < kWalkEndCapMs, qPrintable(QStringLiteral("the wait took %1 ms").arg(ms)));
        QVERIFY2(!taken, qPrintable(words));
        QVERIFY2(!words.trimmed().isEmpty(), "the end is said in words");
        QVERIFY2(ends <= 1, qPrintable(words));
        if (!signal)
            QCOMPARE(ends, 1);
        if (signal && (Site(site) == Site::Probe || Site(site) == Site::Tile))
            QVERIFY2(raised && ms < kWalkBoundMs, qPrintable(QStringLiteral("%1 ms: %2").arg(ms).arg(words)));

        // The answer that comes after the end is acted on nowhere.
        const int endsThen = ends;
        m_server.releaseHeld();
        if (Fault(fault) == Fault::Late || Fault(fault) == Fault::NoAnswer)
            QTest::qWait(kWalkBoundMs * 3);
        QCOMPARE(ends, endsThen);
        QVERIFY2(!QFile::exists(target), "nothing written from a dropped answer");
        if (Fault(fault) != Fault::Refused)
            QCOMPARE(m_server.requestCount(path), 1);
        // The singletons go too, as at the close: the next row makes its own
        // (and none runs its exit upload when the walk lets Qt start loops
        // again).
        owner.reset();
        if (signal)
            endSignal();
    }

    // A plain body within the limit is still taken by every reader.
    void plainBodyTaken_data()
    {
        QTest::addColumn<int>("reader");
        QTest::newRow("cloud") << int(Reader::Cloud);
        QTest::newRow("catalogue") << int(Reader::Catalogue);
        QTest::newRow("firmware") << int(Reader::Firmware);
    }
    void plainBodyTaken()
    {
        QFETCH(int, reader);
        HttpServer::Reply reply;
        reply.body = QByteArray("{\"ok\": true}\n").repeated(1000);
        reply.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("identity")));
        m_server.setReply("/plain", reply);
        const Outcome outcome = read(Reader(reader), "/plain");
        QVERIFY2(outcome.taken, qPrintable(outcome.words));
    }
};

QTEST_GUILESS_MAIN(TestPackedReplies)
#include "tst_packedreplies.moc"
