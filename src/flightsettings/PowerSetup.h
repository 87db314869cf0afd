#pragma once

#include <QObject>

class PowerSetup : public QObject
{
    Q_OBJECT
public:
    static PowerSetup *instance();
    ~PowerSetup() override;

private:
    explicit PowerSetup(QObject *parent = nullptr);
    static PowerSetup *s_instance;
};
