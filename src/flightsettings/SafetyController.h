#pragma once

#include <QObject>

class SafetyController : public QObject
{
    Q_OBJECT
public:
    explicit SafetyController(QObject *parent = nullptr);
};
