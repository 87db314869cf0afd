#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class MySerialPort;
class QIODevice;
class TESK_COMMANDER;

// The drone name registry: (drone id, drone name) pairs read once, when the
// object is made, from "droneDetails.tesk" in the working folder, and the
// current drone. Nothing in the station adds to the registry; a file with
// entries is put in place by other means.
//
// File layout, big-endian throughout (what QDataStream writes for a quint32
// and a list of string pairs): the magic A0 B0 C0 D0, an unsigned 32-bit
// entry count, then per entry the id and the name, each a 32-bit byte length
// and that many bytes of UTF-16 units (0xFFFFFFFF: a null string, read as
// empty). A file that cannot be read whole leaves the registry empty.
class DroneDetailsHelper : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString droneNameProperty READ droneNameProperty WRITE setDroneNameProperty NOTIFY
                   droneNamePropertyChanged)
public:
    static constexpr quint32 kMagic = 0xA0B0C0D0;

    struct Entry
    {
        QString id;
        QString name;
        bool operator==(const Entry &o) const { return id == o.id && name == o.name; }
    };

    static QString registryFileName() { return QStringLiteral("droneDetails.tesk"); }

    static DroneDetailsHelper *instance();
    ~DroneDetailsHelper() override;

    QString droneNameProperty() const { return m_droneNameProperty; }
    // Stores the name and always tells, also when it is unchanged.
    void setDroneNameProperty(const QString &name);

    // Whether the link manager's drone id is one of the registered drone ids,
    // a list nothing fills yet: false.
    Q_INVOKABLE bool getDroneIDStatus() const;

    QList<Entry> registry() const { return m_registry; }
    QString currentDroneId() const { return m_currentDroneId; }

    // The registry from a file's bytes after the magic; false (and nothing)
    // when the entries cannot be read whole.
    static bool readEntries(QIODevice &device, QList<Entry> *entries);

signals:
    void droneNamePropertyChanged(QString name);
    void resReceived();
    void getDroneStatus();

public slots:
    // 1 when an entry with this id (exactly) has a name; every matching entry
    // met on the way becomes current.
    int getDroneRegisteredStatus(QString droneId);
    QStringList readDroneNamesFromFile() const;
    void registerdrone() {}
    QString getCurrentDroneName() const { return m_currentDroneName; }
    void setCurrentDroneID(QString droneId, QString droneName);
    void setCurrentDroneID(QString droneId);

private:
    explicit DroneDetailsHelper(QObject *parent = nullptr);
    void loadRegistry();

    static DroneDetailsHelper *s_instance;

    TESK_COMMANDER *m_commander = nullptr; // made with the registry, not used
    MySerialPort *m_link = nullptr;
    QStringList m_registeredDroneIds;
    QList<Entry> m_registry;
    QString m_currentDroneId;
    QString m_currentDroneName;
    QString m_droneNameProperty = QStringLiteral("NA");
};
