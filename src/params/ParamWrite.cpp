#include "ParamWrite.h"

#include <QDebug>

#include <cmath>

#include "MySerialPort.h"
#include "ParamConfirmation.h"
#include "ParamSender.h"
#include "ParamValueCodec.h"
#include "ReadDatabase.h"
#include "CommandSender.h"
#include "WriteConsent.h"
#include "WriteEffects.h"

namespace ParamWrite {

namespace {

// Says a write the table holds back: in the log, in the outcome of the
// Update it belongs to, on the station's outcome line, and to the page.
void sayHeld(const QString &name, const QString &text)
{
    qWarning().noquote() << "Parameter" << name << "not written:" << text;
    ParamConfirmation::noteHeld(name, text);
    CommandSender::instance()->showStationRefusal(text);
    emit WriteEffectsModel::instance()->writeHeld(name, text);
}

// Whether the write may leave with its effect: never when it breaks an
// order, and with a consent to the very effect when it needs one. `take`
// uses the consent up.
bool admitted(const QString &name, double value, const WriteEffects::Effect &effect, bool take)
{
    if (effect.refused()) {
        sayHeld(name, WriteEffects::refusalText(name, value, effect));
        return false;
    }
    if (!effect.needsConsent())
        return true;
    WriteConsent *consent = WriteConsent::instance();
    const bool given = take ? consent->takeParam(name, value, effect.words)
                            : consent->holdsParam(name, value, effect.words);
    if (!given)
        sayHeld(name, WriteEffects::refusalText(name, value, effect));
    return given;
}

// The station asks for what it held back for want of a consent.
void askFor(const QVector<Value> &set)
{
    WriteEffectsModel::instance()->hold(set);
}

bool send(ReadDatabase &tables, const QString &name, double value, uint8_t type)
{
    if (!ParamSender::instance()->send(name, value, type))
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

bool write(ReadDatabase &tables, const QString &name, double value, uint8_t type)
{
    if (!std::isfinite(value)) {
        qWarning() << "Parameter not written, its value is no number:" << name << value;
        return false;
    }
    if (!MySerialPort::getInstance()->vehicleReported(name))
        return send(tables, name, value, type); // refused there, in its own words
    const WriteEffects::Effect effect = WriteEffects::ofParam(name, value);
    if (!admitted(name, value, effect, true)) {
        if (effect.needsConsent())
            askFor({{name, value, type}});
        return false;
    }
    return send(tables, name, value, type);
}

bool writeAll(ReadDatabase &tables, const QVector<Value> &values)
{
    const ParamSender *sender = ParamSender::instance();
    const MySerialPort *link = MySerialPort::getInstance();
    // The set is judged as it will stand: each value against the others of
    // the set, then what the vehicle holds.
    const WriteEffects::Lookup lookup = WriteEffects::withSet(values);
    QVector<WriteEffects::Effect> effects;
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
        effects.append(link->vehicleReported(v.name) ? WriteEffects::ofParam(v.name, v.value, lookup)
                                                     : WriteEffects::Effect());
        if (!admitted(v.name, v.value, effects.last(), false)) {
            if (effects.last().needsConsent())
                askFor(values);
            return false;
        }
    }
    bool all = true;
    for (int i = 0; i < values.size(); ++i) {
        const Value &v = values.at(i);
        if (effects.at(i).needsConsent())
            WriteConsent::instance()->takeParam(v.name, v.value, effects.at(i).words);
        all = send(tables, v.name, v.value, v.type) && all;
    }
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
