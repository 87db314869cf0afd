/*
 * Drives a serial bootloader protocol to identify a board, erase its flash, write a firmware
 * image, verify it and restart it. Each command frame ends in PROTO_EOC and is answered by a
 * two-byte sync and status reply that readCommandReply checks; failures leave text in
 * m_errorString, and each calling level adds its own context. The expected call order is open the
 * port, enter the bootloader, read board info, erase, program, then verify. CRC verification
 * depends on m_flashSize from readBoardInfo and on m_imageCrc built while a binary image is
 * programmed. m_inBootloader, set by a successful sync, decides how rebootBoard restarts the
 * board.
 */
#include "FirmBootloaderHlpr.h"

#include "FirmFileDecoder.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace {

// Formats value as lowercase hex, zero-padded on the left to at least digits characters; for
// example hex(0x1A, 4) gives "001a". Longer values are not cut.
QString hex(quint32 value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0'));
}

const quint32 *crcTable()
{
    // The function-local static is built once, on the first call, and C++11 makes that first
    // initialisation thread-safe. Each entry is the result of eight shift-and-conditional-XOR
    // rounds applied to its index, which is what lets crc32 handle a whole byte per table lookup.
    static const struct Table {
        quint32 v[256];
        Table()
        {
            for (quint32 i = 0; i < 256; ++i) {
                quint32 c = i;
                for (int k = 0; k < 8; ++k)
                    c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
                v[i] = c;
            }
        }
    } table;
    return table.v;
}

} // namespace

FirmBootloaderHlpr::FirmBootloaderHlpr(QObject *parent) : QObject(parent) {}

// Applies no initial or final inversion, so the caller chooses the starting state and can chain
// calls. Feeding a buffer in pieces gives the same result as one call over the whole buffer, which
// _programRaw relies on when it hashes chunk by chunk and then adds the erased padding.
quint32 FirmBootloaderHlpr::crc32(const quint8 *data, qint64 length, quint32 state)
{
    const quint32 *table = crcTable();
    for (qint64 i = 0; i < length; ++i)
        state = table[(state ^ data[i]) & 0xFF] ^ (state >> 8);
    return state;
}

bool FirmBootloaderHlpr::openPort(const QString &portName)
{
    // The port is set to 115200 baud, 8 data bits, no parity, one stop bit and no flow control
    // before opening. enterRadioBootloader sets the same baud rate again before it syncs.
    m_port.setPortName(portName);
    m_port.setBaudRate(QSerialPort::Baud115200);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port.open(QIODevice::ReadWrite)) {
        m_errorString = tr("Open failed on port %1: %2").arg(portName, m_port.errorString());
        return false;
    }
    return true;
}

bool FirmBootloaderHlpr::writeBytes(const char *data, qint64 length)
{
    // A closed port is treated as a failed write (-1). A short write also counts as an error,
    // because the bootloader needs each frame to arrive whole.
    const qint64 written = m_port.isOpen() ? m_port.write(data, length) : -1;
    if (written < 0 || m_port.error() == QSerialPort::WriteError) {
        m_errorString = tr("Write failed: %1").arg(m_port.errorString());
        qWarning() << m_errorString;
        return false;
    }
    if (written != length) {
        m_errorString = tr("Incorrect number of bytes returned for write: actual(%1) expected(%2)")
                            .arg(written)
                            .arg(length);
        qWarning() << m_errorString;
        return false;
    }
    return true;
}

bool FirmBootloaderHlpr::writeText(const char *text)
{
    return writeBytes(text, static_cast<qint64>(qstrlen(text)));
}

bool FirmBootloaderHlpr::writeByte(quint8 byte)
{
    const char c = static_cast<char>(byte);
    return writeBytes(&c, 1);
}

bool FirmBootloaderHlpr::readBytes(char *buffer, qint64 count, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // Polls in waits of up to 100 ms until count bytes are buffered. The elapsed time is checked
    // before each wait, so a timeout can overrun timeoutMs by up to one wait. With timeoutMs of 0,
    // it still waits once before giving up.
    while (m_port.bytesAvailable() < count) {
        // A port whose device went away will never deliver; say so at once.
        if (!m_port.isOpen() || m_port.error() == QSerialPort::ResourceError) {
            m_errorString = tr("Read failed: error: %1").arg(m_port.errorString());
            return false;
        }
        if (timer.elapsed() > timeoutMs) {
            m_errorString = tr("Timeout waiting for bytes to be available");
            return false;
        }
        m_port.waitForReadyRead(100);
    }
    const qint64 got = m_port.read(buffer, count);
    if (got != count) {
        m_errorString = tr("Read failed: error: %1").arg(m_port.errorString());
        return false;
    }
    return true;
}

bool FirmBootloaderHlpr::readCommandReply(int timeoutMs)
{
    // A reply is exactly two bytes: PROTO_INSYNC followed by a status byte. Any other first byte
    // means the host and board are out of step, and both bytes are shown in hex in the error.
    char reply[2] = {0, 0};
    if (!readBytes(reply, 2, timeoutMs)) {
        _prefixError(tr("Get Command Response: "));
        return false;
    }
    const quint8 sync = static_cast<quint8>(reply[0]);
    const quint8 status = static_cast<quint8>(reply[1]);
    if (sync != PROTO_INSYNC) {
        m_errorString = tr("Invalid sync response: 0x%1 0x%2").arg(hex(sync, 2), hex(status, 2));
        return false;
    }
    if (status == PROTO_BAD_SILICON_REV) {
        m_errorString = tr("This board is using a microcontroller with faulty silicon and an "
                           "incorrect configuration and should be put out of service.");
        return false;
    }
    if (status == PROTO_OK)
        return true;
    QString name;
    if (status == PROTO_FAILED)
        name = QStringLiteral("PROTO_FAILED");
    else if (status == PROTO_INVALID)
        name = QStringLiteral("PROTO_INVALID");
    else
        name = tr("Unknown response code");
    m_errorString = tr("Command failed: 0x%1 (%2)").arg(hex(status, 2), name);
    return false;
}

bool FirmBootloaderHlpr::sendCommand(quint8 command, int timeoutMs)
{
    // The frame is the command byte followed by PROTO_EOC. The board answers with only the
    // two-byte reply, so this path suits commands that take no arguments and return no data.
    const char bytes[2] = {static_cast<char>(command), static_cast<char>(PROTO_EOC)};
    if (!writeBytes(bytes, 2)) {
        _prefixError(tr("Send Command: "));
        return false;
    }
    m_port.flush();
    if (!readCommandReply(timeoutMs)) {
        _prefixError(tr("Send Command: "));
        return false;
    }
    return true;
}

bool FirmBootloaderHlpr::sync()
{
    // Discards whatever is already in the input buffer so that an old reply cannot be read as the
    // answer to GET_SYNC. The command is tried up to three times, and each failed attempt adds a
    // "Sync: " prefix to the error.
    m_port.readAll(); // whatever the board said before is stale
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (sendCommand(PROTO_GET_SYNC, m_timeouts.command)) {
            m_inBootloader = true;
            return true;
        }
        _prefixError(QStringLiteral("Sync: "));
    }
    return false;
}

bool FirmBootloaderHlpr::getDeviceInfo(quint8 item, quint32 &value)
{
    // The request is GET_DEVICE, the item code and EOC. The board answers with four data bytes and
    // then the usual two-byte reply, and both must arrive for the value to count.
    const char bytes[3] = {static_cast<char>(PROTO_GET_DEVICE), static_cast<char>(item),
                           static_cast<char>(PROTO_EOC)};
    unsigned char raw[4] = {0, 0, 0, 0};
    bool ok = writeBytes(bytes, 3);
    if (ok) {
        m_port.flush();
        ok = readBytes(reinterpret_cast<char *>(raw), 4, m_timeouts.command)
             && readCommandReply(m_timeouts.command);
    }
    if (!ok) {
        _prefixError(tr("Get Device: "));
        return false;
    }
    // The four bytes are little-endian. For example, raw {0x00, 0xC0, 0x0F, 0x00} gives
    // 0x000FC000.
    value = quint32(raw[0]) | (quint32(raw[1]) << 8) | (quint32(raw[2]) << 16)
            | (quint32(raw[3]) << 24);
    return true;
}

bool FirmBootloaderHlpr::readBoardInfo(quint32 &bootloaderRev, quint32 &boardId,
                                       quint32 &flashSize)
{
    // Only bootloader revisions 2 to 5 are accepted. If any step fails, the output references are
    // left untouched and the error gets a "Get Board Info: " prefix.
    bool ok = sync() && getDeviceInfo(INFO_BL_REV, m_bootloaderRev);
    if (ok && (m_bootloaderRev < 2 || m_bootloaderRev > 5)) {
        m_errorString = tr("Found unsupported bootloader version: %1").arg(m_bootloaderRev);
        ok = false;
    }
    ok = ok && getDeviceInfo(INFO_BOARD_ID, m_boardId);
    if (ok && !getDeviceInfo(INFO_FLASH_SIZE, m_flashSize)) {
        qWarning() << m_errorString;
        ok = false;
    }
    if (!ok) {
        _prefixError(tr("Get Board Info: "));
        return false;
    }
    // Boards of id 9 with a bootloader of revision 5 and more than 1 MiB of flash
    // take the firmware built for the larger board.
    if (m_boardId == 9 && m_bootloaderRev > 4 && m_flashSize > 0xFC000)
        m_boardId = 255;
    // The outputs are copied from members that stay set for later steps. _programRaw uses
    // m_flashSize for CRC padding, and verifyImage uses m_bootloaderRev to choose a verification
    // method.
    bootloaderRev = m_bootloaderRev;
    boardId = m_boardId;
    flashSize = m_flashSize;
    return true;
}

bool FirmBootloaderHlpr::eraseFlash()
{
    if (!sendCommand(PROTO_CHIP_ERASE, m_timeouts.erase)) {
        m_errorString = tr("Erase failed: %1").arg(m_errorString);
        return false;
    }
    return true;
}

bool FirmBootloaderHlpr::enterRadioBootloader()
{
    // Once a sync has succeeded, the board is already taking bootloader commands, so the AT
    // command is not sent again.
    if (m_inBootloader)
        return true;
    if (!writeText("AT&UPDATE\r\n"))
        return false;
    m_port.flush();
    // Waits only for a sign of activity and does not consume it; the readAll inside sync discards
    // those bytes before syncing.
    if (m_port.bytesAvailable() <= 0 && !m_port.waitForReadyRead(m_timeouts.radio)) {
        m_errorString = tr("Unable to reboot radio (ready read)");
        return false;
    }
    m_port.setBaudRate(QSerialPort::Baud115200);
    return sync();
}

bool FirmBootloaderHlpr::programImage(const FirmFileDecoder *image)
{
    return image->isBinaryImage() ? _programRaw(image) : _programIhx(image);
}

bool FirmBootloaderHlpr::_programChunk(const char *data, int n)
{
    // The frame is the command, the length byte n, n data bytes and EOC, so n must be between 1
    // and PROG_MULTI_MAX to fit both the buffer and a single length byte.
    char frame[PROG_MULTI_MAX + 3];
    frame[0] = static_cast<char>(PROTO_PROG_MULTI);
    frame[1] = static_cast<char>(n);
    memcpy(frame + 2, data, static_cast<size_t>(n));
    frame[n + 2] = static_cast<char>(PROTO_EOC);
    if (!writeBytes(frame, n + 3))
        return false;
    m_port.flush();
    return readCommandReply(m_timeouts.command);
}

bool FirmBootloaderHlpr::_programRaw(const FirmFileDecoder *image)
{
    QFile file(image->imageFile());
    if (!file.open(QIODevice::ReadOnly)) {
        m_errorString = tr("Unable to open firmware file %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    // The CRC starts at 0 and takes in each chunk only after the board has acknowledged it, so a
    // failed write leaves a partial value. That value is not used, because verification is not
    // reached after a failed program.
    m_imageCrc = 0;
    const qint64 total = file.size();
    qint64 sent = 0;
    char chunk[PROG_MULTI_MAX];
    while (sent < total) {
        const int n = static_cast<int>(qMin<qint64>(PROG_MULTI_MAX, total - sent));
        if (file.read(chunk, n) != n) {
            m_errorString = tr("Firmware file read failed: %1").arg(file.errorString());
            return false;
        }
        if (!_programChunk(chunk, n)) {
            m_errorString = tr("Flash failed: %1 at address 0x%2")
                                .arg(m_errorString, hex(static_cast<quint32>(sent), 8));
            return false;
        }
        m_imageCrc = crc32(reinterpret_cast<const quint8 *>(chunk), n, m_imageCrc);
        sent += n;
        emit updateProgress(static_cast<int>(sent), static_cast<int>(total));
    }
    file.close();

    // The board's CRC covers its whole application flash, erased bytes included.
    static const quint8 erased[256] = {
#define FF16 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF
        FF16, FF16, FF16, FF16, FF16, FF16, FF16, FF16,
        FF16, FF16, FF16, FF16, FF16, FF16, FF16, FF16
#undef FF16
    };
    // Pads the CRC with 0xFF bytes from the end of the image up to m_flashSize, in pieces of up to
    // 256 bytes. For example, with a flash size of 1000 and 600 bytes sent, the loop adds 256
    // bytes and then 144. If the image already reaches the flash size, nothing is added.
    qint64 added = sent;
    while (added < static_cast<qint64>(m_flashSize)) {
        const qint64 n = qMin<qint64>(sizeof(erased), m_flashSize - added);
        m_imageCrc = crc32(erased, n, m_imageCrc);
        added += n;
    }
    return true;
}

bool FirmBootloaderHlpr::_setAddress(quint16 address)
{
    // The address is sent as two little-endian bytes, low byte first, between the command and EOC.
    const char bytes[4] = {static_cast<char>(PROTO_LOAD_ADDRESS), static_cast<char>(address & 0xFF),
                           static_cast<char>((address >> 8) & 0xFF), static_cast<char>(PROTO_EOC)};
    if (!writeBytes(bytes, 4))
        return false;
    m_port.flush();
    return readCommandReply(m_timeouts.command);
}

bool FirmBootloaderHlpr::_forEachIhxChunk(const FirmFileDecoder *image, int maxChunk,
                                          const QString &addressFailText, const ChunkStep &step)
{
    // Sets the start address once per block, then sends the block's chunks back to back. This
    // relies on the board advancing its address after each chunk. Progress counts bytes across the
    // whole image, and step receives each chunk's offset within its block.
    int done = 0;
    const int total = static_cast<int>(image->imageSize());
    for (int index = 0; index < image->blockCount(); ++index) {
        quint16 address = 0;
        QByteArray bytes;
        if (!image->blockAt(index, address, bytes)) {
            m_errorString = tr("Unable to retrieve block from ihx: index %1").arg(index);
            return false;
        }
        if (!_setAddress(address)) {
            m_errorString = addressFailText.arg(hex(address, 8));
            return false;
        }
        for (int offset = 0; offset < bytes.size();) {
            const int n = qMin<int>(maxChunk, bytes.size() - offset);
            if (!step(bytes.constData() + offset, n, address, offset))
                return false;
            offset += n;
            done += n;
            emit updateProgress(done, total);
        }
    }
    return true;
}

bool FirmBootloaderHlpr::_programIhx(const FirmFileDecoder *image)
{
    return _forEachIhxChunk(image, PROG_MULTI_MAX, tr("Unable to set flash start address: 0x%2"),
                            [this](const char *data, int n, quint16 address, int) {
                                if (_programChunk(data, n))
                                    return true;
                                // The address reported here is the start of the block, not the
                                // address of the failing chunk.
                                m_errorString = tr("Flash failed: %1 at address 0x%2")
                                                    .arg(m_errorString, hex(address, 8));
                                return false;
                            });
}

bool FirmBootloaderHlpr::_readChunk(char *buffer, int n)
{
    // Requests n bytes. The board answers with the n data bytes and then the two-byte reply, so n
    // must not exceed READ_MULTI_MAX, the size of the caller's buffer.
    const char bytes[3] = {static_cast<char>(PROTO_READ_MULTI), static_cast<char>(n),
                           static_cast<char>(PROTO_EOC)};
    if (!writeBytes(bytes, 3))
        return false;
    m_port.flush();
    return readBytes(buffer, n, m_timeouts.command) && readCommandReply(m_timeouts.command);
}

bool FirmBootloaderHlpr::_readAndCompare(const char *expected, int n, quint32 readAddress,
                                         quint32 firstByteAddress)
{
    // readAddress labels a failed read, while firstByteAddress plus the byte index locates a
    // mismatch. The ihx path passes the block start for the first and the chunk's own address for
    // the second.
    char actual[READ_MULTI_MAX];
    if (!_readChunk(actual, n)) {
        m_errorString = tr("Read failed: %1 at address: 0x%2").arg(m_errorString, hex(readAddress, 8));
        return false;
    }
    for (int i = 0; i < n; ++i) {
        if (expected[i] != actual[i]) {
            m_errorString = tr("Compare failed: expected(0x%1) actual(0x%2) at address: 0x%3")
                                .arg(hex(static_cast<quint8>(expected[i]), 2),
                                     hex(static_cast<quint8>(actual[i]), 2),
                                     hex(firstByteAddress + static_cast<quint32>(i), 8));
            return false;
        }
    }
    return true;
}

bool FirmBootloaderHlpr::verifyImage(const FirmFileDecoder *image)
{
    bool ok;
    // Binary images on bootloader revisions 3 to 5 are checked by CRC. Binary images on revision 2
    // are read back and compared byte by byte, and ihx images are always read back block by block.
    if (image->isBinaryImage() && m_bootloaderRev > 2)
        ok = _verifyCrc();
    else if (image->isBinaryImage())
        ok = _verifyRawReadBack(image);
    else
        ok = _verifyIhxReadBack(image);

    // The reboot must not hide why the comparison failed.
    const QString verifyError = m_errorString;
    // The board is rebooted whether or not verification passed. The result of rebootBoard is not
    // used, and its error text is kept only when verification succeeded.
    rebootBoard();
    if (!ok)
        m_errorString = verifyError;
    return ok;
}

bool FirmBootloaderHlpr::_verifyCrc()
{
    const char bytes[2] = {static_cast<char>(PROTO_GET_CRC), static_cast<char>(PROTO_EOC)};
    if (!writeBytes(bytes, 2))
        return false;
    m_port.flush();
    unsigned char raw[4] = {0, 0, 0, 0};
    // The four CRC bytes wait on the crc timeout, since the board hashes its flash before
    // replying; the status reply that follows uses the command timeout. The comparison is against
    // m_imageCrc, so programImage must have run on this object with a binary image.
    if (!readBytes(reinterpret_cast<char *>(raw), 4, m_timeouts.crc)
        || !readCommandReply(m_timeouts.command))
        return false;
    const quint32 boardCrc = quint32(raw[0]) | (quint32(raw[1]) << 8) | (quint32(raw[2]) << 16)
                             | (quint32(raw[3]) << 24);
    if (boardCrc != m_imageCrc) {
        m_errorString = tr("CRC mismatch: board(0x%1) file(0x%2)").arg(hex(boardCrc, 4), hex(m_imageCrc, 4));
        return false;
    }
    return true;
}

bool FirmBootloaderHlpr::_verifyRawReadBack(const FirmFileDecoder *image)
{
    QFile file(image->imageFile());
    if (!file.open(QIODevice::ReadOnly)) {
        m_errorString = tr("Unable to open firmware file %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    // Sends the load-address command without an address argument, then reads sequentially. Each
    // file offset is used as the address in error messages.
    if (!sendCommand(PROTO_LOAD_ADDRESS, m_timeouts.command))
        return false;
    const qint64 total = file.size();
    qint64 offset = 0;
    char expected[READ_MULTI_MAX];
    while (offset < total) {
        const int n = static_cast<int>(qMin<qint64>(READ_MULTI_MAX, total - offset));
        if (file.read(expected, n) != n) {
            m_errorString = tr("Firmware file read failed: %1").arg(file.errorString());
            return false;
        }
        if (!_readAndCompare(expected, n, static_cast<quint32>(offset), static_cast<quint32>(offset)))
            return false;
        offset += n;
        emit updateProgress(static_cast<int>(offset), static_cast<int>(total));
    }
    return true;
}

bool FirmBootloaderHlpr::_verifyIhxReadBack(const FirmFileDecoder *image)
{
    return _forEachIhxChunk(image, READ_MULTI_MAX, tr("Unable to set read start address: 0x%2"),
                            [this](const char *expected, int n, quint16 address, int offset) {
                                // The read-error address is the block start, and mismatches are
                                // located at the block start plus the chunk's offset within the
                                // block.
                                return _readAndCompare(expected, n, address,
                                                       address + static_cast<quint32>(offset));
                            });
}

bool FirmBootloaderHlpr::rebootBoard()
{
    // In the bootloader, sends PROTO_BOOT and then EOC as two separate writes and does not wait
    // for a reply. Otherwise it drains pending input and sends the AT reset text instead.
    // m_inBootloader is not cleared here.
    if (m_inBootloader) {
        if (!writeByte(PROTO_BOOT) || !writeByte(PROTO_EOC))
            return false;
        m_port.flush();
    } else {
        if (m_port.isOpen())
            m_port.readAll();
        if (!writeText("ATZ\r\n"))
            return false;
        m_port.flush();
    }
    // Pauses for rebootPause milliseconds, with negative values clamped to zero, so the board has
    // time to restart before the caller uses the port again.
    QThread::msleep(static_cast<unsigned long>(qMax(0, m_timeouts.rebootPause)));
    return true;
}
