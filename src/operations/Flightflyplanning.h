#pragma once

#include <QObject>

class Flightflyplanning : public QObject
{
    Q_OBJECT
public:
    static Flightflyplanning *instance();
    ~Flightflyplanning() override;

private:
    explicit Flightflyplanning(QObject *parent = nullptr);
    static Flightflyplanning *s_instance;
};
