#pragma once

#include <QObject>
#include <QSerialPort>
#include <QStringList>

// The serial link the operator chose on the connection page.
struct SerialLinkConfig
{
    QString portName;
    int baudRate = QSerialPort::Baud57600;
    int dataBits = QSerialPort::Data8;
    int parity = QSerialPort::NoParity;
    int stopBits = QSerialPort::OneStop;
    int flowControl = QSerialPort::NoFlowControl;
};

class CommLinkSettings : public QObject
{
    Q_OBJECT
public:
    static CommLinkSettings *getInstance();
    explicit CommLinkSettings(QObject *parent = nullptr);
    ~CommLinkSettings() override;

    Q_INVOKABLE QStringList getSerialPort();
    Q_INVOKABLE void connectSerialPort(QString portName, int baudRate, int dataBits, int parity,
                                       int flowControl);
    Q_INVOKABLE void setDTRBitValue(int bitValue);
    Q_INVOKABLE int getDTRBitValue();

    SerialLinkConfig getSerialLinkConfig() const { return m_config; }
    // Stop bits are part of the record but no page sets them; the link manager
    // restores the stored value through this.
    void setStopBits(int stopBits) { m_config.stopBits = stopBits; }

private:
    static CommLinkSettings *s_instance;
    SerialLinkConfig m_config;
    int m_dtr = 0;
};
