/*
 * Builds typed log records from the (label, value) pairs of a MODE, ERR, EV or MSG row, each with
 * its own text and marker color. MessageFactory::CreateMessageOfType picks the subclass by
 * comparing the row type with each class's typeLabel. It constructs the record with the name of
 * the row's time field, then calls readFromFields. Each readFromFields passes its required-field
 * mask to the shared MessageBase::walkFields, which fills the index and time itself and hands
 * every other pair to the subclass's readOwnField. The remaining constructors fill a record
 * directly from values, with no field list.
 */
#include "MessageBase.h"

#include <QDebug>

// These labels are both each record's recordType and the strings the factory and the formatters
// compare row types against, so changing one changes which rows are recognised.
const QString ModeMessage::typeLabel = QStringLiteral("MODE");
const QString ErrorMessage::typeLabel = QStringLiteral("ERR");
const QString EventMessage::typeLabel = QStringLiteral("EV");
const QString MsgMessage::typeLabel = QStringLiteral("MSG");

namespace {
// Marker colors per record kind, given as red, green and blue components and returned by
// markerColor.
const QColor modeColor(50, 125, 0);
const QColor errorColor(150, 0, 0);
const QColor eventColor(0, 0, 125);
const QColor msgColor(0, 0, 0);

// QVariant::toUInt yields 0 when the value cannot be converted, so a malformed field reads as 0
// yet still counts as seen by readOwnField.
quint32 toU32(const QVariant &value)
{
    return value.toUInt();
}
}

// A record built only from a time field name keeps index 0 and time 0.0 until walkFields fills
// them.
MessageBase::MessageBase(const QString &typeName, const QColor &color,
                         const QString &timeFieldName, quint32 index, double timeStamp)
    : m_index(index), m_timeStamp(timeStamp), m_typeName(typeName),
      m_timeFieldName(timeFieldName), m_color(color)
{
}

// Pairs are applied in list order, so a later duplicate label overwrites an earlier one; an empty
// list returns false because neither the index nor the time is found.
bool MessageBase::walkFields(const LogFieldList &fields, double divider, int requiredMask)
{
    bool indexFound = false;
    bool timeFound = false;
    int seen = 0;
    for (const auto &field : fields) {
        // Index is tested before the time field and before readOwnField, so no subclass ever
        // receives these two labels.
        if (field.first == QLatin1String("Index")) {
            m_index = field.second.toUInt();
            indexFound = true;
        } else if (field.first == m_timeFieldName) {
            // The raw time is scaled by divider, e.g. 1500000 with divider 1000000 gives 1.5
            // seconds.
            m_timeStamp = field.second.toDouble() / divider;
            timeFound = true;
        } else {
            // Bits are OR-ed, so a required field seen twice sets its bit only once.
            seen |= readOwnField(field.first, field.second);
        }
    }
    // Example for ErrorMessage with mask 3: ECode alone gives seen 1, and 1 & 3 is 1, not 3, so
    // the read fails even when index and time are present.
    return indexFound && timeFound && (seen & requiredMask) == requiredMask;
}

// --- MODE -------------------------------------------------------------------

ModeMessage::ModeMessage() : MessageBase(typeLabel, modeColor, QString()) {}

ModeMessage::ModeMessage(const QString &timeFieldName)
    : MessageBase(typeLabel, modeColor, timeFieldName)
{
}

ModeMessage::ModeMessage(quint32 index, double timeStamp, quint32 mode, quint32 modeNumber,
                         quint32 reason)
    : MessageBase(typeLabel, modeColor, QString(), index, timeStamp), m_mode(mode),
      m_modeNumber(modeNumber), m_reason(reason)
{
}

// Only Mode sets a bit; ModeNum and Rsn return 0, so they are optional and stay 0 when absent.
int ModeMessage::readOwnField(const QString &label, const QVariant &value)
{
    if (label == QLatin1String("Mode")) {
        m_mode = toU32(value);
        return 1;
    }
    if (label == QLatin1String("ModeNum"))
        m_modeNumber = toU32(value);
    else if (label == QLatin1String("Rsn"))
        m_reason = toU32(value);
    return 0;
}

bool ModeMessage::readFromFields(const LogFieldList &fields, double divider)
{
    // Mask 1 makes the Mode field the only required one besides index and time.
    return walkFields(fields, divider, 1);
}

QString ModeMessage::describe() const
{
    // This text is the fallback used when a formatter cannot name the record.
    return QStringLiteral(" Mode:%1 ModeNum:%2 Reason:%3").arg(m_mode).arg(m_modeNumber).arg(m_reason);
}

// --- ERR --------------------------------------------------------------------

ErrorMessage::ErrorMessage() : MessageBase(typeLabel, errorColor, QString()) {}

ErrorMessage::ErrorMessage(const QString &timeFieldName)
    : MessageBase(typeLabel, errorColor, timeFieldName)
{
}

ErrorMessage::ErrorMessage(quint32 index, double timeStamp, quint32 subsystem, quint32 errorCode)
    : MessageBase(typeLabel, errorColor, QString(), index, timeStamp), m_subsystem(subsystem),
      m_errorCode(errorCode)
{
}

// ECode answers bit 1 and Subsys bit 2, which together make the mask 3 passed by readFromFields.
int ErrorMessage::readOwnField(const QString &label, const QVariant &value)
{
    if (label == QLatin1String("ECode")) {
        m_errorCode = toU32(value);
        return 1;
    }
    if (label == QLatin1String("Subsys")) {
        m_subsystem = toU32(value);
        return 2;
    }
    return 0;
}

bool ErrorMessage::readFromFields(const LogFieldList &fields, double divider)
{
    return walkFields(fields, divider, 3);
}

QString ErrorMessage::describe() const
{
    return QStringLiteral(" Subsystem:%1 Errorcode:%2").arg(m_subsystem).arg(m_errorCode);
}

// --- EV ---------------------------------------------------------------------

EventMessage::EventMessage() : MessageBase(typeLabel, eventColor, QString()) {}

EventMessage::EventMessage(const QString &timeFieldName)
    : MessageBase(typeLabel, eventColor, timeFieldName)
{
}

EventMessage::EventMessage(quint32 index, double timeStamp, quint32 eventId)
    : MessageBase(typeLabel, eventColor, QString(), index, timeStamp), m_eventId(eventId)
{
}

int EventMessage::readOwnField(const QString &label, const QVariant &value)
{
    if (label == QLatin1String("Id")) {
        m_eventId = toU32(value);
        return 1;
    }
    return 0;
}

bool EventMessage::readFromFields(const LogFieldList &fields, double divider)
{
    return walkFields(fields, divider, 1);
}

QString EventMessage::describe() const
{
    return QStringLiteral(" Event ID:%1").arg(m_eventId);
}

// --- MSG --------------------------------------------------------------------

MsgMessage::MsgMessage() : MessageBase(typeLabel, msgColor, QString()) {}

MsgMessage::MsgMessage(const QString &timeFieldName)
    : MessageBase(typeLabel, msgColor, timeFieldName)
{
}

MsgMessage::MsgMessage(quint32 index, double timeStamp, const QString &messageText)
    : MessageBase(typeLabel, msgColor, QString(), index, timeStamp), m_messageText(messageText)
{
}

int MsgMessage::readOwnField(const QString &label, const QVariant &value)
{
    if (label == QLatin1String("Message")) {
        m_messageText = value.toString();
        return 1;
    }
    return 0;
}

bool MsgMessage::readFromFields(const LogFieldList &fields, double divider)
{
    return walkFields(fields, divider, 1);
}

QString MsgMessage::describe() const
{
    // Returns the text as it is, with no leading label, unlike the other describe methods.
    return m_messageText;
}

// --- factory ----------------------------------------------------------------

QSharedPointer<MessageBase> MessageFactory::CreateMessageOfType(const QString &type,
                                                                const LogFieldList &fields,
                                                                const QString &timeFieldName,
                                                                const double &divider)
{
    // Default-constructed, so it stays null when no type matches.
    QSharedPointer<MessageBase> record;
    if (type == ErrorMessage::typeLabel)
        record.reset(new ErrorMessage(timeFieldName));
    else if (type == ModeMessage::typeLabel)
        record.reset(new ModeMessage(timeFieldName));
    else if (type == EventMessage::typeLabel)
        record.reset(new EventMessage(timeFieldName));
    else if (type == MsgMessage::typeLabel)
        record.reset(new MsgMessage(timeFieldName));
    else {
        qDebug() << "MessageFactory::CreateMessageOfType: No message of type '" + type
                        + "' could be created";
        // Callers get a null pointer for an unrecognised type and must check it before use.
        return record;
    }
    // On a failed read the record is still returned, holding whatever fields were filled and zeros
    // for the rest, so a partial record cannot be told from a complete one by the pointer alone.
    if (!record->readFromFields(fields, divider)) {
        qDebug() << "MessageFactory::CreateMessageOfType: Not all data could be read from variant list "
                 << "The data of type " + type + " might be corrupted.";
    }
    return record;
}
