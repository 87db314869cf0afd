#pragma once

#include <QObject>

namespace core {

// How the fetch engine may use the tile database and the network.
class AccessMode : public QObject
{
    Q_OBJECT
public:
    enum Types {
        ServerOnly = 0,     // never read or write the database
        ServerAndCache = 1, // database first, network on a miss, received tiles queued for writing
        CacheOnly = 2       // database only; a miss yields no tile
    };
    Q_ENUM(Types)
};

} // namespace core
