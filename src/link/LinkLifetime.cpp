#include "LinkLifetime.h"

#include "LocalStrings.h"
#include "ParamValueCodec.h"

LinkLifetime *LinkLifetime::s_instance = nullptr;

LinkLifetime *LinkLifetime::getInstance()
{
    if (!s_instance)
        s_instance = new LinkLifetime();
    return s_instance;
}

LinkLifetime::LinkLifetime(QObject *parent) : QObject(parent) {}

LinkLifetime::~LinkLifetime()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void LinkLifetime::begin()
{
    // A link that opens over one still open (a reconnect without a close)
    // is a new lifetime all the same.
    ++m_token;
    m_open = true;
    m_doubtWords.clear();
    emit changed();
    emit began();
}

void LinkLifetime::end(const QString &words, EndReason reason)
{
    m_endWords = words;
    m_doubtWords.clear();
    m_endReason = reason;
    // Each closing moves the token on, also a failed opening's: a question
    // asked while no link was open never holds either.
    ++m_token;
    const bool wasOpen = m_open;
    m_open = false;
    // The next vehicle's state is its own, from its first heartbeat.
    m_armed = -1;
    emit changed();
    if (wasOpen)
        emit ended();
}

void LinkLifetime::doubt(const QString &words)
{
    if (m_doubtWords == words)
        return;
    m_doubtWords = words;
    emit changed();
}

void LinkLifetime::setArmed(int armed)
{
    if (armed == m_armed)
        return;
    m_armed = armed;
    emit armedChanged();
}

void LinkLifetime::noteReported(const QString &name)
{
    emit reported(name);
}

LinkLifetimeAttached *LinkLifetime::qmlAttachedProperties(QObject *object)
{
    return new LinkLifetimeAttached(object);
}

LinkLifetimeAttached::LinkLifetimeAttached(QObject *parent) : QObject(parent)
{
    LinkLifetime *lifetime = LinkLifetime::getInstance();
    connect(lifetime, &LinkLifetime::began, this, &LinkLifetimeAttached::began);
    connect(lifetime, &LinkLifetime::ended, this, &LinkLifetimeAttached::ended);
    connect(lifetime, &LinkLifetime::changed, this, &LinkLifetimeAttached::changed);
    connect(lifetime, &LinkLifetime::armedChanged, this, [this] {
        judge(QString());
        emit armedChanged();
    });
    connect(lifetime, &LinkLifetime::reported, this, &LinkLifetimeAttached::judge);
}

void LinkLifetimeAttached::ask(const QStringList &names)
{
    LinkLifetime *lifetime = LinkLifetime::getInstance();
    m_asking = true;
    m_askedArmed = lifetime->armed();
    m_askedNames = names;
    m_askedValues.clear();
    for (const QString &name : names)
        m_askedValues.append(lifetime->reportedValue(name));
    if (!m_moved.isEmpty()) {
        m_moved.clear();
        emit moved();
    }
}

void LinkLifetimeAttached::unask()
{
    m_asking = false;
    m_askedNames.clear();
    m_askedValues.clear();
    m_moved.clear();
}

void LinkLifetimeAttached::judge(const QString &name)
{
    // The link's own end says its words (ended); only a change of the
    // vehicle on a link that holds is judged here.
    if (!m_asking || !m_moved.isEmpty())
        return;
    LinkLifetime *lifetime = LinkLifetime::getInstance();
    LocalStrings *strings = LocalStrings::getInstance();
    const int armed = lifetime->armed();
    if (name.isEmpty()) {
        if (armed == m_askedArmed || armed < 0)
            return;
        m_moved = strings->getLocalTextValue(armed == 1 ? QStringLiteral("questionVehicleArmed")
                                                         : QStringLiteral("questionVehicleDisarmed"));
        emit moved();
        return;
    }
    const int at = m_askedNames.indexOf(name);
    if (at < 0)
        return;
    const QString now = lifetime->reportedValue(name);
    if (now == m_askedValues.at(at))
        return;
    // Said as the parameter carries it: the table's 12.80000019 is 12.8.
    bool number = false;
    const double value = now.toDouble(&number);
    m_moved = strings->getLocalTextValue(QStringLiteral("questionValueMoved"))
                  .arg(name, number ? ParamValueCodec::text(value) : now);
    emit moved();
}

void LinkLifetimeAttached::join()
{
    LinkLifetime *lifetime = LinkLifetime::getInstance();
    m_joined = lifetime->isOpen() ? lifetime->token() : -1;
    emit changed();
}

void LinkLifetimeAttached::leave()
{
    m_joined = -1;
    emit changed();
}
