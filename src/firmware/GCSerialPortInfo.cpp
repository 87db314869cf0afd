/*
 * Wraps serial port details and answers which ports exist and what board each one is. Ports come
 * from a replaceable source, or by default from the system. Ports with excluded locations are
 * dropped, and so are repeats of one USB device. Boards are matched against a JSON table. The
 * table is read lazily, once, under a lock, from the embedded resource or from a path given to
 * setBoardTablePath; that call empties the lists so the next lookup reads the table again.
 */
#include "GCSerialPortInfo.h"

#include "JsonCheck.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QSerialPort>

#include <algorithm>

// Kept outside the anonymous namespace because Q_INIT_RESOURCE cannot be used inside a namespace;
// it registers the firmware_data resource so the embedded table path can be opened.
static void initFirmwareResources()
{
    Q_INIT_RESOURCE(firmware_data);
}

namespace {

const char kEmbeddedBoardTable[] = ":/localFiles/USBBoardSupportDetails.json";

// The table is loaded once per process, by whichever thread looks a board up
// first; the worker thread and the GUI thread may do so at the same time, so
// loading and reading go through one lock.
struct BoardTable {
    QMutex mutex;
    // Set before reading begins, so a table that failed to load is not read again until
    // setBoardTablePath resets it; lookups then see whatever rows were read.
    bool loaded = false;
    // The embedded resource path by default; setBoardTablePath replaces it.
    QString path = QString::fromLatin1(kEmbeddedBoardTable);
    QList<GCSerialPortInfo::BoardInfoEntry> boards;
    QList<GCSerialPortInfo::BoardFallbackEntry> descriptionFallbacks;
    QList<GCSerialPortInfo::BoardFallbackEntry> manufacturerFallbacks;
};

// A function-local static, constructed once on first use even when two threads get here together.
BoardTable &boardTable()
{
    static BoardTable table;
    return table;
}

struct PortSourceHolder {
    QMutex mutex;
    // An empty source means listPorts asks the system for its ports.
    GCSerialPortInfo::PortSource source;
};

PortSourceHolder &portSource()
{
    static PortSourceHolder holder;
    return holder;
}

// Reads the table into the lists; every failure stops the load and keeps the rows
// read before it. Called with the table lock held.
void loadTableLocked(BoardTable &table)
{
    if (table.loaded)
        return;
    table.loaded = true;

    // The resource is registered only when the embedded table is the one being read.
    if (table.path == QLatin1String(kEmbeddedBoardTable))
        initFirmwareResources();

    QFile file(table.path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    const QByteArray bytes = file.readAll();
    file.close();

    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return;
    const QJsonObject root = doc.object();

    QString errorString;
    int version = 0;
    // A header that fails JsonCheck's check for the USBBoardInfo file type leaves all three lists
    // empty.
    if (!JsonCheck::checkFileHeader(root, QStringLiteral("USBBoardInfo"), 1, 1, version,
                                    errorString))
        return;

    // All three arrays must be present, or no row is read.
    const QList<KeyRule> rootRules = {
        {"boardInfo", QJsonValue::Array, true},
        {"boardDescriptionFallback", QJsonValue::Array, true},
        {"boardManufacturerFallback", QJsonValue::Array, true},
    };
    if (!JsonCheck::checkKeys(root, rootRules, errorString)) {
        qDebug() << errorString;
        return;
    }

    const QList<KeyRule> boardRules = {
        {"vendorID", QJsonValue::Double, true},
        {"productID", QJsonValue::Double, true},
        {"boardClass", QJsonValue::String, true},
        {"name", QJsonValue::String, true},
    };
    const QJsonArray boardRows = root.value(QStringLiteral("boardInfo")).toArray();
    for (const QJsonValue &row : boardRows) {
        if (!row.isObject()) {
            qDebug() << "Entry in boardInfo array is not object";
            return;
        }
        const QJsonObject obj = row.toObject();
        if (!JsonCheck::checkKeys(obj, boardRules, errorString)) {
            qDebug() << errorString;
            return;
        }
        const QString boardClass = obj.value(QStringLiteral("boardClass")).toString();
        const GCSerialPortInfo::BoardType type = GCSerialPortInfo::boardTypeFromClass(boardClass);
        // Only the class "Pixhawk" maps to a known type, so every board stored in the table is a
        // PixhawkBoard.
        if (type == GCSerialPortInfo::OtherBoard) {
            qDebug().noquote() << "   Bad board class" << boardClass;
            return;
        }
        // The IDs are JSON numbers, converted with toInt.
        table.boards.append({obj.value(QStringLiteral("vendorID")).toInt(),
                             obj.value(QStringLiteral("productID")).toInt(), type,
                             obj.value(QStringLiteral("name")).toString()});
    }

    const QList<KeyRule> fallbackRules = {
        {"regExp", QJsonValue::String, true},
        {"boardClass", QJsonValue::String, true},
        {"androidOnly", QJsonValue::Bool, false},
    };
    // The two fallback arrays share the same rules and are read by one loop; a bad description row
    // stops the load before any manufacturer row is read. androidOnly is optional and defaults to
    // false.
    const struct {
        const char *key;
        QList<GCSerialPortInfo::BoardFallbackEntry> *list;
    } fallbackGroups[] = {
        {"boardDescriptionFallback", &table.descriptionFallbacks},
        {"boardManufacturerFallback", &table.manufacturerFallbacks},
    };
    for (const auto &group : fallbackGroups) {
        const QJsonArray rows = root.value(QLatin1String(group.key)).toArray();
        for (const QJsonValue &row : rows) {
            if (!row.isObject())
                return;
            const QJsonObject obj = row.toObject();
            if (!JsonCheck::checkKeys(obj, fallbackRules, errorString)) {
                qDebug() << errorString;
                return;
            }
            const GCSerialPortInfo::BoardType type = GCSerialPortInfo::boardTypeFromClass(
                obj.value(QStringLiteral("boardClass")).toString());
            // As with boards, a fallback of any other class ends the load.
            if (type != GCSerialPortInfo::PixhawkBoard)
                return;
            group.list->append({obj.value(QStringLiteral("regExp")).toString(), type,
                                obj.value(QStringLiteral("androidOnly")).toBool(false)});
        }
    }
}

// Copies the QSerialPortInfo fields into a SerialPortDescription.
SerialPortDescription describe(const QSerialPortInfo &info)
{
    SerialPortDescription d;
    d.portName = info.portName();
    d.systemLocation = info.systemLocation();
    d.description = info.description();
    d.manufacturer = info.manufacturer();
    d.serialNumber = info.serialNumber();
    d.vendorId = info.vendorIdentifier();
    d.productId = info.productIdentifier();
    d.hasVendorId = info.hasVendorIdentifier();
    d.hasProductId = info.hasProductIdentifier();
    return d;
}

} // namespace

GCSerialPortInfo::GCSerialPortInfo() = default;

GCSerialPortInfo::GCSerialPortInfo(const QSerialPort &port)
    : GCSerialPortInfo(QSerialPortInfo(port))
{
}

GCSerialPortInfo::GCSerialPortInfo(const QSerialPortInfo &info)
    : QSerialPortInfo(info), m_desc(describe(info)), m_null(info.isNull())
{
}

// A port known only by its description, such as the simulated board; m_null is false so that it
// counts as present.
GCSerialPortInfo::GCSerialPortInfo(const SerialPortDescription &description)
    : m_desc(description), m_null(false)
{
}

void GCSerialPortInfo::setPortSource(PortSource source)
{
    PortSourceHolder &holder = portSource();
    QMutexLocker lock(&holder.mutex);
    holder.source = std::move(source);
}

void GCSerialPortInfo::addSimulatedBoard(const QString &path)
{
    // The path is checked each time the ports are listed, so the simulated entry appears and
    // disappears with the file. Its description contains "BL", which isInBootloader looks for.
    setPortSource([path] {
        QList<GCSerialPortInfo> ports;
        const QList<QSerialPortInfo> system = QSerialPortInfo::availablePorts();
        for (const QSerialPortInfo &info : system)
            ports.append(GCSerialPortInfo(info));
        if (QFileInfo::exists(path)) {
            SerialPortDescription d;
            d.portName = path;
            d.systemLocation = path;
            d.description = QStringLiteral("PX4 BL FMU v2.x");
            d.vendorId = 0x26AC;
            d.productId = 0x0011;
            d.hasVendorId = d.hasProductId = true;
            ports.append(GCSerialPortInfo(d));
        }
        return ports;
    });
}

bool GCSerialPortInfo::isListed(const QString &portName)
{
    // Goes through listPorts, so excluded and duplicate ports count as not listed.
    const QList<GCSerialPortInfo> ports = listPorts();
    return std::any_of(ports.cbegin(), ports.cend(),
                       [&portName](const GCSerialPortInfo &port) { return port.portName() == portName; });
}

QList<GCSerialPortInfo> GCSerialPortInfo::listPorts()
{
    QList<GCSerialPortInfo> available;
    {
        PortSourceHolder &holder = portSource();
        QMutexLocker lock(&holder.mutex);
        if (holder.source) {
            // The source runs while the lock is held, so a concurrent setPortSource waits until
            // the listing is done.
            available = holder.source();
        } else {
            const QList<QSerialPortInfo> system = QSerialPortInfo::availablePorts();
            for (const QSerialPortInfo &info : system)
                available.append(GCSerialPortInfo(info));
        }
    }

    // Some systems list one USB device under several names; its serial number
    // tells the duplicates apart.
    QHash<QPair<quint16, quint16>, QStringList> seenSerials;
    QList<GCSerialPortInfo> result;
    // Order is kept and the first port of a device wins. Example: two ports that share vendor,
    // product and serial "123" give one entry. Ports without both IDs, or with an empty serial or
    // "0", are never treated as duplicates.
    for (const GCSerialPortInfo &port : qAsConst(available)) {
        if (isExcludedPort(port))
            continue;
        if (port.hasVendorIdentifier() && port.hasProductIdentifier()
            && !port.serialNumber().isEmpty() && port.serialNumber() != QLatin1String("0")) {
            QStringList &serials =
                seenSerials[qMakePair(port.vendorIdentifier(), port.productIdentifier())];
            if (serials.contains(port.serialNumber()))
                continue;
            serials.append(port.serialNumber());
        }
        result.append(port);
    }
    return result;
}

bool GCSerialPortInfo::isExcludedPort(const GCSerialPortInfo &port)
{
    // A substring match on the system location: for example, "/dev/tty.usbmodem1101" is excluded.
    static const char *const excluded[] = {"tty.MALS", "tty.SOC", "tty.Bluetooth-Incoming-Port",
                                           "tty.usbserial", "tty.usbmodem"};
    const QString location = port.systemLocation();
    for (const char *text : excluded) {
        if (location.contains(QLatin1String(text)))
            return true;
    }
    return false;
}

bool GCSerialPortInfo::lookUpBoard(int &boardType, QString &name) const
{
    // boardType is reset even when nothing matches; name is only written on a match.
    boardType = OtherBoard;
    BoardTable &table = boardTable();
    QMutexLocker lock(&table.mutex);
    // The table is loaded even for a null port, so the first lookup of any kind triggers the read.
    loadTableLocked(table);

    if (isNull())
        return false;
    for (const BoardInfoEntry &entry : qAsConst(table.boards)) {
        // A table productId of 0 matches any product of that vendor. Rows are tried in file order
        // and the first match wins, so a wildcard row placed before a specific row for the same
        // vendor hides that row.
        if (entry.vendorId == vendorIdentifier()
            && (entry.productId == 0 || entry.productId == productIdentifier())) {
            boardType = entry.boardType;
            name = entry.name;
            return true;
        }
    }
    return false;
}

bool GCSerialPortInfo::isFlashable() const
{
    int type = OtherBoard;
    QString name;
    // Every stored board is a Pixhawk, so in practice this is true for any port whose IDs match
    // the table.
    return lookUpBoard(type, name) && type == PixhawkBoard;
}

bool GCSerialPortInfo::isInBootloader() const
{
    int type = OtherBoard;
    QString name;
    // Being in the bootloader is decided only from the description text containing "BL", in
    // addition to a Pixhawk match.
    return lookUpBoard(type, name) && type == PixhawkBoard
           && description().contains(QLatin1String("BL"));
}

void GCSerialPortInfo::loadBoardTable()
{
    BoardTable &table = boardTable();
    QMutexLocker lock(&table.mutex);
    loadTableLocked(table);
}

GCSerialPortInfo::BoardType GCSerialPortInfo::boardTypeFromClass(const QString &boardClass)
{
    return boardClass == QLatin1String("Pixhawk") ? PixhawkBoard : OtherBoard;
}

QString GCSerialPortInfo::boardTypeName(int boardType)
{
    return boardType == PixhawkBoard ? QCoreApplication::translate("GCSerialPortInfo", "Pixhawk")
                                     : QCoreApplication::translate("GCSerialPortInfo", "Unknown");
}

void GCSerialPortInfo::setBoardTablePath(const QString &path)
{
    BoardTable &table = boardTable();
    QMutexLocker lock(&table.mutex);
    // An empty path restores the embedded table. The lists are cleared so that no rows from the
    // previous table remain when the next lookup reads the new one.
    table.path = path.isEmpty() ? QString::fromLatin1(kEmbeddedBoardTable) : path;
    table.loaded = false;
    table.boards.clear();
    table.descriptionFallbacks.clear();
    table.manufacturerFallbacks.clear();
}

QList<GCSerialPortInfo::BoardInfoEntry> GCSerialPortInfo::boardInfoEntries()
{
    BoardTable &table = boardTable();
    QMutexLocker lock(&table.mutex);
    loadTableLocked(table);
    // Returns a copy taken under the lock, so the caller can use it while another thread reloads
    // the table.
    return table.boards;
}

QList<GCSerialPortInfo::BoardFallbackEntry> GCSerialPortInfo::descriptionFallbacks()
{
    BoardTable &table = boardTable();
    QMutexLocker lock(&table.mutex);
    loadTableLocked(table);
    return table.descriptionFallbacks;
}

QList<GCSerialPortInfo::BoardFallbackEntry> GCSerialPortInfo::manufacturerFallbacks()
{
    BoardTable &table = boardTable();
    QMutexLocker lock(&table.mutex);
    loadTableLocked(table);
    return table.manufacturerFallbacks;
}
