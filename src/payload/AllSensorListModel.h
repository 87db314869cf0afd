#pragma once

#include <QObject>

class AllSensorListModel : public QObject
{
    Q_OBJECT
public:
    static AllSensorListModel *instance();
    ~AllSensorListModel() override;

private:
    explicit AllSensorListModel(QObject *parent = nullptr);
    static AllSensorListModel *s_instance;
};
