#pragma once

#include <QObject>

class BatterySafeRTL : public QObject
{
    Q_OBJECT
public:
    static BatterySafeRTL *instance();
    ~BatterySafeRTL() override;

private:
    explicit BatterySafeRTL(QObject *parent = nullptr);
    static BatterySafeRTL *s_instance;
};
