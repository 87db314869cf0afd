#pragma once

// What the parameter pages' Qt Quick tests need: the station prepared as main
// leaves it, the editor on the small metadata fixture, the simulated vehicle
// over TCP with a few parameters, parameter files to import, and a look at
// the PARAM_SETs the vehicle received. QML reaches it as "paramBench".

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QVariantList>

#include "DispatchTestSupport.h"
#include "SimVehicle.h"

class ParamPageBench : public QObject
{
    Q_OBJECT
public:
    void prepare();

    // Connects the station to a new vehicle and waits for its parameters
    // (NO_META an INT32, as an ArduPilot vehicle reports its integers); the
    // vehicle type is then "QuadCopter". False when that fails.
    Q_INVOKABLE bool startVehicle() { return start(false); }
    // The same with a PX4 vehicle (integers packed bytewise): SYS_AUTOSTART
    // 4001 (INT32), CAL_TEST_I16 -5 (INT16) and MPC_ACC_HOR 0.5 (REAL32).
    Q_INVOKABLE bool startPx4Vehicle() { return start(true); }
    // The ArduPilot vehicle holding one more parameter (a REAL32).
    Q_INVOKABLE bool startVehicleHolding(const QString &name, double value)
    {
        return start(false, {{name, float(value), MAV_PARAM_TYPE_REAL32}});
    }
    // A vehicle of a kind ("copter", "rover", "plane", "sub": ArduPilot
    // with that kind's heartbeat type; "px4": a PX4 quadrotor) holding the
    // vehicle's usual parameters and one more (a REAL32); false for another
    // word or when the link did not open.
    Q_INVOKABLE bool startKindVehicle(const QString &kind, const QString &name, double value);
    Q_INVOKABLE void stopVehicle();
    // The vehicle no longer echoes writes of this parameter.
    Q_INVOKABLE void silence(const QString &name);
    // The vehicle changes the parameter by itself and reports it unasked.
    Q_INVOKABLE void vehicleChanges(const QString &name, double value);
    Q_INVOKABLE int setCount(const QString &name) const;
    // Everything the station wrote so far has reached the vehicle.
    Q_INVOKABLE bool drain() const;
    // The value of the last PARAM_SET of the name, as the vehicle reads it;
    // NaN when there was none.
    Q_INVOKABLE double lastSet(const QString &name) const;
    // Every command is answered with this MAV_RESULT (0: accepted).
    Q_INVOKABLE void setCommandResult(int result);
    // The vehicle answers no command at all, and beats on.
    Q_INVOKABLE void muteCommands();
    // The vehicle armed or not, said at once in a heartbeat.
    Q_INVOKABLE void setArmed(bool armed);
    Q_INVOKABLE bool stationSeesArmed() const;
    // The COMMAND_LONG command numbers the vehicle received, in order.
    Q_INVOKABLE QVariantList commands() const;
    // A parameter file with this content, as the file dialog hands it over.
    Q_INVOKABLE QString paramFileUrl(const QString &content);
    Q_INVOKABLE void setUploadStep(int ms);
    Q_INVOKABLE void applyTheme(bool dark);
    // The screen the theme's sizes follow; 0 and 0: the real one.
    Q_INVOKABLE void setScreen(int width, int height);
    // Where page pictures go (SKYHOLD_SHOT_DIR); empty: none are taken.
    Q_INVOKABLE QString shotDir() const;

private:
    // `kind`: the kind's own preparation (dispatchtest::prepareKind), none
    // for the simulated vehicle's own heartbeat.
    bool start(bool px4, const QList<SimVehicle::Param> &more = {}, const dispatchtest::PrepareVehicle &kind = {});

    QTemporaryDir m_workDir;
    QPointer<SimVehicle> m_sim;
    QSet<QString> m_silenced;
    int m_files = 0;
};
