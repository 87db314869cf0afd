/*
 * Holds the operator's consents as a list of records, each tied to one parameter value or command,
 * the effect's words, the vehicle epoch, the "epoch/armed" state text and, for a parameter, the
 * vehicle's reported value text. Give appends a record only when the state still equals askedIn
 * (or none was passed). Holds searches without removing; take first drops records of other epochs,
 * then removes the first exact match. The list is cleared whenever the serial link reports the
 * vehicle link closed.
 */
#include "WriteConsent.h"

#include "MySerialPort.h"

#include <algorithm>

WriteConsent *WriteConsent::s_instance = nullptr;

WriteConsent *WriteConsent::instance()
{
    if (!s_instance)
        s_instance = new WriteConsent();
    return s_instance;
}

// Connects at first instance(), so the serial port singleton must already be obtainable then.
WriteConsent::WriteConsent(QObject *parent) : QObject(parent)
{
    connect(MySerialPort::getInstance(), &MySerialPort::vehicleLinkClosed, this,
            [this] { forget(); });
}

WriteConsent::~WriteConsent()
{
    if (s_instance == this)
        s_instance = nullptr;
}

static int currentEpoch()
{
    return MySerialPort::getInstance()->vehicle().epoch();
}

QString WriteConsent::stateNow()
{
    const MySerialPort *link = MySerialPort::getInstance();
    // For example, epoch 3 and armed flag 1 give "3/1". Comparison is by exact text, so a change
    // in either part is a different state.
    return QStringLiteral("%1/%2").arg(link->vehicle().epoch()).arg(link->armedFlag());
}

static QString heldNow(const QString &name)
{
    // A command has no name and gets a null text, matching the null held value giveCommand stores.
    return name.isEmpty() ? QString() : MySerialPort::getInstance()->reportedValueText(name);
}

bool WriteConsent::giveParam(const QString &name, double value, const QString &effect, const QString &askedIn)
{
    if (name.isEmpty() || effect.isEmpty())
        return false;
    const QString state = stateNow();
    if (!askedIn.isEmpty() && askedIn != state)
        return false;
    // Duplicates are not merged: two identical gives allow two takes.
    m_given.append({name, value, 0, effect, currentEpoch(), state, heldNow(name)});
    return true;
}

bool WriteConsent::giveCommand(int command, const QString &effect, const QString &askedIn)
{
    if (effect.isEmpty())
        return false;
    const QString state = stateNow();
    if (!askedIn.isEmpty() && askedIn != state)
        return false;
    m_given.append({QString(), 0, command, effect, currentEpoch(), state, QString()});
    return true;
}

int WriteConsent::find(const Given &wanted) const
{
    // A consent of an earlier vehicle epoch was given for another vehicle,
    // or for this one before it restarted; one given disarmed is not one
    // for the armed vehicle (nor the reverse); one given for the value the
    // vehicle held is not one for the value another station wrote since.
    const int epoch = currentEpoch();
    const QString state = stateNow();
    // The stored epoch, state and held value are compared with the current ones, never with those
    // in `wanted`, which callers leave empty. Values compare with exact double equality.
    const QString held = heldNow(wanted.name);
    for (int i = 0; i < m_given.size(); ++i) {
        const Given &g = m_given.at(i);
        if (g.epoch == epoch && g.state == state && g.held == held && g.name == wanted.name
            && g.value == wanted.value && g.command == wanted.command && g.effect == wanted.effect)
            return i;
    }
    return -1;
}

bool WriteConsent::take(const Given &wanted)
{
    const int epoch = currentEpoch();
    // Purging here keeps dead consents from piling up. find already rejects them, so this does not
    // change which record matches.
    m_given.erase(std::remove_if(m_given.begin(), m_given.end(),
                                 [epoch](const Given &g) { return g.epoch != epoch; }),
                  m_given.end());
    const int at = find(wanted);
    if (at < 0)
        return false;
    m_given.removeAt(at);
    return true;
}

bool WriteConsent::holdsParam(const QString &name, double value, const QString &effect) const
{
    return find({name, value, 0, effect, 0, {}, {}}) >= 0;
}

bool WriteConsent::holdsCommand(int command, const QString &effect) const
{
    return find({QString(), 0, command, effect, 0, {}, {}}) >= 0;
}

bool WriteConsent::takeParam(const QString &name, double value, const QString &effect)
{
    return take({name, value, 0, effect, 0, {}, {}});
}

bool WriteConsent::takeCommand(int command, const QString &effect)
{
    return take({QString(), 0, command, effect, 0, {}, {}});
}
