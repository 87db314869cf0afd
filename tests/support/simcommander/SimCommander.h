#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>

#include <skyhold/mavlink.h>

class SimVehicle;

// The vehicle's side of the command channel (COMMANDER_COMMAND 228 and
// COMMANDER_KEY_DATA 227) as a script on the simulated vehicle. It answers
// from a chosen system id: word 0 with the drone id, 526 with 64 checksum
// bytes, 522 and 515 with the signature in chunks of 100 bytes (or with the
// all-zero failure reply), word 2 with the public key in blocks of 250. It
// records every command it got. It takes the station's firmware hash and
// signature blocks (COMMANDER_KEY_DATA, kinds 4 and 3) and, once the hash
// and both signature halves are in, answers with the status text
// "Firmware signature: verify success" or "... verify failed": an RSA-2048
// PKCS#1 v1.5 signature over the received SHA-256, checked with the public
// key the test gives (a stand-in for the maker's own scheme). Faults are switches: an answer held back, a
// reply from another system, a lost key block (SimVehicle::dropNext).
//
// The frames are real: built and checked by the vehicle's MAVLink library,
// trimmed, masked by the simulated vehicle.
class SimCommander : public QObject
{
    Q_OBJECT
public:
    struct Command
    {
        quint64 dataLen = 0;
        quint64 totalLen = 0;
        quint64 chunk = 0;
        uint16_t word = 0;
        uint8_t flag = 0;
        QByteArray data; // all 100 bytes
    };

    // The vehicle's own ids, which it keeps between replies.
    explicit SimCommander(SimVehicle *vehicle, uint8_t systemId = 1, uint8_t componentId = 1,
                          QObject *parent = nullptr);

    // The system id the replies come from (the vehicle's own by default).
    void setReplySystem(uint8_t systemId) { m_replySystem = systemId; }
    void setDroneId(const QByteArray &id) { m_droneId = id; }
    QByteArray droneId() const { return m_droneId; }
    void setChecksums(const QByteArray &bytes) { m_checksums = bytes; }
    // The signature text of logs and boot log; empty: the failure reply.
    void setSignature(const QByteArray &text) { m_signature = text; }
    void setPublicKey(const QByteArray &key) { m_publicKey = key; }
    // A word that is recorded but not answered.
    void setSilent(uint16_t word, bool silent);
    // A word that is recorded and refused in the way of its answer: the
    // drone id request gets an empty id, a signature request the failure
    // reply, the backup "backup failed: refused", the FRAM word "FRAM write
    // failed: refused".
    void setRefusing(uint16_t word, bool refusing);
    // PEM public key that firmware signatures are checked with; without one
    // every signature fails. Silent: the blocks are taken, no verdict sent.
    void setFirmwarePublicKey(const QByteArray &pem) { m_firmwareKey = pem; }
    void setSignatureSilent(bool silent) { m_signatureSilent = silent; }
    // Firmware key blocks as received, in order (kind, index, data bytes).
    struct KeyBlock
    {
        uint8_t kind = 0;
        uint8_t index = 0;
        uint16_t length = 0;
        QByteArray data; // the whole data area
    };
    QList<KeyBlock> keyBlocks() const { return m_keyBlocks; }

    // Firmware backups on the vehicle's FTP folder. On the backup word (30)
    // the images "main_firm.bin" and "tesk_fram.bin" of `imagesDir` are
    // copied into "TESK/FIRM_BKP" and "backup finished : 50", then
    // "backup finished : 100" follow; with failing set, "backup failed: ..."
    // instead. The cancel word (31) stops a backup under way. On the FRAM
    // word (33) "TESK/FIRM_BKP/load_teskfram.bin" is taken ("FRAM write
    // finished"; "FRAM write failed: ..." without it).
    static constexpr uint16_t kWordBackup = 30;
    static constexpr uint16_t kWordCancelBackup = 31;
    static constexpr uint16_t kWordFlashFram = 33;
    void setBackupImages(const QString &imagesDir) { m_backupImages = imagesDir; }
    void setBackupFailing(bool failing) { m_backupFailing = failing; }
    // The backup reports "backup finished : 50" and then nothing more.
    void setBackupStopsHalfway(bool stops) { m_backupStopsHalfway = stops; }
    // A backup under way says no more (as the cancel word does).
    void stopBackup() { ++m_backupRun; }
    void setBackupStepMs(int ms) { m_backupStepMs = ms; }
    // The FRAM image last taken, empty before any.
    QByteArray framWritten() const { return m_framWritten; }
    void clearFramWritten() { m_framWritten.clear(); }
    void clearKeyBlocks() { m_keyBlocks.clear(); }
    // Whether `signature` is the key's RSA signature of the SHA-256 `digest`.
    static bool verifyFirmwareSignature(const QByteArray &publicKeyPem, const QByteArray &digest,
                                        const QByteArray &signature);

    // Replies, also unasked. The code is the word's low byte.
    void sendDroneId();
    void sendChecksums();
    void sendPublicKey();
    void sendReply(const Command &reply);

    QList<Command> commands() const { return m_commands; }
    QList<uint16_t> words() const;
    void clear() { m_commands.clear(); }

    // The frames of a reply or of the key blocks, unmasked, as they would
    // go out; and a frame read back into a message, as a receiver parses it.
    QByteArray replyFrame(const Command &reply);
    QList<QByteArray> publicKeyFrames();
    static mavlink_message_t parse(const QByteArray &frame);

    static Command decode(const mavlink_message_t &msg);

signals:
    void commandReceived(uint16_t word);

private:
    bool onCommand(const mavlink_message_t &msg);
    bool onKeyData(const mavlink_message_t &msg);
    void answerSignature(const Command &request, uint8_t code);
    void startBackup();
    void flashFram();
    template <typename Send>
    void asReplySystem(Send send);
    QList<mavlink_commander_key_data_t> publicKeyBlocks() const;

    SimVehicle *m_vehicle;
    uint8_t m_systemId;
    uint8_t m_componentId;
    uint8_t m_replySystem;
    QByteArray m_droneId;
    QByteArray m_checksums;
    QByteArray m_signature;
    QByteArray m_publicKey;
    QList<uint16_t> m_silent;
    QList<uint16_t> m_refusing;
    bool refuse(const Command &request);
    QList<Command> m_commands;
    QByteArray m_firmwareKey;
    bool m_signatureSilent = false;
    QList<KeyBlock> m_keyBlocks;
    // What the station sent of the firmware it asks about.
    QByteArray m_digest;
    QByteArray m_signatureHalves[2];
    QString m_backupImages;
    bool m_backupFailing = false;
    bool m_backupStopsHalfway = false;
    int m_backupStepMs = 200;
    int m_backupRun = 0; // a cancel or a new backup makes older steps stale
    QByteArray m_framWritten;
};
