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

    // Packs one PARAM_SET and sends it, addressed to the vehicle's autopilot
    // (VehicleIds: a broadcast would be taken by every vehicle and component
    // on a shared link). Nothing here judges the write: the parameter writer
    // above the link (ParamSender, through ParamWrite) decides what may
    // leave; this is only where a value becomes wire bytes:
    // - the type byte is the one the vehicle reported for the parameter;
    //   `paramType` only while it has reported none;
    // - the value is packed as the vehicle on the link declared
    //   (MySerialPort::paramEncoding, ParamValueCodec): a C-cast vehicle
    //   (ArduPilot) gets the float of the value; a bytewise vehicle (PX4)
    //   gets an integer parameter's value as the integer's bytes;
    // - a value that cannot be packed so (a fraction for an integer type, on
    //   any vehicle; a value outside an integer type's range on a bytewise
    //   vehicle) is not sent: the reason is logged and the answer is false.
    // Called on the link's thread (the type table lives there); a call from
    // another thread is handed over and answered true.
    bool sendParamSet(const QString &name, double value, uint8_t paramType = 0);
    // Whether sendParamSet could pack this value of the parameter; the
    // reason otherwise in *why.
    bool packsParamValue(const QString &name, double value, uint8_t paramType = 0,
                         QString *why = nullptr) const;
    Q_INVOKABLE void reCalcCksm();
    Q_INVOKABLE void refreshParameters();
    // Asks the vehicle to restore its default parameters
    // (MAV_CMD_PREFLIGHT_STORAGE) and reboots it once it accepted; a refusal
    // reboots nothing, and so does silence: without an answer within the
    // reset's wait, parameterResetUnanswered(). The wait is the sender's,
    // for this one exchange: the end the outcome line shows is the end the
    // reboot follows, and an answer after it (or to another reset) changes
    // nothing.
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
    // How long the reset waits for the vehicle's answer (0: the sender's
    // bound); tests shorten it.
    void setResetAnswerWaitMs(int ms) { m_resetAnswerWaitMs = qMax(0, ms); }

signals:
    // The end of a bootloader update: res the vehicle's MAV_RESULT, 0 when
    // it did not answer (within the sender's slow bound, or the link closed).
    void bootloaderFlashResult(bool status, int res);
    // The same end in words naming the command.
    void bootloaderUpdateEnded(bool accepted, const QString &text);
    // The reset ended without the vehicle's answer within its wait; nothing
    // was rebooted.
    void parameterResetUnanswered();

private:
    // The field that carries the value of a reported name, and in *type
    // (given: the caller's, for a type the vehicle has not reported) the
    // type byte it goes with; false, with the reason in *why, when the value
    // cannot be sent for the parameter.
    static bool packParamValue(const QString &name, double value, uint8_t *type, float *field,
                               QString *why);
    void sendCommandLong(uint8_t componentId, uint16_t command, float p1, float p2, float p3,
                         float p4, float p5, float p6, float p7, uint8_t confirmation);
    // The checksum timer belongs to the thread that made this object; a write
    // from another thread restarts it through a queued call.
    void restartChecksumTimer();

    static MavlinkAdapter *s_instance;
    QTimer m_paramChecksumTimer;
    int m_resetAnswerWaitMs = 0;
    bool m_paramRefreshRequested = false;
    // A reset was accepted: the list is downloaded when the vehicle is back.
    bool m_downloadOnReturn = false;
    int m_checksumDelayMs = 1000;
};
