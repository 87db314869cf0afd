#include "ReportedParams.h"

#include <skyhold/mavlink.h>

#include "MySerialPort.h"

namespace ReportedParams {

void ensureRecording()
{
}

bool value(const QString &name, double *value)
{
    const QString text = MySerialPort::getInstance()->reportedParams().valueText(name);
    if (text.isNull())
        return false;
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok)
        return false;
    *value = v;
    return true;
}

int type(const QString &name)
{
    return MySerialPort::getInstance()->reportedParams().type(name);
}

bool holdsWholeNumbers(const QString &name)
{
    switch (type(name)) {
    case MAV_PARAM_TYPE_UINT8:
    case MAV_PARAM_TYPE_INT8:
    case MAV_PARAM_TYPE_UINT16:
    case MAV_PARAM_TYPE_INT16:
    case MAV_PARAM_TYPE_UINT32:
    case MAV_PARAM_TYPE_INT32:
    case MAV_PARAM_TYPE_UINT64:
    case MAV_PARAM_TYPE_INT64:
        return true;
    default:
        return false;
    }
}

} // namespace ReportedParams
