#include "VehicleTypeManager.h"

#include "LocalStrings.h"
#include "MySerialPort.h"

VehicleTypeManager *VehicleTypeManager::s_instance = nullptr;

VehicleTypeManager *VehicleTypeManager::instance()
{
    if (!s_instance)
        s_instance = new VehicleTypeManager();
    return s_instance;
}

VehicleTypeManager::VehicleTypeManager(QObject *parent)
    : QObject(parent)
{
}

VehicleTypeManager::~VehicleTypeManager()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

void VehicleTypeManager::setVehicleType(const QString &text)
{
    const LocalStrings *strings = LocalStrings::getInstance();
    for (const char *key : {"arduPlane", "tillwin", "quadPlane", "quadCopter"}) {
        const QString name = strings->getLocalTextValue(QLatin1String(key));
        // The maker's firmware shouts its name in some texts ("TILLWIN").
        if (!name.isEmpty() && text.contains(name, Qt::CaseInsensitive)) {
            m_kind = QLatin1String(key);
            return;
        }
    }
}

void VehicleTypeManager::setVehicleType()
{
    const LocalStrings *strings = LocalStrings::getInstance();
    const MySerialPort *link = MySerialPort::getInstance();
    const int qEnable = link->paramIndexOf(QStringLiteral("Q_ENABLE"));
    const bool hasQEnable = qEnable >= 0;
    const bool quadPlaneOn = hasQEnable && link->paramValueText(qEnable).toFloat() == 1.0f;

    QString key;
    if (m_kind == QLatin1String("quadPlane") || m_kind == QLatin1String("quadCopter"))
        key = m_kind;
    else if (m_kind == QLatin1String("arduPlane") || hasQEnable)
        key = quadPlaneOn ? QStringLiteral("quadPlane") : QStringLiteral("plane");
    else
        key = QStringLiteral("quadCopter");

    const QString type = strings->getLocalTextValue(key);
    if (type == m_vehicleType)
        return;
    m_vehicleType = type;
    emit vehicleTypeChanged();
}
