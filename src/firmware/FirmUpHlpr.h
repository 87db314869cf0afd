#pragma once

#include <QObject>

class FirmUpHlpr : public QObject
{
    Q_OBJECT
public:
    static FirmUpHlpr *instance();
    ~FirmUpHlpr() override;

private:
    explicit FirmUpHlpr(QObject *parent = nullptr);
    static FirmUpHlpr *s_instance;
};
