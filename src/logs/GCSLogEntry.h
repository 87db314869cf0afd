#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

// One log stored on the vehicle, as the onboard log list shows it. `id` is
// the log's place in the list from 0; `vehicleId` is the number the vehicle
// described it by (any number: from 0 or 1, with gaps), the one every
// request for its data carries. Everything but `id` changes as the
// vehicle's LOG_ENTRY arrives and as the log downloads.
class GCSLogEntry : public QObject
{
    Q_OBJECT
    Q_PROPERTY(uint id READ id NOTIFY idChanged)
    Q_PROPERTY(QDateTime time READ time NOTIFY timeChanged)
    Q_PROPERTY(uint size READ size NOTIFY sizeChanged)
    Q_PROPERTY(QString sizeStr READ sizeStr NOTIFY sizeChanged)
    Q_PROPERTY(bool received READ received NOTIFY receivedChanged)
    Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString foramattedDateTime READ foramattedDateTime NOTIFY dateTimeChanged)
    Q_PROPERTY(uint vehicleId READ vehicleId NOTIFY vehicleIdChanged)

public:
    // QML may create one (registered as creatable); the list builds its own.
    explicit GCSLogEntry(QObject *parent = nullptr);
    GCSLogEntry(uint logId, const QDateTime &dateTime = QDateTime(), uint logSize = 0,
                bool received = false, const QString &formattedDateTime = QString());

    uint id() const { return m_id; }
    QDateTime time() const { return m_time; }
    uint size() const { return m_size; }
    QString sizeStr() const;
    bool received() const { return m_received; }
    bool selected() const { return m_selected; }
    QString status() const { return m_status; }
    QString foramattedDateTime() const { return m_formattedDateTime; }
    uint vehicleId() const { return m_vehicleId; }

    void setTime(const QDateTime &t);
    void setSize(uint size);
    void setReceived(bool received);
    // Always announces the change, even to the same value: a page that
    // re-selects the row it shows must hear it.
    void setSelected(bool selected);
    void setStatus(const QString &status);
    void setFormattedDateTime(const QString &text);
    void setVehicleId(uint id);

    // n bytes as the list shows them: up to 1023 as "n B", above as
    // ceiling(n / 1024) "kB", grouped by the default locale.
    static QString formatByteSize(quint64 n);

signals:
    void idChanged();
    void timeChanged();
    void sizeChanged();
    void receivedChanged();
    void selectedChanged();
    void statusChanged();
    void dateTimeChanged();
    void vehicleIdChanged();

private:
    uint m_id = 0;
    QDateTime m_time;
    uint m_size = 0;
    bool m_received = false;
    bool m_selected = false;
    QString m_status = QStringLiteral("Pending");
    QString m_formattedDateTime;
    uint m_vehicleId = 0;
};
