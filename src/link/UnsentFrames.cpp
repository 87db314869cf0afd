#include "UnsentFrames.h"

#include "CommandSender.h"
#include "IdentityGate.h"
#include "LinkConstants.h"
#include "LocalStrings.h"

QString UnsentFrames::name(const QByteArray &frame)
{
    IdentityGate::Frame f;
    if (!IdentityGate::parse(frame.constData(), frame.size(), &f))
        return QString();
    uint16_t wire = 0;
    if (IdentityGate::commandOf(f, &wire))
        return CommandSender::nameAsSent(uint16_t(wire - LinkConstants::commandOffset()), IdentityGate::commandParams(f));
    switch (f.msgId) {
    case MAVLINK_MSG_ID_SET_MODE:
        return CommandSender::commandName(CommandSender::kSetMode);
    case MAVLINK_MSG_ID_PARAM_SET: {
        // float value, target system and component, then the name.
        char id[17] = {};
        for (int i = 0; i < 16; ++i)
            id[i] = char(IdentityGate::field<uint8_t>(f, 6 + i));
        return QString::fromLatin1(id);
    }
    case MAVLINK_MSG_ID_LOG_ERASE: return QStringLiteral("LOG_ERASE");
    case MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL: return QStringLiteral("FTP");
    case MAVLINK_MSG_ID_COMMANDER_COMMAND: return QStringLiteral("COMMANDER_COMMAND");
    case MAVLINK_MSG_ID_MISSION_CLEAR_ALL: return QStringLiteral("MISSION_CLEAR_ALL");
    case MAVLINK_MSG_ID_MISSION_COUNT: return QStringLiteral("MISSION_COUNT");
    case MAVLINK_MSG_ID_RC_CHANNELS_OVERRIDE: return QStringLiteral("RC_CHANNELS_OVERRIDE");
    case MAVLINK_MSG_ID_SYSTEM_TIME: return QStringLiteral("SYSTEM_TIME");
    default: return QStringLiteral("MAVLink %1").arg(f.msgId);
    }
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
    uint16_t wire = 0;
    if (IdentityGate::parse(frame.constData(), frame.size(), &f) && IdentityGate::commandOf(f, &wire))
        CommandSender::instance()->markUnsent(wire, words(frame, key), name(frame));
}

void UnsentFrames::end(const QByteArray &frame, const char *key) const
{
    if (IdentityGate::isPureQuestion(frame.constData(), frame.size()))
        return;
    const QString said = words(frame, key);
    IdentityGate::Frame f;
    if (!IdentityGate::parse(frame.constData(), frame.size(), &f))
        return;
    uint16_t wire = 0;
    CommandSender *sender = CommandSender::instance();
    const CommandSender::Outcome outcome = qstrcmp(key, "actionNotSentEnded") == 0
                                               ? CommandSender::LinkClosed
                                               : CommandSender::Refused;
    if (IdentityGate::commandOf(f, &wire)) {
        sender->endUnsent(wire, said, outcome, name(frame));
        return;
    }
    switch (f.msgId) {
    case MAVLINK_MSG_ID_SET_MODE:
        sender->endUnsent(CommandSender::kSetMode, said, outcome);
        return;
    case MAVLINK_MSG_ID_PARAM_SET: {
        const QString param = name(frame);
        if (m_ends.paramDropped)
            m_ends.paramDropped(param, said.arg(param));
        sender->showStationRefusal(said.arg(param));
        return;
    }
    case MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL:
        if (m_ends.fileDropped)
            m_ends.fileDropped(said.arg(name(frame)));
        sender->showStationRefusal(said.arg(name(frame)));
        return;
    default:
        sender->showStationRefusal(said.arg(name(frame)));
        return;
    }
}
