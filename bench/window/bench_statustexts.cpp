// Status-text bursts in the root window (1920x1080, offscreen, software
// renderer) connected over TCP to the simulated vehicle in this process:
// 6,000 distinct STATUSTEXTs at 250 per second with the dashboard, the fly
// view or the parameter page shown. Reported: the texts still waiting when
// the last one was sent (goal: none), the resident memory the run added
// (goal: under 50 MB), and how many texts per second the station handles
// when a burst of 2,000 arrives at once. Run it under `taskset -c 0` for the
// figures of one core.

#include "HandleMavlinkResponse.h"
#include "MySerialPort.h"
#include "PeakMemory.h"
#include "SimVehicle.h"
#include "QuickBenchMain.h"
#include "StationQmlSetup.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <cstring>
#include <memory>

namespace {

constexpr int kTexts = 6000;
constexpr int kPerSecond = 250;
constexpr int kBurst = 2000;

bool spinUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QGuiApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Lets the loop run for a while without spinning.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QObject *named(QObject *root, const char *name)
{
    return root->findChild<QObject *>(QString::fromLatin1(name));
}

QByteArray textFrame(SimVehicle &sim, const QByteArray &text)
{
    mavlink_statustext_t st {};
    st.severity = MAV_SEVERITY_WARNING;
    std::memcpy(st.text, text.constData(), size_t(qMin(text.size(), 50)));
    return SIM_FRAME(sim, STATUSTEXT, st);
}

void statusTexts(benchmark::State &state)
{
    const int page = int(state.range(0));
    SimVehicle sim;
    QList<SimVehicle::Param> params;
    for (int i = 0; i < 300; ++i)
        params.append({QStringLiteral("BENCH_P%1").arg(i), float(i), MAV_PARAM_TYPE_REAL32});
    params.append({QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8});
    sim.setParameters(params);
    if (!sim.listenTcp()) {
        state.SkipWithError("vehicle not listening");
        return;
    }
    sim.startHeartbeats(1000);

    auto engine = std::make_unique<QQmlApplicationEngine>();
    engine->load(QUrl(QStringLiteral("qrc:/MainWindowStackView.qml")));
    auto *window = engine->rootObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<QQuickWindow *>(engine->rootObjects().constFirst());
    if (!window) {
        state.SkipWithError("root window not loaded");
        return;
    }
    window->resize(1920, 1080);
    QMetaObject::invokeMethod(named(window, "LoginPage"), "sendPush");

    MySerialPort *link = MySerialPort::getInstance();
    link->setTimeUnitMs(100000);
    link->setInterFace(MySerialPort::TcpKind);
    link->setHostAddr(QStringLiteral("127.0.0.1"));
    link->setHostPort(sim.tcpPort());
    bool downloaded = false;
    QObject::connect(link, &MySerialPort::paramDownloadSuccessfully, [&] { downloaded = true; });
    link->openSerialPort();
    if (!spinUntil([&] { return downloaded; }, 60000)) {
        state.SkipWithError("no parameter download");
        return;
    }
    // The pages settle after the connection (the configuration window shows
    // its dashboard again when it gets the focus) before one is chosen.
    settle(2000);
    QObject *config = named(window, "RPAStackView");
    if (page == 1) {
        QObject *navBar = window->property("navBar").value<QObject *>();
        QMetaObject::invokeMethod(navBar, "handAction", Q_ARG(QVariant, QStringLiteral("Flyview")));
    } else if (page == 2 && config) {
        // As the bar's "Parameters" tab opens it.
        QMetaObject::invokeMethod(config, "openPage",
                                  Q_ARG(QVariant, QStringLiteral("qrc:/Setup/FirmwareFlasher/DroneParamList.qml")));
    }
    settle(1000);
    // What is on view: the root window's view and the configuration page.
    QVariant view;
    QMetaObject::invokeMethod(window, "getCurrentViewName", Q_RETURN_ARG(QVariant, view));
    QObject *configStack = config ? named(config, "configStack") : nullptr;
    QObject *configPage = configStack ? configStack->property("currentItem").value<QObject *>() : nullptr;
    const QString shown = view.toString()
                          + (view.toString() == QLatin1String("RPAStackView") && configPage
                                 ? QLatin1Char('/') + configPage->objectName()
                                 : QString());

    int handled = 0;
    QObject::connect(link, &MySerialPort::mavlinkStatusText, [&](int, const QString &text) {
        if (text.startsWith(QLatin1String("Bench")))
            ++handled;
    });
    int backlog = -1;
    double rssBefore = 0;
    double rssAfter = 0;
    double burstRate = 0;
    for (auto _ : state) {
        malloc_trim(0);
        rssBefore = benchsupport::procStatusKb("VmRSS:") / 1024.0;
        int sent = 0;
        QElapsedTimer clock;
        clock.start();
        QTimer pace;
        pace.setInterval(4);
        QObject::connect(&pace, &QTimer::timeout, [&] {
            const int due = qMin(kTexts, int(clock.elapsed() * kPerSecond / 1000) + 1);
            QByteArray bytes;
            for (; sent < due; ++sent)
                bytes += textFrame(sim, "Bench text " + QByteArray::number(sent) + " for the warnings");
            if (!bytes.isEmpty())
                sim.sendRaw(bytes);
            if (sent >= kTexts)
                pace.stop();
        });
        pace.start();
        spinUntil([&] { return sent >= kTexts; }, 120000);
        // What the station has not handled when the vehicle is done.
        settle(50);
        backlog = kTexts - handled;
        spinUntil([&] { return handled >= kTexts; }, 120000);
        settle(500);
        rssAfter = benchsupport::procStatusKb("VmRSS:") / 1024.0;

        // A burst at once: how fast one core gets through it.
        const int before = handled;
        QByteArray burst;
        for (int i = 0; i < kBurst; ++i)
            burst += textFrame(sim, "Bench burst " + QByteArray::number(i) + " all at once");
        QElapsedTimer burstClock;
        burstClock.start();
        sim.sendRaw(burst);
        spinUntil([&] { return handled >= before + kBurst; }, 120000);
        burstRate = kBurst / (burstClock.nsecsElapsed() / 1e9);
    }
    state.SetLabel(shown.toStdString());
    state.counters["backlog_texts"] = backlog;
    state.counters["rss_growth_MB"] = rssAfter - rssBefore;
    state.counters["rss_after_MB"] = rssAfter;
    state.counters["texts_per_s"] = burstRate;
    state.counters["warning_rows"] = HandleMavlinkResponse::getInstance()->warnings()->rowCount();
    link->closeSerialPort(0);
    engine.reset();
    QGuiApplication::processEvents();
}
BENCHMARK(statusTexts)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    return runQuickBenchmarks(argc, argv);
}
