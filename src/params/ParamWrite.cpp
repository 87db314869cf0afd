#include "ParamWrite.h"

#include <QDebug>

#include <cmath>

#include "MavlinkAdapter.h"
#include "MySerialPort.h"
#include "ParamConfirmation.h"
#include "ParamValueCodec.h"
#include "ReadDatabase.h"

namespace ParamWrite {

bool holds(const QString &name, double value)
{
    const MySerialPort *link = MySerialPort::getInstance();
    const QString reported = link->reportedValueText(name);
    if (reported.isNull() || link->paramWriteUnconfirmed(name))
        return false;
    // What the vehicle would store, against its record: a whole number
    // keeps every digit there, anything else is the float it sent.
    const uint8_t type = link->paramTypeFor(name, 0);
    float field = 0;
    if (!ParamValueCodec::encode(value, type, link->paramEncoding(), &field))
        return false;
    const double stored = ParamValueCodec::decode(field, type, link->paramEncoding());
    const double held = reported.toDouble();
    return std::trunc(stored) == stored ? stored == held : float(stored) == float(held);
}

bool write(ReadDatabase &tables, const QString &name, double value, uint8_t type)
{
    if (!std::isfinite(value)) {
        qWarning() << "Parameter not written, its value is no number:" << name << value;
        return false;
    }
    if (!MavlinkAdapter::getInstance()->sendMavlinkMessage(name, value, type))
        return false;
    tables.showWrittenValue(name, value);
    ParamConfirmation::noteSent(name, value);
    return true;
}

bool writeAll(ReadDatabase &tables, const QVector<Value> &values)
{
    const MavlinkAdapter *adapter = MavlinkAdapter::getInstance();
    const MySerialPort *link = MySerialPort::getInstance();
    for (const Value &v : values) {
        // A name the vehicle lacks is refused on its own when it is written
        // (the sender says so): it does not hold back the names it has.
        if (!link->vehicleReported(v.name))
            continue;
        QString why;
        if (!std::isfinite(v.value) || !adapter->acceptsParamValue(v.name, v.value, v.type, &why)) {
            qWarning().noquote() << "No parameter of the set written:" << v.name << v.value
                                 << "refused" << why;
            return false;
        }
    }
    bool all = true;
    for (const Value &v : values)
        all = write(tables, v.name, v.value, v.type) && all;
    return all;
}

bool writeChoice(ReadDatabase &tables, const QString &name, const QVector<int> &table, int index,
                 Choice *choice)
{
    if (index >= 0 && index < table.size() && table.at(index) != kNoCode)
        *choice = table.at(index);
    if (!choice->has_value())
        return false;
    return write(tables, name, double(**choice));
}

} // namespace ParamWrite
