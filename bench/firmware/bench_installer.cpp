// Peak memory of "Update Now" while the installer server (the HTTP test peer)
// sends an endless body: the station's own installer download runs in a
// fresh process of this program, from its idle state to the cut at the
// installer's bound (kMaxInstallerBytes, written to a temporary home's
// Downloads and removed), and prints how far its resident high-water mark
// (VmHWM) rose above its resident size before the download, its resident
// size after it, and the words the download ended with. The goal: under
// 100 MB above the idle station. Prints figures; it times nothing but the
// length of the download, for reading the figures.
//
//   bench_installer                 the download, in a child process
//   bench_installer --read PORT     one download against 127.0.0.1:PORT

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

#include "HttpServer.h"
#include "InstallerLauncher.h"
#include "EventWait.h"
#include "PeakMemory.h"
#include "SettingsHandler.h"

namespace {

constexpr int kWaitMs = 600000;
constexpr qint64 kMiB = 1024 * 1024;

bool waitFor(const std::function<bool()> &done)
{
    return benchsupport::waitFor(done, kWaitMs);
}

// The child: "<peak growth> <resident after> <milliseconds> <words>".
int readerMain(int port)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toLocal8Bit());
    QDir::setCurrent(home.path());
    SettingsHandler::writeSettingsArray(QJsonArray {
        QJsonObject {{QString::fromLatin1(InstallerLauncher::kSchemeKey), QStringLiteral("http")}},
        QJsonObject {{QString::fromLatin1(InstallerLauncher::kHostKey), QStringLiteral("127.0.0.1")}},
        QJsonObject {{QString::fromLatin1(InstallerLauncher::kPortKey), port}},
        // Any key: the endless body never comes as far as its check.
        QJsonObject {{QString::fromLatin1(InstallerLauncher::kPublicKeyKey),
                      QString::fromLatin1(QByteArray(32, 'k').toBase64())}}});
    InstallerLauncher *installer = InstallerLauncher::instance();
    QString words;
    bool done = false;
    QObject::connect(installer, &InstallerLauncher::processError, [&](const QString &error) {
        words = error;
        done = true;
    });
    QObject::connect(installer, &InstallerLauncher::downloadCompleted, [&] {
        words = QStringLiteral("completed (it should not)");
        done = true;
    });

    const qint64 before = benchsupport::procStatusKb("VmRSS:");
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5"); // the high-water mark starts at the resident size
    clear.close();
    QElapsedTimer clock;
    clock.start();
    installer->startUpdateWorkflow();
    if (!waitFor([&] { return done; }))
        words = QStringLiteral("no end within the wait");
    const qint64 ms = clock.elapsed();
    const qint64 peak = (benchsupport::procStatusKb("VmHWM:") - before) * 1024;
    const qint64 after = benchsupport::procStatusKb("VmRSS:") * 1024;
    std::printf("%lld %lld %lld %lld %s\n", static_cast<long long>(peak), static_cast<long long>(before * 1024),
                static_cast<long long>(after), static_cast<long long>(ms), qPrintable(words.simplified().left(160)));
    return 0;
}

int tableMain(const QString &self)
{
    HttpServer server;
    if (!server.start()) {
        std::fprintf(stderr, "bench_installer: no server\n");
        return 1;
    }
    HttpServer::Reply endless;
    endless.body = QByteArray(64 * 1024, 'x');
    endless.endless = true;
    server.setReply(QByteArrayLiteral("/downloads/") + InstallerLauncher::kInstallerBaseName + ".exe", endless);
    QProcess child;
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(self, {QStringLiteral("--read"), QString::number(server.port())});
    // The server answers from its own thread; this loop only waits.
    const bool ended = waitFor([&] { return child.state() == QProcess::NotRunning; });
    if (!ended)
        child.kill();
    child.waitForFinished(5000);
    const QString line = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
    const QStringList parts = line.split(QLatin1Char(' '));
    if (!ended || parts.size() < 5) {
        std::printf("the download did not end: %s\n", qPrintable(line));
        return 1;
    }
    std::printf("Update Now against an endless installer body (bound %.0f MiB on disk)\n",
                double(InstallerLauncher::kMaxInstallerBytes) / kMiB);
    std::printf("idle resident   %8.1f MiB\n", parts.at(1).toDouble() / kMiB);
    std::printf("peak above idle %8.1f MiB   (goal: under 100 MB)\n", parts.at(0).toDouble() / kMiB);
    std::printf("resident after  %8.1f MiB\n", parts.at(2).toDouble() / kMiB);
    std::printf("download        %8.1f s\n", parts.at(3).toDouble() / 1000);
    std::printf("outcome         %s\n", qPrintable(QStringList(parts.mid(4)).join(QLatin1Char(' '))));
    return parts.at(0).toLongLong() < 100 * 1000 * 1000 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--read"))
        return readerMain(args.at(2).toInt());
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: bench_installer [--read PORT]\n");
        return 2;
    }
    return tableMain(app.applicationFilePath());
}
