// onboard-logs: the vehicle's onboard logs from the command line, through the
// station's own link manager and log controller.
//
//   onboard-logs --tcp HOST:PORT [--mask M]                 lists "id size date"
//   onboard-logs --tcp HOST:PORT [--mask M] --erase         erases, then lists
//   onboard-logs --tcp HOST:PORT [--mask M] --download N --to DIR
//
// It works in a temporary folder of its own (the link's settings hold the
// mask there), so the station's settings are never touched. Exit 0 on
// success; 1 with the reason on standard error on failure; 2 for bad usage.

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <functional>

#include "GCSLogEntry.h"
#include "GCSLogModel.h"
#include "LogDownloadController.h"
#include "MySerialPort.h"
#include "SettingsHandler.h"
#include "Wiring.h"

namespace {

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

// Runs the event loop until the condition holds; false after ms (0: no limit).
bool waitUntil(const std::function<bool()> &condition, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (ms > 0 && t.elapsed() > ms)
            return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

int fail(const QString &text)
{
    err() << "onboard-logs: " << text << Qt::endl;
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The link's own diagnostics stay out of the listing's way.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "*.debug=false");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("onboard-logs"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Lists, erases or downloads a vehicle's onboard logs."));
    parser.addHelpOption();
    const QCommandLineOption tcp(QStringLiteral("tcp"), QStringLiteral("The vehicle's TCP address."), QStringLiteral("HOST:PORT"));
    const QCommandLineOption mask(QStringLiteral("mask"), QStringLiteral("Link byte mask, 0 to 255 (default 0)."), QStringLiteral("M"), QStringLiteral("0"));
    const QCommandLineOption erase(QStringLiteral("erase"), QStringLiteral("Erase every log on the vehicle, then list."));
    const QCommandLineOption download(QStringLiteral("download"), QStringLiteral("Download log N (as listed)."), QStringLiteral("N"));
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("Folder the log is written to."), QStringLiteral("DIR"));
    parser.addOptions({tcp, mask, erase, download, to});
    parser.process(app);

    const QString address = parser.value(tcp);
    const int colon = address.lastIndexOf(QLatin1Char(':'));
    bool portOk = false;
    bool maskOk = false;
    const uint port = colon > 0 ? address.mid(colon + 1).toUInt(&portOk) : 0;
    const uint maskValue = parser.value(mask).toUInt(&maskOk);
    if (!portOk || port == 0 || port > 65535 || !maskOk || maskValue > 255
        || (parser.isSet(download) != parser.isSet(to)) || (parser.isSet(download) && parser.isSet(erase))) {
        err() << "usage: onboard-logs --tcp HOST:PORT [--mask M] [--erase] [--download N --to DIR]" << Qt::endl;
        return 2;
    }
    int wanted = 0;
    if (parser.isSet(download)) {
        bool ok = false;
        wanted = parser.value(download).toInt(&ok);
        if (!ok || wanted < 1) {
            err() << "onboard-logs: --download takes a log number from 1" << Qt::endl;
            return 2;
        }
    }
    const QString folder = parser.isSet(to) ? QFileInfo(parser.value(to)).absoluteFilePath() : QString();

    // The link reads its mask once, from the settings file of the working
    // folder: a private one.
    QTemporaryDir work;
    if (!work.isValid() || !QDir::setCurrent(work.path()))
        return fail(QStringLiteral("cannot make a working folder"));
    QJsonArray settings;
    settings.append(QJsonObject {{QStringLiteral("linkByteMask"), int(maskValue)}});
    settings.append(QJsonObject {{QStringLiteral("commandOffset"), 0}});
    if (!SettingsHandler::writeSettingsArray(settings))
        return fail(QStringLiteral("cannot write the link settings"));
    installSubsystemHooks();

    MySerialPort *link = MySerialPort::getInstance();
    link->setInterFace(MySerialPort::TcpKind);
    link->setHostAddr(address.left(colon));
    link->setHostPort(quint16(port));
    link->openSerialPort();
    if (!waitUntil([link] { return link->isSerialPortOpen(); }, 10000))
        return fail(QStringLiteral("cannot connect to ") + address);

    LogDownloadController *logs = LogDownloadController::instance();
    if (parser.isSet(erase))
        logs->eraseAll();
    else
        logs->refresh();
    waitUntil([logs] { return !logs->requestingList(); }, 0);
    GCSLogModel *model = logs->model();

    if (!parser.isSet(download)) {
        QTextStream out(stdout);
        for (int i = 0; i < model->count(); ++i) {
            const GCSLogEntry *e = model->get(i);
            if (!e->received())
                continue;
            out << (i + 1) << ' ' << e->size() << ' ' << e->foramattedDateTime() << '\n';
        }
        out.flush();
        return 0;
    }

    GCSLogEntry *entry = model->get(wanted - 1);
    if (!entry || !entry->received())
        return fail(QStringLiteral("the vehicle has no log %1").arg(wanted));
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("cannot make the folder ") + folder);
    logs->togleSelected(wanted - 1);
    logs->download(folder);
    waitUntil([logs] { return !logs->downloadingLogs(); }, 0);
    if (entry->status() != QLatin1String("Downloaded"))
        return fail(QStringLiteral("download of log %1 failed: %2").arg(wanted).arg(entry->status()));
    QTextStream(stdout) << QDir(folder).filePath(QString::number(wanted) + QStringLiteral("_LogFile.bin"))
                        << Qt::endl;
    return 0;
}
