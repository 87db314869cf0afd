#pragma once

// What the parameter-history page's Qt Quick test needs: the station prepared
// as main leaves it, the simulated vehicle over TCP with a few tracked
// parameters, the drone's tracking file as the cloud left it, and the theme
// switch. QML reaches it as "historyBench".

#include <QObject>
#include <QPointer>
#include <QTemporaryDir>

class SimVehicle;

class HistoryBench : public QObject
{
    Q_OBJECT
public:
    void prepare();

    // Connects the station to a new vehicle, waits for its parameters and
    // gives the link the drone id; false when that fails.
    Q_INVOKABLE bool startVehicle(const QString &droneId);
    Q_INVOKABLE void stopVehicle();
    // "./TrackingFiles/<id>_DroneParam.json" with this content.
    Q_INVOKABLE bool writeTrackingFile(const QString &droneId, const QString &content);
    Q_INVOKABLE void applyTheme(bool dark);
    // Where page pictures go (SKYHOLD_SHOT_DIR); empty: none are taken.
    Q_INVOKABLE QString shotDir() const;

private:
    QTemporaryDir m_workDir;
    QPointer<SimVehicle> m_sim;
};
