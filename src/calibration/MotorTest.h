#pragma once

#include <QObject>

class MotorTest : public QObject
{
    Q_OBJECT
public:
    static MotorTest *instance();
    ~MotorTest() override;

private:
    explicit MotorTest(QObject *parent = nullptr);
    static MotorTest *s_instance;
};
