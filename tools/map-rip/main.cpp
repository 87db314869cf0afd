// map-rip [--scheme S] [--host H:P] [--cache DIR] --type T --zoom Z [--auto-to LEVEL] LAT1 LNG1 LAT2 LNG2
//
// Downloads every tile of the area between two corners through the station's
// offline download: the area is selected on an offscreen map widget, RipMap
// opens the download window, "Begin" is pressed, and the continue question
// is answered "Yes" up to zoom LEVEL (default: Z, so only Z is fetched) and
// "No" after it; with --auto-to the window's automatic choice is ticked with
// LEVEL as the stopping level. Prints one line per tile and level
// ("x y zoom") after each level, then the seven fetch counters. --cache keeps
// the tiles in the tile database under DIR. Exit 0 when every level is done,
// 1 when cancelled (SIGINT, SIGTERM) or failed, 2 on a usage error.

#include "DiskCache.h"
#include "MapToolArgs.h"
#include "MapRipForm.h"
#include "OPMapWidget.h"
#include "OPMaps.h"

#include <QApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextStream>
#include <QTimer>

#include <atomic>
#include <csignal>

namespace {

std::atomic<bool> interrupted{false};

void onSignal(int) { interrupted = true; }

int usage(const QString &problem)
{
    QTextStream err(stderr);
    if (!problem.isEmpty())
        err << "map-rip: " << problem << "\n";
    err << "usage: map-rip [--scheme S] [--host H:P] [--cache DIR] --type T --zoom Z [--auto-to LEVEL] "
           "LAT1 LNG1 LAT2 LNG2\n"
           "  T: a map type name (GoogleMap, GoogleSatellite, GoogleHybrid, ...) or number\n";
    return 2;
}

QMessageBox *openQuestion()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("continueRipping") && w->isVisible())
            return qobject_cast<QMessageBox *>(w);
    }
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));

    QString scheme, host, cache, typeText, zoomText, autoText;
    QStringList corners;
    const QString argsProblem = maptool::parseArgs(app.arguments().mid(1),
                                                   {{QStringLiteral("--scheme"), &scheme},
                                                    {QStringLiteral("--host"), &host},
                                                    {QStringLiteral("--cache"), &cache},
                                                    {QStringLiteral("--type"), &typeText},
                                                    {QStringLiteral("--zoom"), &zoomText},
                                                    {QStringLiteral("--auto-to"), &autoText}},
                                                   &corners);
    if (!argsProblem.isEmpty())
        return usage(argsProblem);

    core::MapType::Types type;
    int zoom = 0;
    const QString typeProblem = maptool::parseTypeAndZoom(typeText, zoomText, &type, &zoom);
    if (!typeProblem.isEmpty())
        return usage(typeProblem);
    int lastLevel = zoom;
    if (!autoText.isEmpty()) {
        bool ok = false;
        lastLevel = autoText.toInt(&ok);
        if (!ok || lastLevel < 1 || lastLevel > 21)
            return usage(QStringLiteral("--auto-to: a whole number from 1 to 21"));
    }
    if (corners.size() != 4)
        return usage(QStringLiteral("LAT1 LNG1 LAT2 LNG2 are needed"));

    const QString serviceProblem = maptool::createService(host, scheme);
    if (!serviceProblem.isEmpty())
        return usage(serviceProblem);
    if (!cache.isEmpty())
        core::DiskCache::Instance()->SetLocation(QDir(cache).absolutePath() + QLatin1Char('/'));

    const double lat1 = corners.at(0).toDouble(), lng1 = corners.at(1).toDouble();
    const double lat2 = corners.at(2).toDouble(), lng2 = corners.at(3).toDouble();
    const internals::RectLatLng area(qMax(lat1, lat2), qMin(lng1, lng2), qAbs(lng2 - lng1), qAbs(lat2 - lat1));

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    QTextStream out(stdout);
    int exitCode = 1;
    {
        mapcontrol::OPMapWidget widget;
        widget.SetZoom(zoom);
        widget.Core()->ChangeMapType(type);
        widget.Map()->SetSelectedArea(area);
        widget.RipMap();
        QPointer<mapcontrol::MapRipper> ripper = widget.Ripper();
        if (!ripper) {
            QTextStream(stderr) << "map-rip: the area is empty\n";
        } else {
            std::atomic<int> levelsDone{0};
            const int levelsWanted = qMax(lastLevel, zoom) - zoom + 1;
            // Levels past the core's last zoom never come.
            const int levelsPossible = qMin(levelsWanted, widget.Core()->maxZoom - zoom + 1);
            // One line per tile once a level is complete (the worker's own end,
            // before the window decides what follows).
            QObject::connect(
                ripper.data(), &mapcontrol::MapRipper::percentageChanged, ripper.data(),
                [&, r = ripper.data()](int perc) {
                    if (perc != 100)
                        return;
                    ++levelsDone;
                    for (const core::Point &t : r->Tiles())
                        out << t.X << ' ' << t.Y << ' ' << r->Zoom() << '\n';
                    out.flush();
                },
                Qt::DirectConnection);
            MapRipForm *form = ripper->Form();
            if (!autoText.isEmpty()) {
                form->findChild<QRadioButton *>(QStringLiteral("rdoBtn_multiLlayer"))->click();
                form->findChild<QSpinBox *>(QStringLiteral("spnBoxLevelLimit"))->setValue(lastLevel);
            }
            QTimer driver;
            QObject::connect(&driver, &QTimer::timeout, [&] {
                if (!ripper) {
                    app.quit();
                    return;
                }
                if (interrupted && ripper->Form()) {
                    interrupted = false;
                    ripper->Form()->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
                }
                if (QMessageBox *q = openQuestion())
                    q->button(ripper->Zoom() <= lastLevel && !interrupted ? QMessageBox::Yes : QMessageBox::No)
                        ->click();
            });
            driver.start(20);
            form->findChild<QPushButton *>(QStringLiteral("pshBtnBeginRip"))->click();
            app.exec();
            exitCode = levelsDone >= levelsPossible ? 0 : 1;
        }
    }
    const core::FetchDiagnostics d = core::OPMaps::Instance()->ReadDiagnostics();
    out << "networkErrors " << d.networkErrors << '\n'
        << "emptyTiles " << d.emptyTiles << '\n'
        << "timeOuts " << d.timeOuts << '\n'
        << "runningThreads " << d.runningThreads << '\n'
        << "tilesFromMem " << d.tilesFromMem << '\n'
        << "tilesFromNet " << d.tilesFromNet << '\n'
        << "tilesFromDB " << d.tilesFromDB << '\n';
    core::OPMaps::DestroyInstance();
    return exitCode;
}
