/*
 * Simulates a serial bootloader behind a pseudo-terminal. start() opens the master side, holds the
 * slave open in raw mode and starts a thread whose run() loop polls the master. run() appends what
 * arrives to a pending buffer and a full transcript, then calls process() to parse and answer
 * whole commands. All state the thread changes sits under m_mutex, which the getters also take,
 * while m_stop is atomic; replies and the erase delay happen with the mutex released. stop() joins
 * the thread before dropLine() closes both descriptors, while restart(), release() and the
 * configured faults steer what process() does next.
 */
#include "SimBootloader.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Command bytes, each command ending in EOC, and status bytes; every answer ends with INSYNC
// followed by one status byte.
enum : quint8 {
    INSYNC = 0x12,
    OK = 0x10,
    FAILED = 0x11,
    INVALID = 0x13,
    EOC = 0x20,
    GET_SYNC = 0x21,
    GET_DEVICE = 0x22,
    CHIP_ERASE = 0x23,
    LOAD_ADDRESS = 0x24,
    PROG_MULTI = 0x27,
    READ_MULTI = 0x28,
    GET_CRC = 0x29,
    BOOT = 0x30,
};

const QByteArray kRadioUpdate("AT&UPDATE\r\n");
const QByteArray kRadioReboot("ATZ\r\n");

// Little-endian, so 0x12345678 becomes the bytes 78 56 34 12.
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
}

QByteArray status(quint8 s)
{
    QByteArray b;
    b.append(static_cast<char>(INSYNC));
    b.append(static_cast<char>(s));
    return b;
}

} // namespace

SimBootloader::SimBootloader() : SimBootloader(Config()) {}

SimBootloader::SimBootloader(const Config &config) : m_config(config)
{
    // Flash starts erased as all 0xFF, and programming can only clear bits from that.
    m_flash = QByteArray(static_cast<int>(config.flashSize), static_cast<char>(0xFF));
}

SimBootloader::~SimBootloader()
{
    stop();
}

// One shift-and-xor per bit with no inversion before or after, so crc32(b, crc32(a)) equals
// crc32(a + b) and a state of 0 starts a fresh sum.
quint32 SimBootloader::crc32(const QByteArray &data, quint32 state)
{
    // Bit-wise on purpose: an implementation independent of the station's table.
    for (char c : data) {
        state ^= static_cast<quint8>(c);
        for (int k = 0; k < 8; ++k)
            state = (state >> 1) ^ (0xEDB88320u & (0u - (state & 1u)));
    }
    return state;
}

bool SimBootloader::start()
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return false;
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        ::close(m_master);
        m_master = -1;
        return false;
    }
    m_slavePath = QString::fromLocal8Bit(ptsname(m_master));
    // Holding the terminal open keeps the master readable between clients.
    m_slaveHold = ::open(ptsname(m_master), O_RDWR | O_NOCTTY);
    termios tio{};
    if (tcgetattr(m_slaveHold, &tio) == 0) {
        // Raw mode on the slave turns off echo and line processing, so command bytes from the
        // client and replies to it pass through unchanged.
        cfmakeraw(&tio);
        tcsetattr(m_slaveHold, TCSANOW, &tio);
    }
    m_stop = false;
    // The thread starts only after the descriptors are set, since run() returns at once when
    // m_master is -1.
    m_thread = std::thread([this] { run(); });
    return true;
}

void SimBootloader::stop()
{
    // The thread is joined before the descriptors are closed. run() rechecks m_stop every 20 ms at
    // most, so the join waits about one poll or one erase-delay step. A second call finds nothing
    // to join or close.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    dropLine();
}

void SimBootloader::dropLine()
{
    // Closing the master takes the line away from any client, and run() sees -1 on its next pass
    // and returns. Callers must not already hold m_mutex.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_master >= 0)
        ::close(m_master);
    if (m_slaveHold >= 0)
        ::close(m_slaveHold);
    m_master = -1;
    m_slaveHold = -1;
}

void SimBootloader::run()
{
    char buffer[4096];
    while (!m_stop) {
        int fd;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The descriptor is copied under the lock because dropLine() may reset it.
            fd = m_master;
        }
        if (fd < 0)
            return;
        pollfd p{fd, POLLIN, 0};
        // The 20 ms timeout bounds how long a stop request waits. process() runs on every pass,
        // with or without data, so an answer freed by release() goes out within one pass.
        const int rc = ::poll(&p, 1, 20);
        if (rc > 0 && (p.revents & POLLIN)) {
            const ssize_t n = ::read(fd, buffer, sizeof(buffer));
            if (n > 0) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_input.append(buffer, static_cast<int>(n));
                // process() consumes m_input, while m_received keeps every byte for the test to
                // inspect.
                m_received.append(buffer, static_cast<int>(n));
            }
        }
        process();
    }
}

// Writes outside the lock, retrying partial writes and interrupted calls; any other error or a
// zero-byte write silently abandons the rest of the answer.
void SimBootloader::reply(const QByteArray &bytes)
{
    int fd;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        fd = m_master;
    }
    qint64 done = 0;
    while (fd >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}

void SimBootloader::process()
{
    // Each pass handles at most one command and loops while buffered input remains, so several
    // commands arriving in one read are all answered in order.
    while (!m_stop) {
        QByteArray out;
        int eraseDelay = 0;
        bool drop = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // While an answer is held, input is left untouched, so commands sent after the held
            // one wait in m_input until release(). The held answer then goes out before any of
            // them is parsed.
            if (m_holding) {
                if (!m_releaseAsked)
                    return; // busy with the held command
                m_holding = false;
                out = m_heldReply;
            }
        }
        if (!out.isEmpty()) {
            reply(out);
            out.clear();
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_input.isEmpty() || m_master < 0)
                return;
            // A silent board discards input, but run() has already recorded it in m_received.
            if (m_config.silent) {
                m_input.clear();
                return;
            }
            const quint8 op = static_cast<quint8>(m_input.at(0));

            // AT commands are checked before the booted state, so a radio's AT&UPDATE or ATZ is
            // heard even after BOOT. A partial prefix waits: "AT&UP" is a short prefix of the
            // update command, so nothing is consumed, while "AX" matches neither and only its 'A'
            // is dropped.
            if (op == 'A') {
                const int need = m_input.startsWith("ATZ") ? kRadioReboot.size() : kRadioUpdate.size();
                if (m_input.size() < need
                    && (kRadioUpdate.startsWith(m_input) || kRadioReboot.startsWith(m_input)))
                    return; // wait for the rest of the command
                if (m_input.startsWith(kRadioUpdate)) {
                    m_input.remove(0, kRadioUpdate.size());
                    if (m_config.answerRadioUpdate)
                        out = "OK\r\n";
                } else if (m_input.startsWith(kRadioReboot)) {
                    m_input.remove(0, kRadioReboot.size());
                    ++m_radioReboots;
                } else {
                    m_input.remove(0, 1);
                }
            } else if (m_booted) {
                m_input.clear(); // the application runs; the bootloader hears nothing
                return;
            } else {
                int length = 0;
                // Lengths include the opcode and the final EOC. GET_SYNC is the opcode plus EOC,
                // GET_DEVICE and READ_MULTI add one parameter byte, and an addressed LOAD_ADDRESS
                // adds two. PROG_MULTI adds its count byte and that many data bytes, so a count of
                // 252 means 255 bytes.
                switch (op) {
                case GET_SYNC: case CHIP_ERASE: case GET_CRC: case BOOT:
                    length = 2;
                    break;
                case GET_DEVICE: case READ_MULTI:
                    length = 3;
                    break;
                case LOAD_ADDRESS:
                    length = m_config.addressedLoad ? 4 : 2;
                    break;
                case PROG_MULTI:
                    if (m_input.size() < 2)
                        return;
                    length = 3 + static_cast<quint8>(m_input.at(1));
                    break;
                default:
                    m_input.remove(0, 1); // noise between commands
                    continue;
                }
                if (m_input.size() < length)
                    return;
                const QByteArray cmd = m_input.left(length);
                m_input.remove(0, length);

                // The command is consumed before its last byte is checked, so a wrong terminator
                // answers INVALID and parsing resumes right after it.
                if (static_cast<quint8>(cmd.at(length - 1)) != EOC) {
                    out = status(INVALID);
                } else if (op == m_config.stallOnCommand) {
                    // swallowed: the board hangs on this command
                } else {
                    switch (op) {
                    case GET_SYNC:
                        ++m_syncs;
                        out = m_config.syncReply.isEmpty() ? status(OK) : m_config.syncReply;
                        break;
                    case GET_DEVICE: {
                        const quint8 item = static_cast<quint8>(cmd.at(1));
                        // Items 1, 2 and 4 report the bootloader revision, board id and flash size
                        // from Config; any other item is INVALID.
                        if (item == 1)
                            out = le32(m_config.bootloaderRev) + status(OK);
                        else if (item == 2)
                            out = le32(m_config.boardId) + status(OK);
                        else if (item == 4)
                            out = le32(m_config.flashSize) + status(OK);
                        else
                            out = status(INVALID);
                        break;
                    }
                    case CHIP_ERASE:
                        ++m_erases;
                        m_flash.fill(static_cast<char>(0xFF));
                        m_address = 0;
                        // The delay is served after the lock is released, in 10 ms steps that end
                        // early on stop.
                        eraseDelay = m_config.eraseDelayMs;
                        out = status(OK);
                        break;
                    case LOAD_ADDRESS:
                        // The address is read low byte first, so bytes 0x00 0x04 give 0x0400, or
                        // 1024. It is logged as 16 bits even without addressing, where it is
                        // always 0.
                        m_address = m_config.addressedLoad
                                        ? (static_cast<quint8>(cmd.at(1))
                                           | (static_cast<quint8>(cmd.at(2)) << 8))
                                        : 0;
                        m_addresses.append(static_cast<quint16>(m_address));
                        out = status(OK);
                        break;
                    case PROG_MULTI: {
                        const int n = length - 3;
                        // The chunk size is logged even when the write is refused as out of range,
                        // and a refused write changes no flash byte.
                        m_chunks.append(n);
                        if (m_address + static_cast<quint32>(n) > static_cast<quint32>(m_flash.size())) {
                            out = status(FAILED);
                            break;
                        }
                        for (int i = 0; i < n; ++i) {
                            quint8 b = static_cast<quint8>(cmd.at(2 + i));
                            // The flip applies at that absolute offset whatever the current
                            // address, so writing 0xFF there leaves 0xFE.
                            if (static_cast<qint64>(m_address) + i == m_config.corruptWriteAt)
                                b ^= 0x01;
                            // Flash bits only go from 1 to 0 without an erase.
                            m_flash[m_address + i] = static_cast<char>(
                                static_cast<quint8>(m_flash.at(m_address + i)) & b);
                        }
                        m_address += static_cast<quint32>(n);
                        m_programmed += n;
                        // m_programmed counts every byte programmed since construction, across
                        // erases. With dropAfterProgramBytes at 1000 and 252-byte chunks, the
                        // fourth chunk brings it to 1008. That chunk is written but gets no
                        // answer, and the line drops.
                        if (m_config.dropAfterProgramBytes >= 0
                            && m_programmed >= m_config.dropAfterProgramBytes)
                            drop = true;
                        else
                            out = status(OK);
                        break;
                    }
                    case READ_MULTI: {
                        const int n = static_cast<quint8>(cmd.at(1));
                        if (m_address + static_cast<quint32>(n) > static_cast<quint32>(m_flash.size())) {
                            out = status(FAILED);
                            break;
                        }
                        // Reads start at the current address and advance it, so successive reads
                        // walk through the flash.
                        out = m_flash.mid(static_cast<int>(m_address), n) + status(OK);
                        m_address += static_cast<quint32>(n);
                        break;
                    }
                    case GET_CRC: {
                        // The CRC covers the whole flash, erased 0xFF bytes included, not only
                        // what was programmed.
                        quint32 crc = crc32(m_flash);
                        if (m_config.corruptCrc)
                            crc ^= 0x00010000u;
                        out = le32(crc) + status(OK);
                        break;
                    }
                    case BOOT:
                        ++m_boots;
                        // BOOT gets no answer, and from here on only AT commands are heard until
                        // restart().
                        m_booted = true;
                        break;
                    }
                    // Only commands that passed the EOC check and were not stalled count toward
                    // holdAt. The command has already taken effect; only its answer is kept back.
                    if (op == m_config.holdCommand && ++m_holdSeen == m_config.holdAt) {
                        m_holding = true;
                        m_releaseAsked = false;
                        m_heldReply = out;
                        out.clear();
                    }
                }
            }
        }
        // dropLine() takes m_mutex itself, so it is called after the block above has released it.
        // With m_master at -1, run() then ends the thread.
        if (drop) {
            dropLine();
            std::lock_guard<std::mutex> lock(m_mutex);
            m_dropped = true;
            return;
        }
        for (int waited = 0; waited < eraseDelay && !m_stop; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!out.isEmpty())
            reply(out);
    }
}

void SimBootloader::restart()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only pending input is cleared; flash, the current address and all counters are kept.
    m_booted = false;
    m_input.clear();
}

bool SimBootloader::holding() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_holding;
}

void SimBootloader::release()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_releaseAsked = true;
}

// Getters return copies taken under the lock, since the thread changes these while the test reads
// them.
QByteArray SimBootloader::flash() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_flash;
}

QList<int> SimBootloader::programChunkSizes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_chunks;
}

QList<quint16> SimBootloader::loadAddresses() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_addresses;
}

QByteArray SimBootloader::received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

int SimBootloader::eraseCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_erases;
}

int SimBootloader::bootCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_boots;
}

int SimBootloader::syncCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_syncs;
}

int SimBootloader::radioRebootCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_radioReboots;
}

bool SimBootloader::dropped() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dropped;
}
