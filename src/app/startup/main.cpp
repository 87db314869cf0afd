#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPixmap>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>
#include <QUrl>

#include <csignal>
#include <cstdio>
#include <memory>

#include "AdvanceSetting.h"
#include "GCSLogs.h"
#include "GCSerialPortInfo.h"
#include "QmlRegistration.h"
#include "ServerApiConfig.h"
#include "Wiring.h"

#include "LocalStrings.h"
#include "MainWindowGlobalContext.h"
#include "RPASearchModel.h"
#include "SettingsHandler.h"
#include "SessionBus.h"
#include "SettingsStoreFile.h"
#include "SkyholdLogin.h"
#include "SplashWindow.h"
#include "StationMessages.h"
#include "StoreLock.h"
#include "TerminationSignals.h"


namespace {

constexpr const char *kUsage =
    "usage: SkyholdConfig [--sim-board PATH]\n"
    "  Runs the station in the current folder, where it keeps its files (generalSettings.json,\n"
    "  SkyholdLogs.txt, gcs31.db, SkyholdWorkspace/, ...); SKYHOLD_WORKDIR is read only by\n"
    "  scripts/run.sh. Messages go to standard error; SKYHOLD_DEBUG_MESSAGES=1 adds the debug\n"
    "  lines.\n"
    "  --sim-board PATH  lists the simulated board linked at PATH (skyhold-simbootloader)\n"
    "                    beside the system's serial ports\n";

// Qt's own options (read by QApplication), with and without a value: the
// operator may pass them through scripts/run.sh.
bool isQtOption(const QByteArray &word, bool *takesValue)
{
    static const QList<QByteArray> withValue{"platform", "platformpluginpath", "platformtheme", "plugin",
                                             "qwindowgeometry", "qwindowicon", "qwindowtitle", "session",
                                             "display", "geometry", "style", "stylesheet", "title", "name"};
    static const QList<QByteArray> alone{"reverse", "widgetcount", "nograb", "dograb", "sync"};
    if (!word.startsWith('-') || word == "-" || word == "--")
        return false;
    const QByteArray name = word.mid(word.startsWith("--") ? 2 : 1);
    const int eq = name.indexOf('=');
    const QByteArray key = eq < 0 ? name : name.left(eq);
    *takesValue = eq < 0 && withValue.contains(key);
    return withValue.contains(key) || alone.contains(key) || key == "qmljsdebugger";
}

// Answered before anything starts or writes into the working folder:
// --help prints the usage (0); a word the station does not know, or
// --sim-board without its path, is refused and named (2), as the tools do.
// -1: start.
int checkCommandLine(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray word(argv[i]);
        if (word == "--help" || word == "-h") {
            // A closed pipe is a failed write, said below, not a death.
            std::signal(SIGPIPE, SIG_IGN);
            std::fputs(kUsage, stdout);
            if (std::fflush(stdout) == 0 && !std::ferror(stdout))
                return 0;
            std::fputs("SkyholdConfig: standard output cannot be written\n", stderr);
            return 1;
        }
    }
    QByteArray problem;
    bool simBoard = false;
    for (int i = 1; i < argc && problem.isEmpty(); ++i) {
        const QByteArray word(argv[i]);
        bool takesValue = false;
        if (word == "--sim-board") {
            const QByteArray path = i + 1 < argc ? QByteArray(argv[i + 1]) : QByteArray();
            if (path.isEmpty() || path.startsWith('-'))
                problem = "--sim-board needs a PATH";
            // One board only: a second one would silently be ignored.
            else if (simBoard)
                problem = "--sim-board is given more than once";
            simBoard = true;
            ++i;
        } else if (isQtOption(word, &takesValue)) {
            if (takesValue && i + 1 >= argc)
                problem = word + " needs a value";
            i += takesValue ? 1 : 0;
        } else {
            problem = "unknown argument " + word;
        }
    }
    if (problem.isEmpty())
        return -1;
    std::fprintf(stderr, "SkyholdConfig: %s\n%s", problem.constData(), kUsage);
    return 2;
}

// The step a signal stopped the start at; said as the run's last line, once
// what was opened has closed.
const char *g_stoppedAt = nullptr;

struct StopWords
{
    ~StopWords()
    {
        if (g_stoppedAt)
            std::fprintf(stderr, "Stopped by a signal while starting (%s); the window is not shown\n", g_stoppedAt);
    }
};

// Read between the steps of the start: once SIGTERM or SIGINT came, nothing
// more is opened or built, and what was opened closes as on a normal exit.
bool stoppedWhileStarting(const char *step)
{
    if (!terminationAsked())
        return false;
    startIsOver();
    g_stoppedAt = step;
    return true;
}

// The settings files the start reads, each judged from its status before
// anything opens it: a FIFO (or a socket, a device) in the place of one would
// hold the start for good on its first read, with nothing said. Such a path is
// refused in words and the station does not start (1); a folder is left to
// the judges that keep it aside.
int refuseSettingsThatAreNoFiles()
{
    const QString organization = QCoreApplication::organizationName();
    const QStringList files{
        SettingsHandler::settingsFileName(),
        storefile::userSettingsFile(organization, QCoreApplication::applicationName()),
        // Qt reads the organization's own file beside the program's.
        QFileInfo(storefile::userSettingsFile(organization, QStringLiteral("x"))).absolutePath()
            + QStringLiteral(".conf"),
        storefile::userSettingsFile(QStringLiteral("Skyhold"), QStringLiteral("KwelConfig")),
        storefile::userSettingsFile(QStringLiteral("MyCompany"), QStringLiteral("MyApp")),
    };
    int refused = 0;
    for (const QString &file : files) {
        const QString problem = storefile::notRegularFileProblem(file);
        if (problem.isEmpty())
            continue;
        std::fprintf(stderr, "SkyholdConfig: the settings file %s %s; it is not read and the station does not "
                             "start: move it away, then start again\n",
                     qPrintable(QFileInfo(file).absoluteFilePath()), qPrintable(problem));
        ++refused;
    }
    return refused > 0 ? 1 : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    const int refused = checkCommandLine(argc, argv);
    if (refused >= 0)
        return refused;
    catchTerminationSignals();
    const StopWords stopWords;
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "0");
    // Standard error is the message file an operator sends with a report:
    // debug lines (many per received frame) only when asked for.
    const bool debugLines = qEnvironmentVariableIntValue("SKYHOLD_DEBUG_MESSAGES") == 1;
    QLoggingCategory::defaultCategory()->setEnabled(QtDebugMsg, debugLines);
    static StationMessages messages(nullptr, debugLines);
    StationMessages::install(&messages);
    // The working folder is deliberately not added to the library paths:
    // Qt would then load plugins from wherever the station was started.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);

    MainWindowGlobalContext::getInstance();

    // Before the application: the platform's accessibility bridge connects
    // to the session bus as it is made, and would wait on a silent one.
    const sessionbus::Verdict bus = sessionbus::ask();
    if (!bus.usable) {
        if (!bus.words.isEmpty())
            qWarning().noquote() << bus.words;
        sessionbus::leaveOff(LocalStrings::getInstance()->getLocalTextValue(
            bus.words.isEmpty() ? QStringLiteral("keyringNoBus") : QStringLiteral("keyringBusSilent")));
    }

    auto app = std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("tesk"));
    // Before the first read of a settings file (the domain below is one).
    const int notFiles = refuseSettingsThatAreNoFiles();
    if (notFiles >= 0)
        return notFiles;
    QCoreApplication::setOrganizationDomain(ServerApiConfig::instance()->oemHost());
    quitOnTerminationSignals(app.get());
    // The pages open their stores while the window is being built: a store
    // another program holds (stopped or hung in judging it) is said and left
    // unopened after a few seconds, so that the window still comes, and a
    // quit asked meanwhile ends the wait at once.
    storefile::UseLock::Waits storeWaits;
    storeWaits.giveUpAfterMs = storeWaits.sayAfterMs;
    storefile::UseLock::setWaits(storeWaits);
    storefile::UseLock::setStopCheck(&terminationAsked);
    // Before anything reads the settings store: a damaged one would be read
    // in part and written over (the link settings becoming defaults).
    storefile::keepAsideIfUnusableSettings(QSettings().fileName());
    if (stoppedWhileStarting("settings store"))
        return 0;
    // Writes an earlier run was stopped in the middle of leave temporary
    // files beside the station's own files.
    storefile::removeLeftoverTemporaries({QSettings().fileName(), SettingsHandler::settingsFileName(),
                                          QString::fromLatin1(SkyholdLogin::kLoginRecordFile),
                                          RPASearchModel::historyFileName(), QStringLiteral("CHANGELOG.txt"),
                                          GCSLogs::logFolder() + QStringLiteral("/*.json")});

    // "--sim-board PATH": the simulated board of scripts/run.sh --sim.
    const QStringList arguments = QCoreApplication::arguments();
    const int simBoard = arguments.indexOf(QStringLiteral("--sim-board"));
    if (simBoard > 0 && simBoard + 1 < arguments.size())
        GCSerialPortInfo::addSimulatedBoard(arguments.at(simBoard + 1));

    qDebug() << "Initialising Skyhold...........";

    registerQmlTypes();
    installSubsystemHooks();
    // The parameter metadata is licensed text kept in a file of its own.
    AdvanceSetting::registerMetaDataFile(QCoreApplication::applicationDirPath());

    QCoreApplication::processEvents();
    if (stoppedWhileStarting("start"))
        return 0;

    // A file that names no build was written by hand and is kept, with the
    // defaults added around it. A build with another number starts from the
    // defaults (the handler keeps the previous file beside the new one).
    SettingsHandler::getInstance()->applyStartupRule();

    QFile logFile(QStringLiteral("SkyholdLogs.txt"));
    if (logFile.exists())
        qDebug() << "file already Exist";
    else
        logFile.open(QIODevice::WriteOnly);

    if (stoppedWhileStarting("settings"))
        return 0;
    RPASearchModel::getInstance()->readJsonData();

    const QDir workspace(QStringLiteral("SkyholdWorkspace"));
    if (workspace.exists()) {
        qDebug() << "Directory exits at " << workspace.absolutePath();
    } else {
        QDir().mkdir(QStringLiteral("SkyholdWorkspace"));
        if (workspace.exists())
            qDebug() << "root WorkSpace created at " << workspace.absolutePath();
    }

    int themeValue = MainWindowGlobalContext::getInstance()->getGCSTheme();
    if (themeValue == 1)
        LocalStrings::getInstance()->readGCSThemeFile();
    else
        LocalStrings::getInstance()->readMirokGCSThemeFile();
    LocalStrings::getInstance()->setThemeData(QString());

    // Without a display there is no OpenGL to draw with; the software scene
    // graph keeps the window working offscreen.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    // Text drawn by the platform's rasteriser, as the software scene graph
    // draws it anyway. With distance fields, the few glyphs a window first
    // shows after a dialog closed (the log page's chosen file) held the GUI
    // thread in the scene's sync for 40 ms and more on a software OpenGL,
    // the vehicle's link unread meanwhile. No text of the station is scaled
    // or rotated, which is what distance fields are for.
    QQuickWindow::setTextRenderType(QQuickWindow::NativeTextRendering);

    if (stoppedWhileStarting("files"))
        return 0;
    auto engine = std::make_unique<QQmlApplicationEngine>();
    engine->rootContext()->setContextProperty(QStringLiteral("applicationDirPath"),
                                              QCoreApplication::applicationDirPath());
    engine->rootContext()->setContextProperty(QStringLiteral("debug_mode"), false);

    themeValue = MainWindowGlobalContext::getInstance()->getGCSTheme();
    // The light theme keeps its pictures in the GCSDarkTheme folder.
    const QString splashPath = themeValue != 0
        ? QStringLiteral(":/assets/GCSDarkTheme/tesk_splashScreen.png")
        : QStringLiteral(":/assets/MirokGCSTheme/tesk_splashScreen.png");
    QPixmap splashImage;
    if (!splashImage.load(splashPath)) {
        QMessageBox::warning(nullptr, QStringLiteral("Error"),
                             QStringLiteral("Failed to load Splash Screen image!"), QMessageBox::Ok);
    }

    const QSize screenSize = QGuiApplication::primaryScreen()->geometry().size();
    const QSize splashSize = SplashWindow::splashSizeFor(screenSize);
    qDebug() << "screenWidth " << splashSize.width() << splashSize.height();

    // Lives to the end of main: on the failure path the splash stays up until
    // the process goes.
    SplashWindow splash(splashImage, splashSize.width(), splashSize.height());
    splash.show();

    MainWindowGlobalContext::getInstance()->setQmlEngine(engine.get());
    engine->load(QUrl(QStringLiteral("qrc:/MainWindowStackView.qml")));
    if (engine->rootObjects().isEmpty()) {
        engine.reset();
        logFile.close();
        return -1;
    }

    // A wait inside the build (a store held by another program, the system
    // keyring) that a signal ended: the window built so far goes unshown.
    if (stoppedWhileStarting("window")) {
        engine.reset();
        return 0;
    }

    if (auto *window = qobject_cast<QQuickWindow *>(engine->rootObjects().constLast()))
        window->setFlags(Qt::Window | Qt::FramelessWindowHint);

    splash.close();
    // A milestone of every start: kept in the message file, as debug is not.
    qInfo() << "Root window shown";

    startIsOver();
    const int exitCode = app->exec();

    engine.reset();
    logFile.close();
    return exitCode;
}
