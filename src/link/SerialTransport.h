#pragma once

#include "LinkTransport.h"

class QSerialPort;

// The serial port (a radio, a USB autopilot, a pseudo-terminal in tests).
// A port that disappears is noticed only by the disconnect timer, through
// the port's error state.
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

private:
    LinkSettings *m_settings;
    QSerialPort *m_port;
};
