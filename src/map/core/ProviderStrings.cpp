/*
 * Gives each ProviderStrings its starting texts: the built-in service key, the four layer versions
 * and the signing word.
 */
#include "ProviderStrings.h"

namespace core {

const char *const ProviderStrings::kDefaultMapsKey = "Rb8Ktq3WnZx0Lmv_J2pHd7Ys5Ec9Fo1gUk6TiQw";

// Members are per instance, so a change written to one object leaves these defaults in every
// other.
ProviderStrings::ProviderStrings()
    : GoogleMapsKey(QString::fromLatin1(kDefaultMapsKey)),
      VersionGoogleMap(QStringLiteral("m@359")),
      VersionGoogleSatellite(QStringLiteral("698")),
      VersionGoogleLabels(QStringLiteral("h@359")),
      VersionGoogleTerrain(QStringLiteral("t@359,r@359")),
      SignatureWord(QStringLiteral("Galileo"))
{
}

} // namespace core
