#pragma once

#include <QObject>
#include <QString>

// The altitude reference the fly view works in ("Relative" each time it is
// shown). Kept for the fly view's future altitude inputs; nothing reads it
// back yet. Process-wide, GUI thread.
class TerrainSettings : public QObject
{
    Q_OBJECT
public:
    static TerrainSettings *instance();
    ~TerrainSettings() override;

    Q_INVOKABLE void setAltitudeMode(const QString &mode) { m_altitudeMode = mode; }

private:
    explicit TerrainSettings(QObject *parent = nullptr);
    static TerrainSettings *s_instance;

    QString m_altitudeMode;
};
