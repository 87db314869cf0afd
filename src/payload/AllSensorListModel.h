#pragma once

#include <QObject>

class AllSensorListModel : public QObject
{
    Q_OBJECT
public:
    static AllSensorListModel *instance();
    ~AllSensorListModel() override;

    // Fills the external sensor list from the downloaded parameters; the
    // connection page calls it after a connection. Nothing to list yet.
    Q_INVOKABLE void addDroneSensorParamIntoList() {}

private:
    explicit AllSensorListModel(QObject *parent = nullptr);
    static AllSensorListModel *s_instance;
};
