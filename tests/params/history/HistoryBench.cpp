#include "HistoryBench.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include "GCSLogs.h"
#include "MySerialPort.h"
#include "SimVehicle.h"
#include "StationQmlSetup.h"

namespace {
constexpr int kSlowUnitMs = 100000; // link timers out of the way
constexpr int kWaitMs = 10000;
} // namespace

void HistoryBench::prepare()
{
    prepareStationQml(m_workDir);
    QCoreApplication::setOrganizationName(QStringLiteral("tesk"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("localhost"));
}

bool HistoryBench::startVehicle(const QString &droneId)
{
    stopVehicle();
    m_sim = new SimVehicle(this);
    m_sim->setParameters({{QStringLiteral("FRAME_CLASS"), 1}, {QStringLiteral("RTL_ALT"), 1500},
                          {QStringLiteral("COMPASS_USE"), 1}, {QStringLiteral("LAND_SPEED"), 50}});
    if (!m_sim->listenTcp())
        return false;
    MySerialPort *link = MySerialPort::getInstance();
    link->setTimeUnitMs(kSlowUnitMs);
    link->setInterFace(MySerialPort::TcpKind);
    link->setHostAddr(QStringLiteral("127.0.0.1"));
    link->setHostPort(m_sim->tcpPort());
    QSignalSpy done(link, &MySerialPort::paramDownloadSuccessfully);
    link->openSerialPort();
    if (!done.wait(kWaitMs))
        return false;
    link->setDroneIdProperty(droneId);
    return true;
}

void HistoryBench::stopVehicle()
{
    MySerialPort::getInstance()->closeSerialPort(0);
    delete m_sim;
}

bool HistoryBench::writeTrackingFile(const QString &droneId, const QString &content)
{
    QDir().mkpath(GCSLogs::trackingFolder());
    QFile file(GCSLogs::trackingFolder() + QLatin1Char('/') + GCSLogs::localTrackingFileName(droneId));
    const QByteArray bytes = content.toUtf8();
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void HistoryBench::applyTheme(bool dark)
{
    applyStationTheme(dark);
}

QString HistoryBench::shotDir() const
{
    return qEnvironmentVariable("SKYHOLD_SHOT_DIR");
}
