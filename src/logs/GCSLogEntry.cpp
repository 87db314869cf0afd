/*
 * Holds one onboard log's fields for the log pages. Each setter stores its value and emits the
 * signal that goes with it, and only setVehicleId stays silent when the value has not changed.
 * sizeStr formats the byte count through formatByteSize.
 */
#include "GCSLogEntry.h"

#include <QLocale>

GCSLogEntry::GCSLogEntry(QObject *parent)
    : QObject(parent)
{
}

// Has no parent; the model that holds it deletes it.
GCSLogEntry::GCSLogEntry(uint logId, const QDateTime &dateTime, uint logSize, bool received,
                         const QString &formattedDateTime)
    : QObject(nullptr)
    , m_id(logId)
    , m_time(dateTime)
    , m_size(logSize)
    , m_received(received)
    , m_formattedDateTime(formattedDateTime)
{
}

QString GCSLogEntry::sizeStr() const
{
    return formatByteSize(m_size);
}

void GCSLogEntry::setTime(const QDateTime &t)
{
    m_time = t;
    emit timeChanged();
}

void GCSLogEntry::setSize(uint size)
{
    m_size = size;
    emit sizeChanged();
}

void GCSLogEntry::setReceived(bool received)
{
    m_received = received;
    emit receivedChanged();
}

void GCSLogEntry::setSelected(bool selected)
{
    m_selected = selected;
    emit selectedChanged();
}

void GCSLogEntry::setStatus(const QString &status)
{
    m_status = status;
    emit statusChanged();
}

void GCSLogEntry::setFormattedDateTime(const QString &text)
{
    m_formattedDateTime = text;
    emit dateTimeChanged();
}

void GCSLogEntry::setVehicleId(uint id)
{
    // The only setter that skips an unchanged value.
    if (m_vehicleId == id)
        return;
    m_vehicleId = id;
    emit vehicleIdChanged();
}

QString GCSLogEntry::formatByteSize(quint64 n)
{
    // Built once: every progress update formats two sizes.
    static const QLocale locale;
    // 1023 reads "1023 B" and 1024 reads "1 kB". 1025 rounds up to "2 kB". 2,000,000 bytes read
    // 1954 kB, grouped by the locale.
    if (n > 1023)
        return locale.toString((n + 1023) / 1024) + QStringLiteral(" kB");
    return locale.toString(n) + QStringLiteral(" B");
}
