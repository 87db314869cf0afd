// log-analysis FILE [--plot PATH]... [--index] [--range FROM TO] [--screenshot OUT.png]
//              [--map [--scheme S --host H:P] [--select ROW]... [--map-screenshot OUT.png]]
//
// Opens the station's log analysis window on FILE, waits for the load, ticks
// each PATH in the field tree and prints the title, the x range and each
// graph's point count. --index switches the x axis to record index first.
// --range places the two range cursors at FROM and TO (x values) and prints
// the range label. Message boxes are answered as an operator would (Ok).
// Exit 0; a load error prints its text and exits 1.
//
// --map ticks "GPS trailing" and prints the flight map window's trail point
// count with its first and last coordinates (or "no GPS trail"), the
// follower's coordinate and heading after selecting each table ROW, then the
// zoom and the centre; coordinates to 15 significant digits. Tiles come from the settings file of the working
// folder, or from H:P (--host, as map-load); the map's settings are the
// station's.

#include "DataSelection.h"
#include "LogAnalysis.h"
#include "LogAnalysisCursor.h"
#include "LogAnalysisMap.h"
#include "MapEndpoints.h"
#include "OPMaps.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>

#include <cstdio>
#include <limits>
#include <memory>

namespace {

void usage()
{
    std::fprintf(stderr, "usage: log-analysis FILE [--plot PATH]... [--index] [--range FROM TO] "
                         "[--screenshot OUT.png]\n"
                         "       [--map [--scheme S --host H:P] [--select ROW]... [--map-screenshot OUT.png]]\n");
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

// A coordinate to the 15 significant digits that any double holds for
// certain: a position logged in 1e-7 degree prints as it was logged.
QByteArray exact(double value)
{
    return QByteArray::number(value, 'g', std::numeric_limits<double>::digits10);
}

// The flight map part of the run; false when its output cannot be written.
bool showFlightMap(LogAnalysis &window, const QList<int> &selections, const QString &screenshot)
{
    window.form().tableCursorCheckBox->click();
    LogAnalysisMap *map = window.flightMap();
    if (!map)
        return false;
    if (!map->trail()) {
        std::printf("no GPS trail\n");
    } else {
        const int n = map->latitudes().size();
        std::printf("trail points: %d\n", map->trail()->TrailGroup()->childItems().size());
        std::printf("first: %s %s\n", exact(map->latitudes().first()).constData(),
                    exact(map->longitudes().first()).constData());
        std::printf("last: %s %s\n", exact(map->latitudes().at(n - 1)).constData(),
                    exact(map->longitudes().at(n - 1)).constData());
    }
    // Rows are chosen in the table as the operator would; a row past the end
    // is the last one.
    if (!window.form().msgDisplayCheckBox->isChecked())
        window.form().msgDisplayCheckBox->click();
    QTableView *table = window.form().tableWidget;
    const int rows = table->model() ? table->model()->rowCount() : 0;
    for (int row : selections) {
        if (rows > 0)
            table->setCurrentIndex(table->model()->index(std::min(std::max(row, 0), rows - 1), 0));
        if (map->follower()) {
            const internals::PointLatLng at = map->follower()->Coord();
            std::printf("follower: %s %s %.17g\n", exact(at.Lat).constData(), exact(at.Lng).constData(),
                        map->follower()->rotation());
        } else {
            std::printf("follower: none\n");
        }
    }
    mapcontrol::OPMapWidget *widget = map->form().map;
    const internals::PointLatLng centre = widget->CurrentPosition();
    std::printf("zoom: %g\n", widget->CurrentZoom());
    std::printf("centre: %s %s\n", exact(centre.Lat).constData(), exact(centre.Lng).constData());
    if (!screenshot.isEmpty()) {
        waitFor([&] {
            widget->Core()->WaitForLoads(100);
            return widget->Core()->TilesPending() == 0;
        }, 60000);
        QApplication::processEvents();
        if (!map->grab().save(screenshot)) {
            std::printf("error: cannot write %s\n", qPrintable(screenshot));
            return false;
        }
        std::printf("map screenshot: %s\n", qPrintable(screenshot));
    }
    // Closed as the operator would: the window stores its settings as it goes.
    map->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The station's settings store: the map window's zoom, centre and size.
    QCoreApplication::setOrganizationName(QStringLiteral("tesk"));
    QCoreApplication::setApplicationName(QStringLiteral("SkyholdConfig"));
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));

    const QStringList args = app.arguments().mid(1);
    QString file;
    QStringList paths;
    bool index = false;
    bool haveRange = false;
    double from = 0.0;
    double to = 0.0;
    QString screenshot;
    bool map = false;
    QString scheme;
    QString host;
    QList<int> selections;
    QString mapScreenshot;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--map")) {
            map = true;
        } else if (a == QLatin1String("--scheme") && i + 1 < args.size()) {
            scheme = args.at(++i);
        } else if (a == QLatin1String("--host") && i + 1 < args.size()) {
            host = args.at(++i);
        } else if (a == QLatin1String("--select") && i + 1 < args.size()) {
            bool ok = false;
            selections << args.at(++i).toInt(&ok);
            if (!ok) {
                usage();
                return 2;
            }
        } else if (a == QLatin1String("--map-screenshot") && i + 1 < args.size()) {
            mapScreenshot = args.at(++i);
        } else if (a == QLatin1String("--plot") && i + 1 < args.size()) {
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
    if (file.isEmpty() || (!map && (!scheme.isEmpty() || !host.isEmpty() || !selections.isEmpty()
                                    || !mapScreenshot.isEmpty()))) {
        usage();
        return 2;
    }
    if (map) {
        core::MapEndpoints endpoints = host.isEmpty() ? core::MapEndpoints::FromSettings() : core::MapEndpoints();
        if (!host.isEmpty()) {
            if (!core::MapEndpoints::IsValidHost(host)) {
                std::fprintf(stderr, "--host: not a host[:port]: %s\n", qPrintable(host));
                return 2;
            }
            endpoints.streetHosts = QStringList{host};
            endpoints.satelliteHosts = QStringList{host};
            endpoints.mainHost = host;
            endpoints.geocoderHost = host;
        }
        if (!scheme.isEmpty()) {
            if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) {
                std::fprintf(stderr, "--scheme: https or http\n");
                return 2;
            }
            endpoints.scheme = scheme;
        }
        core::OPMaps::CreateInstance(endpoints);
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
    // The window settles its layout for the loaded log (the field tree's
    // width) before anything is placed by the plot's size.
    QApplication::processEvents();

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
    if (map && !showFlightMap(*window, selections, mapScreenshot))
        return 1;
    std::fflush(stdout);
    return 0;
}
