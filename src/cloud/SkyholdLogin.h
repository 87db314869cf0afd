#pragma once

#include <QObject>

class SkyholdLogin : public QObject
{
    Q_OBJECT
public:
    static SkyholdLogin *instance();
    ~SkyholdLogin() override;

private:
    explicit SkyholdLogin(QObject *parent = nullptr);
    static SkyholdLogin *s_instance;
};
