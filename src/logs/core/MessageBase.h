#pragma once

#include <QColor>
#include <QList>
#include <QPair>
#include <QSharedPointer>
#include <QString>
#include <QVariant>

// One log row as an ordered list of (field label, value) pairs.
typedef QList<QPair<QString, QVariant>> LogFieldList;

// A "MODE", "ERR", "EV" or "MSG" row of a flight log, shown as a marker with a
// readable text.
class MessageBase
{
public:
    virtual ~MessageBase() = default;

    virtual quint32 rowIndex() const { return m_index; }
    virtual double timeSeconds() const { return m_timeStamp; }
    virtual bool readFromFields(const LogFieldList &fields, double divider) = 0;
    virtual QString describe() const = 0;
    virtual QString recordType() const { return m_typeName; }
    virtual QColor markerColor() const { return m_color; }

protected:
    MessageBase() = default;
    MessageBase(const QString &typeName, const QColor &color, const QString &timeFieldName,
                quint32 index = 0, double timeStamp = 0.0);

    // Reads "Index" and the time field; hands every other pair to readOwnField.
    // readOwnField answers the bit of a required field it filled (0 for others);
    // true when the index, the time and every bit of requiredMask were seen.
    bool walkFields(const LogFieldList &fields, double divider, int requiredMask);
    virtual int readOwnField(const QString &label, const QVariant &value) = 0;

    quint32 m_index = 0;
    double m_timeStamp = 0.0;
    QString m_typeName;
    QString m_timeFieldName;
    QColor m_color;
};

class ModeMessage : public MessageBase
{
public:
    static const QString typeLabel;

    ModeMessage();
    explicit ModeMessage(const QString &timeFieldName);
    ModeMessage(quint32 index, double timeStamp, quint32 mode, quint32 modeNumber, quint32 reason);

    bool readFromFields(const LogFieldList &fields, double divider) override;
    QString describe() const override;

    quint32 mode() const { return m_mode; }
    quint32 modeNumber() const { return m_modeNumber; }
    quint32 reason() const { return m_reason; }

protected:
    int readOwnField(const QString &label, const QVariant &value) override;

private:
    quint32 m_mode = 0;
    quint32 m_modeNumber = 0;
    quint32 m_reason = 0;
};

class ErrorMessage : public MessageBase
{
public:
    static const QString typeLabel;

    ErrorMessage();
    explicit ErrorMessage(const QString &timeFieldName);
    ErrorMessage(quint32 index, double timeStamp, quint32 subsystem, quint32 errorCode);

    bool readFromFields(const LogFieldList &fields, double divider) override;
    QString describe() const override;

    quint32 subsystem() const { return m_subsystem; }
    quint32 errorCode() const { return m_errorCode; }

protected:
    int readOwnField(const QString &label, const QVariant &value) override;

private:
    quint32 m_subsystem = 0;
    quint32 m_errorCode = 0;
};

class EventMessage : public MessageBase
{
public:
    static const QString typeLabel;

    EventMessage();
    explicit EventMessage(const QString &timeFieldName);
    EventMessage(quint32 index, double timeStamp, quint32 eventId);

    bool readFromFields(const LogFieldList &fields, double divider) override;
    QString describe() const override;

    quint32 eventId() const { return m_eventId; }

protected:
    int readOwnField(const QString &label, const QVariant &value) override;

private:
    quint32 m_eventId = 0;
};

class MsgMessage : public MessageBase
{
public:
    static const QString typeLabel;

    MsgMessage();
    explicit MsgMessage(const QString &timeFieldName);
    MsgMessage(quint32 index, double timeStamp, const QString &messageText);

    bool readFromFields(const LogFieldList &fields, double divider) override;
    QString describe() const override;

protected:
    int readOwnField(const QString &label, const QVariant &value) override;

private:
    QString m_messageText;
};

class MessageFactory
{
public:
    static QSharedPointer<MessageBase> CreateMessageOfType(const QString &type,
                                                           const LogFieldList &fields,
                                                           const QString &timeFieldName,
                                                           const double &divider);
};

// Readable texts of marker records, by vehicle class.
class CopterMessageFormatter
{
public:
    static QString format(const QSharedPointer<MessageBase> &record);
};

class PlaneMessageFormatter
{
public:
    static QString format(const QSharedPointer<MessageBase> &record);
};

class RoverMessageFormatter
{
public:
    static QString format(const QSharedPointer<MessageBase> &record);
};

class SubMessageFormatter
{
public:
    static QString format(const QSharedPointer<MessageBase> &record);
};

// The text of a marker record for the log's vehicle, given as the MAV_TYPE
// the parser settled (LogDataStatus::vehicleType); modes are named from the
// same tables as the fly view's, a record of an unknown vehicle describes
// itself.
class MessageFormatter
{
public:
    static QString format(int mavType, const QSharedPointer<MessageBase> &record);
};
