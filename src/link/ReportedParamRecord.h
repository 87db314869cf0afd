#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>

// The vehicle's own word on its parameters: for each name, the value of its
// last PARAM_VALUE (the tables' number text, every digit of a 32-bit
// integer), the MAV_PARAM_TYPE that came with it and when that value first
// came (the parameter history dates a change by it). The only record of
// reported values: the parameter tables also show a written value while its
// echo is awaited, this never does. The link manager keeps one for the
// vehicle on the link (MySerialPort::reportedParams) and forgets it when the
// link closes, keeping a copy of that moment (MySerialPort::reportAtClose)
// for what runs after the close, such as the parameter history at sign-out.
class ReportedParamRecord
{
public:
    void note(const QString &name, const QString &valueText, uint8_t type)
    {
        auto it = m_entries.find(name);
        if (it == m_entries.end()) {
            m_entries.insert(name, {valueText, type, QDateTime::currentMSecsSinceEpoch()});
            return;
        }
        if (it->text != valueText)
            it->changedAt = QDateTime::currentMSecsSinceEpoch();
        it->text = valueText;
        it->type = type;
    }
    // When the vehicle first reported the name's current value (ms since
    // the epoch); 0 when it reported no value of the name.
    qint64 changedAt(const QString &name) const { return m_entries.value(name).changedAt; }
    bool contains(const QString &name) const { return m_entries.contains(name); }
    // Every name the vehicle reported, in no particular order.
    QStringList names() const { return m_entries.keys(); }
    // A null text when the vehicle reported no value of the name.
    QString valueText(const QString &name) const { return m_entries.value(name).text; }
    // -1 when the vehicle reported no value of the name.
    int type(const QString &name) const
    {
        const auto it = m_entries.constFind(name);
        return it == m_entries.constEnd() ? -1 : int(it.value().type);
    }
    int size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    void clear() { m_entries.clear(); }

private:
    struct Entry
    {
        QString text;
        uint8_t type = 0;
        qint64 changedAt = 0;
    };
    QHash<QString, Entry> m_entries;
};

// The record as it stood when a vehicle's link closed, with that vehicle's
// id: read after the close, it can never be taken for the next vehicle's.
struct ClosedLinkReport
{
    QString droneId;
    ReportedParamRecord params;
    // The vehicle's whole list had arrived before the close.
    bool complete = false;
};
