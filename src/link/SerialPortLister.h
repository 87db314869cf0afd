#pragma once

#include <QList>
#include <QString>

#include <functional>

// The list of serial ports the station can open. Qt lists only real devices;
// tests (which use pseudo-terminals) install their own provider.
struct SerialPortEntry
{
    QString portName;
    QString description;
    int productIdentifier = -1; // -1 when the port reports none
};

namespace SerialPortLister {

QList<SerialPortEntry> availablePorts();

// Replaces the system listing; an empty function restores it.
void setProvider(std::function<QList<SerialPortEntry>()> provider);

} // namespace SerialPortLister
