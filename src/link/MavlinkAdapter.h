#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>

// The shared MAVLink sender for parameter writes and a few vehicle commands,
// always MAVLink 2. Its frames are numbered with those of every other sender
// of the station's identity, by the link manager's writer.
class MavlinkAdapter : public QObject
{
    Q_OBJECT
public:
    static MavlinkAdapter *getInstance();
    explicit MavlinkAdapter(QObject *parent = nullptr);
    ~MavlinkAdapter() override;

    Q_INVOKABLE void sendMavlinkMessage(QString name, float value, uint8_t paramType = 0);
    Q_INVOKABLE void reCalcCksm();
    Q_INVOKABLE void refreshParameters();
    Q_INVOKABLE void restoreParameters();
    Q_INVOKABLE void requestBootloaderUpdate();
    Q_INVOKABLE void sendDoSprayerCommand(int sprayTrigg);
    Q_INVOKABLE void sendUnixTime();

    bool isParamRefreshRequested() const { return m_paramRefreshRequested; }
    void setParamRefreshRequested(bool requested) { m_paramRefreshRequested = requested; }

    // Checksum request delay; tests shorten it.
    void setChecksumDelayMs(int ms) { m_checksumDelayMs = ms; }
    // A checksum request waits for the end of a burst of writes.
    bool isChecksumRequestPending() const { return m_paramChecksumTimer.isActive(); }

public slots:
    void handleCmdAck(int cmd, int res);

signals:
    void bootloaderFlashResult(bool status, int res);

private:
    void sendCommandLong(uint8_t componentId, uint16_t command, float p1, float p2, float p3,
                         float p4, float p5, float p6, float p7, uint8_t confirmation);
    // The checksum timer belongs to the thread that made this object; a write
    // from another thread restarts it through a queued call.
    void restartChecksumTimer();

    static MavlinkAdapter *s_instance;
    QTimer m_paramChecksumTimer;
    bool m_paramRefreshRequested = false;
    int m_checksumDelayMs = 1000;
};
