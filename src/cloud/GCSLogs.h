#pragma once

#include <QObject>

class GCSLogs : public QObject
{
    Q_OBJECT
public:
    static GCSLogs *instance();
    ~GCSLogs() override;

private:
    explicit GCSLogs(QObject *parent = nullptr);
    static GCSLogs *s_instance;
};
