/*
 * Lists serial ports from a provider installed by setProvider or, when none is set, from Qt's
 * system listing, copying each port into a SerialPortEntry.
 */
#include "SerialPortLister.h"

#include <QSerialPortInfo>

namespace {
std::function<QList<SerialPortEntry>()> &provider()
{
    // A function-local static made on the first call; it starts empty, so the system listing is
    // used until a provider is set.
    static std::function<QList<SerialPortEntry>()> p;
    return p;
}
} // namespace

namespace SerialPortLister {

QList<SerialPortEntry> availablePorts()
{
    if (provider())
        return provider()();
    QList<SerialPortEntry> out;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports) {
        SerialPortEntry e;
        e.portName = info.portName();
        e.description = info.description();
        e.productIdentifier = info.hasProductIdentifier() ? info.productIdentifier() : -1;
        out.append(e);
    }
    return out;
}

void setProvider(std::function<QList<SerialPortEntry>()> p)
{
    provider() = std::move(p);
}

} // namespace SerialPortLister
