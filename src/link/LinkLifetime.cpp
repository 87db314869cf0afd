#include "LinkLifetime.h"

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
