/*
 * Plays the vehicle's half of the MAVLink log protocol. handle routes the four log messages:
 * answerList turns the logs into LOG_ENTRY frames, and startData sets up the single stream that
 * step then drains one LOG_DATA at a time, first directly and then from the timer. Every outgoing
 * data frame goes through sendData, which applies the loss switches, counts frames and wire bytes,
 * and can send as another component. The frame counter m_dataSent is shared by step, sendData and
 * the fault setters, so a frame's number is fixed when sendData counts it. A new data request,
 * LOG_REQUEST_END and LOG_ERASE each stop the running stream and its timer.
 */
#include "SimLogServer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

#include "SimVehicle.h"

namespace {
// What the vehicle keeps queued before it makes the next data frame: a new
// request must not wait behind a whole chunk on a slow link.
constexpr int kQueueRoom = 240;
// The distance in bytes between a real frame and the frame EarlyNextChunk sends ahead of it.
constexpr uint32_t kChunk = 46080;
// Frames sent per turn of the event loop when the link has no cap.
constexpr int kUncappedBatch = 32;
} // namespace

SimLogServer::SimLogServer(SimVehicle *vehicle, QObject *parent)
    : QObject(parent)
    , m_vehicle(vehicle)
{
    // The timer keeps calling step while a stream runs; startData starts it and step stops it once
    // the stream is no longer active.
    connect(&m_timer, &QTimer::timeout, this, &SimLogServer::step);
}

// The logs are replaced only after every file has been read. A file that cannot be opened returns
// false and leaves the old logs as they were, while a folder with no matching files gives true and
// an empty list.
bool SimLogServer::loadFolder(const QString &path)
{
    QDir dir(path);
    if (!dir.exists())
        return false;
    QList<Log> logs;
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.bin"), QStringLiteral("*.BIN")},
                                                  QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &info : files) {
        QFile f(info.filePath());
        if (!f.open(QIODevice::ReadOnly))
            return false;
        Log log;
        log.bytes = f.readAll();
        // Seconds since the epoch, cut to 32 bits for LOG_ENTRY's time_utc.
        log.timeUtc = quint32(info.lastModified().toSecsSinceEpoch());
        logs.append(log);
    }
    m_logs = logs;
    return true;
}

void SimLogServer::loseData(const QList<int> &numbers)
{
    m_lose = QSet<int>(numbers.begin(), numbers.end());
    // Numbers count on from the frames already sent. With 10 frames sent before the call,
    // loseData({1, 3}) loses the 11th and 13th frames that sendData counts. Hostile and duplicate
    // frames are not counted, so they never shift the numbering.
    m_loseBase = m_dataSent;
}

void SimLogServer::setRandomLoss(double probability, quint32 seed)
{
    m_lossRate = probability;
    // Reseeding makes the same probability lose the same frames on every run.
    m_random.seed(seed);
}

void SimLogServer::shortenData(const QList<int> &numbers, int count)
{
    m_short = QSet<int>(numbers.begin(), numbers.end());
    // Numbered like loseData, counting on from the frames sent before this call.
    m_shortBase = m_dataSent;
    m_shortCount = count;
}

int SimLogServer::idAt(int index) const
{
    // With no explicit numbers, index i is log number firstId + i: index 2 is log 3 when numbering
    // starts at 1.
    return m_ids.isEmpty() ? m_firstId + index : m_ids.value(index);
}

const SimLogServer::Log *SimLogServer::logOf(uint16_t id) const
{
    // The inverse of idAt: with firstId 1, id 3 is index 2, and id 0 gives -1 and so no log.
    const int index = m_ids.isEmpty() ? int(id) - m_firstId : m_ids.indexOf(int(id));
    if (index < 0 || index >= m_logs.size())
        return nullptr;
    return &m_logs.at(index);
}

void SimLogServer::handle(const mavlink_message_t &msg)
{
    // Silence drops every log message, END and ERASE included, so a running stream goes on.
    if (m_silent)
        return;
    switch (msg.msgid) {
    case MAVLINK_MSG_ID_LOG_REQUEST_LIST: {
        mavlink_log_request_list_t r;
        mavlink_msg_log_request_list_decode(&msg, &r);
        answerList(r);
        break;
    }
    case MAVLINK_MSG_ID_LOG_REQUEST_DATA: {
        mavlink_log_request_data_t r;
        mavlink_msg_log_request_data_decode(&msg, &r);
        startData(r);
        break;
    }
    case MAVLINK_MSG_ID_LOG_REQUEST_END:
        m_stream.active = false;
        m_timer.stop();
        break;
    case MAVLINK_MSG_ID_LOG_ERASE:
        // Erases are counted even when the logs are kept; the stream stops either way.
        ++m_erases;
        if (!m_keepOnErase)
            m_logs.clear();
        m_stream.active = false;
        m_timer.stop();
        break;
    default:
        break;
    }
}

void SimLogServer::answerList(const mavlink_log_request_list_t &r)
{
    const int count = m_logs.size();
    mavlink_log_entry_t e {};
    // With no logs a single zeroed LOG_ENTRY answers, so num_logs is 0.
    if (count == 0) {
        SIM_SEND(*m_vehicle, LOG_ENTRY, e);
        return;
    }
    QList<int> order;
    int last = 0;
    // last_log_num is the highest number over all logs, not only over those asked for.
    for (int i = 0; i < count; ++i)
        last = qMax(last, idAt(i));
    // Only logs whose numbers lie between start and end, both inclusive, are answered, yet
    // num_logs still counts every log.
    for (int i = 0; i < count; ++i)
        if (idAt(i) >= int(r.start) && idAt(i) <= int(r.end))
            order << i;
    std::sort(order.begin(), order.end(), [this](int a, int b) {
        return m_listReversed ? idAt(a) > idAt(b) : idAt(a) < idAt(b);
    });
    for (int index : order) {
        const Log &log = m_logs.at(index);
        e.id = uint16_t(idAt(index));
        e.num_logs = uint16_t(count);
        e.last_log_num = uint16_t(last);
        // The listed size only changes what LOG_ENTRY says; the data stream still runs to the
        // log's real size.
        e.size = quint32(m_listedSize >= 0 ? m_listedSize : log.bytes.size());
        e.time_utc = log.timeUtc;
        SIM_SEND(*m_vehicle, LOG_ENTRY, e);
    }
}

void SimLogServer::startData(const mavlink_log_request_data_t &r)
{
    // Every request is recorded, including requests for unknown logs.
    m_requests.append(qMakePair(r.ofs, r.count));
    const Log *log = logOf(r.id);
    // Any running stream stops first, so a request for an unknown log leaves the vehicle silent.
    m_stream.active = false;
    m_timer.stop();
    if (!log)
        return;
    const quint64 size = quint64(log->bytes.size());
    // Offset and end are worked out in 64 bits and clamped to the log, so ofs + count cannot wrap:
    // a 1000-byte log asked for ofs 900 and count 500 streams bytes 900 to 1000.
    const quint64 ofs = qMin<quint64>(r.ofs, size);
    m_stream.id = r.id;
    m_stream.ofs = uint32_t(ofs);
    m_stream.end = uint32_t(qMin<quint64>(ofs + r.count, size));
    // Asked at or past the data end, the answer is at most one count 0 frame at the offset as
    // asked, not clamped.
    if (m_dataEnd >= 0 && ofs >= quint64(m_dataEnd)) {
        if (m_dataEndSaid)
            sendEnd(r.id, uint32_t(r.ofs));
        return;
    }
    if (m_dataEnd >= 0)
        m_stream.end = qMin(m_stream.end, uint32_t(m_dataEnd));
    // An empty range (count 0, or an offset at the log's size) sends nothing, unless every frame
    // repeats the first bin.
    if (m_stream.ofs >= m_stream.end && !m_repeating)
        return;
    m_stream.active = true;
    // The first frame leaves at once. The timer, 1 ms when capped and 0 when not, carries the
    // rest.
    step();
    if (m_stream.active)
        m_timer.start(m_vehicle->bandwidth() > 0 ? 1 : 0);
}

void SimLogServer::step()
{
    // Capped, one frame whenever the vehicle's queue has room; uncapped, a
    // batch per turn of the event loop, as fast as a serial driver hands
    // bytes over.
    const int batch = m_vehicle->bandwidth() > 0 ? 1 : kUncappedBatch;
    for (int i = 0; i < batch && m_stream.active; ++i) {
        // Returning leaves the stream active and the timer running, so a later tick tries again
        // once the queue is below kQueueRoom.
        if (m_vehicle->sendQueueBytes() >= kQueueRoom)
            return;
        const Log *log = logOf(m_stream.id);
        if (!log) {
            m_stream.active = false;
            break;
        }
        if (m_repeating) {
            // Repeating frames always sit at offset 0 and never move the stream on, so only END,
            // ERASE or a new request stops them.
            sendData(m_stream.id, 0, log->bytes.left(kDataSize));
            continue;
        }
        // A repeating stream may have been asked for nothing.
        if (m_stream.ofs >= m_stream.end) {
            m_stream.active = false;
            break;
        }
        const uint32_t ofs = m_stream.ofs;
        const QByteArray data = log->bytes.mid(int(ofs), int(qMin<uint32_t>(kDataSize, m_stream.end - ofs)));
        // All queued hostile frames go out before the real frame and carry its offset.
        while (!m_hostile.isEmpty())
            sendHostile(m_hostile.takeFirst(), m_stream.id, ofs);
        // A frame cut short still leaves the next one at the next bin.
        const bool cut = m_short.remove(m_dataSent + 1 - m_shortBase);
        sendData(m_stream.id, ofs, cut ? data.left(m_shortCount) : data);
        if (m_duplicates)
            sendData(m_stream.id, ofs, data, -1, -1, false);
        m_stream.ofs += uint32_t(data.size());
        // Example: a 500-byte log with data end 300, asked for 0..500. The end becomes 300, frames
        // go at 0, 90, 180 and 270 (30 bytes), then a count 0 frame at 300.
        if (m_stream.ofs >= m_stream.end) {
            m_stream.active = false;
            // Data that end early end with the protocol's end of log.
            if (m_dataEnd >= 0 && m_dataEndSaid && m_stream.ofs >= uint32_t(m_dataEnd))
                sendEnd(m_stream.id, m_stream.ofs);
        }
    }
    if (!m_stream.active)
        m_timer.stop();
}

void SimLogServer::sendHostile(Hostile kind, uint16_t id, uint32_t ofs)
{
    // Each kind builds one frame that is never counted or lost.
    const QByteArray junk(kDataSize, char(0xA5));
    const Log *log = logOf(id);
    const uint32_t size = log ? uint32_t(log->bytes.size()) : 0;
    switch (kind) {
    case EarlyNextChunk:
        // Sent only when the further offset still lies inside the log.
        if (log && ofs + kChunk < size)
            sendData(id, ofs + kChunk, log->bytes.mid(int(ofs + kChunk), kDataSize), -1, -1, false);
        break;
    case OtherComponent:
        sendData(id, ofs, junk, -1, kOtherComponent, false);
        break;
    case Count200:
        sendData(id, ofs, junk, 200, -1, false);
        break;
    case Misaligned:
        sendData(id, ofs + 1, junk, -1, -1, false);
        break;
    case PastEnd:
        if (size > 0)
            sendData(id, ((size - 1) / kDataSize) * kDataSize, junk, kDataSize, -1, false);
        break;
    }
}

void SimLogServer::sendEnd(uint16_t id, uint32_t ofs)
{
    mavlink_log_data_t d {};
    d.id = id;
    d.ofs = ofs;
    d.count = 0;
    SIM_SEND(*m_vehicle, LOG_DATA, d);
}

void SimLogServer::sendData(uint16_t id, uint32_t ofs, const QByteArray &data, int countField,
                            int component, bool mayLose)
{
    mavlink_log_data_t d {};
    d.id = id;
    d.ofs = ofs;
    // The count field can claim more than the bytes copied, as Count200 does; the copy never
    // exceeds the 90-byte array.
    d.count = uint8_t(countField >= 0 ? countField : data.size());
    std::memcpy(d.data, data.constData(), size_t(qMin(data.size(), kDataSize)));
    if (mayLose) {
        // A lost frame is still sent, marked for corruption, so it takes wire time and counts in
        // the byte totals.
        const int number = ++m_dataSent - m_loseBase;
        m_dataBytesSent += data.size();
        const bool lost = m_lose.remove(number)
            || (m_lossRate > 0 && m_random.generateDouble() < m_lossRate);
        if (lost) {
            ++m_dataLost;
            m_vehicle->corruptNext(MAVLINK_MSG_ID_LOG_DATA);
        }
    }
    const uint8_t ownSystem = m_vehicle->systemId();
    const uint8_t ownComponent = m_vehicle->componentId();
    // The ids change for this one frame. finalize keeps a sequence counter per system and
    // component, so the borrowed component's numbering leaves the vehicle's own alone.
    if (component >= 0)
        m_vehicle->setIds(ownSystem, uint8_t(component));
    // A MAVLink 2 frame: 10 header bytes, the payload without its trailing
    // zeros (at least one byte), 2 checksum bytes.
    int payload = int(MAVLINK_MSG_ID_LOG_DATA_LEN);
    const auto *raw = reinterpret_cast<const uint8_t *>(&d);
    // A LOG_DATA payload is 97 bytes (4 offset, 2 id, 1 count, 90 data). A full bin whose last
    // byte is nonzero counts 12 + 97 = 109 wire bytes, and trailing zero data shorten it.
    while (payload > 1 && raw[payload - 1] == 0)
        --payload;
    m_dataFrameBytes += 12 + payload;
    SIM_SEND(*m_vehicle, LOG_DATA, d);
    // The ids are put back after every frame, whether or not they were changed.
    m_vehicle->setIds(ownSystem, ownComponent);
}

// ---------------------------------------------------------------------------
// The vehicle's side of the hook-up.

SimLogServer *SimVehicle::logs()
{
    // Created on first use and owned by the vehicle; until then the vehicle's handle ignores log
    // requests.
    if (!m_logs)
        m_logs = new SimLogServer(this, this);
    return m_logs;
}
