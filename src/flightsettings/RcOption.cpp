#include "RcOption.h"

#include <cmath>

#include "ParamWrite.h"
#include "ReadDatabase.h"

namespace RcOption {

QString parameterName(int channel)
{
    return QStringLiteral("RC%1_OPTION").arg(channel);
}

int findChannel(ReadDatabase &tables, int function)
{
    for (int n = kFirstChannel; n <= kLastChannel; ++n) {
        const QString name = parameterName(n);
        tables.readFromDatabase(name);
        // Only this very name's record: a channel the vehicle lacks must
        // never be read as the value looked up before it.
        if (tables.getParamId() != name)
            continue;
        // Compared as a double: a float beyond an int's range has no
        // defined conversion and is no function code anyway.
        if (std::trunc(double(tables.getParamValue())) == double(function))
            return n;
    }
    return -1;
}

void move(ReadDatabase &tables, int function, int channel, float value)
{
    const int holder = findChannel(tables, function);
    QVector<ParamWrite::Value> set;
    if (holder >= kFirstChannel && holder <= kLastChannel)
        set.append({parameterName(holder), 0.0});
    if (channel >= kFirstChannel && channel <= kLastChannel)
        set.append({parameterName(channel), double(value)});
    ParamWrite::writeAll(tables, set);
}

} // namespace RcOption
