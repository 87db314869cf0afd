#include "SimCommander.h"

#include "SimVehicle.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int kDataSize = MAVLINK_MSG_COMMANDER_COMMAND_FIELD_DATA_LEN;
constexpr int kBlockSize = MAVLINK_MSG_COMMANDER_KEY_DATA_FIELD_DATA_LEN;
constexpr uint16_t kSignatureSubCode = 2 << 8;

mavlink_commander_command_t payloadOf(const SimCommander::Command &c)
{
    mavlink_commander_command_t p;
    std::memset(&p, 0, sizeof(p));
    p.data_len = c.dataLen;
    p.total_len = c.totalLen;
    p.chunk = c.chunk;
    p.command = c.word;
    p.flag = c.flag;
    std::memcpy(p.data, c.data.constData(), size_t(std::min<int>(kDataSize, c.data.size())));
    return p;
}
} // namespace

SimCommander::SimCommander(SimVehicle *vehicle, uint8_t systemId, uint8_t componentId,
                           QObject *parent)
    : QObject(parent), m_vehicle(vehicle), m_systemId(systemId), m_componentId(componentId),
      m_replySystem(systemId)
{
    m_vehicle->setHandler(MAVLINK_MSG_ID_COMMANDER_COMMAND,
                          [this](const mavlink_message_t &msg) { return onCommand(msg); });
}

void SimCommander::setSilent(uint16_t word, bool silent)
{
    m_silent.removeAll(word);
    if (silent)
        m_silent.append(word);
}

QList<uint16_t> SimCommander::words() const
{
    QList<uint16_t> words;
    for (const Command &c : m_commands)
        words.append(c.word);
    return words;
}

SimCommander::Command SimCommander::decode(const mavlink_message_t &msg)
{
    mavlink_commander_command_t p;
    mavlink_msg_commander_command_decode(&msg, &p);
    Command c;
    c.dataLen = p.data_len;
    c.totalLen = p.total_len;
    c.chunk = p.chunk;
    c.word = p.command;
    c.flag = p.flag;
    c.data = QByteArray(p.data, kDataSize);
    return c;
}

bool SimCommander::onCommand(const mavlink_message_t &msg)
{
    const Command request = decode(msg);
    m_commands.append(request);
    emit commandReceived(request.word);
    if (m_silent.contains(request.word))
        return true;
    switch (request.word) {
    case 0: sendDroneId(); break;
    case 2: sendPublicKey(); break;
    case 515: answerSignature(request, 3); break;
    case 522: answerSignature(request, 10); break;
    case 526: sendChecksums(); break;
    default: break;
    }
    return true;
}

template <typename Send>
void SimCommander::asReplySystem(Send send)
{
    m_vehicle->setIds(m_replySystem, m_componentId);
    send();
    m_vehicle->setIds(m_systemId, m_componentId);
}

void SimCommander::sendReply(const Command &reply)
{
    const mavlink_commander_command_t p = payloadOf(reply);
    asReplySystem([&] { SIM_SEND(*m_vehicle, COMMANDER_COMMAND, p); });
}

QByteArray SimCommander::replyFrame(const Command &reply)
{
    const mavlink_commander_command_t p = payloadOf(reply);
    QByteArray frame;
    asReplySystem([&] { frame = SIM_FRAME(*m_vehicle, COMMANDER_COMMAND, p); });
    return frame;
}

void SimCommander::sendDroneId()
{
    Command reply;
    reply.word = 0;
    reply.data = m_droneId;
    sendReply(reply);
}

void SimCommander::sendChecksums()
{
    Command reply;
    reply.word = 14 | kSignatureSubCode;
    reply.data = m_checksums.left(64);
    sendReply(reply);
}

// Chunk c of the text, reporting position c + 1: the station has it all once
// 100 x position exceeds the total.
void SimCommander::answerSignature(const Command &request, uint8_t code)
{
    Command reply;
    reply.word = code | kSignatureSubCode;
    if (!m_signature.isEmpty()) {
        const QByteArray part = m_signature.mid(int(request.chunk) * kDataSize, kDataSize);
        reply.dataLen = quint64(part.size());
        reply.totalLen = quint64(m_signature.size());
        reply.chunk = request.chunk + 1;
        reply.data = part;
    }
    sendReply(reply);
}

QList<mavlink_commander_key_data_t> SimCommander::publicKeyBlocks() const
{
    QList<mavlink_commander_key_data_t> blocks;
    const int count = (m_publicKey.size() + kBlockSize - 1) / kBlockSize;
    for (int i = 0; i < count; ++i) {
        mavlink_commander_key_data_t k;
        std::memset(&k, 0, sizeof(k));
        k.data_len = uint16_t(m_publicKey.size());
        k.type = 0;
        k.block = uint8_t(i);
        const QByteArray part = m_publicKey.mid(i * kBlockSize, kBlockSize);
        std::memcpy(k.data, part.constData(), size_t(part.size()));
        blocks.append(k);
    }
    return blocks;
}

void SimCommander::sendPublicKey()
{
    for (const mavlink_commander_key_data_t &k : publicKeyBlocks())
        asReplySystem([&] { SIM_SEND(*m_vehicle, COMMANDER_KEY_DATA, k); });
}

QList<QByteArray> SimCommander::publicKeyFrames()
{
    QList<QByteArray> frames;
    for (const mavlink_commander_key_data_t &k : publicKeyBlocks())
        asReplySystem([&] { frames.append(SIM_FRAME(*m_vehicle, COMMANDER_KEY_DATA, k)); });
    return frames;
}

mavlink_message_t SimCommander::parse(const QByteArray &frame)
{
    mavlink_message_t rx, out;
    mavlink_status_t rxStatus, outStatus;
    std::memset(&rx, 0, sizeof(rx));
    std::memset(&out, 0, sizeof(out));
    std::memset(&rxStatus, 0, sizeof(rxStatus));
    std::memset(&outStatus, 0, sizeof(outStatus));
    for (char c : frame) {
        if (mavlink_frame_char_buffer(&rx, &rxStatus, uint8_t(c), &out, &outStatus)
            == MAVLINK_FRAMING_OK)
            return out;
    }
    std::memset(&out, 0, sizeof(out));
    return out;
}
