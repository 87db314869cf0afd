#pragma once

#include <QObject>

class RestApiHelper : public QObject
{
    Q_OBJECT
public:
    static RestApiHelper *instance();
    ~RestApiHelper() override;

private:
    explicit RestApiHelper(QObject *parent = nullptr);
    static RestApiHelper *s_instance;
};
