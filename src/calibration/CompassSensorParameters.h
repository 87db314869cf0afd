#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVector>

#include "ReadDatabase.h"

// The compass parameters the pages set outside a calibration run:
// declination, calibration fitness, device ids, offsets of the three compasses
// and the priority order (read from the vehicle's COMPASS_PRIOn_ID). Every write sends PARAM_SET (type 0) through the
// shared sender and then records the value in the parameter tables at once;
// reads look at the tables only. A name the tables lack reads as 0.
class CompassSensorParameters : public QObject
{
    Q_OBJECT
public:
    static CompassSensorParameters *instance();
    ~CompassSensorParameters() override;

    // COMPASS_CAL_FIT values by list index.
    static constexpr int kFitnessList[4] = {4, 8, 16, 32};

    // Reads COMPASS_DEC and COMPASS_CAL_FIT (truncated) into the stored values.
    Q_INVOKABLE void getUpdatedCompassSensorParameters();
    Q_INVOKABLE double getCompassDeclinationAngle() const { return m_declination; }
    Q_INVOKABLE void setCompassDeclinationAngle(double value);
    // Index of the stored fitness in kFitnessList; 0 for any value not in it.
    Q_INVOKABLE int getCompassFitnessIndex() const;
    // An index outside the list keeps the stored fitness, which is sent again.
    Q_INVOKABLE void setCompassFitnessIndex(int index);

    Q_INVOKABLE void setCompassDevID1(float value);
    Q_INVOKABLE void setCompassDevID2(float value);
    Q_INVOKABLE void setCompassDevID3(float value);
    // X, then Y, then Z, each write followed by its table update.
    Q_INVOKABLE void setCompassOffset1(float x, float y, float z);
    Q_INVOKABLE void setCompassOffset2(float x, float y, float z);
    Q_INVOKABLE void setCompassOffset3(float x, float y, float z);
    // One parameter of a compass slot (COMPASS_DEV_ID, _ID2, _ID3,
    // COMPASS_OFS_X ... COMPASS_OFS3_Z), alone: a plan that changes one
    // offset of a slot sends that one, and never a name the vehicle lacks
    // beside it. Any other name is refused. True when it went out.
    Q_INVOKABLE bool setCompassSlotParameter(const QString &name, double value);

    // The vehicle's compass priority: the device ids of COMPASS_PRIO1_ID to
    // COMPASS_PRIO3_ID as it reported them, first the primary, empty places
    // (0) left out. A vehicle that reported no priority (none of the names,
    // or all 0) gives its compasses in device-id order (COMPASS_DEV_ID,
    // _ID2, _ID3; 0 left out).
    Q_INVOKABLE QVariantList priorityOrder() const;
    // Words that the vehicle's priority order, as it reports it now, names
    // one compass in two places (an order mixed by another station while a
    // move waited): no reboot should take it. Empty for a sound order.
    Q_INVOKABLE QString mixedOrderText() const;
    // The compass slot (1..3) whose COMPASS_DEV_ID* is this id; 0 for none.
    Q_INVOKABLE int compassSlotOf(double deviceId) const;
    // The rows every page lists, in the vehicle's priority order: one map
    // per compass {"slot": 1..3 (0: an id in the priority with no slot of
    // its own), "deviceId", "place": 0 for the primary, 1, 2; -1 for a
    // compass the priority does not name, listed after the others}.
    Q_INVOKABLE QVariantList compassRows() const;
    // What a move came to when nothing of it was sent: OrderChanged (below)
    // or Refused, by the one write's judgement of the compass order, which
    // every writer meets alike (WriteEffects: refused while the vehicle is
    // armed, as it takes the order only at a restart an armed vehicle is
    // never given; refused when it would list one compass twice);
    // moveRefusal() gives its words.
    enum MoveResult { OrderChanged = -1, Refused = -2 };
    Q_ENUM(MoveResult)
    // Moves the compass at a place of priorityOrder() (0..2) one place
    // towards the first (direction 1) or the last (any other direction),
    // writing only the COMPASS_PRIOn_ID whose value changes, and only names
    // the vehicle reported, as one set. Returns how many went out: 0 when
    // the move changes nothing (the first up, the last down, a place
    // without a compass, two equal ids); Refused, with nothing sent.
    Q_INVOKABLE int setCompassPriority(int position, int direction);
    // What a page's Up or Down sends: the move of setCompassPriority, made
    // only while the vehicle's priority order is still the one the page
    // shows (shownOrder: the device ids of its rows, first the primary). A
    // move computed on an order another station has changed since would
    // promote the compass the operator meant to demote; OrderChanged, with
    // nothing sent, when the orders differ.
    Q_INVOKABLE int moveShownCompass(const QVariantList &shownOrder, int position, int direction);
    // The judgement's words for the last move Refused (the effect, without
    // the write's name: "The vehicle is armed: ..."); empty after any other.
    Q_INVOKABLE QString moveRefusal() const { return m_moveRefusal; }
    // With the first or the second compass missing, moves the others up,
    // as one set; emits priorityChanged when it wrote.
    Q_INVOKABLE void adjustCompassPriorityIfDevId1IsZero();

signals:
    void priorityChanged();

private:
    explicit CompassSensorParameters(QObject *parent = nullptr);

    void writeParameter(const QString &name, float value);
    float readParameter(const QString &name);
    // A place of the priority: the COMPASS_PRIOn_ID (0..2) and the device id
    // it holds. Without a priority of the vehicle's, its compasses by slot.
    struct Place
    {
        int prio = 0;
        double id = 0;
    };
    QVector<Place> places() const;
    // What the vehicle reported for the name (ReportedParams: a write still
    // waiting for its echo is no value of the vehicle's); false for none.
    bool reportedValue(const QString &name, double *value) const;

    static CompassSensorParameters *s_instance;

    QString m_moveRefusal;
    double m_declination = 0;
    int m_fitness = 0;
    ReadDatabase m_reader;
};
