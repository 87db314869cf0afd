#pragma once

#include <QObject>

class GCSLogEntry : public QObject
{
    Q_OBJECT
public:
    explicit GCSLogEntry(QObject *parent = nullptr);
};
