#pragma once

#include <QObject>

class RCChannelModel : public QObject
{
    Q_OBJECT
public:
    static RCChannelModel *instance();
    ~RCChannelModel() override;

private:
    explicit RCChannelModel(QObject *parent = nullptr);
    static RCChannelModel *s_instance;
};
