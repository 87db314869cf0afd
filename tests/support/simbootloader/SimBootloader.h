#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

// A flight controller waiting in its serial bootloader, on a pseudo-terminal.
// It keeps a flash image in memory and answers sync, device information, erase,
// load address, program, read, CRC and boot, plus the radio's "AT&UPDATE" and
// "ATZ". Faults of the test's choosing: silence, a stalled command, a wrong
// sync reply, a corrupted byte or CRC, and a line that drops mid-way.
class SimBootloader
{
public:
    struct Config {
        quint32 boardId = 9;
        quint32 bootloaderRev = 5;
        quint32 flashSize = 256 * 1024;
        // SiK radios take two address bytes after LOAD_ADDRESS; autopilot
        // bootloaders take none and restart at the beginning of flash.
        bool addressedLoad = false;
        int eraseDelayMs = 0;
        bool answerRadioUpdate = false; // answers "AT&UPDATE" with "OK"

        bool silent = false;             // answers nothing at all
        int stallOnCommand = -1;         // this command byte is never answered
        QByteArray syncReply;            // replaces the reply to GET_SYNC when set
        bool corruptCrc = false;         // GET_CRC reports a wrong value
        qint64 corruptWriteAt = -1;      // this flash offset keeps a flipped bit
        qint64 dropAfterProgramBytes = -1; // the line goes dead after this many bytes
        // The answer to this command byte (its holdAt-th time, from 1) waits
        // until release(); the board takes nothing more meanwhile.
        int holdCommand = -1;
        int holdAt = 1;
    };

    SimBootloader();
    explicit SimBootloader(const Config &config);
    ~SimBootloader();

    bool start();
    void stop();
    // Path of the terminal a client opens, e.g. /dev/pts/7.
    QString portPath() const { return m_slavePath; }

    // Plugged in again: the bootloader runs once more, the flash is kept.
    void restart();
    // The held command has arrived (and was carried out) and its answer waits.
    bool holding() const;
    // The held answer goes out.
    void release();

    QByteArray flash() const;
    QList<int> programChunkSizes() const;
    QList<quint16> loadAddresses() const;
    QByteArray received() const;
    int eraseCount() const;
    int bootCount() const;
    int syncCount() const;
    int radioRebootCount() const;
    bool dropped() const;

    static quint32 crc32(const QByteArray &data, quint32 state = 0);

private:
    void run();
    void process();
    void reply(const QByteArray &bytes);
    void dropLine();

    Config m_config;
    int m_master = -1;
    int m_slaveHold = -1;
    QString m_slavePath;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};

    mutable std::mutex m_mutex;
    QByteArray m_flash;
    QByteArray m_input;
    QByteArray m_received;
    QList<int> m_chunks;
    QList<quint16> m_addresses;
    quint32 m_address = 0;
    qint64 m_programmed = 0;
    int m_erases = 0;
    int m_boots = 0;
    int m_syncs = 0;
    int m_radioReboots = 0;
    bool m_booted = false;
    bool m_dropped = false;
    int m_holdSeen = 0;
    bool m_holding = false;
    bool m_releaseAsked = false;
    QByteArray m_heldReply;
};
