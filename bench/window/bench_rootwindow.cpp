// The root window as the station loads it: a QML engine over the registered
// back end, "qrc:/MainWindowStackView.qml" compiled and created, to the first
// frame the window shows (offscreen, software renderer). The first run in the
// process pays for compiling every document ("cold"); later runs in the same
// process reuse the compiled documents ("warm"). Qt keeps compiled documents
// on disk between runs; QML_DISABLE_DISK_CACHE=1 gives a first start's cold
// figure. The goal is under 2 s on one core: run it under `taskset -c 0`.

#include "RPASearchModel.h"
#include "QuickBenchMain.h"
#include "StationQmlSetup.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <memory>

namespace {

// Seconds from the engine's creation to the root window's first frame; a
// negative value when the window did not load.
double loadToFirstFrame()
{
    // As main does before it creates the engine; a previous engine took the
    // singletons holding the theme and the page index with it.
    applyStationTheme(false);
    RPASearchModel::getInstance()->readJsonData();
    QElapsedTimer clock;
    clock.start();
    auto engine = std::make_unique<QQmlApplicationEngine>();
    engine->load(QUrl(QStringLiteral("qrc:/MainWindowStackView.qml")));
    if (engine->rootObjects().isEmpty())
        return -1;
    auto *window = qobject_cast<QQuickWindow *>(engine->rootObjects().constFirst());
    if (!window)
        return -1;
    bool shown = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&shown] { shown = true; });
    while (!shown && clock.elapsed() < 60000)
        QGuiApplication::processEvents(QEventLoop::AllEvents, 5);
    const double seconds = clock.nsecsElapsed() / 1e9;
    engine.reset();
    QGuiApplication::processEvents();
    return shown ? seconds : -1;
}

void BM_RootWindowFirstFrameCold(benchmark::State &state)
{
    static double cold = loadToFirstFrame();
    for (auto _ : state)
        state.SetIterationTime(cold);
    if (cold < 0)
        state.SkipWithError("the root window did not load");
}
BENCHMARK(BM_RootWindowFirstFrameCold)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RootWindowFirstFrameWarm(benchmark::State &state)
{
    for (auto _ : state) {
        const double seconds = loadToFirstFrame();
        if (seconds < 0) {
            state.SkipWithError("the root window did not load");
            break;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_RootWindowFirstFrameWarm)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runQuickBenchmarks(argc, argv);
}
