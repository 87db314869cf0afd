#include "ParamWrite.h"

#include <QDebug>

#include <cmath>

#include "MySerialPort.h"
#include "ParamConfirmation.h"
#include "ParamSender.h"
#include "ParamValueCodec.h"
#include "ReadDatabase.h"
#include "WriteEffects.h"

namespace ParamWrite {

namespace {

bool send(ReadDatabase &tables, const QString &name, double value, uint8_t type,
          const WriteEffects::Lookup &others = WriteEffects::Lookup(), bool askWhenHeld = true,
          const WriteEffects::RowSet *rows = nullptr)
{
    if (!ParamSender::instance()->send(name, value, type, others, askWhenHeld, rows))
        return false;
    tables.showWrittenValue(name, value);
    ParamConfirmation::noteSent(name, value);
    return true;
}

} // namespace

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

bool write(ReadDatabase &tables, const QString &name, double value, uint8_t type, bool askWhenHeld,
           const WriteEffects::RowSet *rows)
{
    if (!std::isfinite(value)) {
        qWarning() << "Parameter not written, its value is no number:" << name << value;
        return false;
    }
    // Judged where it leaves: the sender holds it back, says so and asks.
    return send(tables, name, value, type, WriteEffects::Lookup(), askWhenHeld, rows);
}

bool writeAll(ReadDatabase &tables, const QVector<Value> &values)
{
    const ParamSender *sender = ParamSender::instance();
    const MySerialPort *link = MySerialPort::getInstance();
    // The set is judged as it will stand: each value against the others of
    // the set, then what the vehicle holds.
    const WriteEffects::Lookup lookup = WriteEffects::withSet(values);
    for (const Value &v : values) {
        // A name the vehicle lacks is refused on its own when it is written
        // (the sender says so): it does not hold back the names it has.
        if (!link->vehicleReported(v.name))
            continue;
        QString why;
        if (!std::isfinite(v.value) || !sender->accepts(v.name, v.value, v.type, &why)) {
            qWarning().noquote() << "No parameter of the set written:" << v.name << v.value
                                 << "refused" << why;
            return false;
        }
    }
    for (const Value &v : values) {
        const WriteEffects::Effect effect =
            link->vehicleReported(v.name) ? ParamSender::effectOf(v.name, v.value, lookup) : WriteEffects::Effect();
        if (!ParamSender::instance()->admits(v.name, v.value, effect, false)) {
            // One question for the whole set: a yes sends it as one.
            if (effect.needsConsent()) {
                for (const Value &w : values)
                    ParamConfirmation::noteAwaitingAnswer(w.name, w.value);
                WriteEffectsModel::instance()->hold(values);
            }
            return false;
        }
    }
    // Each leaves through the sender, judged again there against the set.
    bool all = true;
    for (const Value &v : values)
        all = send(tables, v.name, v.value, v.type, lookup, false) && all;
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
