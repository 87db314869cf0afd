#pragma once

#include <QObject>

// Internet reachability for the pages.
class NetConnectivity : public QObject
{
    Q_OBJECT
public:
    static NetConnectivity *getInstance();
    ~NetConnectivity() override;

private:
    explicit NetConnectivity(QObject *parent = nullptr);
    static NetConnectivity *s_instance;
};
