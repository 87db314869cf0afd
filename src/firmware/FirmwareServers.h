#pragma once

#include <QString>
#include <QUrl>

// Where firmware comes from: the ArduPilot project's firmware server (manifest
// and one PX4Flow image), the PX4 project's download server, a board maker's
// server, and the maker's software-version catalogue (published versions of
// the product's firmware and of this station). Each is a scheme, a host and a port kept as keyed elements
// of the settings file, read whenever an address is built, checked, warned
// about and defaulted (https on the public hosts). Tests point them at servers
// on 127.0.0.1.
namespace FirmwareServers {

enum Server { ArduPilot, Px4, BoardMaker, SoftwareCatalogue };

// Keys of the settings file elements, per server.
struct Keys {
    const char *scheme;
    const char *host;
    const char *port;
};
Keys keys(Server server);
QString defaultHost(Server server);

// Inactivity limit of every firmware download (manifest and images), in
// milliseconds: a transfer that receives nothing for this long fails.
inline const char *const kTransferTimeoutKey = "firmwareTransferTimeoutMs";
constexpr int kDefaultTransferTimeoutMs = 30000;
constexpr int kMaxTransferTimeoutMs = 600000;

// scheme://host[:port] of the server, without a path.
QUrl baseUrl(Server server);
// The base with the path appended ("/manifest.json.gz").
QUrl url(Server server, const QString &path);
// The same as text, for the firmware tables.
QString urlText(Server server, const QString &path);

int transferTimeoutMs();

// The bearer token of the software-version catalogue. The deployment's
// value replaces the placeholder through the settings file; it is a secret,
// never logged or shown.
inline const char *const kCatalogueTokenKey = "softwareCatalogueToken";
inline const char *const kDefaultCatalogueToken = "00000000-0000-4000-8000-000000000000";
QString catalogueToken();

// A whole number setting within [low, high]; anything else is the fallback,
// with a warning when something was there.
int wholeSetting(const char *key, int fallback, int low, int high);

// The only schemes a download may use.
bool isFetchableScheme(const QString &scheme);

} // namespace FirmwareServers
