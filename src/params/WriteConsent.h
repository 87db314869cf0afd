#pragma once

#include <QObject>
#include <QString>
#include <QVector>

// The operator's yes to a write whose effect needs it: given by the question
// that named the effect, taken by the one sender that would carry it out
// (ParamSender; the command path below, through the judgement it is given at
// start-up, WriteEffects::commandRefusal).
// A consent holds what it was given for and nothing more:
// - one write: a parameter name and its value exactly, or a command number;
// - the effect in the words the question named (judged at the click); the
//   sender judges the effect again when the write leaves and takes the
//   consent only when the words are still the same, so a value another
//   station changed meanwhile (a function moved onto the channel) needs a
//   new question;
// - the vehicle's state the question was answered in (stateNow(): the
//   vehicle model's epoch, so a link end, a reboot or another vehicle ends
//   it, and whether it is armed) and, for a parameter, the value the
//   vehicle held for the name then: a change of either between the answer
//   and the send (armed by another station, the value written by another)
//   voids it, and the sender asks again. A page passes the state its
//   question was shown in (askedIn): a change between the question and the
//   Yes gives no consent at all.
// A consent is used once. Consents not taken are dropped with the link.
// GUI thread, as the senders are.
class WriteConsent : public QObject
{
    Q_OBJECT
public:
    static WriteConsent *instance();
    ~WriteConsent() override;

    // The state a consent is bound to, as it stands now.
    static QString stateNow();
    // False when the state moved on since `askedIn` (nothing given).
    bool giveParam(const QString &name, double value, const QString &effect,
                   const QString &askedIn = QString());
    bool giveCommand(int command, const QString &effect, const QString &askedIn = QString());
    // Whether a consent matches; a match is used up.
    bool takeParam(const QString &name, double value, const QString &effect);
    bool takeCommand(int command, const QString &effect);
    // Whether one would match, without using it.
    bool holdsParam(const QString &name, double value, const QString &effect) const;
    bool holdsCommand(int command, const QString &effect) const;
    void forget() { m_given.clear(); }

private:
    explicit WriteConsent(QObject *parent = nullptr);
    struct Given
    {
        QString name;  // empty for a command
        double value = 0;
        int command = 0;
        QString effect;
        int epoch = 0;
        QString state;
        // The vehicle's reported value of the name at the answer (null for
        // a command).
        QString held;
    };
    int find(const Given &wanted) const;
    bool take(const Given &wanted);

    static WriteConsent *s_instance;
    QVector<Given> m_given;
};
