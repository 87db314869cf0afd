/*
 * Downloads every tile of an area on its own thread, one zoom level at a time, from the core's
 * current level up to maxZoom. The constructor checks the area and the tile limit, fixes the map
 * type and level, lists the tiles and shows a MapRipForm; Begin calls start(), which runs run().
 * run() fetches each tile's layers, retrying until all of them arrive or the download is
 * cancelled, then waits for the cache writes and reports tiles the database refused. When a run
 * ends, finished calls finish(), which moves to the next level automatically or after asking;
 * stopRipping closes the form and deletes the ripper. cancelRipping sets a flag and wakes Pause,
 * so waits end early.
 */
#include "MapRipper.h"

#include "Core.h"
#include "MapRipForm.h"
#include "OPMaps.h"

#include <QDebug>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMetaEnum>
#include <QScreen>

namespace mapcontrol {

MapRipper::MapRipper(internals::Core *core, const internals::RectLatLng &area, Timings timings)
    : timings(timings), area(area), core(core)
{
    // An empty area, or too many tiles at the current level, deletes the ripper without showing
    // any window.
    if (area.IsEmpty() || !WithinLimit(core->Zoom())) {
        deleteLater();
        return;
    }
    mapType = core->MapType();
    zoom = core->Zoom();
    maxZoom = core->maxZoom;
    form = new MapRipForm();
    tiles = core->projection->TilesInArea(area, zoom, 0);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        // Centres the form on the primary screen, when there is one.
        form->move(s.width() / 2 - form->width() / 2, s.height() / 2 - form->height() / 2);
    }
    form->show();
    connect(this, &MapRipper::percentageChanged, form, &MapRipForm::SetPercentage);
    connect(this, &MapRipper::numberOfTilesChanged, form, &MapRipForm::SetNumberOfTiles);
    connect(this, &MapRipper::providerChanged, form, &MapRipForm::SetProvider);
    connect(this, &MapRipper::tilesNotStoredChanged, form, &MapRipForm::SetTilesNotStored);
    // Baseline, so run() reports only the tiles this download got refused.
    notStoredBefore = core::OPMaps::Instance()->cacheQueue.Counts().notStored;
    // finished is emitted after run() returns, including the early returns.
    connect(this, &QThread::finished, this, &MapRipper::finish);
    emit numberOfTilesChanged(0, 0);
    connect(form, &MapRipForm::beginRip, this, [this] { start(); });
    connect(form, &MapRipForm::cancelRip, this, [this] {
        cancelRipping();
        // Before Begin no run will end to call finish: end here.
        if (!isRunning() && !isFinished())
            stopRipping();
    });
    connect(form, &MapRipForm::shouldAutoRip, this, &MapRipper::setAutoRip);
}

MapRipper::~MapRipper()
{
    // Cancels and waits for the thread before the form and question it signals are deleted.
    cancelRipping();
    wait();
    delete question;
    delete form;
}

void MapRipper::setAutoRip(bool val)
{
    autoRip = val;
}

void MapRipper::cancelRipping()
{
    // Under the lock the flag and wake cannot fall between Pause's check and its wait, so a cancel
    // is never missed.
    QMutexLocker lock(&pauseLock);
    cancelled = true;
    pauseWake.wakeAll();
}

void MapRipper::Pause(int ms)
{
    QMutexLocker lock(&pauseLock);
    // Sleeps ms milliseconds, treating a negative value as 0, unless a cancel wakes it first.
    if (!cancelled)
        pauseWake.wait(&pauseLock, ulong(qMax(0, ms)));
}

void MapRipper::run()
{
    core::OPMaps *engine = core::OPMaps::Instance();
    const QMetaEnum names = QMetaEnum::fromType<core::MapType::Types>();
    const int total = tiles.size();
    if (total == 0)
        return;
    // A layer the service has no address for never arrives: waiting for it
    // would retry without end. It is left out (a hybrid map is then its
    // satellite layer).
    QList<core::MapType::Types> layers;
    for (core::MapType::Types type : engine->LayersOf(mapType)) {
        // Each layer is probed with the first tile's address only.
        if (!engine->MakeImageUrl(type, tiles.first(), zoom, engine->languageCode).isEmpty())
            layers.append(type);
        else
            qDebug() << "MapRipper: no address for layer" << names.valueToKey(type) << "- left out";
    }
    if (layers.isEmpty())
        return;
    int i = 0;
    // i advances only when every layer arrived, so a failing tile is retried every retryPauseMs
    // until cancelled.
    while (i < total) {
        emit numberOfTilesChanged(total, i + 1);
        if (cancelled)
            break;
        // Every layer must arrive: a hybrid tile without its satellite
        // picture is not downloaded.
        bool complete = true;
        for (core::MapType::Types type : layers) {
            emit providerChanged(QString::fromLatin1(names.valueToKey(type)), zoom);
            if (engine->GetImageFrom(type, tiles.at(i), zoom).isEmpty())
                complete = false;
        }
        if (complete) {
            // For example, tile 10 (i = 9) of 40 gives 25 percent.
            emit percentageChanged((i + 1) * 100 / total);
            Pause(timings.tilePauseMs);
            ++i;
        } else {
            Pause(timings.retryPauseMs);
        }
    }
    // A tile counts as kept only once the database took it: the level's
    // writes are waited for, and those refused are counted and shown.
    engine->cacheQueue.WaitForWrites();
    const int refused = engine->cacheQueue.Counts().notStored - notStoredBefore;
    // Reported only when the refused count grew.
    if (refused > notStored.load()) {
        notStored = refused;
        qWarning().noquote() << QStringLiteral("Offline download: %1 downloaded tiles could not be stored in the "
                                               "tile database")
                                    .arg(refused);
        emit tilesNotStoredChanged(refused);
    }
}

bool MapRipper::WithinLimit(int level) const
{
    // qint64, so large areas at high levels do not overflow the count.
    const qint64 count = core->projection->TileCountInArea(area, level);
    if (count <= kMaxTiles)
        return true;
    qWarning().noquote() << QStringLiteral("Offline download: the area holds %1 tiles at zoom %2, more than %3; "
                                           "not downloaded")
                                .arg(count)
                                .arg(level)
                                .arg(kMaxTiles);
    return false;
}

void MapRipper::StartLevel()
{
    if (!WithinLimit(zoom)) {
        stopRipping();
        return;
    }
    // Lists the tiles for the new level; the thread is started again after its previous run ended.
    tiles.clear();
    tiles = core->projection->TilesInArea(area, zoom, 0);
    start();
}

void MapRipper::finish()
{
    // Ends at maxZoom or after a cancel.
    if (zoom < maxZoom && !cancelled) {
        ++zoom;
        // For example, after level 15 the next is 16; with automatic downloading and a stopping
        // level of 19 it starts without asking.
        if (autoRip && form && zoom <= form->levelLimit) {
            StartLevel();
            return;
        }
        question = new QMessageBox(QMessageBox::Question, QString(),
                                   QStringLiteral("Continue Ripping at zoom level %1?").arg(zoom),
                                   QMessageBox::Yes | QMessageBox::No);
        question->setObjectName(QStringLiteral("continueRipping"));
        question->setDefaultButton(QMessageBox::Yes);
        question->setAttribute(Qt::WA_DeleteOnClose);
        // Answered without a nested event loop: the map and this ripper may
        // end while the question is open.
        connect(question, &QMessageBox::finished, this, [this](int answer) {
            // No, closing the box, or a cancel while it was open all end the download.
            if (answer == QMessageBox::Yes && !cancelled)
                StartLevel();
            else
                stopRipping();
        });
        question->open();
        return;
    }
    stopRipping();
}

void MapRipper::stopRipping()
{
    if (form) {
        form->close();
        form->deleteLater();
        // Nulled, so a second stopRipping does not close the form again and finish stops
        // continuing automatically.
        form = nullptr;
    }
    deleteLater();
}

} // namespace mapcontrol
