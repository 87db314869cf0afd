#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QScopedPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include <skyhold/mavlink.h>

class SimVehicle;

// The simulated vehicle's MAVLink FTP server, written from the published
// protocol (it shares nothing with the station's client but the generated
// headers). Its file system is a real folder, a temporary one unless a test
// names another; every path resolves inside it, and ".." never leaves it.
//
// Requests: ListDirectory (paged), OpenFileRO, ReadFile, BurstReadFile,
// CreateFile, WriteFile, CreateDirectory, CalcFileCRC32 (ArduPilot's CRC:
// reflected IEEE polynomial from 0, no final inversion), TerminateSession,
// ResetSessions,
// with the protocol's NAK codes and a few sessions at a time. A burst leaves
// one packet at a time, as fast as the vehicle's bandwidth lets it, the last
// one flagged burst_complete; any new request ends a running burst.
//
// Faults are switches, as for the rest of the vehicle: replies lost by
// number or at a seeded random rate (sent corrupted, so they still take
// their time on the wire), silence, and one-off changes to the next reply
// for a given request (NAK code, opcode, session, sequence number, offset,
// raw data, sending system, target), and a card that fills up part-way.
class SimFtpServer : public QObject
{
    Q_OBJECT
public:
    // The protocol's numbers.
    enum Opcode : uint8_t {
        None = 0,
        TerminateSession = 1,
        ResetSessions = 2,
        ListDirectory = 3,
        OpenFileRO = 4,
        ReadFile = 5,
        CreateFile = 6,
        WriteFile = 7,
        RemoveFile = 8,
        CreateDirectory = 9,
        CalcFileCRC32 = 14,
        BurstReadFile = 15,
        Ack = 128,
        Nak = 129,
    };
    enum Error : uint8_t {
        ErrNone = 0,
        ErrFail = 1,
        ErrFailErrno = 2,
        ErrInvalidDataSize = 3,
        ErrInvalidSession = 4,
        ErrNoSessionsAvailable = 5,
        ErrEOF = 6,
        ErrUnknownCommand = 7,
        ErrFileExists = 8,
        ErrFileProtected = 9,
        ErrFileNotFound = 10,
    };
    static constexpr int kDataSize = 239;
    static constexpr int kHeaderSize = 12;
    static constexpr int kMaxSessions = 3;

    // One request as it arrived.
    struct Request
    {
        uint16_t seq = 0;
        uint8_t session = 0;
        uint8_t opcode = 0;
        uint8_t size = 0;
        uint32_t offset = 0;
        QByteArray data;
        uint8_t targetSystem = 0;
        uint8_t targetComponent = 0;
        uint8_t fromSystem = 0;
        uint8_t fromComponent = 0;
    };

    // A one-off change to the next reply answering a request of `forOpcode`
    // (None: whatever request comes next). Unset fields (-1, empty) keep the
    // server's own value.
    struct Fault
    {
        uint8_t forOpcode = None;
        int nak = -1;           // answer with a NAK of this code instead
        int opcode = -1;        // reply opcode (ACK/NAK or an unknown one)
        int session = -1;
        int seqDelta = 1;       // reply seq = request seq + seqDelta (0: stale)
        qint64 offset = -1;
        bool rawData = false;   // reply data = `data`, size = its length
        QByteArray data;
        int size = -1;          // reply size field as sent (even above 239)
        int sourceSystem = -1;  // frame sent from this system id
        int targetSystem = -1;  // reply addressed to this system
        bool silent = false;    // no reply at all
    };

    explicit SimFtpServer(SimVehicle *vehicle, QObject *parent = nullptr);
    ~SimFtpServer() override;

    // The folder that is the vehicle's "/" (a temporary one by default).
    QString root() const { return m_root; }
    void setRoot(const QString &path);
    // Convenience for suites: the folder at path, emptied and filled with
    // entries "D<name>" (a subfolder) or "F<name>\t<size>" (a file of that
    // many bytes of a fixed pattern).
    void setFolder(const QString &path, const QStringList &entries);
    // Writes a file under the root (folders made as needed).
    bool putFile(const QString &path, const QByteArray &bytes);
    QByteArray fileBytes(const QString &path) const;
    QString localPath(const QString &vehiclePath) const;

    // Faults.
    void addFault(const Fault &fault) { m_faults.append(fault); }
    // Reply frames numbered from 1 after this call that are lost.
    void loseReplies(const QList<int> &numbers);
    // Each reply frame is lost with this probability (fixed seed).
    void setRandomLoss(double probability, quint32 seed = 1);
    // No reply to anything while set.
    void setSilent(bool silent) { m_silent = silent; }
    // Sends the last reply again, unchanged (a stale duplicate).
    void repeatLastReply();
    // Largest number of data packets in one burst (0: to the end of the file).
    void setBurstLimit(int packets) { m_burstLimit = packets; }
    // A card with room for this many bytes of a file (-1: no limit): a write
    // that goes past it stores what fits and is answered with a NAK
    // (FailErrno), as a full card answers; the file keeps its first bytes.
    void setCardSpace(qint64 bytes) { m_cardSpace = bytes; }

    // What arrived, and how many replies left.
    QList<Request> requests() const { return m_requests; }
    QList<Request> requestsOf(uint8_t opcode) const;
    void clearRequests() { m_requests.clear(); }
    int repliesSent() const { return m_repliesSent; }
    int repliesLost() const { return m_repliesLost; }
    int openSessions() const;
    bool bursting() const { return m_burst.active; }

    // Handles one FILE_TRANSFER_PROTOCOL frame addressed to the vehicle.
    void handle(const mavlink_message_t &msg);

private:
    struct Session
    {
        std::shared_ptr<QFile> file;
        bool writing = false;
    };
    struct Reply
    {
        uint16_t seq = 0;
        uint8_t session = 0;
        uint8_t opcode = Ack;
        uint8_t size = 0;
        uint8_t reqOpcode = 0;
        uint8_t burstComplete = 0;
        uint32_t offset = 0;
        QByteArray data;
    };

    void dispatch(const Request &req);
    void ack(const Request &req, Reply reply);
    // A burst's end-of-file NAK is flagged as the burst's last packet.
    void nak(const Request &req, uint8_t code, bool burstComplete = false);
    void sendReply(const Request &req, Reply reply);
    void sendFrame(const Request &req, const Reply &reply, int sourceSystem, int targetSystem,
                   int sizeField);
    bool takeFault(uint8_t opcode, Fault *fault);
    // Resolves a vehicle path inside the root; empty when it would leave it.
    QString resolve(const QByteArray &path) const;
    Session *session(uint8_t id);
    // A new session on the file at path; -1 after a NAK saying why not.
    int openSession(const Request &req, const QString &path, bool writing);
    // The reading session of the request, before the end of its file;
    // nullptr after a NAK (invalid session, or EOF).
    Session *readSessionAt(const Request &req, bool burst);
    int freeSession() const;
    void closeSession(uint8_t id);

    void listDirectory(const Request &req);
    void openRead(const Request &req);
    void read(const Request &req);
    void startBurst(const Request &req);
    void burstStep();
    void createFile(const Request &req);
    void writeFile(const Request &req);
    void createDirectory(const Request &req);

    SimVehicle *m_vehicle;
    QScopedPointer<QTemporaryDir> m_tempRoot;
    QString m_root;
    QHash<uint8_t, Session> m_sessions;
    QList<Fault> m_faults;
    QSet<int> m_lose;
    int m_loseBase = 0;
    double m_lossRate = 0;
    QRandomGenerator m_random {1};
    bool m_silent = false;
    int m_burstLimit = 0;
    qint64 m_cardSpace = -1;
    QList<Request> m_requests;
    int m_repliesSent = 0;
    int m_repliesLost = 0;
    mavlink_file_transfer_protocol_t m_lastPayload {};
    bool m_haveLast = false;

    struct Burst
    {
        bool active = false;
        Request request;
        uint16_t seq = 0;
        uint32_t offset = 0;
        int sent = 0;
    } m_burst;
    QTimer m_burstTimer;
};
