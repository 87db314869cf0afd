#pragma once

// What the log benchmarks watch while the log window works: the station's
// link open over loopback TCP to the simulated vehicle (on a thread of its
// own), which streams ATTITUDE at 100 Hz and a heartbeat a second, and a
// sampler thread that reads the station socket's receive queue every
// millisecond. Bytes that wait there are what the link has not read yet: the
// longest stretch in which bytes waited unread is the time the link was not
// read, whatever the vehicle's own pace. The application class names, with
// BENCH_LOGSTALL_GAPS set, every event that held the GUI thread.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QSettings>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <sys/ioctl.h>

#include "BenchLink.h"
#include "MySerialPort.h"
#include "SettingsHandler.h"
#include "SimVehicle.h"
#include "Wiring.h"

namespace benchsupport {

// With BENCH_LOGSTALL_GAPS set, every event that held the GUI thread for
// more than 20 ms is named (its receiver's class and object name), so a
// stall is traced to what caused it rather than guessed.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!report)
            return QApplication::notify(receiver, event);
        QElapsedTimer t;
        t.start();
        const int type = event->type();
        const QByteArray cls = receiver->metaObject()->className();
        const QString name = receiver->objectName();
        ++depth;
        const bool result = QApplication::notify(receiver, event);
        --depth;
        const qint64 ms = t.elapsed();
        if (ms > threshold)
            std::fprintf(stderr, "%*sevent %d to %s \"%s\": %lld ms\n", depth * 2, "", type, cls.constData(),
                         qPrintable(name), static_cast<long long>(ms));
        return result;
    }
    bool report = qEnvironmentVariableIsSet("BENCH_LOGSTALL_GAPS");
    // BENCH_LOGSTALL_EVENT_MS names shorter events too, so that a gap made of
    // several can be traced.
    const qint64 threshold = qEnvironmentVariableIsSet("BENCH_LOGSTALL_EVENT_MS")
                                 ? qEnvironmentVariableIntValue("BENCH_LOGSTALL_EVENT_MS")
                                 : 20;
    int depth = 0;
};

// The link's reading as seen from outside the GUI thread: the kernel's
// receive queue of the station's socket, sampled every millisecond, and the
// gaps between the link's reads (its socket's readyRead) on the GUI thread.
struct LinkWatch
{
    int maxQueuedBytes = 0;
    qint64 longestUnreadMs = 0;
    // When the longest unread stretch began, in ms after the watch began
    // (negative: it began before).
    qint64 longestUnreadAtMs = 0;
    qint64 longestReadGapMs = 0;
    int reads = 0;
};

class ConnectedVehicle
{
public:
    ~ConnectedVehicle()
    {
        stopSampler();
        if (m_sim) {
            MySerialPort::getInstance()->closeLink();
            QMetaObject::invokeMethod(m_sim, [this] { delete m_sim; }, Qt::BlockingQueuedConnection);
        }
        m_thread.quit();
        m_thread.wait();
    }

    // The vehicle made on its thread, the link opened to it and its
    // parameters in; false (with the reason on standard error) otherwise.
    bool start()
    {
        m_thread.start();
        auto *context = new QObject();
        context->moveToThread(&m_thread);
        QMetaObject::invokeMethod(context, [this, context] {
            context->deleteLater();
            m_sim = new SimVehicle();
            m_sim->setParameters({{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8}});
            m_sim->listenTcp();
            m_sim->startHeartbeats(1000);
            auto *telemetry = new QTimer(m_sim);
            telemetry->setTimerType(Qt::PreciseTimer);
            QObject::connect(telemetry, &QTimer::timeout, m_sim, [this] { m_sim->sendAttitude(); });
            telemetry->start(10);
        }, Qt::BlockingQueuedConnection);
        if (!m_sim || m_sim->tcpPort() == 0) {
            std::fprintf(stderr, "bench: the simulated vehicle does not listen\n");
            return false;
        }
        benchsupport::openLinkToVehicle(m_sim, 100000);
        const QList<QTcpSocket *> sockets = MySerialPort::getInstance()->findChildren<QTcpSocket *>();
        for (QTcpSocket *socket : sockets) {
            if (socket->state() == QAbstractSocket::ConnectedState)
                m_socket = socket;
        }
        if (!m_socket) {
            std::fprintf(stderr, "bench: the link did not open to the simulated vehicle\n");
            return false;
        }
        m_clock.start();
        QObject::connect(m_socket, &QTcpSocket::readyRead, m_socket, [this] {
            const qint64 now = m_clock.elapsed();
            if (m_watching) {
                m_watch.longestReadGapMs = std::max(m_watch.longestReadGapMs, now - m_lastRead);
                ++m_watch.reads;
            }
            m_lastRead = now;
        });
        const int fd = int(m_socket->socketDescriptor());
        m_sampler = std::thread([this, fd] {
            using Clock = std::chrono::steady_clock;
            Clock::time_point waitingSince;
            bool waiting = false;
            while (!m_stop.load()) {
                int queued = 0;
                if (::ioctl(fd, FIONREAD, &queued) == 0 && queued > m_maxQueued.load())
                    m_maxQueued.store(queued);
                const Clock::time_point now = Clock::now();
                if (queued > 0 && !waiting)
                    waitingSince = now;
                waiting = queued > 0;
                if (waiting) {
                    const qint64 ms =
                        std::chrono::duration_cast<std::chrono::milliseconds>(now - waitingSince).count();
                    if (ms > m_longestUnread.load()) {
                        m_longestUnread.store(ms);
                        m_longestUnreadAt.store(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                    waitingSince.time_since_epoch()).count()
                                                - m_watchStart.load());
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        return true;
    }

    void beginWatch()
    {
        m_watch = LinkWatch();
        m_lastRead = m_clock.elapsed();
        m_maxQueued.store(0);
        m_longestUnread.store(0);
        m_longestUnreadAt.store(0);
        m_watchStart.store(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count());
        m_watching = true;
    }
    LinkWatch endWatch()
    {
        m_watching = false;
        m_watch.maxQueuedBytes = m_maxQueued.load();
        m_watch.longestUnreadMs = m_longestUnread.load();
        m_watch.longestUnreadAtMs = m_longestUnreadAt.load();
        return m_watch;
    }

private:
    void stopSampler()
    {
        m_stop.store(true);
        if (m_sampler.joinable())
            m_sampler.join();
    }

    QThread m_thread;
    SimVehicle *m_sim = nullptr;
    QTcpSocket *m_socket = nullptr;
    QElapsedTimer m_clock;
    qint64 m_lastRead = 0;
    bool m_watching = false;
    LinkWatch m_watch;
    std::thread m_sampler;
    std::atomic<bool> m_stop {false};
    std::atomic<int> m_maxQueued {0};
    std::atomic<qint64> m_longestUnread {0};
    std::atomic<qint64> m_longestUnreadAt {0};
    std::atomic<qint64> m_watchStart {0};
};

// The link keeps its settings in the user's store and the working folder:
// a run's live in a folder of its own (home), with the stock link mask and
// command offset, and the hooks of the station's receive path installed.
inline bool isolateStationSettings(const QTemporaryDir &home)
{
    if (!home.isValid())
        return false;
    qputenv("HOME", QFile::encodeName(home.path()));
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, home.path());
    QDir::setCurrent(home.path());
    SettingsHandler::writeSettingsArray({QJsonObject {{QStringLiteral("linkByteMask"), 0}},
                                         QJsonObject {{QStringLiteral("commandOffset"), 0}}});
    installSubsystemHooks();
    return true;
}

} // namespace benchsupport
