#pragma once

#include <QObject>
#include <QString>

#include <functional>

// What a write would take from a function the vehicle has elsewhere: the one
// judgement every page asks before it puts a function on a radio channel
// (RCn_OPTION) or an output (SERVOn_FUNCTION), so that no page takes a
// gimbal's channel, a stick or a motor's output without the operator having
// read what goes.
//
// A write of `value` to a channel's option takes:
// - the function the channel holds now, when that is neither 0 nor `value`;
// - a stick, when the vehicle maps roll, pitch, throttle or yaw to the
//   channel (RCMAP_*): a switch function there acts on every stick move;
// - the page's own function, when `value` is typed by hand and is another
//   function than the page's (0, no function, is always the page's to write).
// A write of `value` to an output's function takes the function it drives
// now, when that is neither 0 nor `value`.
//
// Judged from the vehicle's own reports at the moment of the call (a page
// asks at the click, never from what it read when it opened); a name the
// vehicle never reported takes nothing. The answers are the losses in words,
// one a line, empty when nothing is lost. Names of radio functions come from
// RcOptionMeanings, of output functions from the vehicle's parameter
// documentation (the number alone where it has none). GUI thread.
class ResourceClaims : public QObject
{
    Q_OBJECT
public:
    static ResourceClaims *instance();
    ~ResourceClaims() override;

    // The vehicle's reported value of a name; false when it reported none.
    using Lookup = std::function<bool(const QString &name, double *value)>;

    Q_INVOKABLE QString optionLoss(int channel, double value, int ownFunction) const;
    Q_INVOKABLE QString outputLoss(int output, double value) const;
    // The losses, then the question whether to send all the same.
    Q_INVOKABLE QString question(const QString &losses) const;

    // The same judgements over any record of values (tests, tools).
    static QString optionLoss(const Lookup &lookup, int channel, double value, int ownFunction);
    static QString outputLoss(const Lookup &lookup, int output, double value);

private:
    explicit ResourceClaims(QObject *parent = nullptr);
    static ResourceClaims *s_instance;
};
