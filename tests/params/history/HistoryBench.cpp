/*
 * Backs the parameter-history Qt Quick test. startVehicle() first stops any earlier vehicle,
 * connects a simulator holding six parameters and hands the drone id to the serial link.
 * writeTrackingFile() places that drone's tracking file in GCSLogs' tracking folder, creating the
 * folder when needed. stopVehicle() closes the link before deleting the simulator, so only one
 * exists at a time.
 */
#include "HistoryBench.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "DispatchTestSupport.h"
#include "GCSLogs.h"
#include "MySerialPort.h"
#include "SimVehicle.h"
#include "StationQmlSetup.h"

namespace {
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
    m_sim = dispatchtest::connectToVehicle(
        this,
        {{QStringLiteral("FRAME_CLASS"), 1}, {QStringLiteral("RTL_ALT"), 1500},
         {QStringLiteral("COMPASS_USE"), 1}, {QStringLiteral("COMPASS_USE2"), 1},
         {QStringLiteral("COMPASS_USE3"), 0}, {QStringLiteral("LAND_SPEED"), 50}},
        kWaitMs);
    if (!m_sim)
        return false;
    MySerialPort::getInstance()->setDroneIdProperty(droneId);
    return true;
}

void HistoryBench::stopVehicle()
{
    MySerialPort::getInstance()->closeSerialPort(0);
    // m_sim is a QPointer, so deleting it clears it and a later call deletes nothing.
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
