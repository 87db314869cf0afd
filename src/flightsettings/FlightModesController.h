#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

#include "ReadDatabase.h"

// The flight-mode switch of the radio: the modes of its six positions
// ("FLTMODE1" to "FLTMODE6"), the channel it sits on ("FLTMODE_CH"), the
// simple-mode mask ("SIMPLE"), and the position the switch selects now, from
// the channel values of every RC_CHANNELS. It can also ask the vehicle for a
// mode by its name. GUI thread only.
//
// The radio page offers three modes per slot, Loiter, RTL and Land (indexes
// 0, 1, 2 for modes 5, 6, 9). A slot holding any other mode, or one the
// vehicle does not have, reads as -1 (no entry): shown as one of the three,
// the page would write it back as that mode on its next update.
class FlightModesController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kSlots = 6;
    static constexpr int kNoEntry = -1;

    static FlightModesController *instance();
    ~FlightModesController() override;

    // The page index of a stored slot mode (5, 6, 9 -> 0, 1, 2; else -1),
    // and the mode a page index writes (0, 1, 2 -> 5, 6, 9; other values as
    // they are).
    static int indexOfMode(int mode);
    static int modeOfIndex(int index);
    // The switch position (1 to 6) of a channel PWM.
    static int slotOfPwm(int pwm);

    // The eight mode parameters from the tables, in the order
    // FLTMODE1..6, FLTMODE_CH, SIMPLE.
    Q_INVOKABLE void getAllUpdatedFlightModesFromDatabase();
    Q_INVOKABLE int getFlightMode1() const { return slotIndex(0); }
    Q_INVOKABLE int getFlightMode2() const { return slotIndex(1); }
    Q_INVOKABLE int getFlightMode3() const { return slotIndex(2); }
    Q_INVOKABLE int getFlightMode4() const { return slotIndex(3); }
    Q_INVOKABLE int getFlightMode5() const { return slotIndex(4); }
    Q_INVOKABLE int getFlightMode6() const { return slotIndex(5); }
    // A page index; -1 (no entry) and other negatives write nothing.
    Q_INVOKABLE void setFlightMode1(int index) { setSlot(0, index); }
    Q_INVOKABLE void setFlightMode2(int index) { setSlot(1, index); }
    Q_INVOKABLE void setFlightMode3(int index) { setSlot(2, index); }
    Q_INVOKABLE void setFlightMode4(int index) { setSlot(3, index); }
    Q_INVOKABLE void setFlightMode5(int index) { setSlot(4, index); }
    Q_INVOKABLE void setFlightMode6(int index) { setSlot(5, index); }
    Q_INVOKABLE int getFlightModeChannel() const { return m_modeChannel; }
    Q_INVOKABLE void setFlightModeChannel(int channel);
    // 0 for SIMPLE 0, 1 for 63 (all six positions), -1 otherwise.
    Q_INVOKABLE int getSimpleMode() const;
    Q_INVOKABLE void setSimpleMode(int mask);
    // The switch position (1 to 6) of the mode channel's last PWM.
    Q_INVOKABLE int getRcChannelPwmValue() const { return slotOfPwm(m_modeChannelPwm); }
    // chan1_raw to chan8_raw of an RC_CHANNELS: keeps the PWM of the channel
    // "FLTMODE_CH" names (1 to 8); any other channel number keeps the last.
    Q_INVOKABLE void setRcChannelPWMValue(uint16_t ch1, uint16_t ch2, uint16_t ch3, uint16_t ch4,
                                          uint16_t ch5, uint16_t ch6, uint16_t ch7, uint16_t ch8);
    void setRcChannelPWMValue(const int values[8]);
    Q_INVOKABLE int flightModeChannelValue() const { return m_modeChannelPwm; }
    // The vehicle left: its slots, its mode channel and that channel's last
    // PWM were its own (with no tables left, no RC_CHANNELS could clear the
    // PWM: the channel is read from them).
    void forgetVehicle();
    Q_INVOKABLE QStringList getFlightModes() const;
    // One SET_MODE for the mode of that name in the vehicle type's list;
    // nothing for a name the list lacks.
    Q_INVOKABLE void setFlightMode(QString name);

private:
    explicit FlightModesController(QObject *parent = nullptr);
    int slotIndex(int slot) const;
    void setSlot(int slot, int index);
    void writeParameter(const QString &name, int value);

    static FlightModesController *s_instance;

    ReadDatabase m_parameters;
    std::array<int, kSlots> m_slots {};
    std::array<bool, kSlots> m_slotPresent {};
    int m_modeChannel = 0;
    int m_simpleMask = 0;
    int m_modeChannelPwm = 0;
};
