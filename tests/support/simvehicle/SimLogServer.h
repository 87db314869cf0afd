#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QSet>
#include <QString>
#include <QTimer>

#include <skyhold/mavlink.h>

class SimVehicle;

// The simulated vehicle's onboard logs, written from the published log
// protocol (it shares nothing with the station's controller but the generated
// headers): LOG_REQUEST_LIST answered with one LOG_ENTRY per log asked for,
// LOG_REQUEST_DATA with LOG_DATA of up to 90 bytes from the offset asked,
// LOG_REQUEST_END stops the data, LOG_ERASE forgets every log.
//
// Logs are numbered from 1 (a request starting below 1 reads as 1, its end is
// clamped to the last log), or from 0 with setFirstId(0) as PX4 does, or by
// the numbers setLogIds gives (gaps allowed); a request is answered with the
// logs whose numbers it covers, lowest first (highest first with
// setListReversed); with no logs one LOG_ENTRY with num_logs 0 answers. Data leaves one frame at a
// time, as fast as the vehicle's bandwidth lets it; a new data request
// replaces the running one, as an autopilot does.
//
// Faults are switches: data frames lost by number or at a seeded rate (sent
// corrupted, so they still take their time on the wire), every data frame
// sent twice, silence, and one-off hostile frames sent before the next real
// one (see Hostile). Odd but valid answers are switches too: data frames cut
// short by number (the next frame still at the next bin), every data frame
// repeating the log's first bin for ever, data that end early with the
// protocol's end of log (count 0), an erase that keeps the logs.
class SimLogServer : public QObject
{
    Q_OBJECT
public:
    struct Log
    {
        QByteArray bytes;
        quint32 timeUtc = 0;
    };

    // One-off frames sent just before the next real data frame.
    enum Hostile {
        EarlyNextChunk,   // the same bytes' place one chunk further on (a frame of the next chunk)
        OtherComponent,   // junk at the real offset, from component 154
        Count200,         // junk at the real offset, count 200
        Misaligned,       // junk at the real offset + 1
        PastEnd,          // junk in the log's last bin, count 90 reaching past its end
    };

    static constexpr int kDataSize = 90;
    static constexpr uint8_t kOtherComponent = MAV_COMP_ID_GIMBAL;

    explicit SimLogServer(SimVehicle *vehicle, QObject *parent = nullptr);

    void setLogs(const QList<Log> &logs) { m_logs = logs; }
    QList<Log> logs() const { return m_logs; }
    // Every ".bin" file of the folder, by name, dated by its modification
    // time; false when the folder cannot be read.
    bool loadFolder(const QString &path);
    void setFirstId(int id) { m_firstId = id; }
    int firstId() const { return m_firstId; }
    // The number of each log, in the order of logs(); empty: numbered from
    // firstId.
    void setLogIds(const QList<int> &ids) { m_ids = ids; }
    void setListReversed(bool on) { m_listReversed = on; }

    // Faults.
    void setSilent(bool silent) { m_silent = silent; }
    // Data frames numbered from 1 after this call that are lost.
    void loseData(const QList<int> &numbers);
    void setRandomLoss(double probability, quint32 seed = 1);
    void setDuplicates(bool on) { m_duplicates = on; }
    // Data frames numbered from 1 after this call that carry only their
    // first `count` bytes.
    void shortenData(const QList<int> &numbers, int count);
    // Every data frame is the log's first bin, whatever was asked, for ever.
    void setRepeatingFirstBin(bool on) { m_repeating = on; }
    // Data stop at this offset (below a log's listed size: the log is
    // shorter than listed): asked for data there or past it, the vehicle
    // answers one LOG_DATA with count 0 at that offset. -1: at the log's size.
    // Without `saysEnd` the vehicle sends no count 0 and stays silent when
    // asked past the end: a request that runs past it gets its bytes, the
    // last frame short (as ArduPilot answers it).
    void setDataEnd(int bytes, bool saysEnd = true)
    {
        m_dataEnd = bytes;
        m_dataEndSaid = saysEnd;
    }
    // LOG_ENTRY gives this size while the data go on to the log's own size
    // (a log still being written since it was listed). -1: the log's size.
    void setListedSize(int bytes) { m_listedSize = bytes; }
    // Every LOG_REQUEST_DATA received: (offset, count).
    QList<QPair<quint32, quint32>> dataRequests() const { return m_requests; }
    // LOG_ERASE is counted but the logs stay.
    void setKeepsLogsOnErase(bool on) { m_keepOnErase = on; }
    void sendHostileNext(Hostile kind) { m_hostile.append(kind); }

    int dataFramesSent() const { return m_dataSent; }
    qint64 dataBytesSent() const { return m_dataBytesSent; }
    // Whole LOG_DATA frames as they went on the wire (lost ones included),
    // before masking.
    qint64 dataFrameBytesSent() const { return m_dataFrameBytes; }
    int dataFramesLost() const { return m_dataLost; }
    int erases() const { return m_erases; }
    bool streaming() const { return m_stream.active; }

    void handle(const mavlink_message_t &msg);

private:
    void answerList(const mavlink_log_request_list_t &r);
    void startData(const mavlink_log_request_data_t &r);
    void step();
    void sendData(uint16_t id, uint32_t ofs, const QByteArray &data, int countField = -1,
                  int component = -1, bool mayLose = true);
    void sendHostile(Hostile kind, uint16_t id, uint32_t ofs);
    const Log *logOf(uint16_t id) const;
    int idAt(int index) const;
    // One LOG_DATA of count 0 at ofs: the end of the log.
    void sendEnd(uint16_t id, uint32_t ofs);

    SimVehicle *m_vehicle;
    QList<Log> m_logs;
    int m_firstId = 1;
    QList<int> m_ids;
    bool m_listReversed = false;
    QSet<int> m_short;
    int m_shortBase = 0;
    int m_shortCount = 0;
    bool m_repeating = false;
    int m_dataEnd = -1;
    bool m_dataEndSaid = true;
    int m_listedSize = -1;
    QList<QPair<quint32, quint32>> m_requests;
    bool m_keepOnErase = false;
    bool m_silent = false;
    bool m_duplicates = false;
    QSet<int> m_lose;
    int m_loseBase = 0;
    double m_lossRate = 0;
    QRandomGenerator m_random {1};
    QList<Hostile> m_hostile;
    int m_dataSent = 0;
    qint64 m_dataBytesSent = 0;
    qint64 m_dataFrameBytes = 0;
    int m_dataLost = 0;
    int m_erases = 0;

    struct Stream
    {
        bool active = false;
        uint16_t id = 0;
        uint32_t ofs = 0;
        uint32_t end = 0;
    } m_stream;
    QTimer m_timer;
};
