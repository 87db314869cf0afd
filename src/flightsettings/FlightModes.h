#pragma once

#include <QObject>

class FlightModes : public QObject
{
    Q_OBJECT
public:
    explicit FlightModes(QObject *parent = nullptr);
};
