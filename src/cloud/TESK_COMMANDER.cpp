#include "TESK_COMMANDER.h"

#include "FramePacker.h"

#include <QDebug>

#include <array>
#include <cstring>

TESK_COMMANDER *TESK_COMMANDER::s_instance = nullptr;

namespace {
constexpr int kCommandWordOffset = 24;
} // namespace

TESK_COMMANDER *TESK_COMMANDER::instance()
{
    if (!s_instance)
        s_instance = new TESK_COMMANDER();
    return s_instance;
}

TESK_COMMANDER::TESK_COMMANDER(QObject *parent) : QObject(parent)
{
    MySerialPort *link = MySerialPort::getInstance();
    connect(link, &MySerialPort::serialPortConnected, this, &TESK_COMMANDER::actionOnEveryConnect);
    connect(link, &MySerialPort::mavlinkKeyReceive, this, &TESK_COMMANDER::parseKey);
    connect(link, &MySerialPort::mavlinkCommandTransfer, this, &TESK_COMMANDER::parseCommand);
    connect(link, &MySerialPort::mavlinkCommandAckTransfer, this, &TESK_COMMANDER::handleCommandAck);
}

TESK_COMMANDER::~TESK_COMMANDER()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void TESK_COMMANDER::sendCommand(uint16_t commandWord)
{
    // COMMANDER_COMMAND payload: data_len, total_len, chunk (uint64 each),
    // command (uint16 at byte 24), flag, data; all but the command zero here.
    std::array<uint8_t, MAVLINK_MSG_ID_COMMANDER_COMMAND_LEN> payload {};
    payload[kCommandWordOffset] = static_cast<uint8_t>(commandWord & 0xFF);
    payload[kCommandWordOffset + 1] = static_cast<uint8_t>(commandWord >> 8);
    MySerialPort *link = MySerialPort::getInstance();
    QByteArray frame = SK_PACK(MySerialPort::getMavlinkSystemIDValue(),
                               link->getMavlinkComponentID(), COMMANDER_COMMAND, payload);
    link->sendMaskedBytes(frame);
}

void TESK_COMMANDER::sendRecalculateChecksum()
{
    sendCommand(kCmdRecalculateChecksum);
}

void TESK_COMMANDER::requestDroneId()
{
    sendCommand(kCmdDroneId);
}

void TESK_COMMANDER::requestPublicKey()
{
    // The key is asked for outside a connection too: open the link first.
    MySerialPort::getInstance()->ensureLinkOpen();
    sendCommand(kCmdPublicKey);
}

void TESK_COMMANDER::actionOnEveryConnect(QString)
{
    MySerialPort::getInstance()->setFirmwareChecksums(QStringLiteral("NA"), QStringLiteral("NA"));
}

void TESK_COMMANDER::parseKey(mavlink_message_t) {}

void TESK_COMMANDER::parseCommand(mavlink_message_t message)
{
    if (message.msgid != MAVLINK_MSG_ID_COMMANDER_COMMAND)
        return;
    // A reply trimmed by the vehicle reads its missing bytes as zero.
    mavlink_commander_command_t reply;
    mavlink_msg_commander_command_decode(&message, &reply);
    MySerialPort *link = MySerialPort::getInstance();
    switch (reply.command & 0xFF) {
    case kCmdDroneId: {
        const QString id = QString::fromUtf8(
            reply.data, static_cast<int>(strnlen(reply.data, sizeof(reply.data))));
        // The id ends up in file names and URLs.
        if (!MySerialPort::isAcceptableDroneId(id)) {
            qWarning() << "Drone id refused: only letters, digits, '_' and '-' (at most 64)";
            return;
        }
        link->setDroneIdProperty(id);
        break;
    }
    case kReplyFirmwareChecksums: {
        const QString hex = QString::fromLatin1(
            QByteArray(reply.data, static_cast<int>(sizeof(reply.data))).toHex());
        link->setFirmwareChecksums(hex.left(64), hex.mid(64, 64));
        break;
    }
    default:
        break;
    }
}

void TESK_COMMANDER::handleCommandAck(mavlink_message_t) {}
