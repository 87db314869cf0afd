/*
 * Implements the binding between one settings control and one vehicle parameter. The constructor
 * turns the link's reports, undone and shown writes, closes and completed downloads into changed,
 * and drops or unsent writes into notTaken. Each getter reads the link's record at call time, so
 * no value is cached here. After every changed, the vehicle's documentation kind (-1 while the
 * name is absent) is compared with the one last seen to decide documentedChanged. Range, choices
 * and bits all come from kindRecord, which is empty until the vehicle has reported the name.
 */
#include "ParamBinding.h"
#include "ParamValueCodec.h"

#include <cmath>
#include <limits>

#include "MySerialPort.h"
#include "ParamWrite.h"
#include "WriteEffects.h"

#include <skyhold/mavlink.h>

namespace {
// Text that does not parse as a number becomes NaN, the same "none" that value and reported give
// for an absent name.
double number(const QString &text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? v : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

ParamBinding::ParamBinding(QObject *parent) : QObject(parent)
{
    MySerialPort *link = MySerialPort::getInstance();
    // The float carried by the signal is dropped: the value is read back from the link when a
    // getter asks.
    connect(link, &MySerialPort::paramUpdated, this, [this](const QString &name, float) { onParam(name); });
    connect(link, &MySerialPort::paramWriteUndone, this, &ParamBinding::onParam);
    connect(link, &MySerialPort::paramWriteShown, this, &ParamBinding::onParam);
    // The vehicle ended: what the operator touched was meant for it. The
    // touch ends before the control hears of the change, so that it shows
    // whatever the link holds now.
    connect(link, &MySerialPort::vehicleLinkClosed, this, [this] {
        setTouched(false);
        emit changed();
    });
    connect(link, &MySerialPort::paramDownloadSuccessfully, this, &ParamBinding::changed);
    // Every drop or unsent write is passed on through writeNotTaken, whatever its name; only a
    // write of this binding's own name ends the touch and asks the control to show the vehicle's
    // value again.
    const auto notTakenFor = [this](const QString &name) {
        emit writeNotTaken(name);
        if (!m_name.isEmpty() && name == m_name) {
            setTouched(false);
            emit notTaken();
        }
    };
    connect(link, &MySerialPort::paramWriteDropped, this, notTakenFor);
    connect(WriteEffectsModel::instance(), &WriteEffectsModel::notSent, this, notTakenFor);
    // This also runs for the changed emitted by setName; the -2 stored there differs from the -1
    // of an absent name, so a rename emits documentedChanged even while the new name is absent.
    connect(this, &ParamBinding::changed, this, [this] {
        const int kind = present() ? int(WriteEffects::vehicleDocumentation()) : -1;
        if (kind != m_documentedFor) {
            m_documentedFor = kind;
            emit documentedChanged();
        }
    });
}

void ParamBinding::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    // Another name lists other choices, whatever the kind.
    m_documentedFor = -2;
    setTouched(false);
    emit nameChanged();
    emit changed();
}

void ParamBinding::setTouched(bool touched)
{
    if (touched == m_touched)
        return;
    m_touched = touched;
    emit touchedChanged();
}

void ParamBinding::onParam(const QString &name)
{
    if (!m_name.isEmpty() && name == m_name)
        emit changed();
}

bool ParamBinding::present() const
{
    // Presence rests on the reported text being non-null: an empty but non-null text still counts
    // as reported.
    return !m_name.isEmpty() && !MySerialPort::getInstance()->reportedValueText(m_name).isNull();
}

double ParamBinding::value() const
{
    if (!present())
        return std::numeric_limits<double>::quiet_NaN();
    const MySerialPort *link = MySerialPort::getInstance();
    // A name that has an index in the link's table shows the table's text, where a write awaiting
    // its echo shows; a name without an index falls back to the vehicle's own report.
    const int index = link->paramIndexOf(m_name);
    return index < 0 ? reported() : number(link->paramValueText(index));
}

double ParamBinding::reported() const
{
    if (m_name.isEmpty())
        return std::numeric_limits<double>::quiet_NaN();
    const QString text = MySerialPort::getInstance()->reportedValueText(m_name);
    return text.isNull() ? std::numeric_limits<double>::quiet_NaN() : number(text);
}

bool ParamBinding::awaiting() const
{
    return !m_name.isEmpty() && MySerialPort::getInstance()->paramWriteUnconfirmed(m_name);
}

int ParamBinding::type() const
{
    return present() ? MySerialPort::getInstance()->paramTypeFor(m_name, 0) : 0;
}

bool ParamBinding::isWholeType(int type)
{
    // UINT8 up to INT64 are the integer kinds of MAV_PARAM_TYPE; REAL32, REAL64 and type 0
    // (nothing reported yet) are not whole.
    return type >= MAV_PARAM_TYPE_UINT8 && type <= MAV_PARAM_TYPE_INT64;
}

bool ParamBinding::whole() const
{
    return isWholeType(type());
}

ParamMetaRecord ParamBinding::kindRecord() const
{
    if (!present())
        return ParamMetaRecord();
    return WriteEffects::facts(WriteEffects::vehicleDocumentation()).record(m_name);
}

QString ParamBinding::labelOf(double value) const
{
    return std::isfinite(value) ? WriteEffects::labelOf(kindRecord(), value) : QString();
}

QString ParamBinding::meaningOf(double value) const
{
    const QString label = labelOf(value);
    // For example, a value of 5 with the label "Hold" gives "5 (Hold)", the number written by
    // ParamValueCodec for the reported type.
    return label.isEmpty() ? QString() : QStringLiteral("%1 (%2)").arg(ParamValueCodec::text(value, uint8_t(type())), label);
}

namespace {
bool removed(const QString &label)
{
    return label.contains(QLatin1String("(Removed"), Qt::CaseInsensitive);
}
} // namespace

QVariantList ParamBinding::choices() const
{
    QVariantList out;
    const QString values = kindRecord().values;
    // The values text is a comma-separated list of code:label pairs, so "0:Manual,4:Hold" gives
    // two entries. A pair whose colon is missing or comes first leaves ok false and is skipped.
    for (const QString &pair : values.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int colon = pair.indexOf(QLatin1Char(':'));
        bool ok = false;
        const double code = colon > 0 ? pair.left(colon).trimmed().toDouble(&ok) : 0;
        const QString label = pair.mid(colon + 1).trimmed();
        if (!ok || label.isEmpty() || removed(label))
            continue;
        out.append(QVariantMap {{QStringLiteral("value"), code}, {QStringLiteral("label"), label}});
    }
    return out;
}

QVariantList ParamBinding::bits() const
{
    QVariantList out;
    const QString mask = kindRecord().bitmask;
    for (const QString &pair : mask.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int colon = pair.indexOf(QLatin1Char(':'));
        bool ok = false;
        const int bit = colon > 0 ? pair.left(colon).trimmed().toInt(&ok) : -1;
        const QString label = pair.mid(colon + 1).trimmed();
        // Bits above 30 are skipped because 1 << 31 overflows a signed int; for example, "2:GPS"
        // gives the bit value 4.
        if (!ok || bit < 0 || bit > 30 || label.isEmpty() || removed(label))
            continue;
        out.append(QVariantMap {{QStringLiteral("bit"), 1 << bit}, {QStringLiteral("label"), label}});
    }
    return out;
}

bool ParamBinding::write(double value)
{
    if (!present())
        return false;
    // A name the vehicle has not reported returns false before ParamWrite is reached.
    return ParamWrite::write(m_tables, m_name, value);
}

bool ParamBinding::hasRange() const
{
    // Only the yes or no of rangeOf is used here; minimum and maximum each read the record again.
    double min = 0;
    double max = 0;
    return ParamMetaData::rangeOf(kindRecord(), &min, &max);
}

double ParamBinding::minimum() const
{
    double min = 0;
    double max = 0;
    return ParamMetaData::rangeOf(kindRecord(), &min, &max) ? min : std::numeric_limits<double>::quiet_NaN();
}

double ParamBinding::maximum() const
{
    double min = 0;
    double max = 0;
    return ParamMetaData::rangeOf(kindRecord(), &min, &max) ? max : std::numeric_limits<double>::quiet_NaN();
}

QString ParamBinding::rangeText() const
{
    return ParamMetaData::rangeText(kindRecord());
}

bool ParamBinding::accepts(const QString &text) const
{
    const ParamMetaRecord record = kindRecord();
    double min = 0;
    double max = 0;
    // Without a documented range every text passes; with one, ParamMetaData::accepts decides.
    return !ParamMetaData::rangeOf(record, &min, &max) || ParamMetaData::accepts(record, text);
}
