#pragma once

#include "LinkTransport.h"

class QTcpSocket;

// A TCP client to the vehicle or a simulator. The open only starts the
// connection (it completes later): one that fails (refused, unreachable) is
// reported through openFailed(), and the socket is closed; a peer that
// closes later is reported at once through disconnected().
class TcpTransport : public LinkTransport
{
    Q_OBJECT
public:
    explicit TcpTransport(const LinkSettings *settings, QObject *parent = nullptr);
    ~TcpTransport() override;

    Traits traits() const override;
    bool open(QIODevice::OpenMode mode) override;
    void close() override;
    bool isOpen() const override;
    qint64 write(const char *data, qint64 length) override;
    QByteArray readAll() override;
    SilenceAction onSilence() override;
    TelemetryLoss onTelemetryLoss() const override { return TelemetryLoss::Suspend; }

protected:
    bool hasWaiting() const override;

private:
    void onStateChanged();
    void onError();

    const LinkSettings *m_settings;
    QTcpSocket *m_socket;
    bool m_closing = false;
    // The current open reached the peer.
    bool m_established = false;
    quint64 m_attempt = 0;
};
