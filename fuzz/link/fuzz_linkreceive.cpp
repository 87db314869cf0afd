// Any bytes that arrive on the vehicle link must go through the station's whole
// receive path (unmask, parse, dispatch to the handlers of every subsystem)
// without a crash, a hang, undefined behaviour or a leak. No link is open here:
// whatever the handlers answer to the vehicle must then go nowhere, and above
// all must not open a link or a socket.
//
// The first byte of an input sets the scene; the rest is what the vehicle
// sends, before the link mask (the target masks it as the vehicle would):
//   bits 0-1  link kind: serial, TCP, UDP or Bluetooth (none of them open)
//   bits 2-3  how the bytes arrive: in one block, byte by byte, in blocks of
//             7 bytes, or in blocks whose lengths the input's own bytes give
//   bit 4     a parameter download was asked for, so PARAM_VALUE fills the tables
//   bit 5     a folder listing is under way, so file-transfer replies are taken
//   bit 6     every frame gets the checksum it needs, so that mutated fields
//             reach the handlers instead of dying at the checksum
//
// The link mask is one constant per process, read once from the settings file
// at start-up: SKYHOLD_FUZZ_LINK_MASK sets it (0 when unset), and the check
// script runs the target once with 0 and once with a non-zero mask. Run it in
// a scratch folder: the station writes its settings file and logs there.

#include "FileManager.h"
#include "GCSLogs.h"
#include "HandleMavlinkResponse.h"
#include "LinkConstants.h"
#include "LogDownloadController.h"
#include "MavlinkAdapter.h"
#include "MySerialPort.h"
#include "SettingsHandler.h"
#include "Wiring.h"

#include <QAbstractSocket>
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

MySerialPort *g_link = nullptr;
uint8_t g_mask = 0;

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_linkreceive: %s\n", what);
    std::abort();
}

// Only fatal messages matter here: the handlers' debug lines and the warnings
// of writes to a closed device would drown the fuzzer's own output.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtFatalMsg || type == QtCriticalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

int maskFromEnvironment()
{
    bool ok = false;
    const int mask = qEnvironmentVariableIntValue("SKYHOLD_FUZZ_LINK_MASK", &ok);
    return ok ? mask : 0;
}

// Writes the right checksum into every frame found in the bytes (MAVLink 1
// and 2, with the message's CRC_EXTRA); bytes between frames stay as they are.
void mendChecksums(QByteArray &bytes)
{
    auto *b = reinterpret_cast<uint8_t *>(bytes.data());
    const int n = bytes.size();
    int i = 0;
    while (i < n) {
        int header = 0;
        uint32_t msgId = 0;
        if (b[i] == MAVLINK_STX_MAVLINK1 && i + 6 <= n) {
            header = 6;
            msgId = b[i + 5];
        } else if (b[i] == MAVLINK_STX && i + 10 <= n) {
            header = 10;
            msgId = b[i + 7] | uint32_t(b[i + 8]) << 8 | uint32_t(b[i + 9]) << 16;
        } else {
            ++i;
            continue;
        }
        const int len = b[i + 1];
        const int checksumAt = i + header + len;
        if (checksumAt + 2 > n)
            break;
        uint16_t crc = crc_calculate(b + i + 1, uint16_t(header - 1 + len));
        const mavlink_msg_entry_t *entry = mavlink_get_msg_entry(msgId);
        crc_accumulate(entry ? entry->crc_extra : 0, &crc);
        b[checksumAt] = uint8_t(crc & 0xff);
        b[checksumAt + 1] = uint8_t(crc >> 8);
        const bool signedFrame = header == 10 && (b[i + 2] & MAVLINK_IFLAG_SIGNED);
        i = checksumAt + 2 + (signedFrame ? MAVLINK_SIGNATURE_BLOCK_LEN : 0);
    }
}

void feed(const QByteArray &wire, int arrival, const uint8_t *sizes, size_t sizeCount)
{
    switch (arrival) {
    case 0:
        g_link->readData(wire);
        return;
    case 1:
        for (int i = 0; i < wire.size(); ++i)
            g_link->readData(wire.mid(i, 1));
        return;
    case 2:
        for (int i = 0; i < wire.size(); i += 7)
            g_link->readData(wire.mid(i, 7));
        return;
    default: {
        // Block lengths from the input itself (1 to 256), as a serial port or
        // a TCP stream cut the frames wherever it likes.
        size_t k = 0;
        for (int i = 0; i < wire.size();) {
            const int n = 1 + (sizeCount ? sizes[k++ % sizeCount] : 0);
            g_link->readData(wire.mid(i, n));
            i += n;
        }
        return;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qInstallMessageHandler(quietMessages);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    // The application object lives as long as the process.
    new QApplication(*argc, *argv);
    QCoreApplication::setOrganizationName(QStringLiteral("skyhold-fuzz"));
    QStandardPaths::setTestModeEnabled(true);

    // The settings file goes into the working folder, a scratch folder of the
    // caller's (the check script makes one per run).
    const int mask = maskFromEnvironment();
    if (mask < 0 || mask > 255)
        fail("SKYHOLD_FUZZ_LINK_MASK must be 0 to 255");
    QJsonArray settings;
    settings.append(QJsonObject {{QString::fromLatin1(LinkConstants::kLinkByteMaskKey), mask}});
    settings.append(QJsonObject {{QString::fromLatin1(LinkConstants::kCommandOffsetKey), 0}});
    if (!SettingsHandler::writeSettingsArray(settings))
        fail("settings file not written");
    g_mask = LinkConstants::linkByteMask();
    if (g_mask != mask)
        fail("the link mask of the settings file was not taken");

    // The station as main() wires it, with the listeners of the link's signals
    // that the pages would create.
    installSubsystemHooks();
    GCSLogs::instance()->setOEMFlag(0);
    g_link = MySerialPort::getInstance();
    g_link->setTimeUnitMs(1000000); // no link timer plays a part
    MavlinkAdapter::getInstance();
    HandleMavlinkResponse::getInstance();
    LogDownloadController::instance();
    FileManager::instance();
    if (g_link->isLinkOpen())
        fail("a link is open before the first input");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t scene = data[0];
    ++data;
    --size;

    g_link->setInterFace(scene & 3);
    if (scene & 0x10)
        MavlinkAdapter::getInstance()->refreshParameters();
    if ((scene & 0x20) && FileManager::instance()->operation() == FileManager::Idle)
        FileManager::instance()->listDirectory(QStringLiteral("TESK"));

    QByteArray wire(reinterpret_cast<const char *>(data), int(size));
    if (scene & 0x40)
        mendChecksums(wire);
    for (char &c : wire)
        c = static_cast<char>(c ^ static_cast<char>(g_mask));
    feed(wire, (scene >> 2) & 3, data, size);
    // Queued calls the handlers made (none may reach a socket either).
    QCoreApplication::sendPostedEvents();

    if (g_link->isLinkOpen())
        fail("the receive path opened the link");
    // The transports own their sockets from the moment a kind is chosen, so
    // what matters is that none of them was bound or connected.
    for (const QAbstractSocket *socket : g_link->findChildren<QAbstractSocket *>()) {
        if (socket->state() != QAbstractSocket::UnconnectedState)
            fail("the receive path used a socket");
    }

    // The next input starts from a closed, idle link and a parser between frames.
    g_link->closeSerialPort(0);
    mavlink_reset_channel_status(MySerialPort::getMavlinkChannel());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
