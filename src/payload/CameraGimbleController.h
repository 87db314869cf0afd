#pragma once

#include <QObject>

class CameraGimbleController : public QObject
{
    Q_OBJECT
public:
    static CameraGimbleController *instance();
    ~CameraGimbleController() override;

private:
    explicit CameraGimbleController(QObject *parent = nullptr);
    static CameraGimbleController *s_instance;
};
