#pragma once

#include <QObject>

class BasicTuning : public QObject
{
    Q_OBJECT
public:
    static BasicTuning *instance();
    ~BasicTuning() override;

private:
    explicit BasicTuning(QObject *parent = nullptr);
    static BasicTuning *s_instance;
};
