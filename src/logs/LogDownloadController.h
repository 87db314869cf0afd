#pragma once

#include <QObject>

class LogDownloadController : public QObject
{
    Q_OBJECT
public:
    static LogDownloadController *instance();
    ~LogDownloadController() override;

private:
    explicit LogDownloadController(QObject *parent = nullptr);
    static LogDownloadController *s_instance;
};
