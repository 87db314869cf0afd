#pragma once

#include <QString>

// The one place that knows where the maker's cloud service lives. A plain
// object: building it only fills texts, it never touches the network.
class ServerApiConfig
{
public:
    // Host of the cloud service unless configured otherwise; also the
    // application's organisation domain.
    static constexpr const char *kDefaultOemHost = "cloud.skyhold.example";

    static ServerApiConfig *instance();

    QString oemHost() const;

private:
    ServerApiConfig();
    ServerApiConfig(const ServerApiConfig &) = delete;
    ServerApiConfig &operator=(const ServerApiConfig &) = delete;

    QString m_oemHost;
};
