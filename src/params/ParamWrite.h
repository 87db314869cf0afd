#pragma once

#include <QString>
#include <QVector>

#include <climits>
#include <cstdint>
#include <optional>

class ReadDatabase;
namespace WriteEffects {
struct RowSet;
}

// The one parameter write of every settings class: PARAM_SET through
// ParamSender::send with the name, the value and a type:
// the one the vehicle reported for the parameter, and the caller's (0 by
// default: none) only while the vehicle has reported none. Then the same
// name and value go into the parameter tables through the caller's
// accessor (ReadDatabase::showWrittenValue), so the tables hold the new
// value before the vehicle's echo arrives; never a type, which only the
// vehicle's PARAM_VALUE records (a guessed type would override the caller's
// on every later write). The tables keep the value only if the vehicle
// confirms it: without its word within the wait, they go back to the
// vehicle's value and read the parameter back (MySerialPort::showParamWrite).
// The value travels as a double so that an integer parameter's digits all
// reach the link, which packs it as the vehicle expects.
//
// Refused, with nothing sent and nothing stored, and false returned:
// - a value that is not finite, logged by name here: QML turns a field
//   holding "abc" into NaN and "1e999" into infinity, no autopilot
//   parameter has such a value, and the tables must never show one the
//   vehicle was not sent;
// - a value the link refuses for the parameter's type (a fraction for an
//   integer of a PX4 vehicle), logged by the link;
// - a name the vehicle never reported on this link: the sender signals it
//   (ParamSender::paramWriteRefused) and ParamConfirmation names it in
//   the page's outcome ("This vehicle does not have: NAME");
// - a write whose effect the sender does not admit (ParamSender: a broken
//   order, or an effect without the operator's consent for this vehicle,
//   these values and this state), held there for the station's question.
//
// Each PARAM_SET that went out is reported to ParamConfirmation, which tells
// a page whether the vehicle took it.
//
// GUI thread, as the link's writer and the tables are.
namespace ParamWrite {

// `askWhenHeld` false: a write held for want of a consent is not asked
// about here; the caller asks once for all it held (a file's upload).
// `rows`: the write is a row of a set sent row by row and asked about once
// at its end (a file's upload, WriteEffects::planRows): judged against the
// ways that set may stand after the answer as well as the vehicle now.
bool write(ReadDatabase &tables, const QString &name, double value, uint8_t type = 0,
           bool askWhenHeld = true, const WriteEffects::RowSet *rows = nullptr);

// Whether the vehicle holds the value: it reported it last for the name, as
// the wire carries it for the parameter, and no write of the name awaits
// the vehicle's word.
bool holds(const QString &name, double value);

struct Value
{
    QString name;
    double value = 0;
    uint8_t type = 0;
};

// A set that belongs together (a failsafe's actions and levels, the channel
// map): every value is checked as write() would check it before the first is
// sent, and one refusal writes none of them. A name the vehicle lacks is the
// exception: it is refused alone (and named in the outcome), the names it
// has are written. True when all went out.
bool writeAll(ReadDatabase &tables, const QVector<Value> &values);

// The last code a list setter took from its table; empty until a position
// inside the table was chosen.
using Choice = std::optional<int>;

// A table entry that is a hole: its position counts as outside the table.
constexpr int kNoCode = INT_MIN;

// The list setters' write: a position inside the table makes its code the
// choice; then the choice, if there is one, is written as above. A position
// outside the table (a list without a selection reports -1) writes the last
// choice again, and nothing at all before the first valid one: no setter
// may send a made-up value.
bool writeChoice(ReadDatabase &tables, const QString &name, const QVector<int> &table, int index,
                 Choice *choice);

} // namespace ParamWrite
