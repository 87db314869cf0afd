// Reply limits count what a body holds, for every reader of an outside
// service: map tiles, the cloud, firmware catalogues and firmware files, each
// against the real HTTP test peer serving packed (gzip, deflate), chunked,
// endless and bomb bodies, whatever the station asked for.

#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QtTest>


#include "CloudRequest.h"
#include "FileDownloads.h"
#include "HttpFetch.h"
#include "HttpServer.h"
#include "OPMaps.h"
#include "PackedZeros.h"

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

} // namespace

class TestPackedReplies : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    HttpServer m_server;
    QByteArray m_gzip;    // past every limit once inflated
    QByteArray m_deflate;
    QByteArray m_gzipBomb;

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
