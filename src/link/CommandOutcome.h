#pragma once

#include <QObject>
#include <QString>

// A page's view of the ends of the commands it sent: the page names each
// COMMAND_LONG it has just sent through CommandSender (expect(), with the
// command's own number), and that one exchange's end, as the sender judged
// it, becomes accepted(), refused() or unanswered(), once. The vehicle's
// acknowledgements are never read here: an answer to an older command of
// the same number, a duplicate, or one after the sender's bound belongs to
// another exchange or to none, and changes nothing of this page's.
//
// The sender's outcome line already shows every end in words naming the
// command; a page uses these signals to undo what it assumed, or to follow
// with its own step, not to open a second box with the same news.
//
// GUI thread, as the link's dispatcher is.
class CommandOutcome : public QObject
{
    Q_OBJECT
public:
    explicit CommandOutcome(QObject *parent = nullptr);

    Q_INVOKABLE void expect(int command);

signals:
    // All with the command's own number, as given to expect(), for an owner
    // that must undo what it assumed when it sent the command. The words
    // are the sender's, naming the command: for a refusal, the vehicle's
    // answer in words.
    void refused(const QString &message, int command);
    void accepted(int command);
    // The command ended without the vehicle's answer: not answered within
    // the sender's bound, or the link closed first.
    void unanswered(const QString &message, int command);
};
