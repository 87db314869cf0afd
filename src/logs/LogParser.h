#pragma once

#include <QObject>

class LogParser : public QObject
{
    Q_OBJECT
public:
    static LogParser *instance();
    ~LogParser() override;

private:
    explicit LogParser(QObject *parent = nullptr);
    static LogParser *s_instance;
};
