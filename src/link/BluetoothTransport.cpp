/*
 * Adapts BluetoothLink to the LinkTransport interface. Received blocks and link errors are
 * forwarded as the transport's own signals. Closing, the open state and the silence and
 * telemetry-loss choices all follow the link's connected state.
 */
#include "BluetoothTransport.h"

#include "BluetoothLink.h"

BluetoothTransport::BluetoothTransport(BluetoothLink *link, QObject *parent)
    : LinkTransport(parent), m_link(link)
{
    connect(m_link, &BluetoothLink::bytesReceived, this, &BluetoothTransport::bytesReceived);
    connect(m_link, &BluetoothLink::communicationError, this,
            [this](const QString &title, const QString &text) {
                // Title and socket text are joined as "title: text" for the single-string error
                // signal.
                emit errorOccurred(title + QStringLiteral(": ") + text);
            });
}

LinkTransport::Traits BluetoothTransport::traits() const
{
    Traits t;
    t.disconnectTimeoutUnits = 6;
    t.writesWhileDisconnected = true;
    t.connectsOnItsOwn = true;
    return t;
}

void BluetoothTransport::close()
{
    m_link->_disconnect();
}

bool BluetoothTransport::isOpen() const
{
    return m_link->isConnected();
}

qint64 BluetoothTransport::write(const char *data, qint64 length)
{
    // The link writes only while it has a socket and reports nothing back.
    m_link->_writeBytes(data, length);
    return 0;
}

LinkTransport::SilenceAction BluetoothTransport::onSilence()
{
    // Silence on a live connection asks for a disconnect; without a connection there is nothing to
    // drop.
    return m_link->isConnected() ? SilenceAction::Disconnect : SilenceAction::Nothing;
}

LinkTransport::TelemetryLoss BluetoothTransport::onTelemetryLoss() const
{
    return m_link->isConnected() ? TelemetryLoss::Ignore : TelemetryLoss::Suspend;
}
