/*
 * Implements the vehicle's FTP server over a real folder. handle() decodes each
 * FILE_TRANSFER_PROTOCOL frame into a Request, records it, ends any running burst and passes it to
 * dispatch(), which checks NAK faults and then runs the handler for the opcode. Handlers map
 * vehicle paths into the root through resolve() and keep open files in m_sessions, keyed by
 * session id. Every answer goes ack()/nak() → sendReply(), which applies one queued Fault, →
 * sendFrame(), which packs the payload, counts and possibly loses the frame, and sends it through
 * the vehicle. Bursts continue from m_burstTimer through burstStep().
 */
#include "SimFtpServer.h"

#include "SimVehicle.h"

#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace {
// A burst packet is queued only while less than a frame waits to leave, so
// that the pace is the link's and a new request ends the burst at once.
constexpr int kQueueRoom = 280;

// Least significant byte first, e.g. 0x01020304 appends 04 03 02 01.
void putLe32(QByteArray &bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}
} // namespace

// The root starts as a fresh temporary folder held by m_tempRoot, which removes it when the server
// goes.
SimFtpServer::SimFtpServer(SimVehicle *vehicle, QObject *parent) : QObject(parent), m_vehicle(vehicle)
{
    m_tempRoot.reset(new QTemporaryDir());
    m_root = m_tempRoot->path();
    connect(&m_burstTimer, &QTimer::timeout, this, &SimFtpServer::burstStep);
}

SimFtpServer::~SimFtpServer() = default;

// Dropping the sessions releases their QFile references. The root is made absolute so that
// resolve()'s prefix comparisons hold.
void SimFtpServer::setRoot(const QString &path)
{
    m_sessions.clear();
    m_root = QDir(path).absolutePath();
}

QString SimFtpServer::localPath(const QString &vehiclePath) const
{
    return resolve(vehiclePath.toLatin1());
}

// Example: "logs//x/./y" cleans to "/logs/x/y" and resolves to root + "/logs/x/y". A path that
// would climb above "/" keeps a leading "/.." after cleaning and is refused.
QString SimFtpServer::resolve(const QByteArray &path) const
{
    // The vehicle's "/" is the root folder; "a/b" and "/a/b" are the same.
    const QString clean = QDir::cleanPath(QStringLiteral("/") + QString::fromLatin1(path));
    if (clean.startsWith(QLatin1String("/..")))
        return QString();
    const QString full = QDir::cleanPath(m_root + clean);
    // The path must be the root itself or lie under root plus a slash, so a sibling folder whose
    // name merely begins with the root's name is refused.
    if (full != m_root && !full.startsWith(m_root + QLatin1Char('/')))
        return QString();
    // A link inside the folder must not lead out of it either.
    const QFileInfo info(full);
    // Only existing paths can be canonicalised. A file about to be created skips this check and is
    // judged by the textual checks above.
    if (info.exists()) {
        const QString canonical = info.canonicalFilePath();
        const QString rootCanonical = QFileInfo(m_root).canonicalFilePath();
        if (canonical != rootCanonical && !canonical.startsWith(rootCanonical + QLatin1Char('/')))
            return QString();
    }
    return full;
}

// A path outside the root does nothing. Otherwise the folder is deleted with all its contents
// before being refilled. Entries starting with any other letter are ignored.
void SimFtpServer::setFolder(const QString &path, const QStringList &entries)
{
    const QString dirPath = resolve(path.toLatin1());
    if (dirPath.isEmpty())
        return;
    QDir dir(dirPath);
    if (dir.exists())
        dir.removeRecursively();
    QDir().mkpath(dirPath);
    for (const QString &entry : entries) {
        if (entry.startsWith(QLatin1Char('D'))) {
            QDir(dirPath).mkpath(entry.mid(1));
        } else if (entry.startsWith(QLatin1Char('F'))) {
            // The name runs up to the first tab. A missing size reads as 0 and gives an empty
            // file.
            const QString name = entry.mid(1).section(QLatin1Char('\t'), 0, 0);
            const int size = entry.section(QLatin1Char('\t'), 1, 1).toInt();
            QByteArray bytes(size, '\0');
            for (int i = 0; i < size; ++i)
                bytes[i] = static_cast<char>(i * 7 + 3);
            QFile f(dirPath + QLatin1Char('/') + name);
            if (f.open(QIODevice::WriteOnly))
                f.write(bytes);
        }
    }
}

// True only when the file opened and every byte was written.
bool SimFtpServer::putFile(const QString &path, const QByteArray &bytes)
{
    const QString full = resolve(path.toLatin1());
    if (full.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// An unresolvable path, an unreadable file and an empty file all give an empty array.
QByteArray SimFtpServer::fileBytes(const QString &path) const
{
    QFile f(resolve(path.toLatin1()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Numbers count from the replies sent so far. With 10 already sent, {1, 3} loses the 11th and 13th
// frames. Each number is lost once, because sendFrame removes it from the set.
void SimFtpServer::loseReplies(const QList<int> &numbers)
{
    m_loseBase = m_repliesSent;
    m_lose = QSet<int>(numbers.begin(), numbers.end());
}

// Reseeding makes the same sequence of losses on every run.
void SimFtpServer::setRandomLoss(double probability, quint32 seed)
{
    m_lossRate = probability;
    m_random.seed(seed);
}

QList<SimFtpServer::Request> SimFtpServer::requestsOf(uint8_t opcode) const
{
    QList<Request> out;
    for (const Request &r : m_requests)
        if (r.opcode == opcode)
            out.append(r);
    return out;
}

// A session counts only while it holds a file, as session() also requires.
int SimFtpServer::openSessions() const
{
    int n = 0;
    for (const Session &s : m_sessions)
        n += s.file ? 1 : 0;
    return n;
}

// The stored payload goes straight to the vehicle, so it bypasses faults, loss and the reply
// count.
void SimFtpServer::repeatLastReply()
{
    if (m_haveLast)
        SIM_SEND(*m_vehicle, FILE_TRANSFER_PROTOCOL, m_lastPayload);
}

// ---------------------------------------------------------------------------

void SimFtpServer::handle(const mavlink_message_t &msg)
{
    mavlink_file_transfer_protocol_t in;
    mavlink_msg_file_transfer_protocol_decode(&msg, &in);
    // Target system 0 is accepted as addressed to any vehicle.
    if (in.target_system != 0 && in.target_system != m_vehicle->systemId())
        return;
    const uint8_t *p = in.payload;
    Request req;
    // Payload layout: seq little-endian in bytes 0–1, session 2, opcode 3, size 4, offset in bytes
    // 8–11, data from byte 12.
    req.seq = static_cast<uint16_t>(p[0] | (p[1] << 8));
    req.session = p[2];
    req.opcode = p[3];
    req.size = p[4];
    std::memcpy(&req.offset, p + 8, 4);
    // Data is clipped to 239 bytes even when the size field claims more.
    req.data = QByteArray(reinterpret_cast<const char *>(p + kHeaderSize), qMin<int>(req.size, kDataSize));
    req.targetSystem = in.target_system;
    req.targetComponent = in.target_component;
    req.fromSystem = msg.sysid;
    req.fromComponent = msg.compid;
    // Recorded before the silence check, so a silent server still logs what it was sent.
    m_requests.append(req);
    // A real server serves one request at a time: whatever comes in ends
    // the burst that was running.
    m_burst.active = false;
    m_burstTimer.stop();
    if (m_silent)
        return;
    dispatch(req);
}

void SimFtpServer::dispatch(const Request &req)
{
    // A NAK on demand refuses the request before it does anything, as a
    // real refusal would.
    for (const Fault &f : qAsConst(m_faults)) {
        if (f.forOpcode != None && f.forOpcode != req.opcode)
            continue;
        if (f.nak >= 0) {
            nak(req, static_cast<uint8_t>(f.nak));
            return;
        }
        break;
    }
    switch (req.opcode) {
    case ListDirectory:
        listDirectory(req);
        break;
    case OpenFileRO:
        openRead(req);
        break;
    case ReadFile:
        read(req);
        break;
    case BurstReadFile:
        startBurst(req);
        break;
    case CreateFile:
        createFile(req);
        break;
    case WriteFile:
        writeFile(req);
        break;
    case CreateDirectory:
        createDirectory(req);
        break;
    case CalcFileCRC32: {
        const QString path = resolve(req.data);
        QFile file(path);
        if (path.isEmpty() || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
            nak(req, ErrFileNotFound);
            break;
        }
        const QByteArray bytes = file.readAll();
        // Processes one byte at a time, eight shifts per byte, starting from 0 with no final
        // inversion. An empty file gives 0.
        uint32_t crc = 0;
        for (const char c : bytes) {
            crc ^= uint8_t(c);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
        Reply reply;
        putLe32(reply.data, crc);
        reply.size = 4;
        ack(req, reply);
        break;
    }
    case TerminateSession:
        // An unknown or already closed session is refused.
        if (!session(req.session)) {
            nak(req, ErrInvalidSession);
            break;
        }
        closeSession(req.session);
        ack(req, Reply());
        break;
    case ResetSessions:
        // Clears every session, whether open for reading or writing.
        m_sessions.clear();
        ack(req, Reply());
        break;
    default:
        nak(req, ErrUnknownCommand);
        break;
    }
}

// The pointer points into the hash, so callers must not keep it across inserts into or removals
// from m_sessions.
SimFtpServer::Session *SimFtpServer::session(uint8_t id)
{
    auto it = m_sessions.find(id);
    return it != m_sessions.end() && it->file ? &it.value() : nullptr;
}

// Returns the lowest id from 1 to kMaxSessions that is unused or has no file, or -1 when all three
// are busy.
int SimFtpServer::freeSession() const
{
    // Session numbers start at 1, so that a request carrying 0 where a
    // session is needed is caught.
    for (int id = 1; id <= kMaxSessions; ++id)
        if (!m_sessions.contains(static_cast<uint8_t>(id)) || !m_sessions.value(static_cast<uint8_t>(id)).file)
            return id;
    return -1;
}

void SimFtpServer::closeSession(uint8_t id)
{
    m_sessions.remove(id);
}

// The request offset is an entry index, not a byte position. Entries are sorted case-insensitively
// by name and include hidden ones. Each entry is written NUL-terminated. Example: entries "a"
// (folder) and "b" (10 bytes) give "Da\0Fb\t10\0", 9 bytes.
void SimFtpServer::listDirectory(const Request &req)
{
    const QString path = resolve(req.data);
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir()) {
        nak(req, ErrFileNotFound);
        return;
    }
    const QFileInfoList entries = QDir(path).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDir::Name | QDir::IgnoreCase);
    // When the offset equals the entry count, the listing has ended and the answer is EOF.
    if (req.offset >= static_cast<uint32_t>(entries.size())) {
        nak(req, ErrEOF);
        return;
    }
    Reply reply;
    for (int i = static_cast<int>(req.offset); i < entries.size(); ++i) {
        const QFileInfo &e = entries.at(i);
        QByteArray text;
        if (e.isDir())
            text = "D" + e.fileName().toLatin1();
        else if (e.isFile())
            text = "F" + e.fileName().toLatin1() + "\t" + QByteArray::number(e.size());
        else
            text = "S";
        if (text.size() + 1 > kDataSize)
            text = "S"; // a name too long for any reply: skipped, but counted
        // The page stops at the first entry that would not fit, and the client continues with the
        // offset advanced by the number of entries received.
        if (reply.data.size() + text.size() + 1 > kDataSize)
            break;
        reply.data.append(text);
        reply.data.append('\0');
    }
    reply.size = static_cast<uint8_t>(reply.data.size());
    ack(req, reply);
}

void SimFtpServer::openRead(const Request &req)
{
    const QString path = resolve(req.data);
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        nak(req, ErrFileNotFound);
        return;
    }
    const int id = openSession(req, path, false);
    if (id < 0)
        return;
    Reply reply;
    reply.session = static_cast<uint8_t>(id);
    // The ack carries the new session id and the file's size as 4 little-endian bytes.
    putLe32(reply.data, static_cast<uint32_t>(m_sessions.value(static_cast<uint8_t>(id)).file->size()));
    reply.size = 4;
    ack(req, reply);
}

// An id is claimed only after the file opens. Writing truncates an existing file. A failed open is
// refused with FileProtected when writing and with Fail when reading.
int SimFtpServer::openSession(const Request &req, const QString &path, bool writing)
{
    const int id = freeSession();
    if (id < 0) {
        nak(req, ErrNoSessionsAvailable);
        return -1;
    }
    auto file = std::make_shared<QFile>(path);
    if (!file->open(writing ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::ReadOnly)) {
        nak(req, writing ? ErrFileProtected : ErrFail);
        return -1;
    }
    Session &s = m_sessions[static_cast<uint8_t>(id)];
    s.file = std::move(file);
    s.writing = writing;
    return id;
}

SimFtpServer::Session *SimFtpServer::readSessionAt(const Request &req, bool burst)
{
    Session *s = session(req.session);
    // Write sessions cannot be read.
    if (!s || s->writing) {
        nak(req, ErrInvalidSession);
        return nullptr;
    }
    // An offset at or past the end gives EOF. For a burst, that NAK is flagged as the burst's last
    // packet.
    if (req.offset >= s->file->size()) {
        nak(req, ErrEOF, burst);
        return nullptr;
    }
    return s;
}

void SimFtpServer::read(const Request &req)
{
    Session *s = readSessionAt(req, false);
    if (!s)
        return;
    // The size asked for, at most a block; 0 reads a whole block, as servers
    // that ignore the field do.
    const int want = req.size == 0 ? kDataSize : qMin<int>(req.size, kDataSize);
    s->file->seek(req.offset);
    Reply reply;
    reply.data = s->file->read(want);
    reply.size = static_cast<uint8_t>(reply.data.size());
    ack(req, reply);
}

void SimFtpServer::startBurst(const Request &req)
{
    if (!readSessionAt(req, true))
        return;
    m_burst.active = true;
    m_burst.request = req;
    // Burst packets carry consecutive sequence numbers starting at the request's seq + 1.
    m_burst.seq = static_cast<uint16_t>(req.seq + 1);
    m_burst.offset = req.offset;
    m_burst.sent = 0;
    // The first packet leaves at once, and the timer runs only if that packet was not the last.
    // The interval is 1 ms under a bandwidth limit, otherwise 0, which fires on every pass of the
    // event loop.
    burstStep();
    if (m_burst.active)
        m_burstTimer.start(m_vehicle->bandwidth() > 0 ? 1 : 0);
}

void SimFtpServer::burstStep()
{
    if (!m_burst.active) {
        m_burstTimer.stop();
        return;
    }
    // While 280 or more bytes wait in the vehicle's send queue, this tick sends nothing and the
    // next one tries again.
    if (m_vehicle->sendQueueBytes() >= kQueueRoom)
        return;
    Session *s = session(m_burst.request.session);
    // A session closed mid-burst ends the burst without a final packet.
    if (!s) {
        m_burst.active = false;
        m_burstTimer.stop();
        return;
    }
    s->file->seek(m_burst.offset);
    Reply reply;
    reply.data = s->file->read(kDataSize);
    reply.size = static_cast<uint8_t>(reply.data.size());
    reply.offset = m_burst.offset;
    reply.seq = m_burst.seq;
    reply.session = m_burst.request.session;
    m_burst.offset += static_cast<uint32_t>(reply.data.size());
    ++m_burst.sent;
    // Example: a 500-byte file goes out as 239, 239 and 22 bytes, and the short third packet is
    // flagged. For a 478-byte file, the second packet reaches the end and is flagged, so no empty
    // packet follows.
    const bool last = reply.data.size() < kDataSize || m_burst.offset >= s->file->size()
        || (m_burstLimit > 0 && m_burst.sent >= m_burstLimit);
    reply.burstComplete = last ? 1 : 0;
    if (last) {
        m_burst.active = false;
        m_burstTimer.stop();
    }
    ++m_burst.seq;
    Request req = m_burst.request;
    // Sent without ack(), so each packet keeps its own offset and seq while the opcode stays Ack
    // by default.
    sendReply(req, reply);
}

void SimFtpServer::createFile(const Request &req)
{
    const QString path = resolve(req.data);
    // The parent must be a folder and the path itself must not be one. An existing file is
    // truncated by openSession.
    if (path.isEmpty() || !QFileInfo(QFileInfo(path).absolutePath()).isDir() || QFileInfo(path).isDir()) {
        nak(req, ErrFileNotFound);
        return;
    }
    const int id = openSession(req, path, true);
    if (id < 0)
        return;
    Reply reply;
    reply.session = static_cast<uint8_t>(id);
    ack(req, reply);
}

void SimFtpServer::writeFile(const Request &req)
{
    Session *s = session(req.session);
    if (!s || !s->writing) {
        nak(req, ErrInvalidSession);
        return;
    }
    if (req.size > kDataSize) {
        nak(req, ErrInvalidDataSize);
        return;
    }
    // room is the card space minus the offset, kept within 0 and the data length. Example: space
    // 1000, offset 956, 239 bytes gives room 44, so 44 bytes are stored and then a NAK follows.
    const qint64 room = m_cardSpace < 0 ? req.data.size() : qBound<qint64>(0, m_cardSpace - req.offset, req.data.size());
    if (!s->file->seek(req.offset) || s->file->write(req.data.left(int(room))) != room) {
        nak(req, ErrFailErrno);
        return;
    }
    s->file->flush();
    if (room < req.data.size()) {
        nak(req, ErrFailErrno);
        return;
    }
    Reply reply;
    // The ack echoes the number of bytes written, as 4 little-endian bytes.
    putLe32(reply.data, static_cast<uint32_t>(req.data.size()));
    reply.size = 4;
    ack(req, reply);
}

void SimFtpServer::createDirectory(const Request &req)
{
    const QString path = resolve(req.data);
    // mkdir makes one level only, so the parent must already exist.
    if (path.isEmpty() || !QFileInfo(QFileInfo(path).absolutePath()).isDir()) {
        nak(req, ErrFileNotFound);
        return;
    }
    if (QFileInfo::exists(path)) {
        nak(req, ErrFileExists);
        return;
    }
    if (!QDir().mkdir(path)) {
        nak(req, ErrFailErrno);
        return;
    }
    ack(req, Reply());
}

// ---------------------------------------------------------------------------

void SimFtpServer::ack(const Request &req, Reply reply)
{
    reply.opcode = Ack;
    reply.seq = static_cast<uint16_t>(req.seq + 1);
    // A session set by the handler (openRead, createFile) wins over the request's own.
    if (reply.session == 0)
        reply.session = req.session;
    // The offset echoes the request's offset.
    reply.offset = req.offset;
    sendReply(req, reply);
}

void SimFtpServer::nak(const Request &req, uint8_t code, bool burstComplete)
{
    Reply reply;
    reply.opcode = Nak;
    reply.burstComplete = burstComplete ? 1 : 0;
    reply.seq = static_cast<uint16_t>(req.seq + 1);
    reply.session = req.session;
    reply.offset = req.offset;
    // The NAK's data is the single error byte.
    reply.data = QByteArray(1, static_cast<char>(code));
    reply.size = 1;
    sendReply(req, reply);
}

// Takes the first fault for this opcode or for any opcode out of the list, so each fault applies
// once, in the order added.
bool SimFtpServer::takeFault(uint8_t opcode, Fault *fault)
{
    for (int i = 0; i < m_faults.size(); ++i) {
        if (m_faults.at(i).forOpcode == None || m_faults.at(i).forOpcode == opcode) {
            *fault = m_faults.takeAt(i);
            return true;
        }
    }
    return false;
}

void SimFtpServer::sendReply(const Request &req, Reply reply)
{
    reply.reqOpcode = req.opcode;
    int sourceSystem = -1;
    int targetSystem = req.fromSystem;
    int sizeField = -1;
    Fault f;
    if (takeFault(req.opcode, &f)) {
        if (f.silent) {
            // A silent fault also ends a running burst.
            m_burst.active = false;
            m_burstTimer.stop();
            return;
        }
        if (f.nak >= 0) {
            reply.opcode = Nak;
            reply.data = QByteArray(1, static_cast<char>(f.nak));
            reply.size = 1;
        }
        if (f.opcode >= 0)
            reply.opcode = static_cast<uint8_t>(f.opcode);
        if (f.session >= 0)
            reply.session = static_cast<uint8_t>(f.session);
        // The default seqDelta of 1 leaves seq unchanged, while 0 makes it equal to the request's
        // seq. For burst packets the delta is applied to the packet's own seq.
        reply.seq = static_cast<uint16_t>(reply.seq + (f.seqDelta - 1));
        if (f.offset >= 0)
            reply.offset = static_cast<uint32_t>(f.offset);
        if (f.rawData) {
            reply.data = f.data.left(kDataSize);
            reply.size = static_cast<uint8_t>(reply.data.size());
        }
        // The size field is overridden apart from the data, so a size above 239 can be claimed
        // while the copied data stays clipped.
        sizeField = f.size;
        sourceSystem = f.sourceSystem;
        if (f.targetSystem >= 0)
            targetSystem = f.targetSystem;
    }
    sendFrame(req, reply, sourceSystem, targetSystem, sizeField);
}

void SimFtpServer::sendFrame(const Request &req, const Reply &reply, int sourceSystem,
                             int targetSystem, int sizeField)
{
    mavlink_file_transfer_protocol_t out {};
    out.target_network = 0;
    out.target_system = static_cast<uint8_t>(targetSystem);
    out.target_component = req.fromComponent;
    uint8_t *p = out.payload;
    p[0] = static_cast<uint8_t>(reply.seq & 0xFF);
    p[1] = static_cast<uint8_t>(reply.seq >> 8);
    p[2] = reply.session;
    p[3] = reply.opcode;
    p[4] = sizeField >= 0 ? static_cast<uint8_t>(sizeField) : reply.size;
    p[5] = reply.reqOpcode;
    p[6] = reply.burstComplete;
    p[7] = 0;
    std::memcpy(p + 8, &reply.offset, 4);
    std::memcpy(p + kHeaderSize, reply.data.constData(), static_cast<size_t>(qMin(reply.data.size(), kDataSize)));

    // The count includes lost frames, so loseReplies numbers every frame sent after the call.
    const int number = ++m_repliesSent - m_loseBase;
    const bool lost = m_lose.remove(number) || (m_lossRate > 0 && m_random.generateDouble() < m_lossRate);
    if (lost) {
        // Lost on the way: it still takes its time on the wire, but fails
        // its checksum at the station.
        ++m_repliesLost;
        // The frame is still sent, but the vehicle corrupts it, so the wire time is spent and the
        // station drops it.
        m_vehicle->corruptNext(MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL);
    }
    const uint8_t ownSystem = m_vehicle->systemId();
    const uint8_t ownComponent = m_vehicle->componentId();
    // The source system is swapped only for this send and restored right after it.
    if (sourceSystem >= 0)
        m_vehicle->setIds(static_cast<uint8_t>(sourceSystem), ownComponent);
    // Stored even when lost, so repeatLastReply can resend it.
    m_lastPayload = out;
    m_haveLast = true;
    SIM_SEND(*m_vehicle, FILE_TRANSFER_PROTOCOL, out);
    m_vehicle->setIds(ownSystem, ownComponent);
}

// ---------------------------------------------------------------------------
// The vehicle's side of the hook-up.

SimFtpServer *SimVehicle::ftp()
{
    // Created on first use and parented to the vehicle, which deletes it.
    if (!m_ftp)
        m_ftp = new SimFtpServer(this, this);
    return m_ftp;
}

void SimVehicle::setFolder(const QString &path, const QStringList &entries)
{
    // Delegates to the FTP server's own setFolder.
    ftp()->setFolder(path, entries);
}

void SimVehicle::answerFtp(const mavlink_message_t &msg)
{
    // Delegates the frame to the FTP server's handle(), creating the server on first use.
    ftp()->handle(msg);
}
