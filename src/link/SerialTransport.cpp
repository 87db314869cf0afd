#include "SerialTransport.h"

#include "CommLinkSettings.h"

#include <QDebug>

namespace {
// After these the port gives nothing more: its device is gone (an unplugged
// USB adapter reads EIO or hangs up) or a read or write failed. The others
// concern one request (a setting the driver lacks, a wait that timed out) or
// an open that failed, which open() reports itself.
bool leavesPortUnusable(QSerialPort::SerialPortError error)
{
    return error == QSerialPort::ResourceError || error == QSerialPort::ReadError
           || error == QSerialPort::WriteError;
}
} // namespace

SerialTransport::SerialTransport(LinkSettings *settings, QObject *parent)
    : LinkTransport(parent), m_settings(settings), m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::readyRead, this, &SerialTransport::readPending);
    connect(m_port, &QSerialPort::errorOccurred, this, &SerialTransport::onPortError);
}

SerialTransport::~SerialTransport() = default;

LinkTransport::Traits SerialTransport::traits() const
{
    Traits t;
    t.disconnectTimeoutUnits = 3;
    return t;
}

void SerialTransport::applyChosenSettings(LinkSettings &settings)
{
    const SerialLinkConfig cfg = CommLinkSettings::getInstance()->getSerialLinkConfig();
    settings.portName = cfg.portName;
    settings.baudRate = cfg.baudRate;
    settings.dataBits = cfg.dataBits;
    settings.parity = cfg.parity;
    settings.stopBits = cfg.stopBits;
    settings.flowControl = cfg.flowControl;
    m_port->setPortName(settings.portName);
    qDebug() << "COM Port : " << settings.portName;
    m_port->setBaudRate(settings.baudRate, QSerialPort::AllDirections);
    qDebug() << "Baud Rate : " << settings.baudRate;
    m_port->setDataBits(static_cast<QSerialPort::DataBits>(settings.dataBits));
    qDebug() << "Data Bits :" << settings.dataBits;
    m_port->setParity(static_cast<QSerialPort::Parity>(settings.parity));
    qDebug() << "Parity :" << settings.parity;
    m_port->setStopBits(static_cast<QSerialPort::StopBits>(settings.stopBits));
    m_port->setFlowControl(static_cast<QSerialPort::FlowControl>(settings.flowControl));
    qDebug() << "Flow Control :" << settings.flowControl;
}

bool SerialTransport::open(QIODevice::OpenMode mode)
{
    ++m_opens;
    m_failed = false;
    m_lastReported = QSerialPort::NoError;
    if (!m_port->open(mode))
        return false;
    // "Connect Reset": the operator's choice of the DTR line.
    m_port->setDataTerminalReady(CommLinkSettings::getInstance()->getDTRBitValue() == 1);
    // An error left from an earlier connection must not end this one.
    m_port->clearError();
    return true;
}

void SerialTransport::close()
{
    m_port->close();
}

bool SerialTransport::isOpen() const
{
    return m_port->isOpen();
}

qint64 SerialTransport::write(const char *data, qint64 length)
{
    if (m_failed)
        return -1;
    return length > 0 ? m_port->write(data, length) : 0;
}

QByteArray SerialTransport::readAll()
{
    return m_port->readAll();
}

bool SerialTransport::hasWaiting() const
{
    return m_port->isOpen() && m_port->bytesAvailable() > 0;
}

LinkTransport::SilenceAction SerialTransport::onSilence()
{
    if (m_port->error() == QSerialPort::NoError)
        return SilenceAction::Nothing;
    m_port->clearError();
    return SilenceAction::LinkLost;
}

LinkTransport::TelemetryLoss SerialTransport::onTelemetryLoss() const
{
    return m_port->error() == QSerialPort::NoError ? TelemetryLoss::SuspendKeepHeard
                                                   : TelemetryLoss::Ignore;
}

void SerialTransport::onPortError(QSerialPort::SerialPortError error)
{
    // Qt keeps the port's notifiers armed after a failed read or write, so a
    // dead port repeats its error at every turn of the event loop.
    if (error == QSerialPort::NoError || m_failed || error == m_lastReported)
        return;
    m_lastReported = error;
    emit errorOccurred(m_port->errorString());
    if (!leavesPortUnusable(error) || !m_port->isOpen())
        return;
    m_failed = true;
    // Closed outside the port's own notifier, which closing would delete
    // under its feet; the manager closes it itself if it ends the link first.
    const quint64 open = m_opens;
    QMetaObject::invokeMethod(
        this,
        [this, open] {
            if (open != m_opens || !m_port->isOpen())
                return;
            m_port->close();
            emit disconnected();
        },
        Qt::QueuedConnection);
}
