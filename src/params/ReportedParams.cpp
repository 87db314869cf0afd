/*
 * Reads the vehicle's reported values and types from the link manager's record. The value is
 * parsed from its text, the type is passed through, and holdsWholeNumbers combines the type with
 * the codec's integer test.
 */
#include "ReportedParams.h"

#include "MySerialPort.h"
#include "ParamValueCodec.h"

namespace ReportedParams {

void ensureRecording()
{
}

bool value(const QString &name, double *value)
{
    const QString text = MySerialPort::getInstance()->reportedParams().valueText(name);
    // A null text means no report on this link. Text that does not parse as a number is also
    // treated as no report.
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
    const int t = type(name);
    // The -1 check comes before the cast, which would otherwise turn -1 into 255.
    return t >= 0 && ParamValueCodec::isIntegerType(uint8_t(t));
}

} // namespace ReportedParams
