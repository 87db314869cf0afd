// onboard-logs: the vehicle's onboard logs from the command line, through the
// station's own link manager and log controller.
//
//   onboard-logs --tcp HOST:PORT [--mask M]          lists "N id size date"
//   onboard-logs --tcp HOST:PORT [--mask M] --erase  erases, then lists
//   onboard-logs --tcp HOST:PORT [--mask M] --download N --to DIR
//
// N is the list position (from 1), id the vehicle's own log number as it
// described it (from 1 on ArduPilot, from 0 on PX4, gaps kept); --download
// takes N. A log without a time (time_utc 0) is listed without a date. HOST
// is an IP address or localhost (no name is looked up). Only system id 1 is
// served: another system heard instead is named in the failure. It works in
// a temporary folder of its own (the link's settings file and settings store
// are there), removed at every end (SIGINT, SIGTERM and SIGHUP too), so the
// station's settings and tracking files are never touched. Exit 0 on
// success; 1 with the reason on standard error on failure (no link, no
// vehicle heard, a list the vehicle did not answer whole, logs still listed
// after --erase, a download that stalls or brings nothing new, the link
// closed or the vehicle silent on it, stopped, standard output not written);
// 2 for bad usage (an option given twice too).
//
// Every run ends in bounded time: 15 s for a vehicle to be heard, 20 s for
// a list that stops being answered (5 s for the first answer), 10 s for a
// download that stops bringing data not held before (silent, or repeating
// itself), 10 s without a heartbeat (the vehicle went silent, the link
// open). SKYHOLD_ONBOARD_LOGS_TIME_SCALE=N (1 to 100) divides the list,
// download and heartbeat waits by N, for the suites.

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <functional>

#include "GCSLogEntry.h"
#include "GCSLogModel.h"
#include "LogDownloadController.h"
#include "LogIdList.h"
#include "MySerialPort.h"
#include "SettingsHandler.h"
#include "ToolArgs.h"
#include "Wiring.h"

namespace {

// A vehicle sends a heartbeat every second: five missed ones mean nobody
// answers on this link (or the mask is not the vehicle's).
constexpr int kHeardWaitMs = 5000;
constexpr int kConnectWaitMs = 10000;
// The link's unit of time (its heartbeat, its waits for the vehicle's).
constexpr qint64 kLinkTimeUnitMs = 1000;
constexpr char kTimeScaleVariable[] = "SKYHOLD_ONBOARD_LOGS_TIME_SCALE";

QString seconds(int ms)
{
    return QString::number(ms / 1000.0, 'g', 3) + QStringLiteral(" s");
}

// Runs the event loop until the condition holds; false after ms (0: no
// limit) or when SIGINT or SIGTERM came.
bool waitUntil(const std::function<bool()> &condition, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if ((ms > 0 && t.elapsed() > ms) || tool::stopAsked())
            return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Standard output that cannot be written (a full disk, a closed pipe) is a
// failure: what the program says it did reached no one.
bool writeOut(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    const bool written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size());
    return std::fflush(stdout) == 0 && written && !std::ferror(stdout);
}

QtMessageHandler s_qtHandler = nullptr;

void keepDiagnosticsOut(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtCriticalMsg && type != QtFatalMsg)
        return;
    if (s_qtHandler)
        s_qtHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The link's and the log controller's own diagnostics (a list asked
    // again, a request repeated, whatever logging rules the environment
    // sets) stay out of the way: the program says what happened in its own
    // words, on standard error only when it failed or the log differs from
    // the list. Only a critical message still goes through.
    s_qtHandler = qInstallMessageHandler(keepDiagnosticsOut);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("onboard-logs"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Lists (\"N id size date\": list position, the vehicle's own log number, bytes, local time), "
        "erases or downloads a vehicle's onboard logs. Exit 0 done, 1 failed, 2 refused.\n"
        "Every run ends: within 15 s when no vehicle is heard, 20 s when the list stops being "
        "answered, 10 s when a download stops receiving data not held before, 10 s when the vehicle sends no "
        "heartbeat (each an exit 1 with the reason)."));
    parser.addHelpOption();
    const QCommandLineOption tcp(QStringLiteral("tcp"), QStringLiteral("The vehicle's TCP address; HOST is an IP address or localhost."), QStringLiteral("HOST:PORT"));
    const QCommandLineOption mask(QStringLiteral("mask"), QStringLiteral("Link byte mask, 0 to 255 (default 0)."), QStringLiteral("M"), QStringLiteral("0"));
    const QCommandLineOption erase(QStringLiteral("erase"), QStringLiteral("Erase every log on the vehicle, then list."));
    const QCommandLineOption download(QStringLiteral("download"), QStringLiteral("Download the log at list position N (the first column of the list)."), QStringLiteral("N"));
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("Folder the log is written to."), QStringLiteral("DIR"));
    parser.addOptions({tcp, mask, erase, download, to});
    const tool::Program program(QStringLiteral("onboard-logs"), parser.helpText());
    // The usage lists --help-all (the parser's own): it prints the usage too.
    if (app.arguments().mid(1).contains(QStringLiteral("--help-all")))
        return program.help();
    const int parsed = program.parse(parser, app.arguments());
    if (parsed != tool::kGoOn)
        return parsed;

    if (!parser.isSet(tcp))
        return program.refuse(QStringLiteral("--tcp HOST:PORT is needed"));
    const QString address = parser.value(tcp);
    const int colon = address.lastIndexOf(QLatin1Char(':'));
    qint64 port = 0;
    qint64 maskValue = 0;
    QString problem = colon > 0 ? tool::wholeNumber(QStringLiteral("--tcp port"), address.mid(colon + 1), 1, 65535, &port)
                                : QStringLiteral("--tcp: %1 is not HOST:PORT").arg(address);
    // The link takes an address; a name would need a look-up that may leave
    // this machine, so only localhost is read as one.
    QString host = colon > 0 ? address.left(colon) : QString();
    if (host == QLatin1String("localhost"))
        host = QStringLiteral("127.0.0.1");
    if (problem.isEmpty() && QHostAddress(host).isNull())
        problem = QStringLiteral("--tcp: HOST must be an IP address or localhost, not %1").arg(address.left(colon));
    if (problem.isEmpty())
        problem = tool::wholeNumber(QStringLiteral("--mask"), parser.value(mask), 0, 255, &maskValue);
    qint64 timeScale = 1;
    if (problem.isEmpty() && qEnvironmentVariableIsSet(kTimeScaleVariable))
        problem = tool::wholeNumber(QString::fromLatin1(kTimeScaleVariable),
                                    qEnvironmentVariable(kTimeScaleVariable), 1, 100, &timeScale);
    if (problem.isEmpty() && parser.isSet(download) != parser.isSet(to))
        problem = parser.isSet(download) ? QStringLiteral("--download needs --to DIR")
                                         : QStringLiteral("--to needs --download N");
    if (problem.isEmpty() && parser.isSet(download) && parser.isSet(erase))
        problem = QStringLiteral("--download and --erase do not go together");
    qint64 wanted = 0;
    if (problem.isEmpty() && parser.isSet(download))
        problem = tool::wholeNumber(QStringLiteral("--download"), parser.value(download), 1, 65535, &wanted);
    if (problem.isEmpty() && parser.isSet(to))
        problem = tool::folderToUse(QStringLiteral("--to"), parser.value(to));
    if (!problem.isEmpty())
        return program.refuse(problem);
    const QString folder = parser.isSet(to) ? QFileInfo(parser.value(to)).absoluteFilePath() : QString();
    const auto fail = [&program](const QString &text) { return program.fail(text); };
    // A closed terminal ends the run as SIGTERM does (its folder goes with
    // it); a closed pipe is a failed write (the Program's), not a silent death.
    tool::catchStopSignals();
    const QString stopped = QStringLiteral("stopped by a signal");

    // The link reads its mask once, from the settings file of the working
    // folder: a private one.
    QTemporaryDir work;
    if (!work.isValid() || !QDir::setCurrent(work.path()))
        return fail(QStringLiteral("cannot make a working folder"));
    // The link keeps its last settings in the application's settings store:
    // this run's store lives in the working folder and goes with it.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, work.path());
    QJsonArray settings;
    settings.append(QJsonObject {{QStringLiteral("linkByteMask"), int(maskValue)}});
    settings.append(QJsonObject {{QStringLiteral("commandOffset"), 0}});
    if (!SettingsHandler::writeSettingsArray(settings))
        return fail(QStringLiteral("cannot write the link settings"));
    installSubsystemHooks();

    MySerialPort *link = MySerialPort::getInstance();
    // The tool keeps no parameter history: the update pass of the station's
    // tracking file after a parameter download stays out.
    QObject::disconnect(link, &MySerialPort::paramDownloadSuccessfully, link, nullptr);
    bool openFailed = false;
    QObject::connect(link, &MySerialPort::showMessageBoxUnableToConnectSeralPort, link,
                     [&openFailed] { openFailed = true; });
    bool closed = false;
    QObject::connect(link, &MySerialPort::vehicleLinkClosed, link, [&closed] { closed = true; });
    // The link ends the vehicle when its heartbeats stop, the link itself
    // still open: that vehicle went silent, nothing closed.
    bool silent = false;
    QObject::connect(link, &MySerialPort::commLostFromTransmitter, link, [&silent] { silent = true; });
    // The link's heartbeat waits go with the list and download waits.
    link->setTimeUnitMs(int(kLinkTimeUnitMs / timeScale));
    link->setInterFace(MySerialPort::TcpKind);
    link->setHostAddr(host);
    link->setHostPort(quint16(port));
    link->openSerialPort();
    if (!waitUntil([&] { return openFailed || link->vehicleHeard(); }, kHeardWaitMs + kConnectWaitMs)
        || openFailed) {
        if (tool::stopAsked())
            return fail(stopped);
        if (openFailed)
            return fail(QStringLiteral("cannot connect to ") + address);
        if (link->otherSystemHeard() != 0)
            return fail(QStringLiteral("no vehicle of system id 1 answered on %1 within %2 s: system id %3 did, "
                                       "and only system id 1 is served")
                            .arg(address)
                            .arg((kHeardWaitMs + kConnectWaitMs) / 1000)
                            .arg(link->otherSystemHeard()));
        return fail(QStringLiteral("no vehicle answered on %1 within %2 s (is --mask %3 the vehicle's?)")
                        .arg(address)
                        .arg((kHeardWaitMs + kConnectWaitMs) / 1000)
                        .arg(maskValue));
    }

    LogDownloadController *logs = LogDownloadController::instance();
    LogDownloadController::Timings timings = logs->timings();
    timings.listMs /= int(timeScale);
    timings.progressMs /= int(timeScale);
    logs->setTimings(timings);
    // How the vehicle's end is said: only a closed link is "closed".
    const auto linkEnded = [&] {
        if (!silent)
            return QStringLiteral("the link to %1 closed").arg(address);
        return QStringLiteral("the vehicle on %1 went silent: no heartbeat for %2 (the link is open)")
            .arg(address, seconds(link->getTelemTimeOut() * int(kLinkTimeUnitMs / timeScale)));
    };
    if (parser.isSet(erase))
        logs->eraseAll();
    else
        logs->refresh();
    // The controller ends every list request (its waits and re-asks are
    // bounded), and a closed link ends it at once.
    if (!waitUntil([logs] { return !logs->requestingList(); }, 0))
        return fail(stopped);
    if (closed)
        return fail(linkEnded());
    GCSLogModel *model = logs->model();
    const LogIdList &ids = logs->listIds();
    switch (logs->listOutcome()) {
    case LogDownloadController::ListOutcome::Complete:
        break;
    case LogDownloadController::ListOutcome::Unanswered:
        return fail(QStringLiteral("the vehicle did not answer the log list within %1")
                        .arg(seconds(timings.listMs)));
    case LogDownloadController::ListOutcome::Incomplete:
        // A download needs only its own log described (rows hold the
        // described logs first, in the vehicle's order).
        if (!parser.isSet(download) || wanted > ids.held().size()) {
            QList<int> described;
            for (const LogIdList::Described &d : ids.held())
                described << d.id;
            const QList<int> missing = ids.missingIds();
            return fail(QStringLiteral("the vehicle announced %1 logs but described only %2 of them (%3)")
                            .arg(ids.count())
                            .arg(ids.held().size())
                            .arg(missing.isEmpty() ? QStringLiteral("described: ") + LogIdList::joined(described)
                                                   : QStringLiteral("not: ") + LogIdList::joined(missing)));
        }
        break;
    default:
        return fail(QStringLiteral("the log list ended unanswered"));
    }
    if (parser.isSet(erase) && model->count() > 0)
        return fail(QStringLiteral("the vehicle still lists %1 log%2 after the erase")
                        .arg(model->count())
                        .arg(model->count() == 1 ? QString() : QStringLiteral("s")));

    if (!parser.isSet(download)) {
        QString listing;
        for (int i = 0; i < model->count(); ++i) {
            const GCSLogEntry *e = model->get(i);
            if (!e->received())
                continue;
            listing += QStringLiteral("%1 %2 %3").arg(i + 1).arg(e->vehicleId()).arg(e->size());
            // A log the vehicle has no time for has no date.
            if (!e->foramattedDateTime().isEmpty())
                listing += QLatin1Char(' ') + e->foramattedDateTime();
            listing += QLatin1Char('\n');
        }
        if (!writeOut(listing))
            return fail(QStringLiteral("cannot write the list to standard output"));
        return tool::Done;
    }

    const int row = int(wanted) - 1;
    GCSLogEntry *entry = model->get(row);
    if (!entry || !entry->received())
        return fail(QStringLiteral("the vehicle has no log %1 (it lists %2)").arg(wanted).arg(model->count()));
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("cannot make the folder ") + folder);
    logs->togleSelected(row);
    logs->download(folder);
    // Bounded too: a download that receives nothing for stallRetries asks
    // fails, and a closed link ends it at once.
    if (!waitUntil([logs] { return !logs->downloadingLogs(); }, 0)) {
        logs->cancel();
        return fail(stopped);
    }
    if (entry->status() != QLatin1String("Downloaded")) {
        // The controller's words, as the station's dialog shows them; the
        // vehicle's end with its address, which only this program knows.
        QString why = logs->transferFailureText();
        if (logs->transferFailure() == LogDownloadController::TransferFailure::LinkClosed
            || logs->transferFailure() == LogDownloadController::TransferFailure::VehicleSilent)
            why = linkEnded();
        if (why.isEmpty())
            why = entry->status();
        return fail(QStringLiteral("download of log %1 failed: %2").arg(wanted).arg(why));
    }
    // An earlier file of that name is never written over: the log took the
    // next free name, and the name printed is the one taken.
    const QString path = logs->lastSavedFile();
    // The vehicle ended the log below the size it listed: the file holds the
    // whole log as the vehicle has it, and the difference is said.
    if (logs->lastLogSize() < logs->lastLogListedSize())
        tool::errStream() << QStringLiteral("onboard-logs: log %1 ended at %2 bytes; the list said %3\n")
                                 .arg(wanted)
                                 .arg(logs->lastLogSize())
                                 .arg(logs->lastLogListedSize())
                          << Qt::flush;
    // The vehicle held more than it listed (a log still being written): the
    // file holds the log as listed, and that is said.
    if (logs->lastLogGrew())
        tool::errStream() << QStringLiteral("onboard-logs: log %1 grew on the vehicle after the list; its listed %2 bytes were kept\n")
                                 .arg(wanted)
                                 .arg(logs->lastLogSize())
                          << Qt::flush;
    if (!writeOut(path + QLatin1Char('\n')))
        return fail(QStringLiteral("cannot write to standard output (the log is in %1)").arg(path));
    return tool::Done;
}
