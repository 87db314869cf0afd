#include "ParamFollowUp.h"

#include <QObject>
#include <QPointer>

#include "MySerialPort.h"
#include "ParamConfirmation.h"
#include "ReadDatabase.h"

namespace {

struct Pending
{
    QString first;
    double sent = 0;
    QVector<ParamWrite::Value> then;
};

QStringList namesOf(const QVector<ParamWrite::Value> &values)
{
    QStringList names;
    for (const ParamWrite::Value &v : values)
        names.append(v.name);
    return names;
}

// One for the process: a follow-up outlives the page that asked for it (the
// operator may leave the page before the vehicle answered).
class Sequencer : public QObject
{
public:
    static Sequencer *instance()
    {
        static Sequencer *s = new Sequencer;
        return s;
    }

    void add(const Pending &p)
    {
        follow(MySerialPort::getInstance());
        drop(p.first);
        m_pending.append(p);
        ParamConfirmation::noteFollowUp(p.first, namesOf(p.then));
    }

    int size() const { return m_pending.size(); }

private:
    // The link of the moment (a test may make a new one): what waits belongs
    // to the link it was written on.
    void follow(MySerialPort *link)
    {
        if (m_link == link)
            return;
        if (m_link)
            m_link->disconnect(this);
        m_pending.clear();
        m_link = link;
        connect(link, &MySerialPort::paramUpdated, this, &Sequencer::onParam);
        connect(link, &MySerialPort::paramWriteUndone, this, [this](const QString &name) { drop(name); });
        connect(link, &MySerialPort::vehicleLinkClosed, this, [this] {
            while (!m_pending.isEmpty())
                drop(m_pending.first().first);
        });
    }

    void onParam(const QString &name, float value)
    {
        for (int i = 0; i < m_pending.size(); ++i) {
            if (m_pending.at(i).first != name)
                continue;
            const Pending p = m_pending.takeAt(i);
            if (ParamConfirmation::echoes(name, p.sent, value)) {
                // Refused as a set (a value the link cannot carry) means
                // nothing went out: the outcome names them as held back.
                if (!ParamWrite::writeAll(m_tables, p.then))
                    ParamConfirmation::noteFollowUpDropped(namesOf(p.then));
            } else {
                // The vehicle's own word on the first: it did not take it.
                ParamConfirmation::noteFollowUpDropped(namesOf(p.then));
            }
            return;
        }
    }

    void drop(const QString &first)
    {
        for (int i = 0; i < m_pending.size(); ++i) {
            if (m_pending.at(i).first == first) {
                const Pending p = m_pending.takeAt(i);
                ParamConfirmation::noteFollowUpDropped(namesOf(p.then));
                return;
            }
        }
    }

    QPointer<MySerialPort> m_link;
    QVector<Pending> m_pending;
    ReadDatabase m_tables;
};

} // namespace

namespace ParamFollowUp {

void writeAfter(const QString &first, double sent, const QVector<ParamWrite::Value> &then)
{
    if (then.isEmpty())
        return;
    Sequencer::instance()->add({first, sent, then});
}

int waiting()
{
    return Sequencer::instance()->size();
}

} // namespace ParamFollowUp
