#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

#include <cstdint>

#include "WriteEffects.h"

class MySerialPort;

// The one sender of PARAM_SET above the link. What a write may be is judged
// here, at the moment it leaves, with the parameters; the link below only
// packs the value as the vehicle declared it and sends the frame
// (MavlinkAdapter::sendParamSet):
// - a name the vehicle never reported on this link is refused: nothing is
//   sent, paramWriteRefused() gives the operator's words ("This vehicle does
//   not have: NAME") and the answer is false; no page can write a parameter
//   the vehicle lacks or a name of another firmware;
// - a value the link cannot pack for the parameter's type (a fraction for
//   an integer, a value outside a bytewise vehicle's integer range) is
//   refused and logged;
// - the write's effect (WriteEffects), judged against the vehicle's own
//   value of the name and, for the other names, the values a set (an
//   Update, a file) is about to give (a file's rows, which leave one by
//   one and are asked about once at its end, also as the file may stand
//   after that answer, Yes or No: WriteEffects::ofRow): a broken order never leaves; an
//   effect that needs the operator's consent leaves only with a consent to
//   that very effect, given for this vehicle, these values and this state
//   (WriteConsent), and is used up. Without one the write is held for the
//   station's question (WriteEffectsModel::hold), said once, as a
//   question. A page's own question is one way to get the consent, never a
//   way around this judgement: every writer comes through here.
// - every write that leaves is noted, and its echo writes its row in the
//   action log (ParamEchoRows::changeRow: the value before, the value the
//   vehicle confirmed, the consent that sent it), whatever sent it; a write
//   the vehicle ignores, answers with another value, or whose wait ends,
//   writes none.
// Writers call it through ParamWrite, which shows the written value in the
// tables and tells the Update it belongs to. The link's own wish to switch
// a protection on (strong vibration) comes up as a signal and leaves
// through ParamWrite like any other write.
// Called on the link's thread; a call from another thread is handed over and
// answered true.
class ParamSender : public QObject
{
    Q_OBJECT
public:
    static ParamSender *instance();
    ~ParamSender() override;

    // `others`: what the other names stand at for this write (a set's
    // values); the vehicle's values with the pending set when empty.
    // `askWhenHeld`: a write held for want of a consent is asked about on
    // its own (false: the caller asks for its whole set).
    // `rows`: the write is a row of a set that leaves row by row (a file),
    // judged as WriteEffects::ofRow judges it; `others` is then unused.
    bool send(const QString &name, double value, uint8_t paramType = 0,
              const WriteEffects::Lookup &others = WriteEffects::Lookup(), bool askWhenHeld = true,
              const WriteEffects::RowSet *rows = nullptr);
    // Whether send() would pack this value; the reason of a refusal in *why.
    bool accepts(const QString &name, double value, uint8_t paramType = 0,
                 QString *why = nullptr) const;
    // The effect of the write as it would leave now.
    static WriteEffects::Effect effectOf(const QString &name, double value,
                                         const WriteEffects::Lookup &others = WriteEffects::Lookup());
    // Whether a write of this effect may leave now: never with a broken
    // order; with a consent to the very effect when it needs one (`take`
    // uses it up). A write kept back is said: in the log, in the Update it
    // belongs to, and to the pages (WriteEffectsModel::writeHeld); a broken
    // order also on the station's outcome line, as no question follows it.
    bool admits(const QString &name, double value, const WriteEffects::Effect &effect, bool take);

signals:
    // A parameter write was refused because the vehicle never reported the
    // name; `message` is the text a page shows.
    void paramWriteRefused(const QString &name, const QString &message);

private:
    explicit ParamSender(QObject *parent = nullptr);
    static QString missingText(const QString &name);
    void enableProtection(const QString &name);
    void onReported(const QString &name, float value);
    void followLink(MySerialPort *link);

    // The writes awaiting their echo, for the action log.
    struct Sent
    {
        double value = 0;
        QString before;
        QString consent;
    };
    QHash<QString, QVector<Sent>> m_sent;
    QPointer<MySerialPort> m_echoLink;
    static ParamSender *s_instance;
};
