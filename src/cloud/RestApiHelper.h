#pragma once

#include <QObject>

class RestApiHelper : public QObject
{
    Q_OBJECT
public:
    static RestApiHelper *instance();
    ~RestApiHelper() override;

signals:
    // The drone registration steps after a connection (the connection page
    // handles them).
    void droneOwnershipCheckFailed();
    void droneAlreadyRegister();
    void droneNeedToRegister();

private:
    explicit RestApiHelper(QObject *parent = nullptr);
    static RestApiHelper *s_instance;
};
