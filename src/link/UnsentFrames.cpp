#include "UnsentFrames.h"

#include "CommandSender.h"
#include "IdentityGate.h"
#include "LinkConstants.h"
#include "LocalStrings.h"

namespace {

QString local(const char *key)
{
    return LocalStrings::getInstance()->getLocalTextValue(QLatin1String(key));
}

// Frames only the station sends, of its own, whoever wrote them: the
// vehicle's clock set from the station's. No press of the operator's is
// ever one of them.
bool ownByKind(const IdentityGate::Frame &f)
{
    return f.msgId == MAVLINK_MSG_ID_SYSTEM_TIME;
}

// The presses that leave as a frame of their own outside the command path,
// each with the key of its name in the operator's words.
struct Press
{
    uint32_t msgId;
    const char *key;
};
constexpr Press kPresses[] = {
    {MAVLINK_MSG_ID_LOG_ERASE, "unsentNameLogErase"},
    {MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL, "unsentNameFileTransfer"},
    {MAVLINK_MSG_ID_COMMAND_ACK, "unsentNameCalibrationStep"},
    {MAVLINK_MSG_ID_RC_CHANNELS_OVERRIDE, "unsentNameControls"},
    {MAVLINK_MSG_ID_MANUAL_CONTROL, "unsentNameControls"},
    {MAVLINK_MSG_ID_GIMBAL_MANAGER_SET_PITCHYAW, "unsentNameControls"},
    {MAVLINK_MSG_ID_GIMBAL_MANAGER_SET_MANUAL_CONTROL, "unsentNameControls"},
    {MAVLINK_MSG_ID_GIMBAL_DEVICE_SET_ATTITUDE, "unsentNameControls"},
    {MAVLINK_MSG_ID_SET_ATTITUDE_TARGET, "unsentNameControls"},
};

// The number the command path keeps the frame's wait under: a command's
// number as sent, a mode change, a command-channel word, the firmware
// signature's blocks.
bool waitNumber(const IdentityGate::Frame &f, int *number)
{
    uint16_t wire = 0;
    if (IdentityGate::commandOf(f, &wire)) {
        *number = wire;
        return true;
    }
    switch (f.msgId) {
    case MAVLINK_MSG_ID_SET_MODE:
        *number = CommandSender::kSetMode;
        return true;
    case MAVLINK_MSG_ID_COMMANDER_COMMAND:
        *number = CommandSender::commanderNumber(IdentityGate::field<uint16_t>(f, 24));
        return true;
    case MAVLINK_MSG_ID_COMMANDER_KEY_DATA:
        *number = CommandSender::kFirmwareSignatureCheck;
        return true;
    default:
        return false;
    }
}

} // namespace

QString UnsentFrames::name(const QByteArray &frame)
{
    IdentityGate::Frame f;
    if (!IdentityGate::parse(frame.constData(), frame.size(), &f) || ownByKind(f))
        return QString();
    uint16_t wire = 0;
    if (IdentityGate::commandOf(f, &wire))
        return CommandSender::nameAsSent(uint16_t(wire - LinkConstants::commandOffset()), IdentityGate::commandParams(f));
    int number = 0;
    if (f.msgId != MAVLINK_MSG_ID_PARAM_SET && waitNumber(f, &number))
        return CommandSender::commandName(number);
    if (f.msgId == MAVLINK_MSG_ID_PARAM_SET) {
        // float value, target system and component, then the name.
        char id[17] = {};
        for (int i = 0; i < 16; ++i)
            id[i] = char(IdentityGate::field<uint8_t>(f, 6 + i));
        return QString::fromLatin1(id);
    }
    for (const Press &p : kPresses)
        if (p.msgId == f.msgId)
            return local(p.key);
    // Never a frame's own name: the operator pressed a button, not a message.
    return local("unsentNameOther");
}

QString UnsentFrames::words(const QByteArray &frame, const char *key)
{
    QString words = LocalStrings::getInstance()->getLocalTextValue(QLatin1String(key));
    IdentityGate::Frame f;
    uint16_t wire = 0;
    // A disarm or an emergency stop the station would not send to a vehicle
    // it cannot prove: the pilot's transmitter still reaches the vehicle.
    if (IdentityGate::parse(frame.constData(), frame.size(), &f) && IdentityGate::commandOf(f, &wire)
        && ((wire == LinkConstants::wireCommand(MAV_CMD_COMPONENT_ARM_DISARM)
             && IdentityGate::commandParams(f)[0] < 0.5f)
            || wire == LinkConstants::wireCommand(MAV_CMD_DO_FLIGHTTERMINATION))
        && qstrcmp(key, "actionNotSentEnded") != 0)
        words += LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("stopNotSentAdvice"));
    return words;
}

void UnsentFrames::markCommand(const QByteArray &frame, const char *key)
{
    IdentityGate::Frame f;
    if (!IdentityGate::parse(frame.constData(), frame.size(), &f))
        return;
    uint16_t wire = 0;
    if (IdentityGate::commandOf(f, &wire))
        CommandSender::instance()->markUnsent(wire, words(frame, key), name(frame));
    else if (f.msgId == MAVLINK_MSG_ID_COMMANDER_COMMAND || f.msgId == MAVLINK_MSG_ID_COMMANDER_KEY_DATA) {
        int number = 0;
        waitNumber(f, &number);
        CommandSender::instance()->markUnsent(number, words(frame, key), QString());
    }
}

void UnsentFrames::end(const QByteArray &frame, const char *key, bool own) const
{
    if (IdentityGate::isPureQuestion(frame.constData(), frame.size()))
        return;
    IdentityGate::Frame f;
    if (!IdentityGate::parse(frame.constData(), frame.size(), &f))
        return;
    own = own || ownByKind(f);
    const QString said = words(frame, key);
    CommandSender *sender = CommandSender::instance();
    // The vehicle ended (its link, or its silence): its wait ends as cut.
    const CommandSender::Outcome outcome =
        qstrcmp(key, "actionNotSentEnded") == 0 || qstrcmp(key, "actionNotSentSilent") == 0
            ? CommandSender::LinkClosed
            : CommandSender::Refused;
    int number = 0;
    if (f.msgId != MAVLINK_MSG_ID_PARAM_SET && waitNumber(f, &number)) {
        // Its wait ends in these words, told as its request was (a quiet
        // one of the station's own unsaid). With no wait left, the words
        // are said only for the operator's press: not for the station's own
        // request, nor for a further block of an exchange whose end said it.
        const bool sayAlone = !own && f.msgId != MAVLINK_MSG_ID_COMMANDER_KEY_DATA;
        const bool command = f.msgId == MAVLINK_MSG_ID_COMMAND_LONG || f.msgId == MAVLINK_MSG_ID_COMMAND_INT;
        sender->endUnsent(number, said, outcome, command ? name(frame) : QString(), sayAlone);
        return;
    }
    switch (f.msgId) {
    case MAVLINK_MSG_ID_PARAM_SET: {
        const QString param = name(frame);
        if (m_ends.paramDropped)
            m_ends.paramDropped(param, said.arg(param));
        if (!own)
            sender->showStationRefusal(said.arg(param));
        return;
    }
    case MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL:
        if (m_ends.fileDropped)
            m_ends.fileDropped(said.arg(name(frame)));
        if (!own)
            sender->showStationRefusal(said.arg(name(frame)));
        return;
    default:
        if (!own)
            sender->showStationRefusal(said.arg(name(frame)));
        return;
    }
}
