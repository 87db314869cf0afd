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
#include "ToolArgs.h"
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

// Above it nearly every frame is lost and the run would not end in useful time.
constexpr double kMaxLoss = 0.5;

QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Requests that ask again for bytes asked for before. One request may
// cover many chunks, so the number of requests less the number of chunks
// is no count of anything (and falls below 0 on a clean run).
int countReRequests(const QList<SimVehicle::Received> &requests)
{
    int again = 0;
    quint64 askedUpTo = 0; // end of the bytes asked for so far
    for (const SimVehicle::Received &r : requests) {
        mavlink_log_request_data_t ask;
        mavlink_msg_log_request_data_decode(&r.msg, &ask);
        if (ask.ofs < askedUpTo)
            ++again;
        askedUpTo = qMax(askedUpTo, quint64(ask.ofs) + ask.count);
    }
    return again;
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "*.debug=false;*.warning=false");
    QApplication app(argc, argv);
    const tool::Program program(
        QStringLiteral("bench_onboardlogs"),
        QStringLiteral("usage: bench_onboardlogs wire [LOSS] | loopback\n"
                       "  wire: at 5,760 B/s (57,600 baud), some five minutes; LOSS: share of LOG_DATA frames\n"
                       "  lost, from 0 to %1 (e.g. 0.02, fixed seed)\n"
                       "  loopback: no cap, MB/s\n")
            .arg(kMaxLoss));
    const QStringList args = app.arguments().mid(1);
    if (tool::Program::helpAsked(args))
        return program.help();
    if (args.isEmpty())
        return program.refuse(QStringLiteral("wire or loopback is needed"));
    const bool wire = args.at(0) == QLatin1String("wire");
    if (!wire && args.at(0) != QLatin1String("loopback"))
        return program.refuse(QStringLiteral("unknown argument ") + args.at(0));
    if (args.size() > (wire ? 2 : 1))
        return program.refuse(QStringLiteral("unknown argument ") + args.last());
    double loss = 0.0;
    if (wire && args.size() == 2) {
        // A word read as 0 would start the five-minute run unasked for.
        const QString problem = tool::decimal(QStringLiteral("LOSS"), args.at(1), 0.0, kMaxLoss, &loss);
        if (!problem.isEmpty())
            return program.refuse(problem);
    }
    QTextStream out(stdout);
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
    const int reRequests = countReRequests(sim.receivedOf(MAVLINK_MSG_ID_LOG_REQUEST_DATA));
    out << "status " << logs->model()->get(0)->status() << ", SHA-256 "
        << (sha256(got) == sha256(bytes) ? "equal" : "DIFFERENT") << Qt::endl;
    out << "log " << bytes.size() << " B, download " << QString::number(seconds, 'f', 2) << " s, "
        << QString::number(bytes.size() / seconds / 1e6, 'f', 2) << " MB/s" << Qt::endl;
    out << "data frames " << sim.logs()->dataFramesSent() << " (" << sim.logs()->dataFramesLost()
        << " lost), re-requests " << reRequests << Qt::endl;
    if (wire) {
        const double wireSeconds = double(sim.logs()->dataFrameBytesSent()) / kBaudBytesPerSecond;
        out << "wire time " << QString::number(wireSeconds, 'f', 2) << " s ("
            << sim.logs()->dataFrameBytesSent() << " B of LOG_DATA), download/wire "
            << QString::number(100.0 * seconds / wireSeconds, 'f', 2) << " %" << Qt::endl;
    }
    out.flush();
    return program.finish(sha256(got) == sha256(bytes) ? tool::Done : tool::Failed);
}
