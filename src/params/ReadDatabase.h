#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

// One parameter as the tables hold it.
struct valueFromDB
{
    Q_GADGET
    Q_PROPERTY(QString paramId MEMBER paramId)
    Q_PROPERTY(int paramCount MEMBER paramCount)
    Q_PROPERTY(int paramIndex MEMBER paramIndex)
    Q_PROPERTY(float paramValue MEMBER paramValue)
    Q_PROPERTY(int paramType MEMBER paramType)
public:
    QString paramId;
    int paramCount = 0; // the vehicle's parameter count; 0 when absent
    int paramIndex = 0;
    float paramValue = 0;
    int paramType = 0; // MAV_PARAM_TYPE; 0 when absent

    bool operator==(const valueFromDB &o) const
    {
        return paramId == o.paramId && paramCount == o.paramCount && paramIndex == o.paramIndex
               && paramValue == o.paramValue && paramType == o.paramType;
    }
};
Q_DECLARE_METATYPE(valueFromDB)

// The settings pages' view of the vehicle's parameter tables, which the link
// manager owns (name, value text, count text and type text by index, and the
// index by name): every instance reads and writes the same tables, and keeps
// only the result of its own last lookup. No database lies behind it.
//
// A lookup of a name the tables do not hold leaves an empty name and zeros:
// an empty getParamId() is the answer "not found", and no page can mistake
// another parameter's value for the one it asked for.
class ReadDatabase : public QObject
{
    Q_OBJECT
    // Lookups by name see only what the vehicle itself reported
    // (ReportedParams): a name it never reported is not found, and a name
    // written but not yet echoed reads the vehicle's last value. For what
    // the station shows as the vehicle's state (dashboard figures, banners).
    Q_PROPERTY(bool reportedOnly READ reportedOnly WRITE setReportedOnly NOTIFY reportedOnlyChanged)
public:
    explicit ReadDatabase(QObject *parent = nullptr);
    ~ReadDatabase() override;

    // Records a value in the tables (as text of 10 significant digits, as
    // the link manager writes it); an unknown name is appended with no type
    // (0: the vehicle has not reported one) and no count. Uses no state of this object.
    // Whole numbers keep all their digits (a 32-bit integer parameter).
    Q_INVOKABLE void updateValueInDatabase(QString param_ID, double param_value);
    // A value just sent to the vehicle (PARAM_SET): shown at once, and taken
    // back when the vehicle does not confirm it in time
    // (MySerialPort::showParamWrite). The shared write (ParamWrite) comes
    // here; updateValueInDatabase makes no such promise.
    Q_INVOKABLE void showWrittenValue(QString param_ID, double param_value);
    // readFromDatabase, then the record it left.
    Q_INVOKABLE valueFromDB readFromDatabaseSt(QString param_ID);
    // Looks the name up (exactly, case included) and keeps name, count, type
    // and value; the index field is left as it was. An unknown name clears
    // the fields and the record.
    Q_INVOKABLE void readFromDatabase(QString param_ID);
    Q_INVOKABLE QString getParamId() const { return m_current.paramId; }
    Q_INVOKABLE int getParamCount() const { return m_current.paramCount; }
    Q_INVOKABLE float getParamValue() const { return m_current.paramValue; }
    Q_INVOKABLE int getParamIndex() const { return m_current.paramIndex; }
    Q_INVOKABLE int getParamType() const { return m_current.paramType; }
    // The entry at an index (an empty name and zeros where there is none);
    // the index field and the record are left as they were.
    Q_INVOKABLE void readSerialPortFromDatabase(int index);
    // Every entry, in the order of the indexes held (gaps are passed over);
    // the fields and the record then hold the last one.
    Q_INVOKABLE QList<valueFromDB> readAllParametersFromDatabase();

    // The value at an index as the tables hold it, unrounded: a 32-bit
    // integer that the entry's float cannot hold. `fallback` when the text is
    // no number or is not that float.
    static double exactValueAt(int index, float fallback);

    bool reportedOnly() const { return m_reportedOnly; }
    void setReportedOnly(bool on);

signals:
    void reportedOnlyChanged();

private:
    // Name, count, type and value at an index; paramIndex stays 0.
    static valueFromDB entryAt(int index);

    valueFromDB m_current; // what the getters return
    valueFromDB m_last;    // what readFromDatabaseSt returns
    bool m_reportedOnly = false;
};
