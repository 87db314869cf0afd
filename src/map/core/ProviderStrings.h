#pragma once

#include <QString>

namespace core {

// Fixed texts of the map service: layer versions, the service key and the word
// whose leading letters sign a tile URL. The URL factory reads and writes them.
class ProviderStrings
{
public:
    ProviderStrings();

    // The built-in service key; the geocoder key setting defaults to it.
    static const char *const kDefaultMapsKey;

    QString GoogleMapsKey;
    QString VersionGoogleMap;
    QString VersionGoogleSatellite;
    QString VersionGoogleLabels;
    QString VersionGoogleTerrain;
    QString SignatureWord;
};

} // namespace core
