/*
 * Holds one display row as seven texts in a single array. Each text is exposed to QML as a
 * property. Its getter reads a fixed slot, and its setter writes that slot and then emits the
 * slot's own signal.
 */
#pragma once

#include <QObject>
#include <QString>

// One row of the external sensor list: its kind ("Flow", "GPS1", "GPS2",
// "Altimeter" or "OA"), the particular sensor, and up to five values (empty
// where the row has none). A write always signals, also with the same text.
class AllSensorListItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString getSensorName READ sensorName WRITE setSensorName NOTIFY sensorNameChanged)
    Q_PROPERTY(QString getSpecificSenName READ specificSenName WRITE setSpecificSenName NOTIFY specificSenNameChanged)
    Q_PROPERTY(QString getLabel1 READ label1 WRITE setLabel1 NOTIFY label1Changed)
    Q_PROPERTY(QString getLabel2 READ label2 WRITE setLabel2 NOTIFY label2Changed)
    Q_PROPERTY(QString getLabel3 READ label3 WRITE setLabel3 NOTIFY label3Changed)
    Q_PROPERTY(QString getLabel4 READ label4 WRITE setLabel4 NOTIFY label4Changed)
    Q_PROPERTY(QString getLabel5 READ label5 WRITE setLabel5 NOTIFY label5Changed)
public:
    // The arguments fill slots 0 to 6 in the order given. Pass an empty QString for a value the
    // row lacks.
    AllSensorListItem(const QString &sensorName, const QString &specificSenName, const QString &label1,
                      const QString &label2, const QString &label3, const QString &label4,
                      const QString &label5);

    // Slot map: 0 is the kind, 1 the sensor, and 2 to 6 are labels 1 to 5. Each getter returns its
    // slot by value.
    QString sensorName() const { return m_texts[0]; }
    QString specificSenName() const { return m_texts[1]; }
    QString label1() const { return m_texts[2]; }
    QString label2() const { return m_texts[3]; }
    QString label3() const { return m_texts[4]; }
    QString label4() const { return m_texts[5]; }
    QString label5() const { return m_texts[6]; }
    // Each setter overwrites its slot with no comparison. A setter and its getter must use the
    // same index, or a value would show under the wrong property.
    void setSensorName(const QString &t) { m_texts[0] = t; emit sensorNameChanged(); }
    void setSpecificSenName(const QString &t) { m_texts[1] = t; emit specificSenNameChanged(); }
    void setLabel1(const QString &t) { m_texts[2] = t; emit label1Changed(); }
    void setLabel2(const QString &t) { m_texts[3] = t; emit label2Changed(); }
    void setLabel3(const QString &t) { m_texts[4] = t; emit label3Changed(); }
    void setLabel4(const QString &t) { m_texts[5] = t; emit label4Changed(); }
    void setLabel5(const QString &t) { m_texts[6] = t; emit label5Changed(); }

signals:
    // The signals carry no value, so a listener rereads the matching getter.
    void sensorNameChanged();
    void specificSenNameChanged();
    void label1Changed();
    void label2Changed();
    void label3Changed();
    void label4Changed();
    void label5Changed();

private:
    // Seven slots, indexed only by the constant indexes in the accessors above, so no index is
    // checked at run time.
    QString m_texts[7];
};
