#pragma once

#include <QObject>

class CameraTriggerController : public QObject
{
    Q_OBJECT
public:
    explicit CameraTriggerController(QObject *parent = nullptr);
};
