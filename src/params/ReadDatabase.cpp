/*
 * Gives settings pages records of the link manager's parameter tables. Entries are read by index
 * as text and parsed into valueFromDB records. A lookup by name can swap the tables' value for the
 * one the vehicle itself reported. Writes are passed on to the link. Each instance keeps two
 * records of its own: m_current for the getters and m_last for readFromDatabaseSt. Each read path
 * keeps the paramIndex already held in the records it refreshes.
 */
#include "ReadDatabase.h"

#include "MySerialPort.h"
#include "ReportedParams.h"

#include <cmath>
#include <limits>

namespace {

// Text that is no whole number, such as an empty count or type field, reads as 0, which the record
// treats as absent.
int wholeNumber(const QString &text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok ? n : 0;
}

// Unparsable text reads as 0. A finite number beyond float's range, such as "1e40", becomes
// infinity with its sign instead of being narrowed.
float number(const QString &text)
{
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok)
        return 0.0f;
    // Beyond a float's range the narrowing itself would be undefined.
    if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
        return d > 0 ? std::numeric_limits<float>::infinity()
                     : -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

} // namespace

ReadDatabase::ReadDatabase(QObject *parent) : QObject(parent)
{
    // Registration lets the record travel in queued signals and QML variants.
    qRegisterMetaType<valueFromDB>("valueFromDB");
    // Every local write goes through an accessor: recording that starts no
    // later than the first one takes no written value for the vehicle's.
    ReportedParams::ensureRecording();
}

void ReadDatabase::setReportedOnly(bool on)
{
    // Setting the value it already has emits nothing.
    if (on == m_reportedOnly)
        return;
    m_reportedOnly = on;
    emit reportedOnlyChanged();
}

ReadDatabase::~ReadDatabase() = default;

valueFromDB ReadDatabase::entryAt(int index)
{
    // Assumes the link manager instance exists for the whole life of every reader.
    const MySerialPort *link = MySerialPort::getInstance();
    valueFromDB v;
    v.paramId = link->paramNameText(index);
    v.paramCount = wholeNumber(link->paramCountText(index));
    v.paramType = wholeNumber(link->paramTypeText(index));
    v.paramValue = number(link->paramValueText(index));
    return v;
}

double ReadDatabase::exactValueAt(int index, float fallback)
{
    const QString text = MySerialPort::getInstance()->paramValueText(index);
    bool ok = false;
    const double d = text.toDouble(&ok);
    // The exact double is returned only when it rounds to the given float. Text "16777217" rounds
    // to 16777216f, so with that fallback the result is 16777217. With any other fallback the
    // fallback itself is returned.
    return ok && std::isfinite(d) && number(text) == fallback ? d : double(fallback);
}

void ReadDatabase::updateValueInDatabase(QString param_ID, double param_value)
{
    MySerialPort::getInstance()->updateParamValue(param_ID, param_value);
}

void ReadDatabase::showWrittenValue(QString param_ID, double param_value)
{
    MySerialPort::getInstance()->showParamWrite(param_ID, param_value);
}

valueFromDB ReadDatabase::readFromDatabaseSt(QString param_ID)
{
    readFromDatabase(param_ID);
    return m_last;
}

void ReadDatabase::readFromDatabase(QString param_ID)
{
    // In reported-only mode a name the tables hold but the vehicle never reported counts as not
    // found, and both records are cleared.
    const int index = MySerialPort::getInstance()->paramIndexOf(param_ID);
    double reported = 0;
    if (index < 0 || (m_reportedOnly && !ReportedParams::value(param_ID, &reported))) {
        m_current = valueFromDB();
        m_last = valueFromDB();
        return;
    }
    valueFromDB v = entryAt(index);
    if (m_reportedOnly)
        v.paramValue = float(reported);
    // Each record keeps its own earlier paramIndex, since a lookup by name does not set one.
    v.paramIndex = m_current.paramIndex;
    m_current = v;
    v.paramIndex = m_last.paramIndex;
    m_last = v;
}

void ReadDatabase::readSerialPortFromDatabase(int index)
{
    valueFromDB v = entryAt(index);
    v.paramIndex = m_current.paramIndex;
    m_current = v;
}

QList<valueFromDB> ReadDatabase::readAllParametersFromDatabase()
{
    const MySerialPort *link = MySerialPort::getInstance();
    const QList<int> indexes = link->paramIndexes();
    QList<valueFromDB> all;
    all.reserve(indexes.size());
    for (const int i : indexes) {
        valueFromDB v = entryAt(i);
        // The index the name is found under (0 for an index with no entry).
        v.paramIndex = v.paramId.isEmpty() ? 0 : qMax(0, link->paramIndexOf(v.paramId));
        // Both records are overwritten on every pass, so after the loop they hold the last entry,
        // or stay as before when no index is held.
        m_current = v;
        m_last = v;
        all.append(v);
    }
    return all;
}
