#pragma once

#include <QObject>

class SensorsComponentController : public QObject
{
    Q_OBJECT
public:
    explicit SensorsComponentController(QObject *parent = nullptr);
};
