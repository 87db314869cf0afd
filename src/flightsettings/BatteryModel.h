#pragma once

#include <QObject>

class BatteryModel : public QObject
{
    Q_OBJECT
public:
    static BatteryModel *instance();
    ~BatteryModel() override;

private:
    explicit BatteryModel(QObject *parent = nullptr);
    static BatteryModel *s_instance;
};
