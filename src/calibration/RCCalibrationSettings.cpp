/*
 * Writes single radio-input parameters on request, converting each int argument to float and
 * passing it unchanged to ParamWrite with the object's ReadDatabase. One lazily created object
 * serves every caller. Only the safety setting is also kept, for safetyValue().
 */
#include "RCCalibrationSettings.h"

#include <QDebug>

#include "ParamWrite.h"

RCCalibrationSettings *RCCalibrationSettings::s_instance = nullptr;

RCCalibrationSettings *RCCalibrationSettings::instance()
{
    // Created on first use; the destructor resets the pointer so a later call creates a new
    // object.
    if (!s_instance)
        s_instance = new RCCalibrationSettings();
    return s_instance;
}

RCCalibrationSettings::RCCalibrationSettings(QObject *parent) : QObject(parent) {}

RCCalibrationSettings::~RCCalibrationSettings()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

void RCCalibrationSettings::writeParam(const QString &name, int value)
{
    ParamWrite::write(m_params, name, float(value));
}

void RCCalibrationSettings::setRCSafetyEnable(int rcSafetyEnable)
{
    // Stored before the write and whatever it does, so safetyValue() reports the last request, not
    // the vehicle's echo.
    m_safetyValue = rcSafetyEnable;
    writeParam(QStringLiteral("PILOT_THR_BHV"), rcSafetyEnable);
}

void RCCalibrationSettings::setRSSIPWMLowValue(int value)
{
    writeParam(QStringLiteral("RSSI_CHAN_LOW"), value);
}

void RCCalibrationSettings::setRSSIPWMHighValue(int value)
{
    writeParam(QStringLiteral("RSSI_CHAN_HIGH"), value);
}

void RCCalibrationSettings::setRSSIType(int index)
{
    qDebug() << "indexindexindex" << index;
    writeParam(QStringLiteral("RSSI_TYPE"), index);
}

void RCCalibrationSettings::setRSSIChannel(int index)
{
    writeParam(QStringLiteral("RSSI_CHANNEL"), index);
}
