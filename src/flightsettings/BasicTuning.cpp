/*
 * Keeps one table that pairs each Row with a vehicle parameter name and, for four rows, a member
 * property. The named setters and getters pick a Row; write() and read() look up the name and go
 * through ParamWrite or the ReadDatabase tables. The basic page's set is checked whole before
 * anything is sent. Tuning knob choices map an index to a TUNE value. The AutoTune switch moves
 * the radio function through RcOption, and SettingsHandler keeps a record of it. One shared
 * instance is created lazily by instance().
 */
#include "BasicTuning.h"

#include <QDebug>
#include <QFile>
#include <QJsonValue>

#include <cmath>

#include "LocalStrings.h"
#include "ParamWrite.h"
#include "RcOption.h"
#include "RcOptionMeanings.h"
#include "SettingsHandler.h"

namespace {

// AutoTune's radio channel function.
constexpr int kAutoTuneFunction = RcOptionMeanings::kAutoTune;
// The switch channel index counts from channel 7.
constexpr int kFirstSwitchChannel = 7;
// Together with kFirstSwitchChannel this bounds the channels setAutoTuneRCOptionValue accepts: 7
// to 12 inclusive.
constexpr int kLastSwitchChannel = 12;
// Index 1 is channel 7 (1 + 6) and index 6 is channel 12, so a page index plus this constant gives
// the channel number.
constexpr int kChannelOfIndex0 = kFirstSwitchChannel - 1;

// Settings-file keys. storeAutoTuneRCxOption writes both of them; the two getters at the end read
// them back.
const char kOptionKey[] = "AutoTune_RCx_OPTION";
const char kIndexKey[] = "AutoTune_ChannIndex";

// The TUNE value of each choice of the in-flight tuning knob, by index.
constexpr int kTuneValues[BasicTuning::kTuningOptionCount] = {
    0, 1, 4, 5, 21, 3, 6, 26, 56, 55, 14, 7, 34, 35, 36, 12, 22, 28,
    10, 25, 40, 45, 13, 38, 39, 46, 47, 48, 49, 50, 51, 52, 53, 54, 58, 59};

} // namespace

// One row per parameter, in the order of BasicTuning::Row.
struct BasicTuningTable
{
    // A row's name, plus an optional member pointer through which write() mirrors the value into
    // one of the four gain properties.
    struct Parameter
    {
        const char *name;
        // The property the row's setters also store into; null for most rows.
        float BasicTuning::*property;
    };
    // Sized by RowCount, so every Row value indexes its own entry.
    static const Parameter rows[BasicTuning::RowCount];
};

// Entries must stay in the exact order of the Row enum. rows[AtcRatPitP] is entry 7,
// "ATC_RAT_PIT_P". A line added here but not in the enum shifts every later name onto the wrong
// setter.
const BasicTuningTable::Parameter BasicTuningTable::rows[BasicTuning::RowCount] = {
    {"ATC_RAT_RLL_P", &BasicTuning::m_rollaxisPGain},
    {"ATC_RAT_RLL_I", &BasicTuning::m_rollaxisIGain},
    {"ATC_RAT_RLL_D", nullptr},
    {"ATC_RAT_RLL_FLTE", nullptr},
    {"ATC_RAT_RLL_FLTD", nullptr},
    {"ATC_RAT_RLL_FLTT", nullptr},
    {"ATC_RAT_RLL_IMAX", nullptr},
    {"ATC_RAT_PIT_P", &BasicTuning::m_pitchaxisPGain},
    {"ATC_RAT_PIT_I", &BasicTuning::m_pitchaxisIGain},
    {"ATC_RAT_PIT_D", nullptr},
    {"ATC_RAT_PIT_FLTE", nullptr},
    {"ATC_RAT_PIT_FLTD", nullptr},
    {"ATC_RAT_PIT_FLTT", nullptr},
    {"ATC_RAT_PIT_IMAX", nullptr},
    {"ATC_RAT_YAW_P", nullptr},
    {"ATC_RAT_YAW_I", nullptr},
    {"ATC_RAT_YAW_D", nullptr},
    {"ATC_RAT_YAW_FLTE", nullptr},
    {"ATC_RAT_YAW_FLTD", nullptr},
    {"ATC_RAT_YAW_FLTT", nullptr},
    {"ATC_RAT_YAW_IMAX", nullptr},
    {"PSC_VELZ_P", nullptr},
    {"PSC_VELZ_I", nullptr},
    {"PSC_VELZ_D", nullptr},
    {"PSC_VELZ_FLTE", nullptr},
    {"PSC_VELZ_FLTD", nullptr},
    {"PSC_VELXY_P", nullptr},
    {"PSC_VELXY_I", nullptr},
    {"PSC_VELXY_D", nullptr},
    {"ATC_ACCEL_P_MAX", nullptr},
    {"ATC_ACCEL_R_MAX", nullptr},
    {"ATC_ACCEL_Y_MAX", nullptr},
    {"ACRO_Y_RATE", nullptr},
    {"ATC_SLEW_YAW", nullptr},
    {"ATC_RATE_P_MAX", nullptr},
    {"ATC_RATE_R_MAX", nullptr},
    {"ATC_RATE_Y_MAX", nullptr},
    {"ATC_ANG_RLL_P", nullptr},
    {"ATC_ANG_PIT_P", nullptr},
    {"ATC_ANG_YAW_P", nullptr},
    {"PSC_POSZ_P", nullptr},
    {"PSC_POSXY_P", nullptr},
    {"MOT_THST_EXPO", nullptr},
    {"MOT_BAT_VOLT_MAX", nullptr},
    {"MOT_BAT_VOLT_MIN", nullptr},
    {"MOT_SPIN_MAX", nullptr},
    {"MOT_PWM_MIN", nullptr},
    {"MOT_PWM_MAX", nullptr},
    {"MOT_THST_HOVER", nullptr},
    {"PSC_VELXY_IMAX", nullptr},
    {"INS_GYRO_FILTER", nullptr},
    {"INS_ACCEL_FILTER", nullptr},
    {"ATC_INPUT_TC", nullptr},
    {"PSC_ACCZ_P", nullptr},
    {"PSC_ACCZ_I", nullptr},
    {"PSC_ACCZ_D", nullptr},
    {"MOT_SPIN_ARM", nullptr},
    {"MOT_SPIN_MIN", nullptr},
    {"AUTOTUNE_AXES", nullptr},
    {"TUNE", nullptr},
    {"TUNE_MIN", nullptr},
    {"TUNE_MAX", nullptr},
};

BasicTuning *BasicTuning::s_instance = nullptr;

BasicTuning *BasicTuning::instance()
{
    // Built on first use with no parent; the QML engine takes it over and deletes it.
    if (!s_instance)
        s_instance = new BasicTuning();
    return s_instance;
}

BasicTuning::BasicTuning(QObject *parent)
    : QObject(parent)
{
}

BasicTuning::~BasicTuning()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

int BasicTuning::tuneValueOf(int index)
{
    // An index outside 0 to 35, such as -1 or 36, gives -1; setTuningType treats that as no
    // choice.
    return index >= 0 && index < kTuningOptionCount ? kTuneValues[index] : -1;
}

QString BasicTuning::parameterName(Row row)
{
    // An out-of-range row gives an empty QString rather than reading past the table.
    return row >= 0 && row < RowCount ? QString::fromLatin1(BasicTuningTable::rows[row].name) : QString();
}

bool BasicTuning::write(Row row, float value)
{
    const BasicTuningTable::Parameter &p = BasicTuningTable::rows[row];
    // NaN and infinities stop the write here, so neither the property nor the vehicle sees them.
    if (!std::isfinite(value)) {
        qWarning() << "Parameter not written, its value is no number:" << p.name << value;
        return false;
    }
    // Set directly, not through assign(), so no rollPitchAxis() signal is emitted. The property
    // keeps the value even when the parameter write below fails.
    if (p.property)
        this->*(p.property) = value;
    return ParamWrite::write(m_parameters, QString::fromLatin1(p.name), double(value));
}

double BasicTuning::read(Row row)
{
    // Looks the parameter up by name in the local tables; no request goes to the vehicle.
    return double(m_parameters.readFromDatabaseSt(QString::fromLatin1(BasicTuningTable::rows[row].name)).paramValue);
}

void BasicTuning::assign(float &property, float value)
{
    // NaN is unequal to everything, itself included: a change.
    if (property == value)
        return;
    // The signal fires only on a real change, which keeps QML bindings from re-evaluating on a
    // repeat of the same value.
    property = value;
    emit rollPitchAxis();
}

QString BasicTuning::setBasicTuningParameters(double inputTc, double rollP, double rollI,
                                              double pitchP, double pitchI, double climbP,
                                              double climbI, double climbD, double spinArm,
                                              double spinMin)
{
    struct Value { Row row; float value; };
    // Each argument is narrowed to float before the finite check. A double beyond float range,
    // e.g. 1e40, becomes infinity and refuses the whole set.
    const Value set[] = {{AtcInputTc, float(inputTc)}, {AtcRatRllP, float(rollP)},
                         {AtcRatRllI, float(rollI)}, {AtcRatPitP, float(pitchP)},
                         {AtcRatPitI, float(pitchI)}, {PscAcczP, float(climbP)},
                         {PscAcczI, float(climbI)}, {PscAcczD, float(climbD)},
                         {MotSpinArm, float(spinArm)}, {MotSpinMin, float(spinMin)}};
    // All or none: a set cut short would leave the vehicle half tuned.
    for (const Value &v : set)
        if (!std::isfinite(v.value))
            return LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("enterInput"));
    QVector<ParamWrite::Value> values;
    // Names come from the table, and values are widened back to double. The vehicle therefore gets
    // the float-rounded value, which matches what write() would send.
    for (const Value &v : set)
        values.append({parameterName(v.row), double(v.value)});
    // A value the vehicle's type of the parameter cannot take refuses the set.
    if (!ParamWrite::writeAll(m_parameters, values))
        return LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("enterInput"));
    return QStringLiteral("Basic Tuning parameters updated successfully.");
}

void BasicTuning::sendAutoTuneAxes(bool roll, bool pitch, bool yaw)
{
    // Bit flags: roll and yaw with no pitch give 1 + 4 = 5.
    write(AutotuneAxes, float((roll ? 1 : 0) + (pitch ? 2 : 0) + (yaw ? 4 : 0)));
}

void BasicTuning::setTuningType(int index)
{
    // Example: index 3 keeps and writes its table value. A later call with index 99 gets -1 and
    // writes that same kept value again.
    const int value = tuneValueOf(index);
    if (value >= 0)
        m_tuneChoice = value;
    // A knob that was never chosen is not set on a guess.
    if (m_tuneChoice < 0)
        return;
    write(Tune, float(m_tuneChoice));
}

QString BasicTuning::autoTuneOptionName(int index)
{
    if (index == 0)
        return QStringLiteral("None");
    // Index 2 gives the option name of channel 8. The range is not checked here.
    return RcOption::parameterName(index + kChannelOfIndex0);
}

void BasicTuning::setAutoTuneRCOptionValue(int index, QString value)
{
    bool ok = false;
    // Surrounding spaces are trimmed first, so " 3 " parses. Text that is not a number moves the
    // function with value 0.
    float number = value.trimmed().toFloat(&ok);
    if (!ok)
        number = 0;
    const int channel = index + kChannelOfIndex0;
    // Index 7 gives channel 13 and index -1 gives channel 5; both are ignored. Only index 0 or 1
    // to 6 reach the move.
    if (index != 0 && (channel < kFirstSwitchChannel || channel > kLastSwitchChannel))
        return;
    // Index 0 names no channel ("None" is no parameter): the move then only
    // clears.
    RcOption::move(m_parameters, kAutoTuneFunction, index == 0 ? 0 : channel, number);
}

int BasicTuning::findAutoTuneChannel()
{
    // Scans the vehicle's radio options for the AutoTune function; the saved settings are not
    // used.
    return RcOption::findChannel(m_parameters, kAutoTuneFunction);
}

void BasicTuning::storeAutoTuneRCxOption(int index)
{
    SettingsHandler *settings = SettingsHandler::getInstance();
    // The channel index is stored only once the option name is stored, so a failed first write
    // leaves neither key changed.
    if (!settings->writeKeyedValue(QString::fromLatin1(kOptionKey), autoTuneOptionName(index)))
        return;
    // Stored as the channel number, not the page index: index 3 is saved as 9.
    settings->writeKeyedValue(QString::fromLatin1(kIndexKey), index + kChannelOfIndex0);
}

int BasicTuning::getAutoTuneRCxOptionIndex()
{
    // Read without the settings instance, whose creation would write a
    // default file where there is none.
    if (!QFile::exists(SettingsHandler::settingsFileName()))
        return -1;
    // A static read that goes through no SettingsHandler instance.
    const QJsonValue v = SettingsHandler::keyedValue(QString::fromLatin1(kIndexKey));
    if (v.isUndefined())
        return -7;
    // The stored channel is turned back into a page index: 9 becomes 3. A value that is not an
    // integer reads as 0 and becomes -6.
    return v.toInt(0) - kChannelOfIndex0;
}

QString BasicTuning::getAutoTuneRCxOptionTitle()
{
    // toString() on a missing key gives an empty QString.
    return SettingsHandler::keyedValue(QString::fromLatin1(kOptionKey)).toString();
}
