#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

#include <cstdint>

#include <skyhold/mavlink.h>

class SimVehicle;

// The vehicle's side of the command channel (COMMANDER_COMMAND 228 and
// COMMANDER_KEY_DATA 227) as a script on the simulated vehicle. It answers
// from a chosen system id: word 0 with the drone id, 526 with 64 checksum
// bytes, 522 and 515 with the signature in chunks of 100 bytes (or with the
// all-zero failure reply), word 2 with the public key in blocks of 250. It
// records every command it got. Faults are switches: an answer held back, a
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
    void setChecksums(const QByteArray &bytes) { m_checksums = bytes; }
    // The signature text of logs and boot log; empty: the failure reply.
    void setSignature(const QByteArray &text) { m_signature = text; }
    void setPublicKey(const QByteArray &key) { m_publicKey = key; }
    // A word that is recorded but not answered.
    void setSilent(uint16_t word, bool silent);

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
    void answerSignature(const Command &request, uint8_t code);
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
    QList<Command> m_commands;
};
