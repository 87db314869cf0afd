// The map view offscreen (run on one core: taskset -c 0):
//   BM_DragRepaint          (a) one drag step of a loaded 1366 x 768 view and
//                           its repaint (goal: under 8 ms)
//   BM_DecodeVisibleTiles   what the same frame would cost to decode its
//                           tiles again (what the pixmap cache saves)
//   BM_CreateTrail          (b) createUAVTrail of a one-hour flight, 36,000
//                           fixes at 10 Hz
//   BM_DragWithTrail        (b) a drag step with that trail (goal: under 33 ms)
//   BM_PlaceholderMemory/W  (c) a two-level zoom-in with every tile request
//                           held: bytes of the placeholder and RSS growth, of
//                           the view-sized snapshot ("after") and of the
//                           magnified capture it replaced ("before"); goal
//                           after: at most 4 bytes a view pixel

#include "LogAnalysisMap.h"
#include "MapTestSupport.h"
#include "OPMapWidget.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QPainter>

#include <cmath>
#include <malloc.h>
#include <memory>

namespace {

const internals::PointLatLng kHome(47.3769, 8.5417);

SimTileServer &server()
{
    static SimTileServer *s = [] {
        auto *created = new SimTileServer(4);
        created->start();
        return created;
    }();
    return *s;
}

qint64 rssBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

bool waitLoaded(mapcontrol::OPMapWidget &w)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        internals::Core *c = w.Core();
        if (c->TilesPending() != 0)
            continue;
        const QList<core::Point> visible = c->VisibleTiles();
        bool all = !visible.isEmpty();
        for (const core::Point &p : visible)
            all = all && c->Grid().TileAt(p);
        if (all)
            return true;
    }
    return false;
}

std::unique_ptr<mapcontrol::OPMapWidget> loadedView(int width, int height, double zoom)
{
    freshEngine(server());
    std::unique_ptr<mapcontrol::OPMapWidget> w(new mapcontrol::OPMapWidget(nullptr, new mapcontrol::MapViewConfig()));
    w->resize(width, height);
    w->SetCurrentPosition(kHome);
    w->SetZoom(zoom);
    w->show();
    waitLoaded(*w);
    return w;
}

// One drag step as the mouse gives it: the core moves the view, the map item
// and its children follow, and the viewport repaints.
void dragStep(mapcontrol::OPMapWidget &w, QImage &frame, int dx)
{
    w.Map()->ScrollBy(dx, 0);
    QApplication::processEvents();
    QPainter painter(&frame);
    w.render(&painter, QRectF(), w.viewport()->rect());
}

void BM_DragRepaint(benchmark::State &state)
{
    auto w = loadedView(1366, 768, 12);
    QImage frame(w->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    int dx = 1;
    for (auto _ : state) {
        dragStep(*w, frame, dx);
        dx = -dx; // back and forth: the same tiles stay in view
    }
    state.counters["tiles"] = w->Core()->VisibleTiles().size();
}

void BM_DecodeVisibleTiles(benchmark::State &state)
{
    auto w = loadedView(1366, 768, 12);
    for (auto _ : state) {
        for (const core::Point &p : w->Core()->VisibleTiles()) {
            const auto tile = w->Core()->Grid().TileAt(p);
            if (tile) {
                for (const QByteArray &image : tile->Overlays)
                    benchmark::DoNotOptimize(core::TileImageToPixmap(image));
            }
        }
    }
}

// A one-hour flight at 10 Hz: a slow circle of 2 km, heading along it.
QSharedPointer<LogdataStorage> syntheticFlight()
{
    auto store = QSharedPointer<LogdataStorage>::create();
    const QStringList gps = {QStringLiteral("TimeUS"), QStringLiteral("Lat"), QStringLiteral("Lng")};
    const QStringList att = {QStringLiteral("TimeUS"), QStringLiteral("Yaw")};
    store->registerMessageFormat(QStringLiteral("GPS"), 50, 23, QStringLiteral("QLL"), gps, 0);
    store->registerMessageFormat(QStringLiteral("ATT"), 51, 15, QStringLiteral("Qf"), att, 0);
    const int fixes = 36000;
    for (int i = 0; i < fixes; ++i) {
        const double a = 2 * M_PI * i / fixes * 6;
        const double lat = kHome.Lat + 0.01 * std::sin(a);
        const double lng = kHome.Lng + 0.015 * std::cos(a);
        const quint64 t = quint64(i) * 100000;
        store->appendMessageRow(QStringLiteral("GPS"), {{gps.at(0), t},
                                                       {gps.at(1), qint32(std::lround(lat * 1e7))},
                                                       {gps.at(2), qint32(std::lround(lng * 1e7))}});
        store->appendMessageRow(QStringLiteral("ATT"), {{att.at(0), t + 50}, {att.at(1), float(std::fmod(a, 6.28) * 57.3)}});
    }
    store->applyDefaultScaling();
    return store;
}

void BM_CreateTrail(benchmark::State &state)
{
    freshEngine(server());
    const auto store = syntheticFlight();
    for (auto _ : state) {
        // Only the trail is timed: not the window's making and teardown.
        state.PauseTiming();
        auto *window = new LogAnalysisMap();
        window->setDataStorage(store);
        state.ResumeTiming();
        window->createUAVTrail();
        state.PauseTiming();
        state.counters["points"] = window->trail() ? window->trail()->TrailGroup()->childItems().size() : 0;
        delete window;
        state.ResumeTiming();
    }
}

void BM_DragWithTrail(benchmark::State &state)
{
    freshEngine(server());
    const auto store = syntheticFlight();
    LogAnalysisMap window;
    window.resize(1366, 768);
    window.show();
    window.setDataStorage(store);
    window.createUAVTrail();
    window.form().zoomSlider->setValue(140);
    mapcontrol::OPMapWidget &w = *window.form().map;
    waitLoaded(w);
    QImage frame(w.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    int dx = 1;
    for (auto _ : state) {
        dragStep(w, frame, dx);
        dx = -dx;
    }
    state.counters["points"] = window.trail()->TrailGroup()->childItems().size();
}

void BM_PlaceholderMemory(benchmark::State &state)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    for (auto _ : state) {
        auto w = loadedView(width, height, 12);
        server().hold();
        malloc_trim(0);
        qint64 before = rssBytes();
        w->SetZoom(14);
        const qint64 afterBytes = w->Map()->PlaceholderImage().sizeInBytes();
        const qint64 afterRss = rssBytes() - before;
        // The capture the snapshot replaced: the view magnified four times
        // each way, painted whole.
        const QRectF b = w->Map()->boundingRect();
        malloc_trim(0);
        before = rssBytes();
        QImage magnified(int(std::lround(b.width())) * 4, int(std::lround(b.height())) * 4,
                         QImage::Format_ARGB32_Premultiplied);
        magnified.fill(0);
        {
            QPainter painter(&magnified);
            painter.scale(4, 4);
            painter.drawImage(0, 0, w->Map()->PlaceholderImage());
        }
        const qint64 beforeRss = rssBytes() - before;
        const double pixels = double(width) * height;
        state.counters["after_bytes"] = double(afterBytes);
        state.counters["after_bytes_per_px"] = afterBytes / pixels;
        state.counters["after_rss"] = double(afterRss);
        state.counters["before_bytes"] = double(magnified.sizeInBytes());
        state.counters["before_bytes_per_px"] = magnified.sizeInBytes() / pixels;
        state.counters["before_rss"] = double(beforeRss);
        server().release();
        w.reset();
    }
}

} // namespace

BENCHMARK(BM_DragRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeVisibleTiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateTrail)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DragWithTrail)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaceholderMemory)->Args({1920, 1080})->Args({3840, 2160})->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    core::OPMaps::DestroyInstance();
    return 0;
}
