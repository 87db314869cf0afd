#pragma once

#include <QList>
#include <QSize>
#include <QStringList>

// The local cameras as the streaming side sees them. Production asks Qt
// Multimedia; a test installs a fixed list (this machine has no camera).
class CameraSource
{
public:
    virtual ~CameraSource() = default;

    // The device names of all cameras, in the multimedia layer's order.
    virtual QStringList deviceNames() const = 0;
    // The still-image resolutions of the camera at that position of the
    // list; only that camera is opened, and it is released before returning.
    virtual QList<QSize> resolutions(int position) const = 0;
    // The encoder's input rows for one of the listed devices.
    virtual QStringList encoderInput(const QString &deviceName) const;
};

// Qt Multimedia: QCameraInfo for the list, QCamera with a QCameraImageCapture
// for the resolutions.
class MultimediaCameraSource : public CameraSource
{
public:
    // How long a camera may take to load before its resolutions are read.
    static constexpr int kLoadWaitMs = 3000;

    QStringList deviceNames() const override;
    QList<QSize> resolutions(int position) const override;
};
