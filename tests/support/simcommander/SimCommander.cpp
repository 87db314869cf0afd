/*
 * Plays the vehicle's end of the commander channel in tests: the constructor makes onCommand and
 * onKeyData the SimVehicle handlers for the two message ids, so each incoming command is decoded,
 * recorded and emitted as commandReceived. It is then dropped if silent, refused, or answered
 * according to its word. Answers are built as Command values, packed by payloadOf and sent through
 * asReplySystem, which switches the vehicle to the reply system id for that one send. Key-data
 * messages collect a hash and two signature halves until all three are present, then an OpenSSL
 * check posts the verdict as status text. Backups run as chained single-shot timers tied to
 * m_backupRun, so a cancel or a newer backup silences older steps.
 */
#include "SimCommander.h"

#include "SimFtpServer.h"
#include "SimVehicle.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {
// These are the fixed lengths of the two payloads' data arrays; Command::data and KeyBlock::data
// hold the whole arrays, not only the used part.
constexpr int kDataSize = MAVLINK_MSG_COMMANDER_COMMAND_FIELD_DATA_LEN;
constexpr int kBlockSize = MAVLINK_MSG_COMMANDER_KEY_DATA_FIELD_DATA_LEN;
// Adds 512 to a reply's low-byte code, so 3, 10 and 14 become 515, 522 and 526, the same words the
// station asked with.
constexpr uint16_t kSignatureSubCode = 2 << 8;

// Zeroing first leaves every unfilled byte 0, and the copy is capped at kDataSize, so a longer
// Command::data is cut and a shorter one is zero-padded.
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
    // The handlers capture this, so the vehicle must not call them after this object is gone.
    m_vehicle->setHandler(MAVLINK_MSG_ID_COMMANDER_COMMAND,
                          [this](const mavlink_message_t &msg) { return onCommand(msg); });
    m_vehicle->setHandler(MAVLINK_MSG_ID_COMMANDER_KEY_DATA,
                          [this](const mavlink_message_t &msg) { return onKeyData(msg); });
}

// Every block is recorded first. Kind 4 block 0 is the hash, and kind 3 blocks 0 and 1 are the
// signature halves; any other block is only recorded.
bool SimCommander::onKeyData(const mavlink_message_t &msg)
{
    mavlink_commander_key_data_t k;
    mavlink_msg_commander_key_data_decode(&msg, &k);
    KeyBlock block;
    block.kind = k.type;
    block.index = k.block;
    block.length = k.data_len;
    // Keeps all kBlockSize bytes for keyBlocks(); the trimmed copy below uses data_len capped at
    // kBlockSize, so data_len 128 gives the first 128 bytes.
    block.data = QByteArray(reinterpret_cast<const char *>(k.data), kBlockSize);
    m_keyBlocks.append(block);
    const QByteArray data = block.data.left(std::min<int>(k.data_len, kBlockSize));
    if (k.type == 4 && k.block == 0) {
        // A new hash starts a new question.
        m_digest = data;
        // Halves that arrived before this hash are dropped, so the halves must follow their hash.
        m_signatureHalves[0].clear();
        m_signatureHalves[1].clear();
    } else if (k.type == 3 && k.block < 2) {
        // A repeated half replaces the earlier one; block < 2 keeps the index inside the two
        // slots.
        m_signatureHalves[k.block] = data;
    } else {
        return true;
    }
    // Nothing is answered until all three parts are in; the two halves may arrive in either order.
    if (m_digest.isEmpty() || m_signatureHalves[0].isEmpty() || m_signatureHalves[1].isEmpty())
        return true;
    // The halves are joined as 0 then 1, whatever order they came in.
    const bool good = verifyFirmwareSignature(m_firmwareKey, m_digest,
                                              m_signatureHalves[0] + m_signatureHalves[1]);
    // The parts are cleared whether or not a verdict is sent, so the silent switch hides only the
    // text and still consumes the blocks.
    m_digest.clear();
    m_signatureHalves[0].clear();
    m_signatureHalves[1].clear();
    if (!m_signatureSilent)
        m_vehicle->sendStatusText(good ? QStringLiteral("Firmware signature: verify success")
                                       : QStringLiteral("Firmware signature: verify failed"));
    return true;
}

// With no key, or a digest that is not 32 bytes, this returns false before any OpenSSL call.
// Otherwise it reads the PEM public key from memory and checks an RSA PKCS#1 v1.5 signature over
// the given digest, with SHA-256 as the digest type. Each OpenSSL object is held by a unique_ptr
// with its free function, so every early false releases what was made.
bool SimCommander::verifyFirmwareSignature(const QByteArray &publicKeyPem, const QByteArray &digest,
                                           const QByteArray &signature)
{
    if (publicKeyPem.isEmpty() || digest.size() != 32)
        return false;
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(publicKeyPem.constData(), publicKeyPem.size()),
                                                  &BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
    if (!key)
        return false;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(key.get(), nullptr),
                                                                    &EVP_PKEY_CTX_free);
    // The chain stops at the first step that does not return 1; EVP_PKEY_verify gives 1 only for a
    // matching signature, so errors and mismatches both yield false.
    return ctx && EVP_PKEY_verify_init(ctx.get()) == 1
           && EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) == 1
           && EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha256()) == 1
           && EVP_PKEY_verify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                              size_t(signature.size()), reinterpret_cast<const unsigned char *>(digest.constData()),
                              size_t(digest.size()))
                  == 1;
}

// Each call takes a new run number, and each timer step compares its captured run with
// m_backupRun. A later startBackup, the cancel word or stopBackup therefore turns every pending
// step of this run into a no-op.
void SimCommander::startBackup()
{
    const int run = ++m_backupRun;
    QTimer::singleShot(m_backupStepMs, this, [this, run] {
        if (run != m_backupRun)
            return;
        // This is read when the first step fires, so switching failing on after the word still
        // takes effect.
        if (m_backupFailing) {
            m_vehicle->sendStatusText(QStringLiteral("backup failed: SD card not writable"));
            return;
        }
        const QDir images(m_backupImages);
        // An empty images dir fails at once. Otherwise both files must open and be put, and the &&
        // chain skips the second file once the first fails.
        bool copied = !m_backupImages.isEmpty();
        for (const char *name : {"main_firm.bin", "tesk_fram.bin"}) {
            QFile image(images.filePath(QLatin1String(name)));
            copied = copied && image.open(QIODevice::ReadOnly)
                     && m_vehicle->ftp()->putFile(QStringLiteral("TESK/FIRM_BKP/") + QLatin1String(name), image.readAll());
        }
        if (!copied) {
            m_vehicle->sendStatusText(QStringLiteral("backup failed: no images to copy"));
            return;
        }
        // With the default 200 ms step, 50 comes about 200 ms after the word and 100 about 400 ms
        // after it.
        m_vehicle->sendStatusText(QStringLiteral("backup finished : 50"));
        if (m_backupStopsHalfway)
            return;
        // The second step checks the run again, so a cancel between the two steps suppresses the
        // 100 message.
        QTimer::singleShot(m_backupStepMs, this, [this, run] {
            if (run == m_backupRun)
                m_vehicle->sendStatusText(QStringLiteral("backup finished : 100"));
        });
    });
}

void SimCommander::flashFram()
{
    const QString path = QStringLiteral("TESK/FIRM_BKP/load_teskfram.bin");
    if (!QFile::exists(m_vehicle->ftp()->localPath(path))) {
        m_vehicle->sendStatusText(QStringLiteral("FRAM write failed: no load_teskfram.bin"));
        return;
    }
    // The image replaces any earlier one in framWritten().
    m_framWritten = m_vehicle->ftp()->fileBytes(path);
    m_vehicle->sendStatusText(QStringLiteral("FRAM write finished"));
}

// Removing first keeps a word in the list at most once, so one call with false always undoes any
// number of calls with true.
void SimCommander::setSilent(uint16_t word, bool silent)
{
    m_silent.removeAll(word);
    if (silent)
        m_silent.append(word);
}

void SimCommander::setRefusing(uint16_t word, bool refusing)
{
    m_refusing.removeAll(word);
    if (refusing)
        m_refusing.append(word);
}

// Words not set to refusing return false, and onCommand goes on to answer normally. Words 0, 515
// and 522 get a reply with no data, zero lengths and chunk 0; backup and FRAM get failure text;
// any other refusing word gets nothing.
bool SimCommander::refuse(const Command &request)
{
    if (!m_refusing.contains(request.word))
        return false;
    switch (request.word) {
    case 0: {
        Command reply;
        reply.word = 0;
        sendReply(reply);
        break;
    }
    case 515:
    case 522: {
        Command reply;
        // 515 gives 3 | 512 = 515 and 522 gives 10 | 512 = 522, the same reply words
        // answerSignature uses.
        reply.word = uint16_t((request.word == 515 ? 3 : 10) | kSignatureSubCode);
        sendReply(reply);
        break;
    }
    case kWordBackup: m_vehicle->sendStatusText(QStringLiteral("backup failed: refused")); break;
    case kWordFlashFram:
        m_vehicle->sendStatusText(QStringLiteral("FRAM write failed: refused"));
        break;
    default: break;
    }
    return true;
}

QList<uint16_t> SimCommander::words() const
{
    QList<uint16_t> words;
    for (const Command &c : m_commands)
        words.append(c.word);
    return words;
}

// Inverse of payloadOf; data keeps all kDataSize bytes whatever data_len says.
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

// Recording and the signal come before any filtering, so silent and refused words still show in
// commands() and words(). Silence is checked first, so a word that is both silent and refusing
// gets no reply.
bool SimCommander::onCommand(const mavlink_message_t &msg)
{
    const Command request = decode(msg);
    m_commands.append(request);
    emit commandReceived(request.word);
    if (m_silent.contains(request.word) || refuse(request))
        return true;
    switch (request.word) {
    case 0: sendDroneId(); break;
    case 2: sendPublicKey(); break;
    case 515: answerSignature(request, 3); break;
    case 522: answerSignature(request, 10); break;
    case 526: sendChecksums(); break;
    case kWordBackup: startBackup(); break;
    // The cancel word only advances the run counter and sends no text of its own.
    case kWordCancelBackup: ++m_backupRun; break;
    case kWordFlashFram: flashFram(); break;
    default: break;
    }
    return true;
}

template <typename Send>
void SimCommander::asReplySystem(Send send)
{
    // Replies go out from m_replySystem, and the vehicle's own id is put back afterwards, so sends
    // made outside this wrapper keep the vehicle's ids.
    m_vehicle->setIds(m_replySystem, m_componentId);
    send();
    m_vehicle->setIds(m_systemId, m_componentId);
}

void SimCommander::sendReply(const Command &reply)
{
    const mavlink_commander_command_t p = payloadOf(reply);
    asReplySystem([&] { SIM_SEND(*m_vehicle, COMMANDER_COMMAND, p); });
}

// Builds the frame sendReply would send, under the same reply system id, without sending it.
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
    // At most 64 bytes; a shorter checksum array gives a shorter data field, which payloadOf
    // zero-pads.
    reply.data = m_checksums.left(64);
    sendReply(reply);
}

// Chunk c of the text, reporting position c + 1: the station has it all once
// 100 x position exceeds the total.
void SimCommander::answerSignature(const Command &request, uint8_t code)
{
    // With an empty signature, the reply keeps zero lengths, chunk 0 and no data.
    Command reply;
    reply.word = code | kSignatureSubCode;
    if (!m_signature.isEmpty()) {
        // If kDataSize is 100, a 250-byte signature gives 100, 100 and 50 bytes for chunks 0, 1
        // and 2, with reply chunks 1, 2 and 3; a chunk past the end gives an empty part and
        // data_len 0.
        const QByteArray part = m_signature.mid(int(request.chunk) * kDataSize, kDataSize);
        reply.dataLen = quint64(part.size());
        reply.totalLen = quint64(m_signature.size());
        reply.chunk = request.chunk + 1;
        reply.data = part;
    }
    sendReply(reply);
}

// The key is split into ceil(size / kBlockSize) blocks: with 250-byte blocks, a 451-byte key gives
// (451 + 249) / 250 = 2. Each block's data_len carries the whole key length, the memset zero-pads
// the last block, and an empty key gives no blocks at all.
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

// Feeds the frame byte by byte to a fresh MAVLink parser and returns the first message that frames
// correctly; any bytes after it are ignored.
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
    // A frame that never completes gives an all-zero message instead of whatever the parser left
    // in out.
    std::memset(&out, 0, sizeof(out));
    return out;
}
