// log-analysis FILE [--plot PATH]... [--index] [--range FROM TO] [--screenshot OUT.png]
//
// Opens the station's log analysis window on FILE, waits for the load, ticks
// each PATH in the field tree and prints the title, the x range and each
// graph's point count. --index switches the x axis to record index first.
// --range places the two range cursors at FROM and TO (x values) and prints
// the range label. Message boxes are answered as an operator would (Ok).
// Exit 0; a load error prints its text and exits 1.

#include "DataSelection.h"
#include "LogAnalysis.h"
#include "LogAnalysisCursor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

void usage()
{
    std::fprintf(stderr, "usage: log-analysis FILE [--plot PATH]... [--index] [--range FROM TO] "
                         "[--screenshot OUT.png]\n");
}

// Runs the event loop until `done` holds or the time runs out.
bool waitFor(const std::function<bool()> &done, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));

    const QStringList args = app.arguments().mid(1);
    QString file;
    QStringList paths;
    bool index = false;
    bool haveRange = false;
    double from = 0.0;
    double to = 0.0;
    QString screenshot;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--plot") && i + 1 < args.size()) {
            paths << args.at(++i);
        } else if (a == QLatin1String("--index")) {
            index = true;
        } else if (a == QLatin1String("--range") && i + 2 < args.size()) {
            bool okFrom = false;
            bool okTo = false;
            from = args.at(++i).toDouble(&okFrom);
            to = args.at(++i).toDouble(&okTo);
            if (!okFrom || !okTo || !(from < to)) {
                usage();
                return 2;
            }
            haveRange = true;
        } else if (a == QLatin1String("--screenshot") && i + 1 < args.size()) {
            screenshot = args.at(++i);
        } else if (!a.startsWith(QLatin1String("--")) && file.isEmpty()) {
            file = a;
        } else {
            usage();
            return 2;
        }
    }
    if (file.isEmpty()) {
        usage();
        return 2;
    }

    // The operator's answer to every message box: its only button. An error
    // box means the load failed.
    QString errorText;
    QStringList warnings;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box->buttons().isEmpty())
            return;
        if (box->windowTitle() == QLatin1String("Error"))
            errorText = box->text();
        else
            warnings << box->text();
        box->buttons().first()->click();
    });
    answer.start(20);

    std::unique_ptr<LogAnalysis> window(new LogAnalysis());
    window->loadLog(file);
    const bool finished = waitFor([&] { return window->isLoaded() || !errorText.isEmpty(); }, 600000);
    if (!errorText.isEmpty() || !finished) {
        std::printf("error: %s\n", qPrintable(finished ? errorText : QStringLiteral("load did not finish")));
        return 1;
    }
    for (const QString &w : qAsConst(warnings))
        std::printf("warning: %s\n", qPrintable(w));

    if (index)
        window->indexTypeCheckBoxClicked(false);
    DataSelection *fields = window->form().dataSelectionScreen;
    for (const QString &path : qAsConst(paths)) {
        fields->enableItem(path);
        if (!window->graphs().contains(path))
            std::printf("not plotted: %s\n", qPrintable(path));
    }
    if (haveRange) {
        // The cursors start a tenth of the visible width apart around its
        // centre: show twenty times the range around the range's centre.
        const double centre = (from + to) / 2;
        const double half = (to - from) / 2;
        window->timeAxis()->setRange(centre - 10 * half, centre + 10 * half);
        window->enableRangeCursor(true);
    }
    QApplication::processEvents();
    window->plotWidget()->replot();

    std::printf("title: %s\n", qPrintable(window->windowTitle()));
    std::printf("mode: %s\n", window->inTimeMode() ? "time" : "index");
    std::printf("clock offset: %lld\n", window->timeOffset());
    std::printf("x range: %lld %lld\n", window->xMinimum(), window->xMaximum());
    const QCPRange view = window->timeAxis()->range();
    std::printf("view: %.17g %.17g\n", view.lower, view.upper);
    std::printf("rows: %d\n", window->logStore()->rowCount());
    std::printf("markers: %d\n", window->messages().size());
    for (auto it = window->graphs().constBegin(); it != window->graphs().constEnd(); ++it)
        std::printf("graph %s: %d points\n", qPrintable(it.key()), it.value().second->dataCount());
    if (haveRange && window->rangeStartCursor() && window->rangeEndCursor()) {
        std::printf("cursors: %.17g %.17g\n", window->rangeStartCursor()->cursorPos(),
                    window->rangeEndCursor()->cursorPos());
        if (window->rangeValuesLabel())
            std::printf("%s", qPrintable(window->rangeValuesLabel()->text()));
    }
    if (!screenshot.isEmpty()) {
        window->plotWidget()->replot();
        QApplication::processEvents();
        // On a real display the screen is taken, so the range label (a window
        // of its own) is in the picture; offscreen there is no screen to take.
        QPixmap picture;
        if (QGuiApplication::platformName() != QLatin1String("offscreen") && window->screen()) {
            const QRect frame = window->frameGeometry();
            picture = window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        }
        if (picture.isNull())
            picture = window->grab();
        if (!picture.save(screenshot)) {
            std::printf("error: cannot write %s\n", qPrintable(screenshot));
            return 1;
        }
        std::printf("screenshot: %s\n", qPrintable(screenshot));
    }
    std::fflush(stdout);
    return 0;
}
