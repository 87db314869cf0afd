// Peak memory of the station's readers of outside services (map tiles, the
// cloud, firmware catalogues, firmware files, the internet probe) when the
// HTTP test peer answers with a packed body (gzip, deflate), a chunked packed
// one, an endless plain one, a 1 GiB gzip bomb or a 10 GiB one (about 10 MB
// on the line). Each read runs in a fresh process of this program, which
// prints how far its resident high-water mark (VmHWM) rose above its
// resident size before the read, and the process's whole peak (getrusage's
// ru_maxrss); the figure to hold against is the reader's limit for a plain
// body. Prints figures; it times nothing.
//
//   bench_packedreplies            the whole table
//   bench_packedreplies --read READER URL TARGET   one read (used by the table)

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

#include <sys/resource.h>

#include "CloudRequest.h"
#include "FileDownloads.h"
#include "HttpFetch.h"
#include "HttpServer.h"
#include "NetConnectivity.h"
#include "OPMaps.h"
#include "PackedZeros.h"
#include "EventWait.h"
#include "PeakMemory.h"
#include "SettingsHandler.h"

namespace {

constexpr int kReadWaitMs = 120000;
constexpr qint64 kMiB = 1024 * 1024;

struct ReaderKind
{
    const char *name;
    qint64 limit;  // the bound of a plain body for this reader
};

const ReaderKind kReaders[] = {
    {"tile", core::OPMaps::kMaxTileBytes},
    {"cloud", kMaxCloudReplyBytes},
    {"catalogue", FileDownloads::kMaxDownloadBytes},
    {"firmware", FileDownloads::kMaxDownloadBytes},
    {"probe", NetConnectivity::kMaxProbeBytes},
};

bool waitFor(const std::function<bool()> &done)
{
    return benchsupport::waitFor(done, kReadWaitMs);
}

// One read by the station's own reader; its words ("taken" or why not).
QString readOnce(const QString &reader, const QString &url, const QString &target)
{
    if (reader == QLatin1String("tile")) {
        const core::HttpResult result = core::HttpGet(url, {}, kReadWaitMs, core::OPMaps::kMaxTileBytes);
        if (result.outcome == core::HttpResult::Finished)
            return QStringLiteral("taken");
        return result.outcome == core::HttpResult::TooLarge
            ? QStringLiteral("too large: %1 bytes read").arg(result.bytesRead)
            : result.errorText;
    }
    if (reader == QLatin1String("probe")) {
        // The probe reads its page from the settings file of the working
        // folder (the target's), and gets the whole wait: what bounds it
        // here is its byte limit, not its time limit.
        QDir::setCurrent(QFileInfo(target).absolutePath());
        SettingsHandler::writeSettingsArray(
            QJsonArray {QJsonObject {{QString::fromLatin1(NetConnectivity::kProbeUrlKey), url}}});
        NetConnectivity::setTimeLimitMs(kReadWaitMs);
        return NetConnectivity::getInstance()->getNetworkAvailableFlag() ? QStringLiteral("counted as reachable")
                                                                         : QStringLiteral("not counted (refused or no answer)");
    }
    if (reader == QLatin1String("cloud")) {
        QObject context;
        QString words;
        bool done = false;
        sendCloudRequest("GET", QUrl(url), QByteArray(), QByteArray(), &context, [&](QNetworkReply *reply) {
            // The bound ends the reply as a lost connection; its reason goes
            // to the log.
            words = reply->error() == QNetworkReply::NoError                ? QStringLiteral("taken")
                    : reply->error() == QNetworkReply::OperationCanceledError ? QStringLiteral("refused (ended by the reader)")
                                                                              : reply->errorString();
            done = true;
        });
        return waitFor([&] { return done; }) ? words : QStringLiteral("no end within the wait");
    }
    FileDownloads downloads;
    QString words;
    bool done = false;
    downloads.start(QUrl(url), target, FileDownloads::ResultHandler([&](const FileDownloads::Result &r) {
                        words = r.error.isEmpty() ? QStringLiteral("taken") : r.error;
                        done = true;
                    }));
    const bool ended = waitFor([&] { return done; });
    QFile::remove(target);
    return ended ? words : QStringLiteral("no end within the wait");
}

// The child: "<peak growth in bytes> <words>" on one line.
int readerMain(const QString &reader, const QString &url, const QString &target)
{
    const qint64 before = benchsupport::procStatusKb("VmRSS:");
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5"); // the high-water mark starts at the resident size
    clear.close();
    QString words = readOnce(reader, url, target).simplified();
    const qint64 peak = (benchsupport::procStatusKb("VmHWM:") - before) * 1024;
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%lld %lld %s\n", static_cast<long long>(peak), static_cast<long long>(usage.ru_maxrss) * 1024,
                qPrintable(words.left(100)));
    return 0;
}

int tableMain(const QString &self)
{
    QTemporaryDir dir;
    HttpServer server;
    if (!dir.isValid() || !server.start()) {
        std::fprintf(stderr, "bench_packedreplies: no folder or no server\n");
        return 1;
    }
    const QByteArray gzip = packedZeros(128 * kMiB, 31);
    const QByteArray deflate = packedZeros(128 * kMiB, 15);
    const QByteArray bomb = packedZeros(1024 * kMiB, 31);
    const QByteArray bigBomb = packedZeros(10240 * kMiB, 31);
    struct Shape
    {
        const char *name;
        HttpServer::Reply reply;
    };
    QList<Shape> shapes;
    // What any read costs, for the rows below to be read against.
    HttpServer::Reply plain;
    plain.body = QByteArray(1024, 'x');
    shapes.append({"plain", plain});
    auto packed = [](const QByteArray &body, const char *encoding, bool chunked) {
        HttpServer::Reply reply;
        reply.body = body;
        reply.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray(encoding)));
        reply.chunked = chunked;
        return reply;
    };
    shapes.append({"gzip", packed(gzip, "gzip", false)});
    shapes.append({"deflate", packed(deflate, "deflate", false)});
    shapes.append({"chunked", packed(gzip, "gzip", true)});
    HttpServer::Reply endless;
    endless.body = QByteArray(64 * 1024, 'x');
    endless.endless = true;
    shapes.append({"endless", endless});
    shapes.append({"bomb", packed(bomb, "gzip", false)});
    shapes.append({"bomb10g", packed(bigBomb, "gzip", false)});
    // The same bomb from a host that does not say it packed it: the reader
    // takes the bytes as they are, and so never inflates them.
    HttpServer::Reply unsaid;
    unsaid.body = bigBomb;
    shapes.append({"unsaid10g", unsaid});

    std::printf("packed and endless replies: peak resident growth of the reading process\n");
    std::printf("(plain: 1 KiB, what any read costs; gzip and deflate: 128 MiB of zeros packed, %lld and "
                "%lld bytes on the line; bomb: 1 GiB packed into %lld bytes; bomb10g: 10 GiB packed into "
                "%lld bytes; unsaid10g: the same bytes without Content-Encoding)\n",
                static_cast<long long>(gzip.size()), static_cast<long long>(deflate.size()),
                static_cast<long long>(bomb.size()), static_cast<long long>(bigBomb.size()));
    std::printf("%-10s %-9s %10s %12s %10s  %s\n", "reader", "body", "peak MiB", "maxrss MiB", "limit MiB",
                "outcome");
    int failures = 0;
    for (const Shape &shape : qAsConst(shapes)) {
        for (const ReaderKind &reader : kReaders) {
            const QByteArray path = QByteArray("/") + shape.name + "/" + reader.name;
            server.setReply(path, shape.reply);
            QProcess child;
            // The readers' own warnings repeat the outcome column.
            child.setStandardErrorFile(QProcess::nullDevice());
            child.start(self, {QStringLiteral("--read"), QString::fromLatin1(reader.name),
                               server.baseUrl() + QString::fromLatin1(path),
                               dir.filePath(QString::fromLatin1(reader.name) + QStringLiteral(".out"))});
            // The server answers from this process's event loop.
            const bool ended = waitFor([&] { return child.state() == QProcess::NotRunning; });
            if (!ended)
                child.kill();
            child.waitForFinished(5000);
            const QString line = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
            const qint64 peak = line.section(QLatin1Char(' '), 0, 0).toLongLong();
            const qint64 maxrss = line.section(QLatin1Char(' '), 1, 1).toLongLong();
            const QString words = line.section(QLatin1Char(' '), 2);
            if (!ended || line.isEmpty())
                ++failures;
            std::printf("%-10s %-9s %10.1f %12.1f %10.1f  %s\n", reader.name, shape.name, double(peak) / kMiB,
                        double(maxrss) / kMiB, double(reader.limit) / kMiB,
                        ended ? qPrintable(words) : "did not end");
            std::fflush(stdout);
        }
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args.at(1) == QLatin1String("--read"))
        return readerMain(args.at(2), args.at(3), args.at(4));
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: bench_packedreplies [--read READER URL TARGET]\n");
        return 2;
    }
    return tableMain(app.applicationFilePath());
}
