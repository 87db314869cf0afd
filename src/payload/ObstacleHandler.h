#pragma once

#include <QObject>

class ObstacleHandler : public QObject
{
    Q_OBJECT
public:
    static ObstacleHandler *instance();
    ~ObstacleHandler() override;

private:
    explicit ObstacleHandler(QObject *parent = nullptr);
    static ObstacleHandler *s_instance;
};
