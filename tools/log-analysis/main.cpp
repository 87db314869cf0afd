// log-analysis FILE [--plot PATH]... [--index] [--range FROM TO] [--screenshot OUT.png]
//              [--map [--scheme S --host H:P] [--select ROW]... [--map-screenshot OUT.png]]
//
// Opens the station's log analysis window on FILE, waits for the load, ticks
// each PATH in the field tree and prints the title, the x range and each
// graph's point count. --index switches the x axis to record index first.
// --range places the two range cursors at FROM and TO (x values) and prints
// the range label (and names each field without samples in the range);
// a range the plot cannot show (beyond what its axis holds) is placed as
// near as it can and the line "range clamped: ..." says where.
// Message boxes are answered as an operator would (Ok). Exit 0; 1 when the
// load fails, the file holds no log, a PATH is not in the log or a picture
// cannot be written (the reason on standard error); 2 when the command line
// is refused (a screenshot's folder that does not exist or a name without
// an image format included, an option other than --plot and --select given
// twice). A log cut short is loaded with a warning saying
// how many of its bytes were read as records.
//
// --map ticks "GPS trailing" and prints the flight map window's trail point
// count with its first and last coordinates (or "no GPS trail"), the
// follower's coordinate and heading after selecting each table ROW, then the
// zoom and the centre; coordinates to 15 significant digits. Tiles come
// from the settings file of the working folder, or from H:P (--host, as
// map-load). The map window keeps its zoom, centre and geometry in the
// station's own settings store (organisation "tesk", application
// "SkyholdConfig": ~/.config/tesk/SkyholdConfig.conf), as it does in the
// station.

#include "AtomicFile.h"
#include "DataSelection.h"
#include "LogAnalysis.h"
#include "LogAnalysisCursor.h"
#include "LogAnalysisMap.h"
#include "MapToolArgs.h"
#include "OPMaps.h"
#include "SettingsStoreFile.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageWriter>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTableView>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

namespace {

const char kUsage[] =
    "usage: log-analysis FILE [--plot PATH]... [--index] [--range FROM TO] [--screenshot OUT.png]\n"
    "       [--map [--scheme S --host H:P] [--select ROW]... [--map-screenshot OUT.png]]\n"
    "  FILE: a DataFlash .bin log; PATH: a field as the tree shows it, e.g. \"GPS.I:0.Alt [m]\"\n"
    "  --map stores the map window's zoom, centre and geometry in the station's settings store\n";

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

// A picture to write: checked before the log is loaded.
QString pictureProblem(const QString &name, const QString &path)
{
    QString problem = tool::fileToWrite(name, path);
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (problem.isEmpty() && !QImageWriter::supportedImageFormats().contains(format))
        problem = QStringLiteral("%1: %2 does not end in an image format such as .png").arg(name, path);
    return problem;
}

// A coordinate to the 15 significant digits that any double holds for
// certain: a position logged in 1e-7 degree prints as it was logged.
QByteArray exact(double value)
{
    return QByteArray::number(value, 'g', std::numeric_limits<double>::digits10);
}

// A picture is written whole or not at all: encoded first, then into a
// temporary file beside the target that takes its name only once complete,
// so that a full disk leaves no cut picture. An earlier picture is never
// written over: the new one takes the next free name ("out (2).png"), which
// is returned (and printed); empty when nothing could be written.
QString savePicture(const QImage &picture, const QString &path)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)
        || !picture.save(&buffer, QFileInfo(path).suffix().toLatin1().constData()))
        return QString();
    buffer.close();
    return bytes.isEmpty() ? QString() : writeKeptFile(path, bytes);
}

// The flight map part of the run; the reason when it fails, else empty.
QString showFlightMap(LogAnalysis &window, const QList<int> &selections, const QString &screenshot)
{
    window.form().tableCursorCheckBox->click();
    LogAnalysisMap *map = window.flightMap();
    if (!map)
        return QStringLiteral("the flight map did not open");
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
    const int rows = window.logStore()->rowCount();
    for (int row : selections) {
        if (rows > 0)
            window.chooseTableRow(std::min(std::max(row, 0), rows - 1));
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
        const QImage picture = map->picture();
        if (picture.isNull())
            return QStringLiteral("the flight map could not be grabbed");
        const QString written = savePicture(picture, screenshot);
        if (written.isEmpty())
            return QStringLiteral("cannot write ") + screenshot;
        std::printf("map screenshot: %s\n", qPrintable(written));
    }
    // Closed as the operator would: the window stores its settings as it goes.
    map->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return QString();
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

    const tool::Program program(QStringLiteral("log-analysis"), QString::fromLatin1(kUsage));
    const QStringList args = app.arguments().mid(1);
    if (tool::Program::helpAsked(args))
        return program.help();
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
    QStringList mapOnly;
    static const QStringList valued {QStringLiteral("--scheme"), QStringLiteral("--host"),
                                     QStringLiteral("--select"), QStringLiteral("--map-screenshot"),
                                     QStringLiteral("--plot"), QStringLiteral("--range"),
                                     QStringLiteral("--screenshot")};
    // The usage's "..." options; every other one may come once.
    static const QStringList repeatable {QStringLiteral("--plot"), QStringLiteral("--select")};
    tool::OnceOnly once;
    const auto valueOf = [&args](int *i) { return args.at(++*i); };
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        QString problem;
        if (a.startsWith(QLatin1String("--")) && !valued.contains(a) && a != QLatin1String("--map")
            && a != QLatin1String("--index"))
            return program.refuse(QStringLiteral("unknown argument ") + a);
        if (valued.contains(a) && i + (a == QLatin1String("--range") ? 2 : 1) >= args.size())
            return program.refuse(a + (a == QLatin1String("--range") ? QStringLiteral(" needs FROM and TO")
                                                                      : QStringLiteral(" needs a value")));
        if (a.startsWith(QLatin1String("--")) && !repeatable.contains(a)) {
            problem = once.take(a);
            if (!problem.isEmpty())
                return program.refuse(problem);
        }
        if (a == QLatin1String("--map")) {
            map = true;
        } else if (a == QLatin1String("--index")) {
            index = true;
        } else if (!a.startsWith(QLatin1String("--"))) {
            if (!file.isEmpty())
                return program.refuse(QStringLiteral("one FILE only, not also ") + a);
            file = a;
        } else if (a == QLatin1String("--scheme")) {
            scheme = valueOf(&i);
            mapOnly << a;
        } else if (a == QLatin1String("--host")) {
            host = valueOf(&i);
            mapOnly << a;
        } else if (a == QLatin1String("--select")) {
            qint64 row = 0;
            problem = tool::wholeNumber(a, valueOf(&i), 0, std::numeric_limits<int>::max(), &row);
            selections << int(row);
            mapOnly << a;
        } else if (a == QLatin1String("--map-screenshot")) {
            mapScreenshot = valueOf(&i);
            mapOnly << a;
        } else if (a == QLatin1String("--plot")) {
            paths << valueOf(&i);
        } else if (a == QLatin1String("--range")) {
            const double any = std::numeric_limits<double>::max();
            problem = tool::decimal(QStringLiteral("--range FROM"), valueOf(&i), -any, any, &from);
            if (problem.isEmpty())
                problem = tool::decimal(QStringLiteral("--range TO"), valueOf(&i), -any, any, &to);
            if (problem.isEmpty() && !(from < to))
                problem = QStringLiteral("--range: FROM (%1) must be below TO (%2)").arg(from).arg(to);
            haveRange = true;
        } else if (a == QLatin1String("--screenshot")) {
            screenshot = valueOf(&i);
        }
        if (!problem.isEmpty())
            return program.refuse(problem);
    }
    if (file.isEmpty())
        return program.refuse(QStringLiteral("FILE is needed"));
    if (!map && !mapOnly.isEmpty())
        return program.refuse(mapOnly.first() + QStringLiteral(" needs --map"));
    const QString fileProblem = tool::readableFile(QStringLiteral("FILE"), file);
    if (!fileProblem.isEmpty())
        return program.refuse(fileProblem);
    for (const auto &picture : {qMakePair(QStringLiteral("--screenshot"), screenshot),
                                qMakePair(QStringLiteral("--map-screenshot"), mapScreenshot)}) {
        const QString problem = picture.second.isEmpty() ? QString() : pictureProblem(picture.first, picture.second);
        if (!problem.isEmpty())
            return program.refuse(problem);
    }
    if (map) {
        const QString serviceProblem = maptool::createService(host, scheme);
        if (!serviceProblem.isEmpty())
            return program.refuse(serviceProblem);
        // The map window writes the station's settings store: under the
        // station's rule, one Qt would read in part (a cut or binary line)
        // and write back without that line is kept aside first, and said.
        const storefile::Outcome store = storefile::keepAsideIfUnusableSettings(QSettings().fileName());
        if (!store.usable)
            return program.fail(QStringLiteral("the station's settings store cannot be used: ") + store.problem);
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
    if (!errorText.isEmpty() || !finished)
        return program.fail(finished ? errorText : QStringLiteral("load did not finish"));
    // A file of no records loads as an empty window: say so instead of
    // printing the empty window's sentinel range.
    const qint64 fileBytes = QFileInfo(file).size();
    const qint64 unread = window->loadStatus().droppedBytes();
    if (window->logStore()->rowCount() == 0)
        return program.fail(LogDataStatus::noLogText(file, fileBytes));
    for (const QString &w : qAsConst(warnings))
        std::printf("warning: %s\n", qPrintable(w));
    if (unread > 0)
        std::printf("warning: the log is cut short or damaged: %lld of its %lld bytes read as records, %lld not\n",
                    static_cast<long long>(fileBytes - unread), static_cast<long long>(fileBytes),
                    static_cast<long long>(unread));
    // The window settles its layout for the loaded log (the field tree's
    // width) before anything is placed by the plot's size.
    QApplication::processEvents();

    if (index)
        window->indexTypeCheckBoxClicked(false);
    DataSelection *fields = window->form().dataSelectionScreen;
    QStringList notPlotted;
    for (const QString &path : qAsConst(paths)) {
        fields->enableItem(path);
        if (!window->graphs().contains(path))
            notPlotted << path;
    }
    // A field asked for and not drawn is a failure, not a line among the
    // results.
    if (!notPlotted.isEmpty())
        return program.fail(QStringLiteral("not plotted (no such field in the log): ")
                            + notPlotted.join(QStringLiteral(", ")));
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
    std::printf("boots: %d\n", window->loadStatus().bootCount());
    std::printf("markers: %d\n", window->messages().size());
    for (auto it = window->graphs().constBegin(); it != window->graphs().constEnd(); ++it)
        std::printf("graph %s: %d points\n", qPrintable(it.key()), it.value().second->dataCount());
    if (haveRange && window->rangeStartCursor() && window->rangeEndCursor()) {
        const double placedFrom = window->rangeStartCursor()->cursorPos();
        const double placedTo = window->rangeEndCursor()->cursorPos();
        std::printf("cursors: %.17g %.17g\n", placedFrom, placedTo);
        // The axis holds a bounded range: a wider one is not what was asked.
        const double slack = 2e-6 * (to / 2 - from / 2);
        if (!(std::fabs(placedFrom - from) <= slack && std::fabs(placedTo - to) <= slack))
            std::printf("range clamped: the cursors are at %s %s, not at %s %s\n", exact(placedFrom).constData(),
                        exact(placedTo).constData(), exact(from).constData(), exact(to).constData());
        if (window->rangeValuesLabel())
            std::printf("%s", qPrintable(window->rangeValuesLabel()->text()));
        // The label's zeros of a field without samples are no values.
        for (auto it = window->rangeStatistics().constBegin(); it != window->rangeStatistics().constEnd(); ++it) {
            if (it->count == 0)
                std::printf("no samples in the range: %s\n", qPrintable(it.key()));
        }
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
        const QString written = savePicture(picture.toImage(), screenshot);
        if (written.isEmpty())
            return program.fail(QStringLiteral("cannot write ") + screenshot);
        std::printf("screenshot: %s\n", qPrintable(written));
    }
    if (map) {
        const QString mapProblem = showFlightMap(*window, selections, mapScreenshot);
        if (!mapProblem.isEmpty())
            return program.fail(mapProblem);
    }
    return program.finish(tool::Done);
}
