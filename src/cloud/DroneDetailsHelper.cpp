#include "DroneDetailsHelper.h"

#include "AtomicFile.h"
#include "MySerialPort.h"
#include "TESK_COMMANDER.h"

#include <QDebug>
#include <QFile>
#include <QtEndian>

DroneDetailsHelper *DroneDetailsHelper::s_instance = nullptr;

namespace {

constexpr quint32 kNullString = 0xFFFFFFFF;

bool readUInt32(QIODevice &device, quint32 *value)
{
    uchar bytes[4];
    if (device.read(reinterpret_cast<char *>(bytes), 4) != 4)
        return false;
    *value = qFromBigEndian<quint32>(bytes);
    return true;
}

// One string of the registry. The length is checked against the bytes left
// before anything is allocated: a damaged length reserves nothing.
bool readString(QIODevice &device, QString *text)
{
    quint32 length = 0;
    if (!readUInt32(device, &length))
        return false;
    if (length == kNullString) {
        text->clear();
        return true;
    }
    if (length % 2 != 0 || length > static_cast<quint64>(device.bytesAvailable()))
        return false;
    const QByteArray raw = device.read(static_cast<qint64>(length));
    if (raw.size() != static_cast<int>(length))
        return false;
    QString s(static_cast<int>(length / 2), Qt::Uninitialized);
    const auto *units = reinterpret_cast<const uchar *>(raw.constData());
    for (int i = 0; i < s.size(); ++i)
        s[i] = QChar(qFromBigEndian<quint16>(units + 2 * i));
    *text = s;
    return true;
}

// The magic and an entry count of 0.
QByteArray emptyRegistryBytes()
{
    QByteArray bytes(8, '\0');
    qToBigEndian<quint32>(DroneDetailsHelper::kMagic, bytes.data());
    return bytes;
}

} // namespace

DroneDetailsHelper *DroneDetailsHelper::instance()
{
    if (!s_instance)
        s_instance = new DroneDetailsHelper();
    return s_instance;
}

DroneDetailsHelper::DroneDetailsHelper(QObject *parent) : QObject(parent)
{
    m_commander = TESK_COMMANDER::instance();
    m_link = MySerialPort::getInstance();
    loadRegistry();
    setDroneNameProperty(m_currentDroneName);
}

DroneDetailsHelper::~DroneDetailsHelper()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

void DroneDetailsHelper::loadRegistry()
{
    const QString name = registryFileName();
    QFile file(name);
    if (!file.exists()) {
        // A first start: an empty registry that the next start reads back.
        if (!writeFileAtomically(name, emptyRegistryBytes()))
            qWarning() << "Drone registry" << name << "could not be created";
        return;
    }
    // The registry is only ever read; a file that does not look like one is
    // someone's data and stays as it is.
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Drone registry" << name << "cannot be read:" << file.errorString();
        return;
    }
    quint32 magic = 0;
    if (!readUInt32(file, &magic) || magic != kMagic) {
        qWarning() << "Drone registry" << name << "is not a registry; left as it is, no drone registered";
        return;
    }
    // Earlier builds created the registry with its magic alone: that is an
    // empty registry, not a damaged one.
    if (file.atEnd())
        return;
    if (!readEntries(file, &m_registry))
        qWarning() << "Drone registry" << name << "is damaged; no drone registered";
}

bool DroneDetailsHelper::readEntries(QIODevice &device, QList<Entry> *entries)
{
    entries->clear();
    quint32 count = 0;
    if (!readUInt32(device, &count))
        return false;
    // No reservation from the count: a count far beyond the bytes present
    // simply runs out of entries.
    QList<Entry> read;
    for (quint32 i = 0; i < count; ++i) {
        Entry e;
        if (!readString(device, &e.id) || !readString(device, &e.name))
            return false;
        read.append(e);
    }
    *entries = read;
    return true;
}

void DroneDetailsHelper::setDroneNameProperty(const QString &name)
{
    m_droneNameProperty = name;
    emit droneNamePropertyChanged(name);
}

int DroneDetailsHelper::getDroneRegisteredStatus(QString droneId)
{
    for (const Entry &e : qAsConst(m_registry)) {
        if (e.id != droneId)
            continue;
        setCurrentDroneID(e.id, e.name);
        if (!e.name.isEmpty())
            return 1;
    }
    return 0;
}

QStringList DroneDetailsHelper::readDroneNamesFromFile() const
{
    QStringList names;
    for (const Entry &e : m_registry)
        names.append(e.name);
    return names;
}

void DroneDetailsHelper::setCurrentDroneID(QString droneId, QString droneName)
{
    m_currentDroneId = droneId;
    m_currentDroneName = droneName;
}

void DroneDetailsHelper::setCurrentDroneID(QString droneId)
{
    m_currentDroneId = droneId;
}

bool DroneDetailsHelper::getDroneIDStatus() const
{
    return m_registeredDroneIds.contains(m_link->retrieveDroneId());
}
