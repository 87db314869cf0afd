#pragma once

#include <QObject>

class SprayingConfiguration : public QObject
{
    Q_OBJECT
public:
    static SprayingConfiguration *instance();
    ~SprayingConfiguration() override;

private:
    explicit SprayingConfiguration(QObject *parent = nullptr);
    static SprayingConfiguration *s_instance;
};
