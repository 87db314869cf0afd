#pragma once

#include <QObject>

class AirFrame : public QObject
{
    Q_OBJECT
public:
    explicit AirFrame(QObject *parent = nullptr);
};
