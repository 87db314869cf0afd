#pragma once

#include <QObject>

class TerrainSettings : public QObject
{
    Q_OBJECT
public:
    static TerrainSettings *instance();
    ~TerrainSettings() override;

private:
    explicit TerrainSettings(QObject *parent = nullptr);
    static TerrainSettings *s_instance;
};
