#pragma once

#include <QObject>
#include <QString>

#include "ReadDatabase.h"

// The multicopter tuning pages' back end: the attitude rate, angle,
// velocity, position and motor parameters one at a time, the basic page's
// ten as one set, the in-flight tuning knob (TUNE, TUNE_MIN, TUNE_MAX), the
// AutoTune axes and the AutoTune switch channel. One object for the process
// (instance(); the QML singleton is the same object). GUI thread.
//
// Every parameter is one row of a single table (BasicTuning.cpp): its name
// and, for the four basic rate gains, the property its setter also stores
// (without a signal). The named setters and getters below only pick a row;
// where two setters share a parameter they pick the same row, so they write
// the same PARAM_SET. A write is the one parameter write (ParamWrite):
// PARAM_SET, then the tables; a value that is no finite number writes
// nothing. Getters read the tables: a parameter the vehicle lacks reads 0.
class BasicTuning : public QObject
{
    Q_OBJECT
    // Assigning one of the four emits rollPitchAxis() only when the value
    // changes (NaN on either side counts as a change); the setters of the
    // rate gains store into them silently.
    Q_PROPERTY(float rollaxisPGain READ rollaxisPGain WRITE assignRollaxisPGain NOTIFY rollPitchAxis)
    Q_PROPERTY(float rollaxisIGain READ rollaxisIGain WRITE assignRollaxisIGain NOTIFY rollPitchAxis)
    Q_PROPERTY(float pitchaxisPGain READ pitchaxisPGain WRITE assignPitchaxisPGain NOTIFY rollPitchAxis)
    Q_PROPERTY(float pitchaxisIGain READ pitchaxisIGain WRITE assignPitchaxisIGain NOTIFY rollPitchAxis)
public:
    // Rows of the parameter table: steps 1 to 49 of the advance page in step
    // order, then the rest.
    enum Row {
        AtcRatRllP, AtcRatRllI, AtcRatRllD, AtcRatRllFlte, AtcRatRllFltd, AtcRatRllFltt, AtcRatRllImax,
        AtcRatPitP, AtcRatPitI, AtcRatPitD, AtcRatPitFlte, AtcRatPitFltd, AtcRatPitFltt, AtcRatPitImax,
        AtcRatYawP, AtcRatYawI, AtcRatYawD, AtcRatYawFlte, AtcRatYawFltd, AtcRatYawFltt, AtcRatYawImax,
        PscVelzP, PscVelzI, PscVelzD, PscVelzFlte, PscVelzFltd, PscVelxyP, PscVelxyI, PscVelxyD,
        AtcAccelPMax, AtcAccelRMax, AtcAccelYMax, AcroYRate, AtcSlewYaw, AtcRatePMax, AtcRateRMax,
        AtcRateYMax, AtcAngRllP, AtcAngPitP, AtcAngYawP, PscPoszP, PscPosxyP,
        MotThstExpo, MotBatVoltMax, MotBatVoltMin, MotSpinMax, MotPwmMin, MotPwmMax, MotThstHover,
        PscVelxyImax, InsGyroFilter, InsAccelFilter,
        AtcInputTc, PscAcczP, PscAcczI, PscAcczD, MotSpinArm, MotSpinMin,
        AutotuneAxes, Tune, TuneMin, TuneMax,
        RowCount
    };
    Q_ENUM(Row)

    // The in-flight tuning knob's choices: index -> TUNE value.
    static constexpr int kTuningOptionCount = 36;
    static int tuneValueOf(int index);
    // The same for the page: the TUNE value of a choice, -1 for no choice.
    Q_INVOKABLE int tuningOptionValue(int index) const { return tuneValueOf(index); }

    static BasicTuning *instance();
    ~BasicTuning() override;

    static QString parameterName(Row row);

    float rollaxisPGain() const { return m_rollaxisPGain; }
    float rollaxisIGain() const { return m_rollaxisIGain; }
    float pitchaxisPGain() const { return m_pitchaxisPGain; }
    float pitchaxisIGain() const { return m_pitchaxisIGain; }
    void assignRollaxisPGain(float value) { assign(m_rollaxisPGain, value); }
    void assignRollaxisIGain(float value) { assign(m_rollaxisIGain, value); }
    void assignPitchaxisPGain(float value) { assign(m_pitchaxisPGain, value); }
    void assignPitchaxisIGain(float value) { assign(m_pitchaxisIGain, value); }

    // ---- single-parameter setters, by step of the advance page ----
    Q_INVOKABLE void setRCRollPGains(float v) { write(AtcRatRllP, v); }
    Q_INVOKABLE void setRCRollIGains(float v) { write(AtcRatRllI, v); }
    Q_INVOKABLE void setAttitudeRollAxisDGain(float v) { write(AtcRatRllD, v); }
    Q_INVOKABLE void setRollaxisErrorFreq(float v) { write(AtcRatRllFlte, v); }
    Q_INVOKABLE void setRollaxisderivativeFreq(float v) { write(AtcRatRllFltd, v); }
    Q_INVOKABLE void setAttitudeFltt(float v) { write(AtcRatRllFltt, v); }
    Q_INVOKABLE void setRollaxisTargetFreq(float v) { write(AtcRatRllFltt, v); }
    Q_INVOKABLE void setAttitudeRollAxisIGain(float v) { write(AtcRatRllImax, v); }
    Q_INVOKABLE void setRCPitchPGain(float v) { write(AtcRatPitP, v); }
    Q_INVOKABLE void setRCPitchIGains(float v) { write(AtcRatPitI, v); }
    Q_INVOKABLE void setAttitudePitchAxisDGain(float v) { write(AtcRatPitD, v); }
    Q_INVOKABLE void setPitchaxisErrorFreq(float v) { write(AtcRatPitFlte, v); }
    Q_INVOKABLE void setPITRate(float v) { write(AtcRatPitFltd, v); }
    Q_INVOKABLE void setPitchaxisderivativeFreq(float v) { write(AtcRatPitFltd, v); }
    Q_INVOKABLE void setPitchaxisTargetFreq(float v) { write(AtcRatPitFltt, v); }
    Q_INVOKABLE void setAttitudePitchAxisIGain(float v) { write(AtcRatPitImax, v); }
    Q_INVOKABLE void setAttitudeYawAxisPGain(float v) { write(AtcRatYawP, v); }
    Q_INVOKABLE void setAttitudeYawAxisIGain(float v) { write(AtcRatYawI, v); }
    Q_INVOKABLE void setAttitudeYawAxisDGain(float v) { write(AtcRatYawD, v); }
    Q_INVOKABLE void setYawaxisErrorFreq(float v) { write(AtcRatYawFlte, v); }
    Q_INVOKABLE void setYawaxisderivativeFreq(float v) { write(AtcRatYawFltd, v); }
    Q_INVOKABLE void setyawaxisTargetFreq(float v) { write(AtcRatYawFltt, v); }
    Q_INVOKABLE void setAttitudeYawAxisIMaxGain(float v) { write(AtcRatYawImax, v); }
    Q_INVOKABLE void setVelocityControllerPGain(float v) { write(PscVelzP, v); }
    Q_INVOKABLE void setVelocityControllerIGain(float v) { write(PscVelzI, v); }
    Q_INVOKABLE void setVelocityControllerDGain(float v) { write(PscVelzD, v); }
    Q_INVOKABLE void setVelocityErrorFilter(float v) { write(PscVelzFlte, v); }
    Q_INVOKABLE void setVelocityInputFltrforDTerm(float v) { write(PscVelzFltd, v); }
    Q_INVOKABLE void setVelocityPGain(float v) { write(PscVelxyP, v); }
    Q_INVOKABLE void setVelocityIGain(float v) { write(PscVelxyI, v); }
    Q_INVOKABLE void setVelocityDGain(float v) { write(PscVelxyD, v); }
    Q_INVOKABLE void setStabilizeAccelMaxPitch(float v) { write(AtcAccelPMax, v); }
    Q_INVOKABLE void setStabilizeAccelMaxRoll(float v) { write(AtcAccelRMax, v); }
    Q_INVOKABLE void setStabilizeAccelMaxYaw(float v) { write(AtcAccelYMax, v); }
    Q_INVOKABLE void setAcroYawRate(float v) { write(AcroYRate, v); }
    Q_INVOKABLE void setSlewYawRate(float v) { write(AtcSlewYaw, v); }
    Q_INVOKABLE void setRatePMax(float v) { write(AtcRatePMax, v); }
    Q_INVOKABLE void setRateRMax(float v) { write(AtcRateRMax, v); }
    Q_INVOKABLE void setRateYMax(float v) { write(AtcRateYMax, v); }
    Q_INVOKABLE void setStabilizeRollP(float v) { write(AtcAngRllP, v); }
    Q_INVOKABLE void setStabilizePitchP(float v) { write(AtcAngPitP, v); }
    Q_INVOKABLE void setStabilizeYawP(float v) { write(AtcAngYawP, v); }
    Q_INVOKABLE void setPSCPosZP(float v) { write(PscPoszP, v); }
    Q_INVOKABLE void setPositionPGain(float v) { write(PscPosxyP, v); }
    Q_INVOKABLE void setMotorThrustExpoValue(double v) { write(MotThstExpo, float(v)); }
    Q_INVOKABLE void setMotThrust(float v) { write(MotThstExpo, v); }
    Q_INVOKABLE void setMaxVoltCompensationValue(double v) { write(MotBatVoltMax, float(v)); }
    Q_INVOKABLE void setMinVoltCompensationValue(double v) { write(MotBatVoltMin, float(v)); }
    Q_INVOKABLE void setMotorSpinMaxValue(double v) { write(MotSpinMax, float(v)); }
    Q_INVOKABLE void setMotorMinPWMValue(double v) { write(MotPwmMin, float(v)); }
    Q_INVOKABLE void setMotorMaxPWMValue(double v) { write(MotPwmMax, float(v)); }
    Q_INVOKABLE void setMotorThrustHoverValue(double v) { write(MotThstHover, float(v)); }
    Q_INVOKABLE void setVelocityIMAXGain(float v) { write(PscVelxyImax, v); }
    Q_INVOKABLE void setGyroFilter(float v) { write(InsGyroFilter, v); }
    Q_INVOKABLE void setAccelFilter(float v) { write(InsAccelFilter, v); }

    // ---- getters: the value in the tables ----
    Q_INVOKABLE double getRCATCRATRLLPChannels() { return read(AtcRatRllP); }
    Q_INVOKABLE double getRCATCRATRLLIChannels() { return read(AtcRatRllI); }
    Q_INVOKABLE double getAttitudeRollAxisDGain() { return read(AtcRatRllD); }
    Q_INVOKABLE double getRCATCRATPITPChannels() { return read(AtcRatPitP); }
    Q_INVOKABLE double getRCATCRATPITIChannels() { return read(AtcRatPitI); }
    Q_INVOKABLE double getAttitudePitchAxisDGain() { return read(AtcRatPitD); }
    Q_INVOKABLE double getAttitudeYawAxisPGain() { return read(AtcRatYawP); }
    Q_INVOKABLE double getAttitudeYawAxisIGain() { return read(AtcRatYawI); }
    Q_INVOKABLE double getAttitudeYawAxisDGain() { return read(AtcRatYawD); }
    Q_INVOKABLE double getStabilizeRollP() { return read(AtcAngRllP); }
    Q_INVOKABLE double getStabilizePitchP() { return read(AtcAngPitP); }
    Q_INVOKABLE double getStabilizeYawP() { return read(AtcAngYawP); }
    Q_INVOKABLE double getRCFeelRollPitchValue() { return read(AtcInputTc); }
    Q_INVOKABLE double getClimbSensitivityPValue() { return read(PscAcczP); }
    Q_INVOKABLE double getClimbSensitivityIValue() { return read(PscAcczI); }
    Q_INVOKABLE double getClimbSensitivityDValue() { return read(PscAcczD); }
    Q_INVOKABLE double getMotorSpinArm() { return read(MotSpinArm); }
    Q_INVOKABLE double getMotorSpinMin() { return read(MotSpinMin); }
    // Getters without a result: a lookup that no page uses.
    Q_INVOKABLE void getRollaxisErrorFreq() { read(AtcRatRllFlte); }
    Q_INVOKABLE void getRollaxisderivativeFreq() { read(AtcRatRllFltd); }
    Q_INVOKABLE void getRollaxisTargetFreq() { read(AtcRatRllFltt); }
    Q_INVOKABLE void getAttitudeRollAxisIGain() { read(AtcRatRllImax); }
    Q_INVOKABLE void getPitchaxisErrorFreq() { read(AtcRatPitFlte); }
    Q_INVOKABLE void getPitchaxisderivativeFreq() { read(AtcRatPitFltd); }
    Q_INVOKABLE void getPitchaxisTargetFreq() { read(AtcRatPitFltt); }
    Q_INVOKABLE void getAttitudePitchAxisIGain() { read(AtcRatPitImax); }
    Q_INVOKABLE void getYawaxisErrorFreq() { read(AtcRatYawFlte); }
    Q_INVOKABLE void getYawaxisderivativeFreq() { read(AtcRatYawFltd); }
    Q_INVOKABLE void getYawaxisTargetFreq() { read(AtcRatYawFltt); }
    Q_INVOKABLE void getAttitudeYawAxisIMaxGain() { read(AtcRatYawImax); }
    Q_INVOKABLE void getStabilizeAccelMaxPitch() { read(AtcAccelPMax); }
    Q_INVOKABLE void getStabilizeAccelMaxRoll() { read(AtcAccelRMax); }
    Q_INVOKABLE void getStabilizeAccelMaxYaw() { read(AtcAccelYMax); }
    Q_INVOKABLE void getPositionPGain() { read(PscPosxyP); }

    // The basic page's ten values, written in argument order: ATC_INPUT_TC,
    // ATC_RAT_RLL_P, ATC_RAT_RLL_I, ATC_RAT_PIT_P, ATC_RAT_PIT_I, PSC_ACCZ_P,
    // PSC_ACCZ_I, PSC_ACCZ_D, MOT_SPIN_ARM, MOT_SPIN_MIN; the properties are
    // left alone. All ten are checked first: when one is no finite number,
    // nothing is written and the "enterInput" text returned; otherwise the
    // success text, link or no link.
    Q_INVOKABLE QString setBasicTuningParameters(double inputTc, double rollP, double rollI,
                                                 double pitchP, double pitchI, double climbP,
                                                 double climbI, double climbD, double spinArm,
                                                 double spinMin);

    // ---- in-flight tuning and AutoTune ----
    // AUTOTUNE_AXES: roll 1 + pitch 2 + yaw 4.
    Q_INVOKABLE void sendAutoTuneAxes(bool roll, bool pitch, bool yaw);
    Q_INVOKABLE void setautoTune(float value) { write(AutotuneAxes, value); }
    // Index 0 to 35 of the tuning choices: keeps its TUNE value as the
    // choice and writes it. Any other index writes the choice kept before,
    // and nothing while none has been kept.
    Q_INVOKABLE void setTuningType(int index);
    Q_INVOKABLE void setTune(float value) { write(Tune, value); }
    Q_INVOKABLE void setTuneMin(float value) { write(TuneMin, value); }
    Q_INVOKABLE void setTuneMax(float value) { write(TuneMax, value); }
    Q_INVOKABLE void getTuneMin() { read(TuneMin); }
    Q_INVOKABLE void getTuneMax() { read(TuneMax); }

    // The AutoTune switch: index 1 to 6 is RC channel 7 to 12, 0 none.
    // "RC<index + 6>_OPTION", or "None" for 0 (no parameter).
    static QString autoTuneOptionName(int index);
    // Moves the AutoTune function (17) to the channel of `index`, through
    // the shared radio-option move: the channel holding it now is cleared
    // first, so the vehicle never has two switches; index 0 only clears.
    // The value text as a number (0 when it is none).
    Q_INVOKABLE void setAutoTuneRCOptionValue(int index, QString value);
    // Where the vehicle has the AutoTune function: the first channel 1 to 16
    // whose option holds 17, else -1. The page's only source for its switch.
    Q_INVOKABLE int findAutoTuneChannel();
    // Remembers the switch in the settings file: "AutoTune_RCx_OPTION" (the
    // option name) and "AutoTune_ChannIndex" (index + 6), each changed in
    // place or appended.
    Q_INVOKABLE void storeAutoTuneRCxOption(int index);
    // The remembered index: -1 without a settings file, -7 when no element
    // holds the key. A file of an older station may still hold it; no page
    // takes the switch from it any longer (the vehicle's options are the
    // one source).
    Q_INVOKABLE int getAutoTuneRCxOptionIndex();
    // The remembered option name; empty when there is none.
    Q_INVOKABLE QString getAutoTuneRCxOptionTitle();

signals:
    void rollPitchAxis();

private:
    friend struct BasicTuningTable;
    explicit BasicTuning(QObject *parent = nullptr);
    static BasicTuning *s_instance;

    bool write(Row row, float value);
    double read(Row row);
    void assign(float &property, float value);

    ReadDatabase m_parameters;
    float m_rollaxisPGain = 0;
    float m_rollaxisIGain = 0;
    float m_pitchaxisPGain = 0;
    float m_pitchaxisIGain = 0;
    int m_tuneChoice = -1; // no choice kept yet
};
