#pragma once

#include <QString>

namespace core {

// A reverse-geocoding result: the address text and the service's accuracy
// (-1 when the answer gave none).
struct PlacemarkRecord
{
    QString address;
    int accuracy = -1;
};

} // namespace core
