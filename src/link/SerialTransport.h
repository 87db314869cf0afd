#pragma once

#include "LinkTransport.h"

#include <QSerialPort>

// The serial port (a radio, a USB autopilot, a pseudo-terminal in tests).
// A port that fails while open (its adapter pulled out, its reads or writes
// failing) ends the link at once: the port is closed and disconnected() is
// reported once, as a TCP peer that went away. Each error is reported once
// per open, however often the port repeats it.
class SerialTransport : public LinkTransport
{
    Q_OBJECT
public:
    explicit SerialTransport(LinkSettings *settings, QObject *parent = nullptr);
    ~SerialTransport() override;

    Traits traits() const override;
    void applyChosenSettings(LinkSettings &settings) override;
    bool open(QIODevice::OpenMode mode) override;
    void close() override;
    bool isOpen() const override;
    qint64 write(const char *data, qint64 length) override;
    QByteArray readAll() override;
    SilenceAction onSilence() override;
    TelemetryLoss onTelemetryLoss() const override;

protected:
    bool hasWaiting() const override;

private:
    void onPortError(QSerialPort::SerialPortError error);

    LinkSettings *m_settings;
    QSerialPort *m_port;
    // Counts the opens, so that a close queued for a failed port never
    // closes a later one.
    quint64 m_opens = 0;
    // The port failed and is being closed: nothing more goes to it.
    bool m_failed = false;
    QSerialPort::SerialPortError m_lastReported = QSerialPort::NoError;
};
