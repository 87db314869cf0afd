#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>

class SimVehicle;

// Smart batteries on the simulated vehicle: for each id 0 to count - 1, one
// SMART_BATTERY_INFO (four cells, 80 % charge and 90 % health in the weight
// field, as the vehicle packs them) and one BATTERY_STATUS per tick. Battery
// 1's time remaining is the sprayer's flow counter: it counts up while the
// pump runs (from a DO_SPRAYER with param1 1 until one with any other value).
class SimBatteries : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxBatteries = 9;
    static constexpr int kCells = 4;
    static constexpr uint8_t kSoc = 80;
    static constexpr uint8_t kSoh = 90;
    // Flow counts per tick while the pump runs.
    static constexpr int kCountsPerTick = 50;

    SimBatteries(SimVehicle *vehicle, int count);

    void play(int periodMs);
    void stop() { m_timer.stop(); }
    // One round: info and status of every battery.
    void sendAll();
    bool pumpRunning() const { return m_pumpOn; }
    // A stock autopilot lists a monitor's BATTn_ parameters only while its
    // BATTn_MONITOR is set: the vehicle's table gets monitors 2 to `count`
    // (analog voltage and current, 4) with stock scales where it has none.
    static void declareMonitors(SimVehicle *vehicle, int count);
    int flowCounter() const { return m_counter; }

private:
    SimVehicle *m_vehicle;
    int m_count;
    QTimer m_timer;
    bool m_pumpOn = false;
    int m_counter = 0;
};
