#include "CameraSource.h"

#include "EncoderCommand.h"

#include <QCamera>
#include <QCameraImageCapture>
#include <QCameraInfo>
#include <QEventLoop>
#include <QTimer>

QStringList CameraSource::encoderInput(const QString &deviceName) const
{
    return EncoderCommand::cameraInput(EncoderCommand::hostPlatform(), deviceName);
}

QStringList MultimediaCameraSource::deviceNames() const
{
    QStringList names;
    const QList<QCameraInfo> cameras = QCameraInfo::availableCameras();
    for (const QCameraInfo &info : cameras)
        names << info.deviceName();
    return names;
}

QList<QSize> MultimediaCameraSource::resolutions(int position) const
{
    const QList<QCameraInfo> cameras = QCameraInfo::availableCameras();
    if (position < 0 || position >= cameras.size())
        return {};
    // Both objects live on this stack only: the device is free again as soon
    // as the answer is known.
    QCamera camera(cameras.at(position));
    QCameraImageCapture capture(&camera);
    // A camera reports its formats only once loaded, which some back ends
    // do asynchronously; wait for it, but not for ever.
    camera.load();
    if (camera.status() != QCamera::LoadedStatus && camera.error() == QCamera::NoError) {
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&camera, &QCamera::statusChanged, &loop, [&loop](QCamera::Status status) {
            if (status == QCamera::LoadedStatus || status == QCamera::UnavailableStatus)
                loop.quit();
        });
        QObject::connect(&camera, QOverload<QCamera::Error>::of(&QCamera::error), &loop, &QEventLoop::quit);
        limit.start(kLoadWaitMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    const QList<QSize> sizes = capture.supportedResolutions();
    camera.unload();
    return sizes;
}
