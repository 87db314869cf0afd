#pragma once

#include <QObject>
#include <QString>
#include <QVector>

// The operator's yes to a write whose effect needs it: given by the question
// that named the effect, taken by the one sender that would carry it out.
// A consent holds what it was given for and nothing more:
// - one write: a parameter name and its value exactly, or a command number;
// - the effect in the words the question named (judged at the click); the
//   sender judges the effect again when the write leaves and takes the
//   consent only when the words are still the same, so a value another
//   station changed meanwhile (a function moved onto the channel) needs a
//   new question;
// - the vehicle of the link at the click, by its epoch: a link end, a
//   reboot or another vehicle ends it.
// A consent is used once. Consents not taken are dropped with the link.
// GUI thread, as the senders are.
class WriteConsent : public QObject
{
    Q_OBJECT
public:
    static WriteConsent *instance();
    ~WriteConsent() override;

    void giveParam(const QString &name, double value, const QString &effect);
    void giveCommand(int command, const QString &effect);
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
    };
    int find(const Given &wanted) const;
    bool take(const Given &wanted);

    static WriteConsent *s_instance;
    QVector<Given> m_given;
};
