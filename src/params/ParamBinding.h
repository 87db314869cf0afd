#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

#include "ParamMetaData.h"
#include "ReadDatabase.h"

// One parameter of the vehicle as a settings control shows it: the value the
// vehicle last reported, or a write of the station awaiting its echo, whether
// the vehicle has the name at all, and the type it reported. It follows the
// link live: a write shows at once, the vehicle's answer (its echo, a clamped
// or truncated value, a value reported while a page is open) replaces it, and
// a write whose wait ended unconfirmed goes back to the vehicle's word.
//
// A page does not make these itself: the controls (GenericRectangle,
// GCSSwitch, GCSCheckbox, GenericComboBox) make one for their `param`. The
// write goes through the shared write (ParamWrite), so its outcome counts for
// the page's ParamConfirmation. A name the vehicle never reported is never
// written from here.
//
// This is the only place the controls read the link's parameter record, so a
// change of that record touches this file alone.
//
// GUI thread, as the link and the tables are.
class ParamBinding : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    // The vehicle has the name: it reported it on this link.
    Q_PROPERTY(bool present READ present NOTIFY changed)
    // The value shown: a write awaiting its echo, else the vehicle's; NaN
    // when the vehicle has not reported the name.
    Q_PROPERTY(double value READ value NOTIFY changed)
    // The vehicle's own last report, whatever a write shows meanwhile (NaN:
    // none).
    Q_PROPERTY(double reported READ reported NOTIFY changed)
    // A write of the name is awaiting the vehicle's word.
    Q_PROPERTY(bool awaiting READ awaiting NOTIFY changed)
    // The MAV_PARAM_TYPE the vehicle reported (0: none yet).
    Q_PROPERTY(int type READ type NOTIFY changed)
    // The vehicle holds the name as an integer: no fraction can be written.
    Q_PROPERTY(bool whole READ whole NOTIFY changed)
    // The range the vehicle's kind documents for the name (its facts, as
    // for choices below), for the vehicle connected now: a name the vehicle
    // has not reported on this link (no link at all) has none, nor has one
    // its kind documents no range for (a plane's or a sub's: the station's
    // table states none). A field states and enforces this range and no
    // other; rangeText states it in the full editor's words ("Min 30 - Max
    // 300000"), empty without one.
    Q_PROPERTY(bool hasRange READ hasRange NOTIFY changed)
    Q_PROPERTY(double minimum READ minimum NOTIFY changed)
    Q_PROPERTY(double maximum READ maximum NOTIFY changed)
    Q_PROPERTY(QString rangeText READ rangeText NOTIFY changed)
    // What the vehicle's kind documents for the name (the shipped
    // documentation of a copter, a rover or PX4; the station's own table
    // for a plane or a sub: WriteEffects::facts): the values it lists, as
    // {value, label} in the documentation's order, those documented as
    // removed (which the firmware no longer acts on: said, never offered)
    // left out; the bits of a mask as {bit (the bit's value), label}.
    // Empty for a name the vehicle has not reported, or one its kind lists
    // nothing for: a chooser then offers nothing of another kind's.
    // They change only with the name, its presence and the vehicle's kind
    // (documentedChanged), so a list made from them stays while values come.
    Q_PROPERTY(QVariantList choices READ choices NOTIFY documentedChanged)
    Q_PROPERTY(QVariantList bits READ bits NOTIFY documentedChanged)
    // The operator touched the control that owns this binding (a toggle, a
    // pick, a keystroke: touch()) since it last showed the vehicle's value
    // (shown()). Only a touched control is the operator's change: what an
    // untouched one shows, right or stale, is never sent. It ends by itself
    // whenever the control must show the vehicle's value again: the name
    // changes, the vehicle ends (a close, another vehicle on the link), a
    // write of the name was not taken (notTaken, showVehicleValue).
    Q_PROPERTY(bool touched READ touched NOTIFY touchedChanged)

public:
    explicit ParamBinding(QObject *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);

    bool present() const;
    double value() const;
    double reported() const;
    bool awaiting() const;
    int type() const;
    bool whole() const;

    // What the value means on the vehicle, as its kind's documentation
    // lists it: "5 (Enabled always SmartRTL or Land)"; empty when it lists
    // no meaning for the value (the value is then said as its number).
    Q_INVOKABLE QString meaningOf(double value) const;
    // The documentation's label alone ("Hold"); empty as above.
    Q_INVOKABLE QString labelOf(double value) const;

    bool hasRange() const;
    double minimum() const;
    double maximum() const;
    QString rangeText() const;
    QVariantList choices() const;
    QVariantList bits() const;

    // Whether the typed text lies in the documented range, judged as the
    // full editor judges it (ParamMetaData::accepts); true when there is no
    // range to judge by.
    Q_INVOKABLE bool accepts(const QString &text) const;

    // The operator's choice was not sent (a page's question answered No, or
    // ended because the vehicle changed): the control shows the vehicle's
    // value again, as after a write not taken (notTaken).
    Q_INVOKABLE void showVehicleValue()
    {
        setTouched(false);
        emit notTaken();
    }

    bool touched() const { return m_touched; }
    // The operator's hand on the control (see touched).
    Q_INVOKABLE void touch() { setTouched(true); }
    // The control shows the vehicle's value again: nothing of it is the
    // operator's any more.
    Q_INVOKABLE void shown() { setTouched(false); }

    // Sends the value (PARAM_SET through the shared write) when the vehicle
    // has the name; false, with nothing sent, when it has not or the write
    // was refused.
    Q_INVOKABLE bool write(double value);

    // Whether the MAV_PARAM_TYPE holds integers only.
    static bool isWholeType(int type);
signals:
    void nameChanged();
    // Anything shown may have changed (a report, a write, a write undone, a
    // closed link).
    void changed();
    // A write of the name was not taken: refused, its question answered
    // No or ended with the vehicle's state moved, or never sent while the
    // vehicle was in doubt (or a page's own question kept it from being
    // sent: showVehicleValue). A control shows the vehicle's value again,
    // whatever the operator had chosen.
    void notTaken();
    // The same for a write of any name: a page that shows a value of its
    // own making (a function's channel, found among many parameters) shows
    // the vehicle's again.
    void writeNotTaken(const QString &paramId);
    // choices and bits may read otherwise.
    void documentedChanged();
    void touchedChanged();

private:
    void onParam(const QString &name);
    void setTouched(bool touched);
    // The kind's record of the name, when the vehicle reported it: its
    // range, its values and bits.
    ParamMetaRecord kindRecord() const;

    QString m_name;
    ReadDatabase m_tables;
    // What choices and bits were last read for: the kind, -1 while the
    // vehicle lacks the name.
    int m_documentedFor = -1;
    bool m_touched = false;
};
