#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// A frame the writer did not send (pressed while the vehicle is in doubt,
// held for a proof that failed or named another vehicle, held when the link
// ended) ends in words, told to what it belonged to, so that nothing waits
// for an answer to a frame that never left:
// - a command, a mode change or a request of the vehicle command channel
//   (a backup, the firmware signature's blocks): its wait in the command
//   path ends refused (as the link's loss when the link ended: a
//   calibration then says the link was lost, not that the vehicle refused),
//   named as it was sent (a disarm is a disarm, the backup word a backup),
//   so that a page waiting for its answer ends at once;
// - a parameter write: the Update it belongs to hears that it never left
//   (paramDropped), and the outcome line says it;
// - a file-transfer request: its transfer ends in these words
//   (fileDropped), and the outcome line says it;
// - anything else: the outcome line says it.
// A pure question that only waited behind an action goes with it silently:
// the action's own words say what happened. So does a frame the station
// sent of its own (its clock, a quiet request at a link's opening or after
// writes): the operator never asked for it, and no line, box or wait names
// it. The words name what the operator pressed, never a frame's own name. A disarm or an emergency stop
// that did not leave adds that the pilot's transmitter still reaches the
// vehicle.
//
// The words come from the station's texts by key ("actionRefusedInDoubt",
// "actionNotSentOther", "actionNotSentNoAnswer", "actionNotSentEnded",
// "actionNotSentSilent", "actionNotSentMoved"), each with one place for the frame's name.
// GUI thread, as the writer is.
class UnsentFrames
{
public:
    struct Ends
    {
        // A PARAM_SET of `name` never left; `words` name it.
        std::function<void(const QString &name, const QString &words)> paramDropped;
        // A file-transfer request never left; `words` name it.
        std::function<void(const QString &words)> fileDropped;
    };

    explicit UnsentFrames(Ends ends) : m_ends(std::move(ends)) {}

    // Ends the frame in the words of `key`; `own`: sent by the station of
    // its own (MySerialPort::sendOwnBytes), ended without a word.
    void end(const QByteArray &frame, const char *key, bool own = false) const;
    // A command's wait marked as never sent, ahead of its end (the vehicle
    // it was for is being replaced); nothing for any other frame.
    static void markCommand(const QByteArray &frame, const char *key);

    // What the operator pressed, in words ("disarm", a parameter's name,
    // "firmware backup", "file transfer"); empty for a frame only the
    // station sends of its own (its clock).
    static QString name(const QByteArray &frame);
    // The words it ends in for `key`, with the place for its name.
    static QString words(const QByteArray &frame, const char *key);

private:
    Ends m_ends;
};
