// The notification page over a store of 30,000 rows of the day: from the
// page's open to its list filled and drawn, and the longest time the event
// loop did not turn meanwhile (goal: under 50 ms), in a 1920x1080 window
// (offscreen, software renderer). A 1 ms timer measures the loop: the
// longest gap between two of its ticks is the longest stall.

#include "FlightNotificationList.h"
#include "OperationsClock.h"
#include "QuickBenchMain.h"
#include "StationQmlSetup.h"
#include "databaseoperations.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

constexpr int kRows = 30000;

bool fillStore()
{
    databaseoperations *store = databaseoperations::instance();
    if (!store->openDatabase())
        return false;
    QSqlDatabase &db = store->database();
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO FlightLogs VALUES (?, ?, ?, ?, ?, ?)"));
    const QDateTime first = QDateTime::currentDateTime().addDays(-1).addSecs(60);
    const qint64 stepMs = 86000000 / kRows;
    for (int i = 0; i < kRows; ++i) {
        insert.addBindValue(QStringLiteral("droneA1"));
        insert.addBindValue(QStringLiteral("Alpha"));
        insert.addBindValue(i % 3 ? QStringLiteral("Warnings") : QStringLiteral("Flight"));
        insert.addBindValue(QString(QLatin1String("")));
        insert.addBindValue(QStringLiteral("PreArm: check number %1, a text of usual length").arg(i));
        insert.addBindValue(first.addMSecs(i * stepMs).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        if (!insert.exec())
            return false;
    }
    return db.commit();
}

// Longest gap between the ticks of a 1 ms timer while it runs.
class StallMeter
{
public:
    StallMeter()
    {
        m_tick.setInterval(1);
        m_tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            m_longest = qMax(m_longest, m_clock.nsecsElapsed());
            m_clock.restart();
        });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_tick.start();
    }
    double stopMs()
    {
        m_tick.stop();
        return qMax(m_longest, m_clock.nsecsElapsed()) / 1e6;
    }

private:
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

void pageOpen(benchmark::State &state)
{
    if (!fillStore()) {
        state.SkipWithError("store not filled");
        return;
    }
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick 2.15\n"
                    "import QtQuick.Window 2.15\n"
                    "Window { width: 1920; height: 1080; visible: true\n"
                    "  property alias page: page\n"
                    "  Notification { id: page } }\n",
                    QUrl(QStringLiteral("qrc:/NotificationPageBench.qml")));
    auto *window = engine.rootObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    QObject *page = window ? window->property("page").value<QObject *>() : nullptr;
    if (!page) {
        state.SkipWithError("page not loaded");
        return;
    }
    int frames = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&frames] { ++frames; });
    FlightNotificationList *list = FlightNotificationList::instance();
    StallMeter meter;
    double openMs = 0;
    double stallMs = 0;
    for (auto _ : state) {
        QMetaObject::invokeMethod(page, "close");
        while (page->property("visible").toBool())
            QGuiApplication::processEvents(QEventLoop::AllEvents, 5);
        list->clearListData();
        QGuiApplication::processEvents();
        meter.start();
        QElapsedTimer clock;
        clock.start();
        // Opened from inside the loop, as a click would.
        QTimer::singleShot(0, page, [page] { QMetaObject::invokeMethod(page, "open"); });
        int filledAt = -1;
        while (clock.elapsed() < 30000) {
            QGuiApplication::processEvents(QEventLoop::AllEvents, 5);
            if (filledAt < 0 && list->rowCount() > 0)
                filledAt = frames;
            if (filledAt >= 0 && frames > filledAt)
                break; // a frame drawn with the list filled
        }
        const double ms = clock.nsecsElapsed() / 1e6;
        const double stall = meter.stopMs();
        openMs = qMax(openMs, ms);
        stallMs = qMax(stallMs, stall);
        if (qEnvironmentVariableIsSet("BENCH_EACH_RUN"))
            qInfo("open to filled %.1f ms, longest stall %.1f ms", ms, stall);
        state.SetIterationTime(ms / 1000.0);
    }
    // The worst of the runs.
    state.counters["open_to_filled_ms"] = openMs;
    state.counters["longest_stall_ms"] = stallMs;
    state.counters["listed"] = list->rowCount();
    state.counters["stored"] = kRows;
}
BENCHMARK(pageOpen)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runQuickBenchmarks(argc, argv);
}
