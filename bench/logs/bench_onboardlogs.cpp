// Onboard log download through the station's controller from the simulated
// vehicle over loopback TCP.
//
//   bench_onboardlogs wire [LOSS]   copter-3.1.3-oldformat.bin at 5,760 B/s
//                                   (57,600 baud); LOSS: share of LOG_DATA
//                                   frames lost (e.g. 0.02, fixed seed)
//   bench_onboardlogs loopback      the same log with no cap: MB/s
//
// Wire time is the LOG_DATA frames the vehicle sent (lost ones included)
// divided by 5,760 B/s; the goal is a download within 3 % of it, and at least
// 10 MB/s without a cap. Run by hand (the first takes some five minutes).

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <functional>

#include "BenchLink.h"
#include "GCSLogEntry.h"
#include "GCSLogModel.h"
#include "LogDownloadController.h"
#include "SettingsHandler.h"
#include "SimLogServer.h"
#include "SimVehicle.h"
#include "Wiring.h"

namespace {
constexpr int kBaudBytesPerSecond = 5760;

void waitUntil(const std::function<bool()> &condition)
{
    while (!condition()) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "*.debug=false;*.warning=false");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    const bool wire = args.size() > 1 && args.at(1) == QLatin1String("wire");
    const double loss = wire && args.size() > 2 ? args.at(2).toDouble() : 0.0;
    if (args.size() < 2 || (!wire && args.at(1) != QLatin1String("loopback"))) {
        out << "usage: bench_onboardlogs wire [LOSS] | loopback" << Qt::endl;
        return 2;
    }
    QFile source(QStringLiteral(SKYHOLD_TESTDATA_DIR "/dataflash/copter-3.1.3-oldformat.bin"));
    if (!source.open(QIODevice::ReadOnly)) {
        out << "no ../shared/testdata/dataflash/copter-3.1.3-oldformat.bin" << Qt::endl;
        return 1;
    }
    const QByteArray bytes = source.readAll();

    QTemporaryDir work;
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QDir::setCurrent(work.path());
    SettingsHandler::writeSettingsArray({QJsonObject {{QStringLiteral("linkByteMask"), 0}},
                                         QJsonObject {{QStringLiteral("commandOffset"), 0}}});
    installSubsystemHooks();

    SimVehicle sim;
    sim.setParameters({{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8}});
    sim.listenTcp();
    sim.logs()->setLogs({{bytes, 1413665045}});
    benchsupport::openLinkToVehicle(&sim, 100000);

    LogDownloadController *logs = LogDownloadController::instance();
    logs->refresh();
    waitUntil([logs] { return !logs->requestingList(); });
    if (logs->model()->count() != 1) {
        out << "the vehicle's list did not arrive" << Qt::endl;
        return 1;
    }
    if (wire)
        sim.setBandwidth(kBaudBytesPerSecond);
    if (loss > 0)
        sim.logs()->setRandomLoss(loss, 20261213);
    sim.clearReceived();
    logs->togleSelected(0);
    QElapsedTimer clock;
    clock.start();
    logs->download(work.filePath(QStringLiteral("out")));
    waitUntil([logs] { return !logs->downloadingLogs(); });
    const double seconds = clock.nsecsElapsed() / 1e9;

    const QByteArray got = [&] {
        QFile f(work.filePath(QStringLiteral("out/1_LogFile.bin")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const int chunks = (bytes.size() + LogDownloadController::kChunkSize - 1) / LogDownloadController::kChunkSize;
    const int requests = sim.receivedOf(MAVLINK_MSG_ID_LOG_REQUEST_DATA).size();
    out << "status " << logs->model()->get(0)->status() << ", SHA-256 "
        << (sha256(got) == sha256(bytes) ? "equal" : "DIFFERENT") << Qt::endl;
    out << "log " << bytes.size() << " B, download " << QString::number(seconds, 'f', 2) << " s, "
        << QString::number(bytes.size() / seconds / 1e6, 'f', 2) << " MB/s" << Qt::endl;
    out << "data frames " << sim.logs()->dataFramesSent() << " (" << sim.logs()->dataFramesLost()
        << " lost), re-requests " << (requests - chunks) << Qt::endl;
    if (wire) {
        const double wireSeconds = double(sim.logs()->dataFrameBytesSent()) / kBaudBytesPerSecond;
        out << "wire time " << QString::number(wireSeconds, 'f', 2) << " s ("
            << sim.logs()->dataFrameBytesSent() << " B of LOG_DATA), download/wire "
            << QString::number(100.0 * seconds / wireSeconds, 'f', 2) << " %" << Qt::endl;
    }
    return sha256(got) == sha256(bytes) ? 0 : 1;
}
