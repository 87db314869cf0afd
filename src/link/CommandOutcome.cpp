#include "CommandOutcome.h"

#include "CommandSender.h"

CommandOutcome::CommandOutcome(QObject *parent) : QObject(parent) {}

void CommandOutcome::expect(int command)
{
    CommandSender::instance()->whenLatestEnded(
        command, this, [this, command](int outcome, int, const QString &text) {
            switch (outcome) {
            case CommandSender::Accepted:
                emit accepted(command);
                break;
            case CommandSender::Refused:
                emit refused(text, command);
                break;
            default:
                emit unanswered(text, command);
                break;
            }
        });
}
