#pragma once

#include <QObject>
#include <QVariantList>

class AllSensorListModel : public QObject
{
    Q_OBJECT
    // The external sensors found on the vehicle, each offering
    // getSensorName() and getSpecificSenName(); empty until the sensor set-up
    // fills it.
    Q_PROPERTY(QVariantList ModelDataList READ modelDataList NOTIFY modelDataListChanged)
public:
    static AllSensorListModel *instance();
    ~AllSensorListModel() override;

    // Fills the external sensor list from the downloaded parameters; the
    // connection page calls it after a connection. Nothing to list yet.
    Q_INVOKABLE void addDroneSensorParamIntoList() {}
    QVariantList modelDataList() const { return m_sensors; }

signals:
    void modelDataListChanged();

private:
    explicit AllSensorListModel(QObject *parent = nullptr);
    static AllSensorListModel *s_instance;
    QVariantList m_sensors;
};
