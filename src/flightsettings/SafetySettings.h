#pragma once

#include <QObject>

class SafetySettings : public QObject
{
    Q_OBJECT
public:
    static SafetySettings *instance();
    ~SafetySettings() override;

private:
    explicit SafetySettings(QObject *parent = nullptr);
    static SafetySettings *s_instance;
};
