/*
 * Decides from the parameter tables whether each sensor calibration is still due. Each check opens
 * its own ReadDatabase, reads names through parameterOrZero, and compares with isZero, so a NaN
 * counts as set. compassSetupNeeded builds on compassState for slots 1 to 3.
 */
#include "SensorsComponent.h"

#include "ReadDatabase.h"

#include <QDebug>

#include <cmath>

namespace {

// NaN is "different from 0" in every test, equality included.
bool isZero(float v)
{
    return !std::isnan(v) && v == 0.0f;
}

} // namespace

SensorsComponent::SensorsComponent(QObject *parent) : QObject(parent) {}

SensorsComponent::~SensorsComponent() = default;

float SensorsComponent::parameterOrZero(ReadDatabase &reader, const QString &name)
{
    reader.readFromDatabase(name);
    // Judge only the record of this very name: a missing parameter must never
    // be read as the value of the one looked up before it.
    return reader.getParamId() == name ? reader.getParamValue() : 0.0f;
}

int SensorsComponent::compassState(int slot) const
{
    // One row per slot, read in order: the device id, the use flag, then the X, Y and Z offsets.
    static const char *const kNames[3][5] = {
        {"COMPASS_DEV_ID", "COMPASS_USE", "COMPASS_OFS_X", "COMPASS_OFS_Y", "COMPASS_OFS_Z"},
        {"COMPASS_DEV_ID2", "COMPASS_USE2", "COMPASS_OFS2_X", "COMPASS_OFS2_Y", "COMPASS_OFS2_Z"},
        {"COMPASS_DEV_ID3", "COMPASS_USE3", "COMPASS_OFS3_X", "COMPASS_OFS3_Y", "COMPASS_OFS3_Z"},
    };
    if (slot < 1 || slot > 3)
        return CompassAbsent;
    const char *const *names = kNames[slot - 1];
    ReadDatabase reader;
    // The device id is judged first, so a missing compass whose use flag is also 0 reads as
    // CompassAbsent, not CompassNotUsed.
    if (isZero(parameterOrZero(reader, QString::fromLatin1(names[0]))))
        return CompassAbsent;
    if (isZero(parameterOrZero(reader, QString::fromLatin1(names[1]))))
        return CompassNotUsed;
    // One zero offset is enough: offsets (12, 0, -5) give CompassNeedsCalibration.
    for (int a = 0; a < 3; ++a) {
        if (isZero(parameterOrZero(reader, QString::fromLatin1(names[2 + a]))))
            return CompassNeedsCalibration;
    }
    return CompassCalibrated;
}

bool SensorsComponent::compassSetupNeeded() const
{
    bool anyCalibrated = false;
    // Slots reading Calibrated, NotUsed and Absent give false; three Absent slots give true; a
    // NeedsCalibration slot returns true at once.
    for (int slot = 1; slot <= 3; ++slot) {
        const int state = compassState(slot);
        if (state == CompassNeedsCalibration)
            return true;
        anyCalibrated = anyCalibrated || state == CompassCalibrated;
    }
    return !anyCalibrated;
}

bool SensorsComponent::accelSetupNeeded() const
{
    ReadDatabase reader;
    const float x = parameterOrZero(reader, QStringLiteral("INS_ACCOFFS_X"));
    const float y = parameterOrZero(reader, QStringLiteral("INS_ACCOFFS_Y"));
    const float z = parameterOrZero(reader, QStringLiteral("INS_ACCOFFS_Z"));
    // All three must be exactly 0: offsets (0, 0, 0.01) count as calibrated.
    return isZero(x) && isZero(y) && isZero(z);
}

bool SensorsComponent::levelHorizonSetupNeeded() const
{
    ReadDatabase reader;
    // A missing PITCH reads 0 and so counts toward levelling; PITCH 1.5 with ROLL -3 gives false.
    const double pitch = parameterOrZero(reader, QStringLiteral("PITCH"));
    const double roll = parameterOrZero(reader, QStringLiteral("ROLL"));
    qDebug() << "pitch" << pitch << "roll" << roll;
    // NaN compares false: a value that is not a number needs no levelling.
    return std::fabs(pitch) < 2.0 && std::fabs(roll) < 2.0;
}

bool SensorsComponent::pressureSetupNeeded() const
{
    ReadDatabase reader;
    // A vehicle without PRESSURE_OFFSET reads 0 here and is reported as needing setup.
    return isZero(parameterOrZero(reader, QStringLiteral("PRESSURE_OFFSET")));
}
