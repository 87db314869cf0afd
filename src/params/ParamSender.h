#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

// The one sender of PARAM_SET above the link. What a write may be is judged
// here, with the parameters; the link below only packs the value as the
// vehicle declared it and sends the frame (MavlinkAdapter::sendParamSet):
// - a name the vehicle never reported on this link is refused: nothing is
//   sent, paramWriteRefused() gives the operator's words ("This vehicle does
//   not have: NAME") and the answer is false; no page can write a parameter
//   the vehicle lacks or a name of another firmware;
// - a value the link cannot pack for the parameter's type (a fraction for
//   an integer, a value outside a bytewise vehicle's integer range) is
//   refused and logged.
// Writers never call it directly: ParamWrite judges each write against the
// effects table and the operator's consent first, then sends through here.
// The link's own wish to switch a protection on (strong vibration) comes up
// as a signal and leaves through ParamWrite like any other write.
// Called on the link's thread; a call from another thread is handed over and
// answered true.
class ParamSender : public QObject
{
    Q_OBJECT
public:
    static ParamSender *instance();
    ~ParamSender() override;

    bool send(const QString &name, double value, uint8_t paramType = 0);
    // Whether send() would send this value; the reason of a refusal in *why.
    bool accepts(const QString &name, double value, uint8_t paramType = 0,
                 QString *why = nullptr) const;

signals:
    // A parameter write was refused because the vehicle never reported the
    // name; `message` is the text a page shows.
    void paramWriteRefused(const QString &name, const QString &message);

private:
    explicit ParamSender(QObject *parent = nullptr);
    static QString missingText(const QString &name);
    void enableProtection(const QString &name);

    static ParamSender *s_instance;
};
