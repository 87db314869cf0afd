#pragma once

#include <QObject>
#include <QString>
#include <QVector>

// A page's view of the answers to the commands it sent: the page names each
// COMMAND_LONG it sends (expect(), with the command's own number; the
// vehicle's acknowledgement is matched with the number as sent, offset
// included), and the first COMMAND_ACK of that command that refuses it
// (temporarily rejected, denied, unsupported, failed) becomes refused() with
// the refusal in plain words, once. An accepted command is told by
// accepted(), for a page that says so only once the vehicle answered; any
// other result (in progress, cancelled) leaves the command expected. Only
// acknowledgements of commands this object was told about count, so a page
// never shows another page's refusal. A command that ends without an answer
// (CommandSender's bound, or the link closing) becomes unanswered().
//
// GUI thread, as the link's dispatcher is.
class CommandOutcome : public QObject
{
    Q_OBJECT
public:
    explicit CommandOutcome(QObject *parent = nullptr);

    Q_INVOKABLE void expect(int command);
    // The plain words for a MAV_RESULT that refuses a command; empty for one
    // that does not.
    static QString refusalText(int result);

signals:
    // Both with the command's own number, as given to expect(), for an owner
    // that must undo what it assumed when it sent the command.
    void refused(const QString &message, int command);
    void accepted(int command);
    // The command ended without the vehicle's answer: not answered within
    // the sender's bound, or the link closed first. The words name it.
    void unanswered(const QString &message, int command);

private:
    void onAck(int command, int result);
    void onEnded(int command, int outcome, int result, const QString &text);

    QVector<int> m_expected; // numbers as sent
    QVector<int> m_given;    // the same, as given to expect()
};
