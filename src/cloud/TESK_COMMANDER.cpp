#include "TESK_COMMANDER.h"

#include "AtomicFile.h"
#include "CloudHooks.h"
#include "CommandSender.h"
#include "CommanderMessages.h"
#include "DroneDetailsHelper.h"
#include "LocalStrings.h"
#include "VehicleIds.h"

#include <QDebug>
#include <QGeoCoordinate>
#include <QTimer>

#include <cstring>

using CommanderMessages::Command;
using CommanderMessages::KeyBlock;
using CommanderMessages::kBlockSize;
using CommanderMessages::kDataSize;

TESK_COMMANDER *TESK_COMMANDER::s_instance = nullptr;

namespace {

constexpr int kSignatureBlockSize = TESK_COMMANDER::kFirmwareSignatureSize / 2;
const char kBootLogName[] = "BOOTLOGS.txt";

// The bytes of a data field up to its first zero byte.
QByteArray untilZero(const QByteArray &bytes, int limit)
{
    const int n = qMin(limit, bytes.size());
    const int zero = bytes.left(n).indexOf('\0');
    return bytes.left(zero < 0 ? n : zero);
}

QByteArray littleEndian64(qint64 value)
{
    QByteArray bytes(8, '\0');
    const auto v = static_cast<quint64>(value);
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return bytes;
}

// Every request leaves through the station's one command sender. Those the
// vehicle answers wait there for their answer; the backup and the FRAM
// flash are answered only once the vehicle has done its work.
CommandSender::Exchange exchangeOf(uint16_t word)
{
    CommandSender::Exchange e;
    e.number = CommandSender::commanderNumber(word);
    switch (word) {
    case TESK_COMMANDER::kCmdDroneId:
    case TESK_COMMANDER::kCmdPublicKey:
    case TESK_COMMANDER::kCmdPublicKeyStatus:
    case TESK_COMMANDER::kCmdBootLogSignature:
    case TESK_COMMANDER::kCmdLogSignature:
    case TESK_COMMANDER::kCmdFirmwareChecksums:
        break;
    case TESK_COMMANDER::kCmdFirmwareBackup:
    case TESK_COMMANDER::kCmdFlashFram:
        e.slow = true;
        break;
    default:
        e.answered = false;
        break;
    }
    return e;
}

void answer(uint16_t word, bool accepted, const QString &words = QString())
{
    CommandSender::instance()->answerExchange(CommandSender::commanderNumber(word), accepted, words);
}

KeyBlock keyBlock(uint8_t type, uint8_t index, uint16_t length, const QByteArray &data)
{
    KeyBlock b;
    b.type = type;
    b.block = index;
    b.dataLen = length;
    b.data = data;
    return b;
}

QString local(const char *key)
{
    return LocalStrings::getInstance()->getLocalTextValue(QString::fromLatin1(key));
}

} // namespace

TESK_COMMANDER *TESK_COMMANDER::instance()
{
    if (!s_instance)
        new TESK_COMMANDER();
    return s_instance;
}

TESK_COMMANDER::TESK_COMMANDER(QObject *parent) : QObject(parent)
{
    // Set before the link manager exists: creating it runs the composition
    // root's hook, which asks for this object again.
    s_instance = this;
    m_link = MySerialPort::getInstance();
    // The commander speaks only over the link it was made for: when a QML
    // engine that owned that link deletes it, the commander goes with it and
    // the next link gets a commander of its own instead of a dangling one.
    setParent(m_link);
    if (CloudHooks::instance().notificationStore)
        m_notifications = CloudHooks::instance().notificationStore();

    m_publicKeyTimer = new QTimer(this);
    m_transferTimer = new QTimer(this);
    m_logFileTimer = new QTimer(this);

    connect(m_link, &MySerialPort::mavlinkCommandTransfer, this, &TESK_COMMANDER::parseCommand);
    connect(m_link, &MySerialPort::mavlinkCommandAckTransfer, this,
            &TESK_COMMANDER::handleCommandAck);
    connect(m_link, &MySerialPort::mavlinkKeyReceive, this, &TESK_COMMANDER::parseKey);
    connect(m_link, &MySerialPort::serialPortConnected, this, &TESK_COMMANDER::actionOnEveryConnect);
    connect(m_link, &MySerialPort::mavlinkStatusText, this, &TESK_COMMANDER::judgeStatusText);
    // A signature the vehicle stopped answering, or whose link closed, ends
    // as a failure: its page is not left waiting.
    connect(CommandSender::instance(), &CommandSender::ended, this, [this](int number, int outcome) {
        if (outcome != CommandSender::Unanswered && outcome != CommandSender::LinkClosed)
            return;
        if (number == CommandSender::commanderNumber(kCmdLogSignature)
            && m_signatureKind == SignatureKind::Log)
            endSignature(SignatureKind::Log, signatureFailureText(), -1);
        else if (number == CommandSender::commanderNumber(kCmdBootLogSignature)
                 && m_signatureKind == SignatureKind::BootLog)
            endSignature(SignatureKind::BootLog, signatureFailureText(), -1);
    });
}

TESK_COMMANDER::~TESK_COMMANDER()
{
    qDebug() << "-----------TESK_COMMANDER destructor called";
    if (s_instance == this)
        s_instance = nullptr;
}

// ------------------------------------------------------------------ senders

void TESK_COMMANDER::send(const Command &command, bool quiet, bool continues)
{
    CommandSender::Exchange e = exchangeOf(command.word);
    e.quiet = quiet;
    e.continues = continues;
    CommandSender::instance()->sendCommander(command, e);
}

void TESK_COMMANDER::sendWord(uint16_t word, bool quiet)
{
    Command c;
    c.word = word;
    send(c, quiet);
}

void TESK_COMMANDER::requestDroneId(bool quiet)
{
    sendWord(kCmdDroneId, quiet);
}

void TESK_COMMANDER::sendRecalculateChecksum()
{
    // Sent by the station itself after writes, not by the operator.
    sendWord(kCmdRecalculateChecksum, true);
}

void TESK_COMMANDER::requestFirmwareChecksums()
{
    Command c;
    c.word = kCmdFirmwareChecksums;
    c.totalLen = 64;
    c.chunk = 2;
    // Asked at every link opening, not by the operator.
    send(c, true);
}

void TESK_COMMANDER::requestPublicKeyStatus()
{
    sendWord(kCmdPublicKeyStatus);
}

void TESK_COMMANDER::sendCommand8()
{
    Command c;
    c.word = kCmd8;
    c.flag = 1;
    c.chunk = static_cast<quint64>(m_chunk);
    send(c);
}

void TESK_COMMANDER::sendCommand9()
{
    sendWord(kCmd9);
}

void TESK_COMMANDER::sendCommand25(const uint8_t *block)
{
    Command c;
    c.word = kCmd25;
    c.dataLen = 32;
    c.totalLen = 32;
    if (block)
        c.data = QByteArray(reinterpret_cast<const char *>(block), kDataSize);
    send(c);
}

void TESK_COMMANDER::sendValue(uint16_t word, qint64 value)
{
    Command c;
    c.word = word;
    c.dataLen = 8;
    c.totalLen = 1;
    c.data = littleEndian64(value);
    send(c);
}

void TESK_COMMANDER::sendValue781(qint64 value)
{
    sendValue(kCmdValue781, value);
}

void TESK_COMMANDER::sendValue783(qint64 value)
{
    sendValue(kCmdValue783, value);
}

void TESK_COMMANDER::sendText791(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    Command c;
    c.word = kCmdText791;
    c.dataLen = static_cast<quint64>(bytes.size()) % 256;
    c.totalLen = 1;
    c.data = bytes.left(kDataSize);
    send(c);
}

void TESK_COMMANDER::sendCoordinates791(const QList<QGeoCoordinate> &points)
{
    // One data field for the whole list, cleared once: a shorter point leaves
    // the end of a longer one behind its terminating zero, as the vehicle
    // firmware expects.
    QByteArray data(kDataSize, '\0');
    for (const QGeoCoordinate &point : points) {
        // asprintf formats with '.' whatever the locale.
        const QByteArray text = QString::asprintf("%3.8f,%3.8f", point.latitude(),
                                                  point.longitude())
                                    .toLatin1()
                                    .left(kDataSize - 1);
        std::memcpy(data.data(), text.constData(), static_cast<size_t>(text.size()));
        data[text.size()] = '\0';
        Command c;
        c.word = kCmdText791;
        c.data = data;
        send(c);
    }
}

void TESK_COMMANDER::sendFirmwareBackupRequest()
{
    sendWord(kCmdFirmwareBackup);
}

void TESK_COMMANDER::cancelFirmwareBackupRequest()
{
    // The operator called the backup off: its page says so, the vehicle
    // does not answer the cancel.
    CommandSender::instance()->withdrawExchange(CommandSender::commanderNumber(kCmdFirmwareBackup));
    sendWord(kCmdCancelFirmwareBackup);
}

void TESK_COMMANDER::sendFlashFramRequest()
{
    sendWord(kCmdFlashFram);
}

void TESK_COMMANDER::sendKeyBlock(const QByteArray &digest, int verdictWaitMs)
{
    if (digest.size() != kFirmwareDigestSize) {
        qWarning() << "Firmware digest not sent: it has" << digest.size() << "bytes, not"
                   << kFirmwareDigestSize;
        return;
    }
    // The digest opens the question whose answer is the vehicle's verdict
    // on the signature blocks that follow.
    CommandSender::Exchange e;
    e.number = CommandSender::kFirmwareSignatureCheck;
    e.waitMs = verdictWaitMs;
    CommandSender::instance()->sendKeyBlocks(
        {keyBlock(kBlockFirmwareDigest, 0, kFirmwareDigestSize, digest)}, e);
}

void TESK_COMMANDER::sendKeyBlocks(const QByteArray &signature, int verdictWaitMs)
{
    if (signature.size() != kFirmwareSignatureSize) {
        qWarning() << "Firmware signature not sent: it has" << signature.size() << "bytes, not"
                   << kFirmwareSignatureSize;
        return;
    }
    // The same question as the digest's, waited for anew.
    QList<KeyBlock> blocks;
    for (uint8_t block = 0; block < 2; ++block)
        blocks.append(keyBlock(kBlockFirmwareSignature, block, kSignatureBlockSize,
                               signature.mid(block * kSignatureBlockSize, kSignatureBlockSize)));
    CommandSender::Exchange e;
    e.number = CommandSender::kFirmwareSignatureCheck;
    e.continues = true;
    e.waitMs = verdictWaitMs;
    CommandSender::instance()->sendKeyBlocks(blocks, e);
}

// ------------------------------------------------------- start of a link

void TESK_COMMANDER::actionOnEveryConnect(QString)
{
    requestDroneId(true);
    m_link->setFirmwareChecksums(QStringLiteral("NA"), QStringLiteral("NA"));
    requestFirmwareChecksums();
}

// ------------------------------------------------------------ signatures

void TESK_COMMANDER::requestLogSignature(int logNumber, int chunk)
{
    requestSignature(SignatureKind::Log, logNumber, chunk);
}

void TESK_COMMANDER::requestBootLogSignature(int logNumber, int chunk)
{
    requestSignature(SignatureKind::BootLog, logNumber, chunk);
}

void TESK_COMMANDER::requestSignature(SignatureKind kind, int logNumber, int chunk)
{
    if (logNumber <= 0 || chunk < 0)
        return;
    m_logNumber = logNumber;
    m_chunk = chunk;
    if (chunk == 0) {
        m_signatureText.clear();
        m_signatureRequests = 0;
    }
    // A further chunk continues the exchange the first one started.
    const bool continues = chunk > 0 && m_signatureKind == kind;
    m_signatureKind = kind;
    ++m_signatureRequests;

    Command c;
    c.chunk = static_cast<quint64>(chunk);
    if (kind == SignatureKind::Log) {
        c.word = kCmdLogSignature;
        c.data = QByteArray(2, '\0');
        c.data[0] = static_cast<char>(logNumber & 0xFF);
        c.data[1] = static_cast<char>((logNumber >> 8) & 0xFF);
    } else {
        c.word = kCmdBootLogSignature;
        c.data = QByteArray(kBootLogName);
    }
    send(c, false, continues);
}

void TESK_COMMANDER::endSignature(SignatureKind kind, const QString &text, int fileId)
{
    // The exchange's end first: a receiver may start the next one.
    answer(kind == SignatureKind::Log ? kCmdLogSignature : kCmdBootLogSignature, fileId >= 0,
           fileId >= 0 ? QString() : text);
    // Ended before the signal: a receiver may start the next transfer.
    m_signatureKind = SignatureKind::None;
    if (kind == SignatureKind::Log)
        emit sinatureReceived(text, fileId);
    else
        emit bootLogsinatureReceived(text, fileId);
}

void TESK_COMMANDER::handleSignatureChunk(SignatureKind kind, const Command &reply)
{
    // A chunk nobody asked for (after the end, or of the other transfer)
    // would add to a finished text or ask for more.
    if (m_signatureKind != kind)
        return;
    if (reply.dataLen == 0 && reply.totalLen == 0 && reply.chunk == 0) {
        endSignature(kind, signatureFailureText(), -1);
        return;
    }
    if (reply.totalLen > kMaxSignatureLength) {
        qWarning() << "Signature of" << reply.totalLen << "bytes announced; at most"
                   << kMaxSignatureLength << "are fetched";
        endSignature(kind, signatureFailureText(), -1);
        return;
    }
    // The field holds 100 bytes, whatever data_len says.
    const int n = static_cast<int>(qMin<quint64>(reply.dataLen, kDataSize));
    for (int i = 0; i < n; ++i) {
        const char c = reply.data.at(i);
        if (c != '\0')
            m_signatureText.append(QLatin1Char(c));
    }
    // Complete when 100 x chunk > total_len, written so that no product overflows.
    if (reply.chunk > reply.totalLen / kDataSize) {
        endSignature(kind, m_signatureText, m_logNumber);
        return;
    }
    // ceil(total_len / 100) chunks make the whole text; one more request is
    // allowed for a lost reply. A vehicle that never reports the end is not
    // asked for ever.
    const quint64 needed = reply.totalLen / kDataSize + (reply.totalLen % kDataSize ? 1 : 0);
    if (static_cast<quint64>(m_signatureRequests) >= needed + 1) {
        qWarning() << "Signature transfer ended after" << m_signatureRequests << "requests";
        endSignature(kind, signatureFailureText(), -1);
        return;
    }
    if (m_logNumber > 0)
        requestSignature(kind, m_logNumber, static_cast<int>(m_chunk + 1));
}

// ---------------------------------------------------------------- replies

void TESK_COMMANDER::parseCommand(mavlink_message_t message)
{
    // The dispatcher relays only the vehicle's frames; the same rule holds
    // for any other caller.
    if (message.msgid != MAVLINK_MSG_ID_COMMANDER_COMMAND || !VehicleIds::isFromVehicle(message))
        return;
    const Command reply = CommanderMessages::decodeCommand(message);
    switch (reply.code()) {
    case kReplyDroneId:
        handleDroneId(reply);
        break;
    case kReplyPrivateKeyPresence:
        if (reply.subCode() == kSubCodeSignature)
            handleSignatureChunk(SignatureKind::BootLog, reply);
        emit isPriKepresentReceived(QString::number(static_cast<uint8_t>(reply.data.at(0))));
        break;
    case kReplyPublicKeyPresence:
        answer(kCmdPublicKeyStatus, true);
        emit isPubKepresentReceived(QString::number(static_cast<uint8_t>(reply.data.at(0))));
        break;
    case kReplyLogSignature:
        if (reply.subCode() != kSubCodeSignature)
            break;
        qDebug() << "Received signature : " << untilZero(reply.data, kDataSize);
        handleSignatureChunk(SignatureKind::Log, reply);
        break;
    case kReplyFirmwareChecksums: {
        const QString hex = QString::fromLatin1(reply.data.toHex());
        answer(kCmdFirmwareChecksums, true);
        m_link->setFirmwareChecksums(hex.left(64), hex.mid(64, 64));
        break;
    }
    case kReplyParamResponse: {
        const int n = static_cast<int>(qMin<quint64>(reply.dataLen, kDataSize));
        emit paramResponseReceived(QString::fromUtf8(untilZero(reply.data, n)), reply.flag == 1);
        break;
    }
    default:
        break;
    }
}

void TESK_COMMANDER::handleDroneId(const Command &reply)
{
    const QString id = QString::fromUtf8(untilZero(reply.data, kDataSize));
    // The id names files and goes into URLs: a refused one changes nothing.
    if (!MySerialPort::isAcceptableDroneId(id)) {
        answer(kCmdDroneId, false, local("cmdAnswerUnusableDroneId"));
        qWarning() << "Drone id refused: only letters, digits, '_' and '-', at most"
                   << MySerialPort::kMaxDroneIdLength;
        return;
    }
    if (id.isEmpty())
        answer(kCmdDroneId, false, local("cmdAnswerNoDroneId"));
    else
        answer(kCmdDroneId, true);
    // One drone per link: an id the link does not take is no news.
    if (!m_link->learnDroneId(id, LinkDroneId::Source::Vehicle))
        return;
    DroneDetailsHelper::instance()->getDroneRegisteredStatus(id);
    emit droneIdReceived(id);
}

void TESK_COMMANDER::handleCommandAck(mavlink_message_t) {}

void TESK_COMMANDER::judgeStatusText(int, const QString &text)
{
    // The vehicle reports the end of its longer work in status texts.
    static const QString backupPrefix = QStringLiteral("backup finished :");
    if (text.startsWith(backupPrefix)) {
        const int number = CommandSender::commanderNumber(kCmdFirmwareBackup);
        if (text.mid(backupPrefix.size()).trimmed() == QLatin1String("100"))
            CommandSender::instance()->answerExchange(number, true);
        else
            CommandSender::instance()->renewExchange(number);
    } else if (text.startsWith(QLatin1String("backup failed"))) {
        answer(kCmdFirmwareBackup, false, text);
    } else if (text.startsWith(QLatin1String("FRAM write finished"))) {
        answer(kCmdFlashFram, true);
    } else if (text.startsWith(QLatin1String("FRAM write failed"))) {
        answer(kCmdFlashFram, false, text);
    } else if (text.contains(QLatin1String("signature: verify success"))) {
        CommandSender::instance()->answerExchange(CommandSender::kFirmwareSignatureCheck, true);
    } else if (text.contains(QLatin1String("signature: verify failed"))) {
        CommandSender::instance()->answerExchange(CommandSender::kFirmwareSignatureCheck, false,
                                                  text);
    }
}

// -------------------------------------------------------------- public key

void TESK_COMMANDER::requestPublicKey()
{
    // Polling runs outside a connection too: the link is opened first.
    m_link->ensureLinkOpen();
    // Asked again and again while the vehicle restarts: each end is told,
    // the key's arrival is what the pages show.
    sendWord(kCmdPublicKey, true);
}

void TESK_COMMANDER::parseKey(mavlink_message_t message)
{
    if (message.msgid != MAVLINK_MSG_ID_COMMANDER_KEY_DATA || !VehicleIds::isFromVehicle(message))
        return;
    const KeyBlock block = CommanderMessages::decodeKeyBlock(message);
    switch (block.type) {
    case kBlockPublicKey:
        receivePublicKeyBlock(block);
        break;
    case kBlockTransferEnd:
        m_transferTimer->stop();
        break;
    default:
        break;
    }
}

void TESK_COMMANDER::receivePublicKeyBlock(const KeyBlock &block)
{
    const int length = block.dataLen;
    if (length == 0 || length > kPublicKeyCapacity) {
        qWarning() << "Public key block ignored: a key of" << length << "bytes";
        return;
    }
    const int blocks = (length + kBlockSize - 1) / kBlockSize;
    if (block.block >= blocks)
        return;
    // Another length is another key: what came before belongs to it.
    if (length != m_publicKeyLength) {
        m_publicKeyLength = length;
        m_publicKeyBlocks = 0;
        m_publicKey.fill(0);
    }
    std::memcpy(m_publicKey.data() + block.block * kBlockSize, block.data.constData(), kBlockSize);
    m_publicKeyBlocks |= 1u << block.block;
    // Blocks may come in any order or be lost: only all of them make the key.
    if (m_publicKeyBlocks != (1u << blocks) - 1)
        return;
    m_publicKeyBlocks = 0;
    m_publicKeyLength = 0;

    QString key = QString::fromUtf8(m_publicKey.data(), length);
    key.remove(QChar(0));
    if (!writeFileAtomically(publicKeyFileName(), key.toUtf8())) {
        qWarning() << "Public key not written to" << publicKeyFileName();
        return;
    }
    m_publicKeyTimer->stop();
    answer(kCmdPublicKey, true);
    emit publicKeyReceived(key);
}

void TESK_COMMANDER::requestKeyGeneration()
{
    sendWord(kCmdKeyGeneration);
    m_publicKeyTimer->stop();
    handleRestartAfterKeyGenaration(QString());
}

void TESK_COMMANDER::handleRestartAfterKeyGenaration(QString)
{
    armPublicKeyPolling(m_timings.keyPollAfterGenerationMs);
}

void TESK_COMMANDER::getGeneratedKeyLoop(QString)
{
    armPublicKeyPolling(m_timings.keyPollLoopMs);
}

void TESK_COMMANDER::armPublicKeyPolling(int intervalMs)
{
    // The vehicle restarts after a key generation: the link openings of the
    // rest of the run wait for the key, not for the start-of-link replies.
    disconnect(m_link, &MySerialPort::serialPortConnected, this, nullptr);
    emit reConnectAfterKeyGenaration(QString());
    m_publicKeyTimer->stop();
    m_publicKeyTimer->setInterval(intervalMs);
    connect(m_publicKeyTimer, &QTimer::timeout, this, &TESK_COMMANDER::requestPublicKey,
            Qt::UniqueConnection);
    m_publicKeyTimer->start();
}

bool TESK_COMMANDER::isPublicKeyPolling() const
{
    return m_publicKeyTimer->isActive();
}

int TESK_COMMANDER::publicKeyPollIntervalMs() const
{
    return m_publicKeyTimer->interval();
}

// ---------------------------------------------------------------- log file

void TESK_COMMANDER::requestLogFile(const QByteArray &fileName, int mode)
{
    if (mode == 1) {
        const QByteArray name = untilZero(fileName, fileName.size());
        // The name and its terminating zero must fit the 100-byte field.
        if (name.size() >= kDataSize) {
            qWarning() << "Log file name refused: it has" << name.size() << "bytes, at most"
                       << kDataSize - 1;
            return;
        }
        m_chunk = 0;
        m_logFileOffset = 0;
        m_attempts = kLogFileAttempts;
        m_logFileTimer->stop();
        m_logFileTimer->setInterval(m_timings.logFileRetryMs);
        connect(m_logFileTimer, &QTimer::timeout, this, &TESK_COMMANDER::downloadLogfileTimeout,
                Qt::UniqueConnection);
        m_logFileTimer->start();
        m_signatureText.clear();
        Command c;
        c.word = kCmdLogFile;
        c.flag = 1;
        c.data = name;
        send(c);
        return;
    }
    m_logFileTimer->start();
    Command c;
    c.word = kCmdLogFile;
    c.flag = 1;
    c.dataLen = static_cast<quint64>(m_logFileOffset);
    c.chunk = static_cast<quint64>(m_chunk);
    send(c);
}

void TESK_COMMANDER::downloadLogfileTimeout()
{
    requestLogFile(QByteArray(), 0);
    if (m_attempts > 0)
        --m_attempts;
    if (m_attempts == 0)
        m_logFileTimer->stop();
}

bool TESK_COMMANDER::isLogFileRequestRunning() const
{
    return m_logFileTimer->isActive();
}

float TESK_COMMANDER::updatePAUploadValue()
{
    if (m_paTotal == 0)
        return 0.0f;
    return static_cast<float>(static_cast<double>(m_paSent) / static_cast<double>(m_paTotal));
}
