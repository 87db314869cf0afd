#pragma once

#include <QObject>

class CheckForUUID : public QObject
{
    Q_OBJECT
public:
    static CheckForUUID *instance();
    ~CheckForUUID() override;

private:
    explicit CheckForUUID(QObject *parent = nullptr);
    static CheckForUUID *s_instance;
};
