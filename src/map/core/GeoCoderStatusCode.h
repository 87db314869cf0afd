#pragma once

#include <QObject>

namespace core {

// Status of a geocoder answer: the number that leads it, or Unknow when none
// was read. Two names share 601.
class GeoCoderStatusCode : public QObject
{
    Q_OBJECT
public:
    enum Types {
        Unknow = -1,
        G_GEO_SUCCESS = 200,
        G_GEO_BAD_REQUEST = 400,
        G_GEO_SERVER_ERROR = 500,
        G_GEO_MISSING_QUERY = 601,
        G_GEO_MISSING_ADDRESS = 601,
        G_GEO_UNKNOWN_ADDRESS = 602,
        G_GEO_UNAVAILABLE_ADDRESS = 603,
        G_GEO_UNKNOWN_DIRECTIONS = 604,
        G_GEO_BAD_KEY = 610,
        G_GEO_TOO_MANY_QUERIES = 620
    };
    Q_ENUM(Types)
};

} // namespace core
