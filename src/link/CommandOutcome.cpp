#include "CommandOutcome.h"

#include "CommandSender.h"

#include "LinkConstants.h"
#include "LocalStrings.h"
#include "MySerialPort.h"

#include <skyhold/mavlink.h>

CommandOutcome::CommandOutcome(QObject *parent) : QObject(parent)
{
    connect(MySerialPort::getInstance(), &MySerialPort::mavlinkCommandResult, this,
            &CommandOutcome::onAck);
    connect(CommandSender::instance(), &CommandSender::ended, this, &CommandOutcome::onEnded);
}

void CommandOutcome::expect(int command)
{
    const int sent = int(LinkConstants::wireCommand(uint16_t(command)));
    if (!m_expected.contains(sent)) {
        m_expected.append(sent);
        m_given.append(command);
    }
}

QString CommandOutcome::refusalText(int result)
{
    const char *key = nullptr;
    switch (result) {
    case MAV_RESULT_TEMPORARILY_REJECTED:
        key = "commandTemporarilyRejected";
        break;
    case MAV_RESULT_DENIED:
        key = "commandDenied";
        break;
    case MAV_RESULT_UNSUPPORTED:
        key = "commandUnsupported";
        break;
    case MAV_RESULT_FAILED:
        key = "commandFailed";
        break;
    default:
        return QString();
    }
    return LocalStrings::getInstance()->getLocalTextValue(QString::fromLatin1(key));
}

void CommandOutcome::onAck(int command, int result)
{
    const int at = m_expected.indexOf(command);
    if (at < 0)
        return;
    const QString refusal = refusalText(result);
    if (result != MAV_RESULT_ACCEPTED && refusal.isEmpty())
        return;
    const int given = m_given.at(at);
    m_expected.remove(at);
    m_given.remove(at);
    if (!refusal.isEmpty())
        emit refused(refusal, given);
    else
        emit accepted(given);
}

void CommandOutcome::onEnded(int command, int outcome, int, const QString &text)
{
    if (outcome != CommandSender::Unanswered && outcome != CommandSender::LinkClosed)
        return;
    const int at = m_given.indexOf(command);
    if (at < 0)
        return;
    m_expected.remove(at);
    m_given.remove(at);
    emit unanswered(text, command);
}
