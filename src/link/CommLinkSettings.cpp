/*
 * Holds the serial settings and DTR value the operator picked in one shared instance created on
 * first use, and lists the available serial ports as display strings.
 */
#include "CommLinkSettings.h"

#include "SerialPortLister.h"

CommLinkSettings *CommLinkSettings::s_instance = nullptr;

CommLinkSettings *CommLinkSettings::getInstance()
{
    if (!s_instance)
        s_instance = new CommLinkSettings();
    return s_instance;
}

CommLinkSettings::CommLinkSettings(QObject *parent) : QObject(parent) {}

CommLinkSettings::~CommLinkSettings()
{
    if (s_instance == this)
        s_instance = nullptr;
}

QStringList CommLinkSettings::getSerialPort()
{
    static const QString kGeneric = QStringLiteral("USB Serial Device");
    QStringList list;
    const auto ports = SerialPortLister::availablePorts();
    for (const SerialPortEntry &port : ports) {
        QString description = port.description;
        // Only ports with product identifier 1155 whose description holds the generic text get
        // that text replaced, matched case-insensitively; all others keep their description.
        if (port.productIdentifier == 1155 && description.contains(kGeneric, Qt::CaseInsensitive))
            description.replace(kGeneric, QStringLiteral("Ox++ Device"), Qt::CaseInsensitive);
        // A port COM3 with description X reads "COM3 (X)"; with an empty description it reads just
        // "COM3".
        QString entry = port.portName;
        if (!description.isEmpty())
            entry += QStringLiteral(" (") + description + QLatin1Char(')');
        list.append(entry);
    }
    return list;
}

void CommLinkSettings::connectSerialPort(QString portName, int baudRate, int dataBits, int parity,
                                         int flowControl)
{
    // Only records the choice: stop bits stay as they were, and no port is opened here.
    m_config.portName = portName;
    m_config.baudRate = baudRate;
    m_config.dataBits = dataBits;
    m_config.parity = parity;
    m_config.flowControl = flowControl;
}

void CommLinkSettings::setDTRBitValue(int bitValue)
{
    m_dtr = bitValue;
}

int CommLinkSettings::getDTRBitValue()
{
    return m_dtr;
}
