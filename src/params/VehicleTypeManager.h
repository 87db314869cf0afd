#pragma once

#include <QObject>

class VehicleTypeManager : public QObject
{
    Q_OBJECT
public:
    static VehicleTypeManager *instance();
    ~VehicleTypeManager() override;

private:
    explicit VehicleTypeManager(QObject *parent = nullptr);
    static VehicleTypeManager *s_instance;
};
