#pragma once

#include <QObject>
#include <QString>

class DroneDetailsHelper : public QObject
{
    Q_OBJECT
public:
    static DroneDetailsHelper *instance();
    ~DroneDetailsHelper() override;

    // Name of the drone last made current; empty until one is.
    Q_INVOKABLE QString getCurrentDroneName() const { return m_currentDroneName; }

private:
    explicit DroneDetailsHelper(QObject *parent = nullptr);
    static DroneDetailsHelper *s_instance;
    QString m_currentDroneName;
};
