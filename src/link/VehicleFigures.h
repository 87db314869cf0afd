#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

#include <skyhold/mavlink.h>

#include "RcStreamWatch.h"

class UIUpdater;

// The figures the pages show of the vehicle on the link, apart from the
// telemetry cards (UIUpdater): its obstacle sensors, its batteries' own
// words (cells, temperature, BMS versions), its GPS nodes, its serial
// number, the progress of its onboard backup and whether it still sends its
// radio channels. They belong to the vehicle model (Vehicle::figures), which
// forgets them with everything else of a vehicle, in one place, whenever
// the vehicle ends or another begins.
//
// The telemetry cards (UIUpdater) are filled from here only: the receive
// dispatcher hands the vehicle's telemetry to takeTelemetry, which lets
// through only what the sender may speak of (the autopilot alone of what is
// the autopilot's, VehicleIds), and forgets the cards with the rest.
//
// The receive dispatcher hands each message's values to a `take` function,
// which announces the figure even when it is unchanged (a page that counts
// the vehicle's reports sees each); the `set` functions, for the pages and
// the tests, announce a change only. GUI thread.
class VehicleFigures : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Obstacle sensors: the last reading's orientation and whole metres; a
    // reading ahead or behind within kObstacleNearMetres, else 0; the
    // rangefinder's distance in centimetres.
    static constexpr int kObstacleNearMetres = 10;
    float orient() const { return float(m_orient); }
    float obsDist() const { return float(m_obsDist); }
    float obsFront() const { return float(m_obsFront); }
    float obsBack() const { return float(m_obsBack); }
    float obsAlt() const { return float(m_obsAlt); }
    void takeDistance(int orientation, int metres);
    void takeRangefinderCm(double centimetres);
    void setOrient(float v) { setObsValue(&m_orient, v); }
    void setObsDist(float v) { setObsValue(&m_obsDist, v); }
    void setObsFront(float v) { setObsValue(&m_obsFront, v); }
    void setObsBack(float v) { setObsValue(&m_obsBack, v); }
    void setObsAlt(float v);

    // Batteries.
    int cellSeriesCount() const { return m_cellSeriesCount; }
    // The cells in series the last SMART_BATTERY_INFO named (0: none named).
    int smartCellsInSeries() const { return m_smartCellsInSeries; }
    QVariantList bmsCellVoltages() const { return m_bmsCellVoltages; }
    double batteryVoltage() const { return m_batteryVoltage; }
    double batteryTemp() const { return m_batteryTemp; }
    double remainCapacity() const { return m_remainCapacity; }
    double firmwareInfoVersion() const { return m_firmwareInfoVersion; }
    double hardwareVersion() const { return m_hardwareVersion; }
    double swVersion() const { return m_swVersion; }
    double hwVersion() const { return m_hwVersion; }
    void takeSystemVoltage(double volts);
    void takeBatteryTemp(double celsius);
    void takeSmartBattery(int cellsInSeries);
    // CAN_BMS_STATUS: its versions, then its pack (cells, volts, temperature).
    void takeBmsVersions(double remainCapacity, double firmwareInfo, double hardware,
                         double software, double hardwareNumber);
    void takeBmsPack(const QVariantList &cells, double volts, double celsius, double remainCapacity);
    void setCellSeriesCount(int v);
    void setBatteryVoltage(double v);
    void setBatteryTemp(double v);
    void setRemainCapacity(double v) { setBmsValue(&m_remainCapacity, v); }
    void setFirmwareInfoVersion(double v) { setBmsValue(&m_firmwareInfoVersion, v); }
    void setHardwareVersion(double v) { setBmsValue(&m_hardwareVersion, v); }
    void setSwVersion(double v) { setBmsValue(&m_swVersion, v); }
    void setHwVersion(double v) { setBmsValue(&m_hwVersion, v); }

    // GPS nodes: the first two ids heard, kept until forgotten.
    QString gps1Id() const { return m_gps1Id; }
    QString gps2Id() const { return m_gps2Id; }
    void takeGpsNode(const QString &id);
    void resetGps();
    QString serialNumber() const { return m_serialNum; }
    void setSerialNumber(const QString &v);
    QString namoGpsId() const { return m_namoGpsId; }
    void setNamoGpsId(const QString &v);

    // The onboard backup's percentage as the vehicle said it.
    int backupPercentage() const { return m_backupPer; }
    void setBackupPercentage(int percent);

    RcStreamWatch &rcStream() { return m_rcStream; }
    // The vehicle stopped sending its channels: the cards show none.
    void forgetRcChannels();

    // Where the telemetry cards are; none: nothing is shown.
    void setDisplay(UIUpdater *display) { m_display = display; }
    // One telemetry message of the vehicle (heartbeat, status, position,
    // attitude, speeds, IMU, vibration, radio, batteries, compass
    // calibration): its figures reach the cards when its sender may speak
    // of them. False when it is none of these or not taken.
    bool takeTelemetry(const mavlink_message_t &msg);

    // Nothing of the vehicle stays; every figure is announced.
    void forget();

signals:
    void obsDistChanged();
    void obsRangeFinderMsgChanged();
    void cellCountchanged();
    void bmsCellVoltagesChanged();
    void battVoltagechanged();
    void battTempchanged();
    void remainCapacityChanged();
    void gpsChanged();
    void serialNumPropertyChanged(QString val);
    void gpsIdPropertyChanged(QString val);
    void progressChanged();

private:
    void setObsValue(double *member, float v);
    void setBmsValue(double *member, double v);

    double m_orient = 0, m_obsDist = 0, m_obsFront = 0, m_obsBack = 0, m_obsAlt = 0;
    int m_cellSeriesCount = 0;
    int m_smartCellsInSeries = 0;
    QVariantList m_bmsCellVoltages;
    double m_batteryVoltage = 0, m_batteryTemp = 0, m_remainCapacity = 0;
    double m_firmwareInfoVersion = 0, m_hardwareVersion = 0, m_swVersion = 0, m_hwVersion = 0;
    QString m_gps1Id, m_gps2Id;
    QString m_serialNum;
    QString m_namoGpsId;
    int m_backupPer = 0;
    RcStreamWatch m_rcStream;
    UIUpdater *m_display = nullptr;
};
