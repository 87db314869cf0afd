#include "ServerApiConfig.h"

ServerApiConfig *ServerApiConfig::instance()
{
    // Lives until the process ends; nothing owns it but the process.
    static ServerApiConfig config;
    return &config;
}

ServerApiConfig::ServerApiConfig()
    : m_oemHost(QString::fromLatin1(kDefaultOemHost))
{
}

QString ServerApiConfig::oemHost() const
{
    return m_oemHost;
}
