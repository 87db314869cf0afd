// The longest time the station's link to a live vehicle goes unread while a
// log opens through the log analyser page's own path: Browse on the page
// (in a Qt Quick window of its own, or in the station's root window) opens
// its file dialog (the widgets' file dialog, as in the station), the log is
// chosen there and Open pressed; the page's plot item opens the analysis
// window, which appears and loads the log. The link is open over loopback
// TCP to the simulated vehicle streaming ATTITUDE at 100 Hz; a sampler
// thread reads the station socket's receive queue every millisecond, and
// the longest stretch in which bytes waited there unread is the time the
// link was not read (see LinkUnreadWatch.h).
//
// Each case opens one log; the first case of the process is the station's
// first open (the file dialog, fonts, widgets, the plot, styles and the
// parser's thread met for the first time). A case is a size in MB ("3",
// "1000") or a log file's path, either with ":close" for a window closed
// (as the title bar's close does) while the log still loads: half-way
// through the parse, or right after it for a log parsed before that is
// seen. Per case: the longest unread stretch from
// Browse until the dialog has stood open 300 ms (browse_unread_ms); from
// Open until the window is loaded and its table has taken its rows
// (open_unread_ms) and when that stretch began (at_ms, after Open); the
// longest gap between two reads of the link; the parse and load times; and
// the longest unread stretch while the window closes (close_unread_ms: the
// loaded window closed after the open, or the close mid-load for ":close",
// watched 2 s). Goal: at most 50 ms everywhere.
//
//   bench_logopen [--root] [--cold] [--no-dialog] [--logs DIR] [CASE ...]
//                                  (default: 3 3 1000 1000 1000:close 3:close)
//
// With --root the page opens in the station's root window (past its login,
// through the menu's page stack), with everything the root window runs
// beside it. With --cold each log's pages are dropped from the page cache
// before it opens, as for a log not read since the machine started. With
// --no-dialog the page is handed the file as its dialog's choice hands it
// (openFile with the file's URL), without the dialog.
//
// The logs are synthesised into DIR (kept for the next run: a 1 GB log takes
// a while to write) or, without --logs, into a temporary folder removed at
// the end.

#include "LinkUnreadWatch.h"
#include "LogAnalysis.h"
#include "LogParserThread.h"
#include "SyntheticLog.h"

#include "LocalStrings.h"
#include "QmlRegistration.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTableView>
#include <QTimer>
#include <QThreadPool>
#include <QUrl>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <functional>
#include <memory>

namespace {

using benchsupport::ConnectedVehicle;
using benchsupport::LinkWatch;

struct Case
{
    QString file; // a log of the operator's instead of a synthesised one
    qint64 mb = 0;
    bool closeMidLoad = false;
};

struct Outcome
{
    LinkWatch browse, open, close;
    bool browsed = false;
    double parseSeconds = -1;
    double loadSeconds = -1;
    int tableRows = 0;
    bool loaded = false;
};

// Runs an event loop of its own (as the station runs its whole life in
// one: what the window hands to deleteLater goes in it) until done() holds
// or limitMs have passed; done() is asked every 5 ms.
bool runUntil(const std::function<bool()> &done, qint64 limitMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() >= limitMs)
            loop.quit();
    });
    poll.start(5);
    loop.exec();
    return done();
}

void runFor(qint64 ms)
{
    runUntil([] { return false; }, ms);
}

// The analysis window the page opened last: a top-level window not among
// those that stood before.
LogAnalysis *newWindow(const QList<QWidget *> &before)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *window = qobject_cast<LogAnalysis *>(w);
        if (window && !before.contains(w))
            return window;
    }
    return nullptr;
}

// A clean log shows no box; should one come, it is answered.
void answerBoxes()
{
    if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
        if (!box->buttons().isEmpty())
            box->buttons().first()->click();
    }
}

// Closes the window as its title bar's close does, and runs the loop until
// it is gone, whatever it handed on (its parser thread, rows to a worker)
// is done, and 500 ms more have passed.
void closeAndSettle(QPointer<LogAnalysis> window)
{
    if (window)
        window->close();
    runUntil([&] { return window.isNull(); }, 60000);
    QThreadPool::globalInstance()->waitForDone(60000);
    runFor(500);
}

// The log's pages dropped from the page cache, as for a log not read since
// the machine started: the parse, and any read of the mapped file, go to
// the disk.
void dropCachedPages(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

Outcome openThroughPage(QObject *page, const QString &path, const Case &c, ConnectedVehicle *vehicle,
                        bool cold, bool viaDialog)
{
    Outcome o;
    if (cold) {
        dropCachedPages(path);
        // The drop itself holds this thread: the watch begins after it.
        runFor(500);
    }
    // Browse: the page's file dialog (the widgets' file dialog, as in the
    // station) opens; the watch of the browse runs until it has stood open
    // for 300 ms.
    QObject *browse = viaDialog ? page->findChild<QObject *>(QStringLiteral("browseButton")) : nullptr;
    QPointer<QFileDialog> dialog;
    if (browse) {
        vehicle->beginWatch();
        QMetaObject::invokeMethod(browse, "clicked");
        runUntil([&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *d = qobject_cast<QFileDialog *>(w);
                if (d && d->isVisible())
                    dialog = d;
            }
            return !dialog.isNull();
        }, 10000);
        // The operator goes to the log's folder.
        if (dialog)
            dialog->setDirectory(QFileInfo(path).absolutePath());
        runFor(300);
        o.browse = vehicle->endWatch();
        o.browsed = !dialog.isNull();
    }

    const QList<QWidget *> before = QApplication::topLevelWidgets();
    QElapsedTimer clock;
    vehicle->beginWatch();
    clock.start();
    if (dialog) {
        // The operator's choice, then Open: the name typed into the dialog's name field (selectFile leaves a
        // field that has the focus as it is).
        if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name->setText(QFileInfo(path).fileName());
        else
            dialog->selectFile(QFileInfo(path).fileName());
        QMetaObject::invokeMethod(dialog, "accept");
    } else {
        // No file dialog: the call its choice makes.
        QMetaObject::invokeMethod(page, "openFile", Q_ARG(QVariant, QUrl::fromLocalFile(path).toString()));
    }
    QPointer<LogAnalysis> window;
    runUntil([&] { return !(window = newWindow(before)).isNull(); }, 10000);
    if (!window) {
        std::fprintf(stderr, "bench_logopen: the page opened no window\n");
        vehicle->endWatch();
        return o;
    }
    if (window->parserThread()) {
        QObject::connect(window->parserThread(), &LogParserThread::done, window, [&] {
            o.parseSeconds = double(clock.elapsed()) / 1000.0;
        });
    }

    if (c.closeMidLoad) {
        runUntil([&] {
            answerBoxes();
            // Half-way through the parse, or (a small log) between the
            // stages that show it.
            return !window || (window->progressDialog() && window->progressDialog()->value() >= 50)
                || o.parseSeconds >= 0 || window->isLoaded();
        }, 600000);
        o.open = vehicle->endWatch();
        vehicle->beginWatch();
        const qint64 closedAt = clock.elapsed();
        if (window)
            window->close();
        runUntil([&] { return clock.elapsed() - closedAt >= 2000; }, 2000);
        o.close = vehicle->endWatch();
        closeAndSettle(window);
        return o;
    }

    runUntil([&] {
        answerBoxes();
        return !window || window->isLoaded();
    }, 1800000);
    if (!window)
        return o;
    o.loaded = window->isLoaded();
    o.loadSeconds = double(clock.elapsed()) / 1000.0;
    // The window's queued replot after the load counts as well, and so does
    // the table taking its rows: watched until its row count has stood still
    // for 300 ms.
    const QTableView *table = window->form().tableWidget;
    int rows = -1;
    qint64 stillSince = clock.elapsed();
    runUntil([&] {
        if (!window)
            return true;
        const int now = table->model() ? table->model()->rowCount() : 0;
        if (now != rows) {
            rows = now;
            stillSince = clock.elapsed();
        }
        return clock.elapsed() - stillSince >= 300;
    }, 600000);
    o.tableRows = rows;
    o.open = vehicle->endWatch();

    vehicle->beginWatch();
    closeAndSettle(window);
    o.close = vehicle->endWatch();
    return o;
}

bool parseCase(const QByteArray &word, Case *c)
{
    QByteArray size = word;
    if (word.endsWith(":close")) {
        c->closeMidLoad = true;
        size.chop(6);
    }
    if (QFileInfo(QString::fromLocal8Bit(size)).isFile()) {
        c->file = QFileInfo(QString::fromLocal8Bit(size)).absoluteFilePath();
        return true;
    }
    bool ok = false;
    c->mb = size.toLongLong(&ok);
    return ok && c->mb > 0 && c->mb <= 4096;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    benchsupport::TimedApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\nqt.qml.*=false"));

    QString logsDir;
    bool cold = false;
    bool inRoot = false;
    bool viaDialog = true;
    QList<Case> cases;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--help")) {
            std::printf("usage: bench_logopen [--root] [--cold] [--no-dialog] [--logs DIR] [MB[:close] ...]\n");
            return 0;
        }
        if (args.at(i) == QLatin1String("--root")) {
            inRoot = true;
            continue;
        }
        if (args.at(i) == QLatin1String("--no-dialog")) {
            viaDialog = false;
            continue;
        }
        if (args.at(i) == QLatin1String("--cold")) {
            cold = true;
            continue;
        }
        if (args.at(i) == QLatin1String("--logs")) {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "bench_logopen: --logs needs a folder\n");
                return 2;
            }
            logsDir = args.at(++i);
            continue;
        }
        Case c;
        if (!parseCase(args.at(i).toUtf8(), &c)) {
            std::fprintf(stderr, "bench_logopen: not a case (MB, a log file, either with :close): %s\n", qPrintable(args.at(i)));
            return 2;
        }
        cases << c;
    }
    if (cases.isEmpty())
        for (const char *word : {"3", "3", "1000", "1000", "1000:close", "3:close"}) {
            Case c;
            parseCase(word, &c);
            cases << c;
        }

    QTemporaryDir home;
    QTemporaryDir scratch;
    if (!benchsupport::isolateStationSettings(home) || !scratch.isValid()) {
        std::fprintf(stderr, "bench_logopen: no temporary folder\n");
        return 1;
    }
    if (logsDir.isEmpty())
        logsDir = scratch.path();
    else
        logsDir = QFileInfo(logsDir).absoluteFilePath();
    if (!QDir().mkpath(logsDir)) {
        std::fprintf(stderr, "bench_logopen: cannot make %s\n", qPrintable(logsDir));
        return 1;
    }
    // Written before the station's parts start, so the first open is the
    // first use of everything the window needs.
    QMap<qint64, QString> logs;
    for (const Case &c : qAsConst(cases)) {
        if (!c.file.isEmpty() || logs.contains(c.mb))
            continue;
        const QString name = QStringLiteral("synthetic-%1MB.bin").arg(c.mb);
        const QString path = QDir(logsDir).filePath(name);
        if (QFileInfo(path).size() < c.mb * 1000 * 1000 - (1 << 20)) {
            const benchsupport::SyntheticLog log = benchsupport::synthesiseLog(logsDir, c.mb * 1000 * 1000, name);
            if (log.path.isEmpty()) {
                std::fprintf(stderr, "bench_logopen: cannot write %s\n", qPrintable(path));
                return 1;
            }
        }
        logs.insert(c.mb, path);
    }

    // The station's QML state as main leaves it: software scene graph
    // offscreen, the platform's text rasteriser, types registered, the
    // light theme.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    QQuickWindow::setTextRenderType(QQuickWindow::NativeTextRendering);
    registerQmlTypes();
    LocalStrings::getInstance()->readGCSThemeFile();
    LocalStrings::getInstance()->setThemeData(QString());

    ConnectedVehicle vehicle;
    if (!vehicle.start())
        return 1;

    // The page alone in a window of its own, or (--root) in the station's
    // root window, opened as the operator's menu opens it.
    QQuickView view;
    QQmlApplicationEngine engine;
    QObject *page = nullptr;
    if (inRoot) {
        engine.rootContext()->setContextProperty(QStringLiteral("applicationDirPath"),
                                                 QCoreApplication::applicationDirPath());
        engine.rootContext()->setContextProperty(QStringLiteral("debug_mode"), false);
        engine.load(QUrl(QStringLiteral("qrc:/MainWindowStackView.qml")));
        QObject *root = engine.rootObjects().value(0);
        QObject *stack = root ? root->findChild<QObject *>(QStringLiteral("mainStackView")) : nullptr;
        if (stack) {
            QQmlExpression past(qmlContext(stack), stack,
                                QStringLiteral("replace(null, mainSensorStackView, {}, StackView.Immediate)"));
            past.evaluate();
            auto *pages = QQmlProperty::read(stack, QStringLiteral("currentItem")).value<QObject *>();
            if (pages) {
                QQmlExpression open(qmlContext(pages), pages,
                                    QStringLiteral("openPage(\"LogAnalyzer/LogAnalysisWin.qml\")"));
                open.evaluate();
            }
            runUntil([&] { return (page = root->findChild<QObject *>(QStringLiteral("LogAnalysisWin"))); }, 10000);
        }
    } else {
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(1366, 768);
        view.setSource(QUrl(QStringLiteral("qrc:/LogAnalyzer/LogAnalysisWin.qml")));
        view.show();
        page = view.rootObject();
    }
    if (!page) {
        std::fprintf(stderr, "bench_logopen: the log analyser page did not load\n");
        return 1;
    }
    runFor(1000);

    vehicle.beginWatch();
    runFor(2000);
    const LinkWatch idle = vehicle.endWatch();
    std::printf("idle: unread %lld ms, read gap %lld ms, queue %d B\n",
                static_cast<long long>(idle.longestUnreadMs), static_cast<long long>(idle.longestReadGapMs),
                idle.maxQueuedBytes);
    std::printf("%-12s %6s %8s %17s %8s %15s %6s %16s %8s %10s %15s %8s\n", "case", "first", "MB",
                "browse_unread_ms", "parse_s",
                "open_unread_ms", "at_ms", "open_read_gap_ms", "load_s", "table_rows", "close_unread_ms",
                "close_at");
    bool first = true;
    for (const Case &c : qAsConst(cases)) {
        const QString path = c.file.isEmpty() ? logs.value(c.mb) : c.file;
        const Outcome o = openThroughPage(page, path, c, &vehicle, cold, viaDialog);
        const QString name = (c.file.isEmpty() ? QString::number(c.mb) : QFileInfo(c.file).fileName()) + (c.closeMidLoad ? QStringLiteral(":close") : QString());
        std::printf("%-12s %6s %8lld %17s %8.2f %15lld %6lld %16lld %8.2f %10d %15lld %8lld\n", qPrintable(name),
                    first ? "yes" : "no", static_cast<long long>(QFileInfo(path).size() / 1000000),
                    o.browsed ? qPrintable(QString::number(o.browse.longestUnreadMs)) : "-", o.parseSeconds,
                    static_cast<long long>(o.open.longestUnreadMs), static_cast<long long>(o.open.longestUnreadAtMs),
                    static_cast<long long>(o.open.longestReadGapMs), o.loadSeconds, o.tableRows,
                    static_cast<long long>(o.close.longestUnreadMs),
                    static_cast<long long>(o.close.longestUnreadAtMs));
        std::fflush(stdout);
        first = false;
    }
    return 0;
}
