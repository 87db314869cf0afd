#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// The cloud firmware catalogue and the forwarding of a firmware file's
// digest and signature to the vehicle.
class FirmwareUploader : public QObject
{
    Q_OBJECT
public:
    static FirmwareUploader *instance();
    ~FirmwareUploader() override;

    // SHA-256 of the firmware file as prepared for sending (32 bytes) and the
    // file's signature (256 bytes); the command channel forwards both.
    QByteArray firmwareDigest() const { return m_firmwareDigest; }
    void setFirmwareDigest(const QByteArray &digest) { m_firmwareDigest = digest; }
    QByteArray firmwareSignature() const { return m_firmwareSignature; }
    void setFirmwareSignature(const QByteArray &signature) { m_firmwareSignature = signature; }
    // The version name of the newest software the cloud reported; empty
    // before any answer.
    Q_INVOKABLE QString getVersionName() const { return m_versionName; }
    void setVersionName(const QString &name) { m_versionName = name; }
    // Whether the board was last flashed with the backup firmware, after
    // which the connection page offers the FRAM flash.
    Q_INVOKABLE bool getBackupFirmwareFLag() const { return m_backupFirmwareFlag; }
    void setBackupFirmwareFlag(bool flag) { m_backupFirmwareFlag = flag; }

private:
    explicit FirmwareUploader(QObject *parent = nullptr);
    static FirmwareUploader *s_instance;
    QByteArray m_firmwareDigest;
    QByteArray m_firmwareSignature;
    QString m_versionName;
    bool m_backupFirmwareFlag = false;
};
