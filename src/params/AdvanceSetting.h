#pragma once

#include <QObject>

class AdvanceSetting : public QObject
{
    Q_OBJECT
public:
    static AdvanceSetting *instance();
    ~AdvanceSetting() override;

private:
    explicit AdvanceSetting(QObject *parent = nullptr);
    static AdvanceSetting *s_instance;
};
