#include "AirFrame.h"

#include <cmath>

#include "ParamWrite.h"

AirFrame::AirFrame(QObject *parent)
    : QObject(parent)
{
}

void AirFrame::setAirframeClass(float paramValue, bool sendMavMsg)
{
    const QString name = QStringLiteral("FRAME_CLASS");
    if (sendMavMsg) {
        ParamWrite::write(m_parameters, name, paramValue);
        return;
    }
    // The tables alone, under the same rule as a write: no value that is no
    // number.
    if (std::isfinite(paramValue))
        m_parameters.updateValueInDatabase(name, paramValue);
}

void AirFrame::setAirframeClass(float paramValue)
{
    setAirframeClass(paramValue, false);
}

void AirFrame::setAirframeType(float paramValue)
{
    ParamWrite::write(m_parameters, QStringLiteral("FRAME_TYPE"), paramValue);
}
