#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <functional>

#include "ParamMetaData.h"
#include "ParamWrite.h"
#include "ReadDatabase.h"

class ParamConfirmation;

// What a write does to the vehicle beyond setting its value: the one
// judgement the one sender of PARAM_SET (ParamSender) and the one command
// path (CommandSender) consult for every write when it leaves, whatever its
// source (a page's Update, a field, a chooser, a file, a kept store, a
// follow-up step). For ArduPilot and PX4 both.
//
// Guarded by rule, from each autopilot's own documentation, converted to its
// facts alone by tools/pdef2meta and shipped with the station
// (resources/localFiles/paramfacts: ArduCopter, Rover, PX4) and chosen by
// the vehicle's kind (its heartbeat's autopilot and type). Every documented
// parameter is guarded but a short list of families known to be harmless
// when switched off (the on-screen display, logging, notification lights,
// cameras and mounts, relays, the simulator, scripts, the pump, tuning,
// learning offsets in flight, a board's pins, the external rangefinders and
// proximity sensors, which their own pages switch); for the
// others the rules read:
// - a value label that leaves less of the function ("Disabled", "None",
//   "Unassigned" below "Warning only" and "Report Only", below any other
//   label), a label "Reversed", a label that leaves the radio ("RC only" to
//   "MAVLink only");
// - a bitmask's bits: a cleared bit switches its part off (bit 0 "All"
//   standing for every bit), a set exception bit ("Continue if...",
//   "Disable...", "Ignore...") lets a protection give way; clearing an
//   exception makes the protection act and asks nothing;
// - a protective threshold (a failsafe's, the fence's, a battery level)
//   taken from a value to 0, which the autopilots read as off;
// - the restart flag.
// The effect is named by the function's family: a sensor, the estimator or
// an input switched off (SensorOff), a stick, mode switch or the radio
// unmapped, reversed or given up (InputLost), any other protection turned
// off or weakened (ProtectionOff). Where no documentation of the kind is
// shipped (a plane, a sub) the station's own table names its protective
// parameters and the value that turns each off; the value labels the
// station keeps for those kinds (StationParamFacts) judge as the shipped
// ones do where they list the name.
//
// Beside those, the station's own knowledge:
// - Restart: a command that stops or restarts the vehicle (reboot, the
//   parameter reset). Refused while the vehicle is armed; asked otherwise.
// - Function: a value that gives a radio channel or an output a function
//   (RCn_OPTION, FLTMODE_CH/MODE_CH, RSSI_CHANNEL, RCMAP_*, RC_MAP_*,
//   SERVOn_FUNCTION, PWM_MAIN/AUX_FUNCn) where the vehicle's values already
//   give it another one. Clearing an output that drives a motor no other
//   output drives (SERVOn_FUNCTION 33 -> 0, PWM_MAIN_FUNCn 101 -> 0) takes
//   it off; removing the motor emergency stop from the radio turns it off.
// - Identity: the vehicle's system id (SYSID_THISMAV, MAV_SYS_ID).
// - StationCut: this station no longer heard or heeded: SYSID_ENFORCE with
//   SYSID_MYGCS another station's id, a serial port's MAVLink given up.
// - Frame: another frame class or type (FRAME_CLASS, FRAME_TYPE, a plane's
//   Q_ kin and its VTOL motors, Q_ENABLE; PX4's SYS_AUTOSTART): the outputs
//   mix for another frame.
// - Port: a serial port's protocol (SERIALn_PROTOCOL; PX4's MAV_n_CONFIG,
//   GPS_n_CONFIG, RC_PORT_CONFIG, TEL_*_CONFIG): what is wired there is no
//   longer understood.
// - RestartNeeded: a value that takes effect only at the next start; said
//   once after one of the above in its question, never asked alone (the
//   restart itself is asked when it comes).
// - Order: a value that breaks an order the autopilot relies on (low above
//   critical battery levels, motor spin, battery voltage, motor PWM and RC
//   ranges, servo output PWM ranges, fence altitudes; PX4's battery
//   thresholds, cell voltages and output PWM ranges), and the compass
//   priority (COMPASS_PRIOn_ID): changed while the vehicle is armed, or one
//   compass listed in two places.
//   Never sent, whatever the answer: no question makes it sound.
// A value the vehicle already holds does nothing and needs nothing.
//
// Judged on the values at the moment of the call: for the name judged, the
// vehicle's own reported value, always; for every other name, the values a
// write of the same set or one still awaiting its echo is about to give
// (`Lookup`). The words name the effect ("turns off the battery monitor
// (BATT_MONITOR)"); a question shows them and the consent holds them
// (WriteConsent), so a consent counts only while the effect is the one the
// operator read.
namespace WriteEffects {

enum class Kind {
    None,
    Restart,
    ProtectionOff,
    SensorOff,
    InputLost,
    StationCut,
    Function,
    Identity,
    Frame,
    Port,
    RestartNeeded,
    Order
};

struct Effect
{
    Kind kind = Kind::None;
    QString words;
    // A value that only waits for the next start changes nothing until
    // then, and that start is the operator's own, itself asked (Restart):
    // its words go with any other effect's question, it asks nothing alone.
    bool needsConsent() const
    {
        return kind != Kind::None && kind != Kind::Order && kind != Kind::RestartNeeded;
    }
    bool refused() const { return kind == Kind::Order; }
};

// A value the vehicle holds or is about to hold; false when it has none.
using Lookup = std::function<bool(const QString &name, double *value)>;

// Whose documentation judges a vehicle: its autopilot and its type. Plane
// and Sub have no shipped documentation: their facts are the station's own
// table (StationParamFacts), value labels only.
enum class Documentation { Copter, Rover, Px4, Plane, Sub, None };
Documentation documentationOf(uint8_t autopilot, uint8_t type);
// The vehicle's on the link (None before its first heartbeat).
Documentation vehicleDocumentation();
// The facts of the kind: the shipped documentation's, the station's own
// table for a plane and a sub (empty for None). The one source of what a
// value means and of a name's range, unit and read-only mark: the pages,
// their fields, the choosers, the dashboard, the full editor
// (AdvanceSetting::documented) and this judgement read it alike.
const ParamMetaData &facts(Documentation kind);
// The unit the kind's documentation writes for the name ("V", "cm", "s",
// "m/s"), as written; empty where it gives none, or where it lists the
// value's bits: a mask is no quantity.
QString unitOf(Documentation kind, const QString &name);
// The one way a value is said beside its parameter's name: its number
// text as the parameter carries it (ParamValueCodec::text), followed by
// the documented unit where there is one ("10.5 V", "1500 cm", "5 s").
QString withUnit(Documentation kind, const QString &name, const QString &number);
// The same for the vehicle on the link (no unit before its first heartbeat).
QString withUnit(const QString &name, const QString &number);
// False for a parameter of the families known to be harmless off.
bool guarded(const QString &name, const QString &group);
// A documented value label's level: 0 the function off, 1 a warning
// alone, 2 the function.
int labelLevel(const QString &label);
// Whether a bit's label names an exception to a protection.
bool exceptionBit(const QString &label);
// The documented label of a value ("" for none).
QString labelOf(const ParamMetaRecord &record, double value);

// The judgement itself: `values` gives every name's value as it will
// stand, the judged name's the vehicle's own.
Effect judge(Documentation kind, const QString &name, double value, const Lookup &values);
Effect ofParam(const QString &name, double value, const Lookup &values);
// The vehicle's reported values, with the writes still awaiting their echo
// (the tables show them) and a page's set (setPending) in front: what the
// OTHER names of a write will stand at. ofParam never takes the judged
// name's own value from here.
Lookup vehicleValues();
// The values a page's Update is about to send, in front of the vehicle's
// while it sends them (WriteEffectsModel::beginSet).
void setPending(const QHash<QString, double> &values);
// A set's values in front of vehicleValues(): each value of a set judged
// against the others as they will stand.
Lookup withSet(const QVector<ParamWrite::Value> &set);
// ofParam against vehicleValues().
Effect ofParam(const QString &name, double value);
// The graver of two judgements of one write: a refusal over a question, a
// question over what asks nothing, a restart needed over nothing.
Effect graver(const Effect &a, const Effect &b);

// A set that leaves one row at a time and asks once, at its end, about the
// rows that wait for the operator's answer (a parameter file). After the
// answer each waiting row has landed (Yes) or stayed back (No), so every
// row is judged against both ways the set may stand:
// - afterYes: every row that can land (a name the vehicle reported, a
//   write not refused), the last row of a name standing;
// - afterNo: the same without the rows that wait.
// A row waits when its effect needs a consent in either. A row that is
// sound only while a waiting row lands waits with it (found again until no
// row is added): after a No nothing that went out has an effect nobody was
// asked about, and every row the question names is still unsent until the
// answer. `keptBack`: rows held when they left, beyond this plan (the
// vehicle changed meanwhile), which stay back too.
struct RowSet
{
    Lookup afterYes;
    Lookup afterNo;
    QVector<bool> waits; // by row
    // The rows refused as the set may stand ("NAME\nVALUE"): left out of
    // both ways it stands, and refused so when they leave.
    QHash<QString, Effect> refused;
};
RowSet planRows(const QVector<ParamWrite::Value> &rows, const QVector<bool> &keptBack = {});
// A row of such a set as it leaves: the gravest of its judgements against
// afterYes, afterNo and the values as they stand now (the rows before it
// sent, the rows after it not yet); an order only as the set will stand,
// as writeAll judges one.
Effect ofRow(const QString &name, double value, const RowSet &rows);
// Commands by their own number and parameters.
Effect ofCommand(int command, const std::array<float, 7> &params);
// The command path's judgement (installed as LinkHooks::judgeCommand): a
// command with an effect, named `what`, refused while the vehicle is armed,
// otherwise left to go only with the operator's consent to that effect
// (used up when `take`). Empty when it may leave; else the refusal's words.
QString commandRefusal(int command, const std::array<float, 7> &params, const QString &what,
                       bool take);

// The words a refusal says: the write and its effect.
QString refusalText(const QString &name, double value, const Effect &effect);
// The words of a write held for the operator's answer (said once, beside
// the question, never as a refusal).
QString heldText(const QString &name, double value, const Effect &effect);

} // namespace WriteEffects

// The table for pages: what a write would do, so that the question names
// it, and the consent the question's yes gives. Registered for QML.
class WriteEffectsModel : public QObject
{
    Q_OBJECT
public:
    static WriteEffectsModel *instance();
    ~WriteEffectsModel() override;

    // The effect of writing `value` to `name` now, in words; empty when it
    // needs no question (or is refused whatever the answer: refusalOf()).
    Q_INVOKABLE QString effectOf(const QString &name, double value) const;
    // A question naming the effect; empty when none is needed.
    Q_INVOKABLE QString question(const QString &name, double value) const;
    // The words a refused write would be said in; empty when it would leave.
    Q_INVOKABLE QString refusalOf(const QString &name, double value) const;
    // The vehicle's state as a question is shown (WriteConsent::stateNow):
    // a page keeps it with its question and passes it to consent().
    Q_INVOKABLE QString questionState() const;
    // The operator said yes to a question naming this write's effect as it
    // stands now: the next write of exactly this value, on this vehicle, in
    // this state (armed or not, the value it holds), while the effect is
    // the same, may leave. `askedIn`: the state the question was shown in;
    // when the vehicle moved on since (armed by another station), no
    // consent is given (false) and the write will be asked about again.
    Q_INVOKABLE bool consent(const QString &name, double value, const QString &askedIn = QString());
    // The same for a restart command (its own number).
    Q_INVOKABLE void consentCommand(int command);

    // A write (or a set of writes that belong together) the one write held
    // back for want of a consent: the station's question (consentWanted)
    // names its effect, and only a yes to that very question sends it.
    // sendHeld() judges again first: when the effect is no longer the one
    // the question named (the vehicle's values changed meanwhile), nothing
    // is sent and the question comes again in the new words.
    //
    // A question holds only for the state it was asked in: when the
    // vehicle, its armed state, a held value or the effect moved before the
    // Yes, nothing is sent and the held writes end in words
    // (heldAnswered), as after a No (refuseHeld) or the question's end
    // (endHeld: the question box saw the state move). dropHeld() ends them
    // with the link.
    void hold(const QVector<ParamWrite::Value> &set);
    Q_INVOKABLE void sendHeld();
    Q_INVOKABLE void refuseHeld();
    Q_INVOKABLE void endHeld();
    Q_INVOKABLE void dropHeld();
    Q_INVOKABLE QString heldQuestion() const { return m_heldQuestion; }
    // The names the held writes are about: the question watches them.
    Q_INVOKABLE QStringList heldNames() const;

    // A page's Update that sends its changed values one by one: between
    // beginSet() and endSet() each is judged against the others as they
    // will stand (a pair raised together keeps its order), as writeAll()
    // judges a set.
    Q_INVOKABLE void beginSet(const QStringList &names, const QVariantList &values);
    Q_INVOKABLE void endSet();

signals:
    // A held write waits for the operator's answer to this question.
    void consentWanted(const QString &question);
    // The one write held back a write of this name: `text` names it and its
    // effect.
    void writeHeld(const QString &name, const QString &text);
    // The operator's answer to the held writes of `names`: sent (the Yes,
    // in the state it was asked in), or not, with the words of each
    // write that did not go (`words`, one per name).
    void heldAnswered(const QStringList &names, bool sent, const QStringList &words);
    // A write of this name was not taken (refused, or its question ended
    // without a Yes): a page shows the vehicle's value again.
    void notSent(const QString &name);

private:
    explicit WriteEffectsModel(QObject *parent = nullptr);
    // The question for a set as its values stand now; empty when no value
    // of it needs a consent.
    QString questionFor(const QVector<ParamWrite::Value> &set) const;
    static QString stateOf(const QVector<ParamWrite::Value> &set);
    // Ends the held writes unsent, each said with the words of `key`.
    void endUnsent(const char *key);
    static WriteEffectsModel *s_instance;
    QVector<ParamWrite::Value> m_held;
    QString m_heldQuestion;
    QString m_heldState;
    int m_heldEpoch = -1;
    // The outcome of a Yes: the vehicle's echo of what it sent.
    ParamConfirmation *m_answer = nullptr;
    ReadDatabase m_tables;
};
