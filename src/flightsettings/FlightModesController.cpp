/*
 * Connects the radio's flight-mode switch to the parameter tables and the page.
 * getAllUpdatedFlightModesFromDatabase loads the six slots, the mode channel and the SIMPLE mask
 * into member caches. The getters turn cached slot modes into page indexes, and the setters update
 * the cache before writing the parameter through ParamWrite. RC channel values arrive separately;
 * only the mode channel's PWM is kept, and slotOfPwm turns it into a switch position.
 * setFlightMode looks the name up in UIUpdater's custom-mode list and sends SET_MODE through
 * CommandSender.
 */
#include "FlightModesController.h"

#include "CommandSender.h"
#include "FramePacker.h"
#include "MySerialPort.h"
#include "LocalStrings.h"
#include "ParamWrite.h"
#include "UIUpdater.h"
#include "VehicleIds.h"

#include <QDebug>

#include <cmath>

FlightModesController *FlightModesController::s_instance = nullptr;

namespace {

// The three modes a slot can be given on the radio page, by page index.
constexpr int kLoiter = 5;
constexpr int kRtl = 6;
constexpr int kLand = 9;

// SIMPLE with every switch position in simple mode.
constexpr int kSimpleAllPositions = 63;

// Upper PWM limits (inclusive) of switch positions 1 to 5; above the last is 6.
constexpr int kPositionLimits[] = {1230, 1360, 1490, 1620, 1749};

QString slotName(int slot)
{
    // Slots are 0-based here and 1-based in the parameter names: slot 0 gives FLTMODE1 and slot 5
    // gives FLTMODE6.
    return QStringLiteral("FLTMODE%1").arg(slot + 1);
}

// A float from the tables as the whole number the autopilot takes; 0 for one
// that has none in an int.
int truncated(float value)
{
    // Converting NaN, infinity or a float outside int's range is undefined behaviour. The literal
    // rounds up to 2^31, so every value that passes fits in int. Truncation is toward zero: 5.9f
    // gives 5 and -2.7f gives -2.
    if (!std::isfinite(value) || std::fabs(value) >= 2147483647.0f)
        return 0;
    return static_cast<int>(value);
}

} // namespace

FlightModesController *FlightModesController::instance()
{
    if (!s_instance)
        s_instance = new FlightModesController();
    return s_instance;
}

FlightModesController::FlightModesController(QObject *parent)
    : QObject(parent)
{
}

FlightModesController::~FlightModesController()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

int FlightModesController::indexOfMode(int mode)
{
    switch (mode) {
    case kLoiter: return 0;
    case kRtl: return 1;
    case kLand: return 2;
    default: return kNoEntry;
    }
}

int FlightModesController::modeOfIndex(int index)
{
    switch (index) {
    case 0: return kLoiter;
    case 1: return kRtl;
    case 2: return kLand;
    // Indexes past the three pass through unchanged, so page index 7 writes mode 7. setSlot stops
    // negatives before they get here.
    default: return index;
    }
}

int FlightModesController::slotOfPwm(int pwm)
{
    // Walks the ascending limits. 1300 is above 1230 but within 1360, so it gives 2. 1800 is above
    // all five and gives 6. 0, before any PWM is seen, gives 1.
    int slot = 1;
    for (int limit : kPositionLimits) {
        if (pwm <= limit)
            return slot;
        ++slot;
    }
    return slot;
}

void FlightModesController::getAllUpdatedFlightModesFromDatabase()
{
    for (int i = 0; i < kSlots; ++i) {
        const valueFromDB v = m_parameters.readFromDatabaseSt(slotName(i));
        // An empty paramId means the tables have no such parameter, and that slot then reads as no
        // entry whatever paramValue holds.
        m_slotPresent[i] = !v.paramId.isEmpty();
        m_slots[i] = truncated(v.paramValue);
    }
    // These two keep no presence flag: whatever paramValue holds is truncated and cached.
    m_modeChannel = truncated(m_parameters.readFromDatabaseSt(QStringLiteral("FLTMODE_CH")).paramValue);
    m_simpleMask = truncated(m_parameters.readFromDatabaseSt(QStringLiteral("SIMPLE")).paramValue);
}

int FlightModesController::slotIndex(int slot) const
{
    // Presence is checked before the stored mode, so the zeros that forgetVehicle leaves are never
    // shown as a mode.
    return m_slotPresent[slot] ? indexOfMode(m_slots[slot]) : kNoEntry;
}

void FlightModesController::writeParameter(const QString &name, int value)
{
    // The int reaches the tables as a float, which is exact for whole numbers up to 2^24.
    ParamWrite::write(m_parameters, name, static_cast<float>(value));
}

void FlightModesController::setSlot(int slot, int index)
{
    // Negative indexes, the page's -1 included, leave both the cache and the vehicle's slot
    // untouched.
    if (index < 0) {
        qWarning() << "Not written:" << slotName(slot) << "from page index" << index;
        return;
    }
    m_slots[slot] = modeOfIndex(index);
    // The slot is marked present so that the getter shows the written mode before the tables
    // report it.
    m_slotPresent[slot] = true;
    writeParameter(slotName(slot), m_slots[slot]);
}

void FlightModesController::setFlightModeChannel(int channel)
{
    m_modeChannel = channel;
    writeParameter(QStringLiteral("FLTMODE_CH"), channel);
}

int FlightModesController::getSimpleMode() const
{
    // Each of the six bits stands for one switch position, and 63 has all six set. A mask of 5
    // (positions 1 and 3) is neither case and gives -1.
    if (m_simpleMask == 0)
        return 0;
    if (m_simpleMask == kSimpleAllPositions)
        return 1;
    return -1;
}

void FlightModesController::setSimpleMode(int mask)
{
    m_simpleMask = mask;
    writeParameter(QStringLiteral("SIMPLE"), mask);
}

void FlightModesController::setRcChannelPWMValue(uint16_t ch1, uint16_t ch2, uint16_t ch3,
                                                 uint16_t ch4, uint16_t ch5, uint16_t ch6,
                                                 uint16_t ch7, uint16_t ch8)
{
    // uint16_t widens to int without loss, so the array overload sees the raw PWMs.
    const int values[8] = {ch1, ch2, ch3, ch4, ch5, ch6, ch7, ch8};
    setRcChannelPWMValue(values);
}

void FlightModesController::setRcChannelPWMValue(const int values[8])
{
    // The channel is read from the tables on every call rather than taken from m_modeChannel, so
    // it does not depend on a prior load. With FLTMODE_CH 5 and ch5 = 1500, the kept PWM is 1500,
    // which is position 4.
    m_parameters.readFromDatabase(QStringLiteral("FLTMODE_CH"));
    const int channel = truncated(m_parameters.getParamValue());
    if (channel >= 1 && channel <= 8)
        m_modeChannelPwm = values[channel - 1];
}

void FlightModesController::forgetVehicle()
{
    // With every presence flag cleared, each slot reads -1 until the next load, and the PWM of 0
    // reads as position 1.
    m_slots.fill(0);
    m_slotPresent.fill(false);
    m_modeChannel = 0;
    m_simpleMask = 0;
    m_modeChannelPwm = 0;
}

QStringList FlightModesController::getFlightModes() const
{
    // A fixed list of names. setFlightMode does not consult it and uses UIUpdater's custom-mode
    // list instead.
    return {QStringLiteral("Stabilize"), QStringLiteral("Acro"),     QStringLiteral("AltHold"),
            QStringLiteral("Auto"),      QStringLiteral("Guided"),   QStringLiteral("Loiter"),
            QStringLiteral("RTL"),       QStringLiteral("Circle"),   QStringLiteral("Land"),
            QStringLiteral("Drift"),     QStringLiteral("Sport"),    QStringLiteral("Flip"),
            QStringLiteral("AutoTune"),  QStringLiteral("PosHold"),  QStringLiteral("Brake"),
            QStringLiteral("Throw"),     QStringLiteral("Avoid_ADSB"), QStringLiteral("Guided_NoGPS"),
            QStringLiteral("Smart_RTL"), QStringLiteral("FlowHold"), QStringLiteral("Follow"),
            QStringLiteral("Zigzag")};
}

void FlightModesController::setFlightMode(QString name)
{
    // indexOf is case-sensitive and takes the first match. The position found is sent as the
    // custom mode number, so that list's order sets the numbering.
    const int customMode = UIUpdater::getInstance()->getCustomeModeList().indexOf(name);
    if (customMode < 0)
        return;
    // The base mode is the low byte of the current base-mode value, so flags already set go back
    // as they are. The localized text, with the mode name filled in, labels the command.
    CommandSender::instance()->sendSetMode(
        static_cast<uint32_t>(customMode),
        static_cast<uint8_t>(UIUpdater::getInstance()->getBaseModeValue() & 0xFF), -1, -1,
        LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("cmdNameFlightMode")).arg(name));
}
