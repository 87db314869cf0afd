#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include "ParamWrite.h"
#include "PumpSettingsStore.h"

class ParamConfirmation;
#include "ReadDatabase.h"

// The crop sprayer's set-up: spraying on or off, the pump (SERVO9) and
// spinner (SERVO10) outputs with their PWM limits, the spinner and
// minimum-speed values, the sprayer's and the motor emergency stop's radio
// channels, the pump switch and the flow meter, which the vehicle reports
// through its second battery monitor (BATT2_...): its counter is the time
// remaining of battery 1's BATTERY_STATUS. One object for the process
// (instance(); the QML singleton is the same object). GUI thread.
//
// Every write is the one parameter write (ParamWrite): PARAM_SET, then the
// tables; a value that is no finite number writes nothing.
class SprayingConfiguration : public QObject
{
    Q_OBJECT
public:
    static SprayingConfiguration *instance();
    ~SprayingConfiguration() override;

    Q_INVOKABLE void setParamToEnableSpray(float value);
    // Writes SERVO9_FUNCTION = value and keeps the value (truncated) as the
    // pump function when it was sent.
    Q_INVOKABLE void setServoAsPump(int value);
    // The value last written by setServoAsPump; -1 before the first. The fly
    // view's sprayer override uses it as an RC channel index: it must range
    // check it (0 to 17) first.
    Q_INVOKABLE int pumpFunction() const { return m_pumpFunction; }
    Q_INVOKABLE void setServoAsSprayingPumpMinValue(float value);
    Q_INVOKABLE void setServoAsSprayingPumpMaxValue(float value);
    Q_INVOKABLE void setServoAsSpinner(float value);
    Q_INVOKABLE void setServoAsSprayingSpinnerMinValue(float value);
    Q_INVOKABLE void setServoAsSprayingSpinnerMaxValue(float value);
    Q_INVOKABLE void setSpraySpinner(float value);
    Q_INVOKABLE void setSpraySpeedMin(float value);
    Q_INVOKABLE void setBattAmp(float value);
    // BATT2_CAPACITY = litres x 1000 (type 2).
    Q_INVOKABLE void setBattCapacityParamValue(int value);

    // ---- pump and flow meter ----
    Q_INVOKABLE void setSelectedLitre(int litres) { m_selectedLitres = litres; }
    Q_INVOKABLE int selectedLitre() const { return m_selectedLitres; }
    // 1: the flow counter is kept as the reading at on, SPRAY_PUMP_RATE 100
    // and SPRAY_PUMP_MIN 100 (the test values); anything else: the reading
    // at off, and the operator's rate and minimum given back (both type 2).
    // Then DO_SPRAYER with `value` as param1.
    //
    // The operator's rate and minimum are kept at the first Pump On, from
    // the vehicle's reports, for its drone id in the station's store
    // (PumpSettingsStore) and, without an id, for this link only; a second
    // Pump On keeps nothing new. Pump Off writes them once per Pump On on a
    // link; they stay kept until the vehicle reports them again (Pump Off's
    // writes echoed, or set another way), so a reconnect or a restart
    // between On and Off, or an Off the vehicle never took, loses nothing.
    //
    // Pump On's test values and Pump Off's given-back values are one press
    // with the DO_SPRAYER; what the press came to follows the vehicle's
    // state, told to the page by pumpOutcome() each time it changes:
    // - a setting that switches the sprayer off (SPRAY_ENABLE at 0, or a
    //   vehicle with no SPRAY_ENABLE at all) is named, with the pump not
    //   running, for as long as the vehicle reports it so; Pump On then
    //   writes no test rate (nothing would run at it), and the vehicle's yes
    //   to the command gets those words beside it on the station's line;
    // - of the writes: "not confirmed" while the vehicle said nothing of a
    //   name since it left (an echo lost), "not taken" once it answered with
    //   another value (or a write never left, or the vehicle lacks the
    //   name), the success only when it echoed every one. A success holds
    //   while the vehicle holds those values and leaves when it stops; a
    //   later answer to a name not confirmed makes the words anew.
    // What was not wholly taken is also said on the station's line. A Pump
    // Off not wholly taken keeps the values for the next Pump Off.
    //
    // With the vehicle armed it runs only on the operator's Yes to a
    // question shown in that state (`askedIn`: WriteEffects.questionState()
    // at the question); without one, or with the state moved since (the
    // vehicle disarmed, restarted, another vehicle), nothing is sent and
    // the station's line says why. Pump Off writes back only the names
    // the vehicle still holds at the test value: one another station set
    // after Pump On keeps that station's value, said on the line.
    Q_INVOKABLE void makeSprayerOnOff(int value, const QString &askedIn = QString());
    // What is kept for the vehicle on the link: {name: value}, empty when
    // nothing is.
    Q_INVOKABLE QVariantMap keptPumpSettings() const;
    // Words for what the station's store holds for this vehicle but cannot
    // give back (a file cut short or unreadable, kept for another drone, a
    // name that is no pump setting, a value outside its range); empty when
    // nothing is amiss.
    Q_INVOKABLE QString keptPumpProblem() const;
    // The vehicle reports the test values (both 100) now.
    Q_INVOKABLE bool vehicleHoldsPumpTest() const;
    // The flow meter's new scale: litres x 1000 / (off - on) x the current
    // BATT2_AMP_PERVLT, written and kept. Nothing is written and false is
    // returned unless litres > 0, off - on > 0 and the new scale is finite
    // and above 0: equal readings, an off before the on, a reset counter or
    // a current scale of 0 would give the vehicle infinity or a scale that
    // measures nothing.
    Q_INVOKABLE bool calculateAmpPerVolt();
    Q_INVOKABLE void setNewAmpperVolt(float value) { m_newAmpPerVolt = value; }
    Q_INVOKABLE float getNewAmpperVolt() const { return m_newAmpPerVolt; }
    // The flow counter readings at the last on and off.
    Q_INVOKABLE float readingAtOn() const { return m_readingAtOn; }
    Q_INVOKABLE float readingAtOff() const { return m_readingAtOff; }

    // ---- radio channels ----
    // The channel, 1 to 16, whose option holds the sprayer (15) or the
    // motor emergency stop (31); -1 when none does.
    Q_INVOKABLE int findRCChannelWithValue15();
    Q_INVOKABLE int findRCChannelWithValue31();
    // Moves the sprayer switch (15) or the motor emergency stop (31) to
    // `channel` through the shared radio-option move: its present channel
    // is cleared, then `value` (a number text; 0 when it is none) is written
    // to the channel's option. Channel 0 (no channel) only clears.
    Q_INVOKABLE void setRCOptionValue(int channel, QString value);
    Q_INVOKABLE void setMotorEmergRCOptionValue(int channel, QString value);
    // The sprayer switch's channel remembered in the settings file:
    // "Spraying_RCx_OPTION" (its option name) and "Spraying_ChannIndex".
    Q_INVOKABLE void storeRCxOption(int channel);
    // The remembered option name; empty when none.
    Q_INVOKABLE QString getRCxOptionTitle();
    // The remembered channel; -1 when none.
    Q_INVOKABLE int getRCxOptionIndex();

signals:
    // What keptPumpSettings() or vehicleHoldsPumpTest() answer may have changed.
    void keptPumpChanged();
    // What the last Pump On or Off came to, in words (empty: nothing of it
    // holds any more): `taken` only when the vehicle confirmed every write
    // and nothing switches the sprayer off.
    void pumpOutcome(const QString &words, bool taken);

private:
    explicit SprayingConfiguration(QObject *parent = nullptr);
    QVector<ParamWrite::Value> keptPump() const;
    PumpSettingsStore::Reading readKeptPump() const;
    void followPumpReport(const QString &name);
    void storeUnkeptPump();
    // The writes of one Pump On or Off, followed to the vehicle's word.
    void beginPumpWrites(bool on);
    void pumpWritesReported(const QString &message);
    // The setting that switches the sprayer off on the vehicle now, and its
    // value as reported (empty: the vehicle has no such setting); an empty
    // name when none does.
    static QString sprayerOffSetting(QString *value);
    QString pressWords(bool *taken) const;
    // Says the press's words again when the vehicle's reports changed them.
    void followPress(const QString &name);
    void sayPress();
    static SprayingConfiguration *s_instance;

    void moveOption(int function, int channel, const QString &value);

    int m_pumpFunction = -1;
    int m_selectedLitres = 0;
    float m_newAmpPerVolt = 0;
    float m_readingAtOn = 0;
    float m_readingAtOff = 0;
    // The vehicle's own pump settings while a flow calibration runs the pump
    // at full rate, for a vehicle whose drone id the station has not (yet):
    // this link's only. Empty when none are kept here.
    QVector<ParamWrite::Value> m_pumpBeforeOn;
    // Pump Off gave them back on this link since the last Pump On.
    bool m_pumpGivenBack = false;
    // The outcome of the pump writes of the last press; which press it was.
    ParamConfirmation *m_pumpWrites = nullptr;
    bool m_pumpWritesOn = false;
    // The last Pump On or Off and what the vehicle said of it since.
    struct PumpPress
    {
        bool active = false;
        bool on = false;
        // The setting that kept the sprayer off at the press.
        QString offName;
        // Its writes, those that left, and those the vehicle answered since.
        QVector<ParamWrite::Value> sent;
        QSet<QString> left;
        QSet<QString> answered;
        // Their wait is over: their words are due.
        bool writesDue = false;
        // Once every write was confirmed, the words hold only while the
        // vehicle holds the values.
        bool confirmed = false;
        // The DO_SPRAYER's own end is on the station's line; the words the
        // line has of this press beside it.
        bool commandEnded = false;
        QString onLine;
        QString said;
    };
    // Which press a command's end belongs to.
    int m_pressSerial = 0;
    PumpPress m_press;
    ReadDatabase m_parameters;
};
