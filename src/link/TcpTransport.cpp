#include "TcpTransport.h"

#include <QHostAddress>
#include <QTcpSocket>

TcpTransport::TcpTransport(const LinkSettings *settings, QObject *parent)
    : LinkTransport(parent), m_settings(settings), m_socket(new QTcpSocket(this))
{
    connect(m_socket, &QTcpSocket::readyRead, this, &TcpTransport::readPending);
    connect(m_socket, &QTcpSocket::stateChanged, this, &TcpTransport::onStateChanged);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &TcpTransport::onError);
}

TcpTransport::~TcpTransport()
{
    m_closing = true;
}

LinkTransport::Traits TcpTransport::traits() const
{
    Traits t;
    t.disconnectTimeoutUnits = 3;
    return t;
}

bool TcpTransport::open(QIODevice::OpenMode)
{
    m_established = false;
    ++m_attempt;
    m_socket->connectToHost(QHostAddress(m_settings->hostAddress), m_settings->hostPort,
                            QIODevice::ReadWrite);
    return true;
}

void TcpTransport::close()
{
    m_closing = true;
    m_socket->abort();
    m_socket->close();
    m_closing = false;
}

bool TcpTransport::isOpen() const
{
    return m_socket->isOpen();
}

qint64 TcpTransport::write(const char *data, qint64 length)
{
    return length > 0 ? m_socket->write(data, length) : 0;
}

QByteArray TcpTransport::readAll()
{
    return m_socket->readAll();
}

bool TcpTransport::hasWaiting() const
{
    return m_socket->bytesAvailable() > 0;
}

LinkTransport::SilenceAction TcpTransport::onSilence()
{
    // Silence alone is the telemetry timeout's business; only a socket that
    // is gone ends the connection.
    return m_socket->state() == QAbstractSocket::UnconnectedState ? SilenceAction::LinkLost
                                                                 : SilenceAction::Nothing;
}

void TcpTransport::onError()
{
    const QString text = m_socket->errorString();
    emit errorOccurred(text);
    if (m_closing || m_established)
        return;
    // Nothing ever reached the vehicle: the socket is closed, so the link
    // does not count as open and what was written goes nowhere. Outside the
    // socket's own signal, and only if no new open started meanwhile.
    const quint64 attempt = m_attempt;
    QMetaObject::invokeMethod(
        this,
        [this, text, attempt] {
            if (attempt != m_attempt || m_established)
                return;
            m_closing = true;
            m_socket->abort();
            m_socket->close();
            m_closing = false;
            emit openFailed(text);
        },
        Qt::QueuedConnection);
}

void TcpTransport::onStateChanged()
{
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_established = true;
    if (m_closing || !m_established || m_socket->state() != QAbstractSocket::UnconnectedState)
        return;
    // Leave the socket's own signal handling before anyone closes it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_socket->state() == QAbstractSocket::UnconnectedState)
                emit disconnected();
        },
        Qt::QueuedConnection);
}
