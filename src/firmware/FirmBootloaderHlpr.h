#pragma once

#include <QObject>
#include <QSerialPort>
#include <QString>

#include <functional>

class FirmFileDecoder;

// Client of the autopilot serial bootloader protocol (and of the two text
// commands of a SiK radio). Every operation blocks the calling thread until the
// answer or the time-out; a failure leaves its reason in errorString().
class FirmBootloaderHlpr : public QObject
{
    Q_OBJECT
public:
    enum : quint8 {
        PROTO_INSYNC = 0x12,
        PROTO_OK = 0x10,
        PROTO_FAILED = 0x11,
        PROTO_INVALID = 0x13,
        PROTO_BAD_SILICON_REV = 0x14,
        PROTO_EOC = 0x20,
        PROTO_GET_SYNC = 0x21,
        PROTO_GET_DEVICE = 0x22,
        PROTO_CHIP_ERASE = 0x23,
        PROTO_LOAD_ADDRESS = 0x24,
        PROTO_PROG_MULTI = 0x27,
        PROTO_READ_MULTI = 0x28,
        PROTO_GET_CRC = 0x29,
        PROTO_BOOT = 0x30,
    };
    enum : quint8 { INFO_BL_REV = 1, INFO_BOARD_ID = 2, INFO_FLASH_SIZE = 4 };
    enum { PROG_MULTI_MAX = 64, READ_MULTI_MAX = 40 };

    // Waits of the protocol in milliseconds; tests shorten them.
    struct Timeouts {
        int command = 2000;      // every reply, and each data read
        int erase = 20000;       // reply to the chip erase
        int crc = 5000;          // the four CRC bytes
        int radio = 1500;        // any answer to "AT&UPDATE"
        int rebootPause = 1000;  // after a reboot command
    };

    explicit FirmBootloaderHlpr(QObject *parent = nullptr);

    void setTimeouts(const Timeouts &timeouts) { m_timeouts = timeouts; }
    Timeouts timeouts() const { return m_timeouts; }

    bool openPort(const QString &portName);
    void closePort() { m_port.close(); }
    bool isPortOpen() const { return m_port.isOpen(); }

    bool writeBytes(const char *data, qint64 length);
    bool writeText(const char *text);
    bool writeByte(quint8 byte);
    bool readBytes(char *buffer, qint64 count, int timeoutMs);
    bool readCommandReply(int timeoutMs);
    bool sendCommand(quint8 command, int timeoutMs);

    bool sync();
    bool getDeviceInfo(quint8 item, quint32 &value);
    bool readBoardInfo(quint32 &bootloaderRev, quint32 &boardId, quint32 &flashSize);
    bool eraseFlash();
    bool enterRadioBootloader();
    bool programImage(const FirmFileDecoder *image);
    bool verifyImage(const FirmFileDecoder *image);
    bool rebootBoard();

    QString errorString() const { return m_errorString; }
    bool inBootloader() const { return m_inBootloader; }
    quint32 boardId() const { return m_boardId; }
    quint32 flashSize() const { return m_flashSize; }
    quint32 bootloaderRev() const { return m_bootloaderRev; }
    quint32 imageCrc() const { return m_imageCrc; }

    static quint32 crc32(const quint8 *data, qint64 length, quint32 state);

signals:
    void updateProgress(int curr, int total);

private:
    // One step per chunk of an Intel-HEX block: data, length, block address, offset in block.
    using ChunkStep = std::function<bool(const char *, int, quint16, int)>;
    bool _forEachIhxChunk(const FirmFileDecoder *image, int maxChunk, const QString &addressFailText,
                          const ChunkStep &step);
    bool _programRaw(const FirmFileDecoder *image);
    bool _programIhx(const FirmFileDecoder *image);
    bool _verifyCrc();
    bool _verifyRawReadBack(const FirmFileDecoder *image);
    bool _verifyIhxReadBack(const FirmFileDecoder *image);
    bool _setAddress(quint16 address);
    bool _programChunk(const char *data, int n);
    bool _readChunk(char *buffer, int n);
    bool _readAndCompare(const char *expected, int n, quint32 readAddress, quint32 firstByteAddress);
    void _prefixError(const QString &prefix) { m_errorString.prepend(prefix); }

    QSerialPort m_port;
    bool m_inBootloader = false;
    quint32 m_boardId = 0;
    quint32 m_flashSize = 0;
    quint32 m_bootloaderRev = 0;
    quint32 m_imageCrc = 0;
    QString m_errorString;
    Timeouts m_timeouts;
};
