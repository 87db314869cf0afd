#pragma once

#include <QObject>

class FirmwareUploader : public QObject
{
    Q_OBJECT
public:
    static FirmwareUploader *instance();
    ~FirmwareUploader() override;

private:
    explicit FirmwareUploader(QObject *parent = nullptr);
    static FirmwareUploader *s_instance;
};
