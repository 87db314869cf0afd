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

bool writeChoice(ReadDatabase &tables, const QString &name, const QVector<int> &table, int index,
                 Choice *choice)
{
    if (index >= 0 && index < table.size() && table.at(index) != kNoCode)
        *choice = table.at(index);
    if (!choice->has_value())
        return false;
    return write(tables, name, double(**choice));
}

} // namespace ParamWrite
