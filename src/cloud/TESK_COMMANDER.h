#pragma once

#include <QObject>

#include "MySerialPort.h"

// The vehicle key and signature channel (messages 227, 228 and 229).
class TESK_COMMANDER : public QObject
{
    Q_OBJECT
public:
    static TESK_COMMANDER *instance();
    ~TESK_COMMANDER() override;

    // Command words of COMMANDER_COMMAND.
    static constexpr uint16_t kCmdDroneId = 0;
    static constexpr uint16_t kCmdPublicKey = 2;
    static constexpr uint16_t kCmdRecalculateChecksum = 16;
    // Reply code of the vehicle's firmware code and data checksums.
    static constexpr uint8_t kReplyFirmwareChecksums = 14;

    void sendRecalculateChecksum();
    void requestDroneId();

public slots:
    void requestPublicKey();
    void actionOnEveryConnect(QString text);
    void parseKey(mavlink_message_t message);
    void parseCommand(mavlink_message_t message);
    void handleCommandAck(mavlink_message_t message);

signals:
    void droneIdReceived(QString droneId);

private:
    explicit TESK_COMMANDER(QObject *parent = nullptr);
    void sendCommand(uint16_t commandWord);
    static TESK_COMMANDER *s_instance;
};
