#pragma once

#include <QList>
#include <QMetaType>
#include <QSerialPortInfo>
#include <QString>

#include <functional>

class QSerialPort;

// What the station knows of one serial port. The system listing fills it from
// QSerialPortInfo; a port source installed with setPortSource (pseudo-terminals
// in tests, which Qt neither lists nor gives USB ids) fills it directly.
struct SerialPortDescription {
    QString portName;
    QString systemLocation;
    QString description;
    QString manufacturer;
    QString serialNumber;
    quint16 vendorId = 0;
    quint16 productId = 0;
    bool hasVendorId = false;
    bool hasProductId = false;
};

// A serial port together with the USB board table lookups used to find a
// flight controller that can be flashed. Copied by value, also across threads.
class GCSerialPortInfo : public QSerialPortInfo
{
public:
    enum BoardType { PixhawkBoard = 0, OtherBoard = 1 };

    struct BoardInfoEntry {
        int vendorId;
        int productId; // 0 matches every product of the vendor
        BoardType boardType;
        QString name;
    };

    struct BoardFallbackEntry {
        QString regExp;
        BoardType boardType;
        bool androidOnly;
    };

    GCSerialPortInfo();
    explicit GCSerialPortInfo(const QSerialPort &port);
    GCSerialPortInfo(const QSerialPortInfo &info);
    explicit GCSerialPortInfo(const SerialPortDescription &description);

    // These hide the QSerialPortInfo accessors so that ports from an installed
    // source answer the same way as ports of the system.
    bool isNull() const { return m_null; }
    QString portName() const { return m_desc.portName; }
    QString systemLocation() const { return m_desc.systemLocation; }
    QString description() const { return m_desc.description; }
    QString manufacturer() const { return m_desc.manufacturer; }
    QString serialNumber() const { return m_desc.serialNumber; }
    quint16 vendorIdentifier() const { return m_desc.vendorId; }
    quint16 productIdentifier() const { return m_desc.productId; }
    bool hasVendorIdentifier() const { return m_desc.hasVendorId; }
    bool hasProductIdentifier() const { return m_desc.hasProductId; }

    static QList<GCSerialPortInfo> listPorts();
    // Whether a port of this name is in the listing now (a board unplugged is not).
    static bool isListed(const QString &portName);
    static bool isExcludedPort(const GCSerialPortInfo &port);

    bool lookUpBoard(int &boardType, QString &name) const;
    bool isFlashable() const;
    bool isInBootloader() const;

    static void loadBoardTable();
    static BoardType boardTypeFromClass(const QString &boardClass);
    static QString boardTypeName(int boardType);

    // Where the ports come from; an empty function restores the system listing.
    using PortSource = std::function<QList<GCSerialPortInfo>()>;
    static void setPortSource(PortSource source);
    // Lists `path` beside the system's ports, while it exists, as a PX4 FMU
    // v2 waiting in its bootloader: the simulated board of "run.sh --sim",
    // a pseudo-terminal that Qt does not list (its link comes and goes as
    // the board is plugged and unplugged).
    static void addSimulatedBoard(const QString &path);

    // Reads the board table from another file on the next lookup (the embedded
    // table by default); the rows loaded so far are dropped.
    static void setBoardTablePath(const QString &path);
    static QList<BoardInfoEntry> boardInfoEntries();
    static QList<BoardFallbackEntry> descriptionFallbacks();
    static QList<BoardFallbackEntry> manufacturerFallbacks();

private:
    SerialPortDescription m_desc;
    bool m_null = true;
};

Q_DECLARE_METATYPE(GCSerialPortInfo)
