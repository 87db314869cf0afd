#pragma once

#include <QObject>

class SetFlightParameters : public QObject
{
    Q_OBJECT
public:
    explicit SetFlightParameters(QObject *parent = nullptr);
};
