#pragma once

#include <QObject>
#include <QString>

// The vehicle's type ("QuadCopter", "QuadPlane" or "Plane"), derived from the
// firmware kind the vehicle names in its texts and from its parameters.
class VehicleTypeManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString vehicleType READ getVehicleType NOTIFY vehicleTypeChanged)
public:
    static VehicleTypeManager *instance();
    ~VehicleTypeManager() override;

    // Keeps the firmware kind named in a status text (the LocalStrings key:
    // "arduPlane", "tillwin", "quadPlane" or "quadCopter"); other texts change nothing.
    void setVehicleType(const QString &text);
    // Derives the type from the kind and the downloaded parameters.
    void setVehicleType();
    Q_INVOKABLE QString getVehicleType() const { return m_vehicleType; }
    QString firmwareKind() const { return m_kind; }

signals:
    void vehicleTypeChanged();

private:
    explicit VehicleTypeManager(QObject *parent = nullptr);
    static VehicleTypeManager *s_instance;
    QString m_kind;
    QString m_vehicleType;
};
