#pragma once

#include <QObject>

class NotificationDownload : public QObject
{
    Q_OBJECT
public:
    static NotificationDownload *instance();
    ~NotificationDownload() override;

private:
    explicit NotificationDownload(QObject *parent = nullptr);
    static NotificationDownload *s_instance;
};
