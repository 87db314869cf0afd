#include "ParamWrite.h"

#include <QDebug>

#include <cmath>

#include "MavlinkAdapter.h"
#include "ReadDatabase.h"

namespace ParamWrite {

bool write(ReadDatabase &tables, const QString &name, double value, uint8_t type)
{
    if (!std::isfinite(value)) {
        qWarning() << "Parameter not written, its value is no number:" << name << value;
        return false;
    }
    if (!MavlinkAdapter::getInstance()->sendMavlinkMessage(name, value, type))
        return false;
    tables.updateValueInDatabase(name, value);
    return true;
}

} // namespace ParamWrite
