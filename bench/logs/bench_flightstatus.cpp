// The flight status page (offscreen, software renderer) on a one-hour flight
// of 3,600 telemetry rows: from the click on the flight's row in the flight
// list to every chart of the status page holding all its points. The root
// window is loaded once; each iteration goes back to the list and clicks the
// row again. Goal: under 1 s.

#include "FlightRecordFixture.h"
#include "StationQmlSetup.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

constexpr int kRows = 3600;
constexpr qint64 kLimitMs = 60000;

QQmlApplicationEngine *g_engine = nullptr;

QObject *child(QObject *root, const char *name)
{
    return root ? root->findChild<QObject *>(QLatin1String(name)) : nullptr;
}

// List rows are items of the view, not its QObject children.
QQuickItem *itemNamed(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *c : root->childItems()) {
        if (QQuickItem *found = itemNamed(c, name))
            return found;
    }
    return nullptr;
}

QString currentPage(QObject *stack)
{
    auto *item = QQmlProperty::read(stack, QStringLiteral("currentItem")).value<QObject *>();
    return item ? item->objectName() : QString();
}

bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < kLimitMs)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Every series of the status page holds every sample. The series are no
// QObject children of their chart: they are asked for through it, in QML.
bool chartsFilled(QQuickItem *status)
{
    for (const char *name : {"rollChartView", "altChartView", "batteryChartView"}) {
        QQuickItem *chart = itemNamed(status, QLatin1String(name));
        if (!chart)
            return false;
        QQmlExpression everyPoint(qmlContext(chart), chart,
                                  QStringLiteral("(function() { for (var i = 0; i < count; ++i)"
                                                 " if (series(i).count !== %1) return false;"
                                                 " return count > 0 })()")
                                      .arg(kRows));
        if (!everyPoint.evaluate().toBool())
            return false;
    }
    return true;
}

// push and pop take their arguments the QML way: run them as QML does.
void onStack(QObject *stack, const char *call)
{
    QQmlExpression expression(qmlContext(stack), stack, QLatin1String(call));
    expression.evaluate();
}

void BM_FlightRowClickToChartsFilled(benchmark::State &state)
{
    auto *window = qobject_cast<QQuickWindow *>(g_engine->rootObjects().value(0));
    QObject *stack = child(window, "mainStackView");
    if (!window || !stack) {
        state.SkipWithError("the root window did not load");
        return;
    }
    // Nothing in the station leads to the list yet: push it as a page would.
    onStack(stack, "push(flightLogs)");
    QObject *busy = stack;
    auto settled = [&](const char *page) {
        return waitFor([&] {
            return currentPage(stack) == QLatin1String(page)
                && !QQmlProperty::read(busy, QStringLiteral("busy")).toBool();
        });
    };
    if (!settled("FlightLogs")) {
        state.SkipWithError("the flight list did not show");
        return;
    }
    for (auto _ : state) {
        QQuickItem *area = itemNamed(window->contentItem(), QStringLiteral("logsMouseArea"));
        if (!area) {
            state.SkipWithError("no flight row");
            break;
        }
        const QPoint at = area->mapToScene(QPointF(area->width() / 2, area->height() / 2)).toPoint();
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
        const bool filled = waitFor([&] {
            QQuickItem *status = itemNamed(window->contentItem(), QStringLiteral("FlightStatusLogs"));
            return status && chartsFilled(status);
        });
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        if (!filled) {
            state.SkipWithError("the charts did not fill");
            break;
        }
        onStack(stack, "pop()");
        if (!settled("FlightLogs")) {
            state.SkipWithError("the flight list did not come back");
            break;
        }
    }
}
BENCHMARK(BM_FlightRowClickToChartsFilled)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false;qt.qml.*=false");
    qputenv("TZ", "UTC");
    // Qt Charts draws through the widgets' graphics scene.
    QApplication app(argc, argv);
    QTemporaryDir dir;
    prepareStationQml(dir);
    if (!FlightRecordFixture::writeFile(dir.path(), QStringLiteral("H1_teledata.csv"),
                                        FlightRecordFixture::telemetry(QStringLiteral("12"), QStringLiteral("H1"),
                                                                       1578560707, kRows)))
        qFatal("cannot write the flight");
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/MainWindowStackView.qml")));
    g_engine = &engine;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
