#pragma once

#include <QObject>

class AdvanceSetting : public QObject
{
    Q_OBJECT
public:
    static AdvanceSetting *instance();
    ~AdvanceSetting() override;

    // Orders the FRAM flash on the vehicle; the connection page calls it
    // after the extracted image has gone to the SD card.
    Q_INVOKABLE void flashFramCommand();

private:
    explicit AdvanceSetting(QObject *parent = nullptr);
    static AdvanceSetting *s_instance;
};
