// Onboard log download through the station's controller from the simulated
// vehicle over loopback TCP.
//
//   bench_onboardlogs wire [LOSS]   copter-3.1.3-oldformat.bin at 5,760 B/s
//                                   (57,600 baud); LOSS: share of LOG_DATA
//                                   frames lost (e.g. 0.02, fixed seed, up
//                                   to 0.3)
//   bench_onboardlogs loopback      the same log with no cap
//
// Wire time is the LOG_DATA frames the vehicle sent (lost ones included)
// divided by 5,760 B/s; the goal is a download within 3 % of it, and at least
// 10 MB/s without a cap. Run by hand (the first takes some five minutes): it
// prints its progress every 10 s, gives up (exit 1) after the limit its
// first line names, and ends on SIGINT, SIGTERM and SIGHUP (exit 1) with its
// temporary folders removed.

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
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

// A rate in the unit that shows it: a wire download of a few kB/s would read
// "0.00 MB/s".
QString rateText(double bytesPerSecond)
{
    if (bytesPerSecond >= 1e6)
        return QString::number(bytesPerSecond / 1e6, 'f', 2) + QStringLiteral(" MB/s");
    if (bytesPerSecond >= 1e3)
        return QString::number(bytesPerSecond / 1e3, 'f', 2) + QStringLiteral(" kB/s");
    return QString::number(bytesPerSecond, 'f', 0) + QStringLiteral(" B/s");
}
constexpr int kBaudBytesPerSecond = 5760;
// A line of progress this often while the log comes: a run at the wire's
// pace takes minutes.
constexpr qint64 kProgressEveryMs = 10000;

enum class Waited { Done, Stopped, TimedOut };

// Runs the event loop until the condition holds, SIGINT, SIGTERM or SIGHUP
// came (the temporary folders then go with main's end), or limitMs passed;
// `tick` runs on every turn.
Waited waitUntil(const std::function<bool()> &condition, qint64 limitMs,
                 const std::function<void(qint64 elapsedMs)> &tick = {})
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (tool::stopAsked())
            return Waited::Stopped;
        if (clock.elapsed() > limitMs)
            return Waited::TimedOut;
        if (tick)
            tick(clock.elapsed());
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return Waited::Done;
}

// Above it the holes are asked for again one after another for most of an
// hour (a share of 0.5 brings some 300 B/s); up to it a run ends within
// some 17 minutes, inside its limit below.
constexpr double kMaxLoss = 0.3;
// The controller gives up on a list after its asks (some 20 s).
constexpr qint64 kListLimitMs = 60000;

// How long a download may take before the run gives up: a generous multiple
// of the LOG_DATA frames' wire time at that loss (each of them some 105 B
// for 90 B of the log), a minute over loopback.
qint64 downloadLimitMs(qint64 logBytes, bool wire, double loss)
{
    if (!wire)
        return 60000;
    const double frames = double(logBytes) / 90.0 / (1.0 - loss);
    return 60000 + qint64(4.0 * frames * 105.0 * 1000.0 / kBaudBytesPerSecond);
}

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
                       "  loopback: no cap, MB/s\n"
                       "  progress every 10 s; gives up (exit 1) after the limit the first line names\n")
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

    // From here on a signal (Ctrl+C, kill, a closed terminal) ends the run
    // through main's end, so that its folders below go with it.
    tool::catchStopSignals();
    const QString stopped = QStringLiteral("stopped by a signal");
    QTemporaryDir work;
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    // The link keeps its last settings in the application's settings store:
    // this run's store lives in its own folder too, wherever the
    // environment points the user's.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, home.path());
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
    // The controller ends every list request (its asks are bounded).
    if (waitUntil([logs] { return !logs->requestingList(); }, kListLimitMs) == Waited::Stopped)
        return program.fail(stopped);
    if (logs->requestingList() || logs->model()->count() != 1)
        return program.fail(QStringLiteral("the vehicle's list did not arrive"));
    if (wire)
        sim.setBandwidth(kBaudBytesPerSecond);
    if (loss > 0)
        sim.logs()->setRandomLoss(loss, 20261213);
    sim.clearReceived();
    logs->togleSelected(0);
    QElapsedTimer clock;
    clock.start();
    logs->download(work.filePath(QStringLiteral("out")));
    const qint64 limitMs = downloadLimitMs(bytes.size(), wire, loss);
    out << "downloading " << bytes.size() << " B" << (wire ? " at 5,760 B/s" : "")
        << (loss > 0 ? QStringLiteral(", %1 of LOG_DATA frames lost").arg(loss) : QString()) << "; gives up after "
        << limitMs / 1000 << " s" << Qt::endl;
    qint64 nextProgressMs = kProgressEveryMs;
    const Waited downloaded = waitUntil([logs] { return !logs->downloadingLogs(); }, limitMs, [&](qint64 elapsedMs) {
        if (elapsedMs < nextProgressMs)
            return;
        nextProgressMs += kProgressEveryMs;
        out << elapsedMs / 1000 << " s: " << logs->model()->get(0)->status() << ", LOG_DATA frames sent "
            << sim.logs()->dataFramesSent() << " (" << sim.logs()->dataFramesLost() << " lost)" << Qt::endl;
    });
    if (downloaded != Waited::Done) {
        logs->cancel();
        return program.fail(downloaded == Waited::Stopped
                                ? stopped
                                : QStringLiteral("the download did not end within %1 s").arg(limitMs / 1000));
    }
    const double seconds = clock.nsecsElapsed() / 1e9;

    const QByteArray got = [&] {
        QFile f(work.filePath(QStringLiteral("out/1_LogFile.bin")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const int reRequests = countReRequests(sim.receivedOf(MAVLINK_MSG_ID_LOG_REQUEST_DATA));
    out << "status " << logs->model()->get(0)->status() << ", SHA-256 "
        << (sha256(got) == sha256(bytes) ? "equal" : "DIFFERENT") << Qt::endl;
    out << "log " << bytes.size() << " B, download " << QString::number(seconds, 'f', 2) << " s, "
        << rateText(bytes.size() / seconds) << Qt::endl;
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
