#include "CompassSensorParameters.h"

#include <QRegularExpression>

#include <cmath>

#include "ParamWrite.h"

namespace {

const char *const kDevId[3] = {"COMPASS_DEV_ID", "COMPASS_DEV_ID2", "COMPASS_DEV_ID3"};
const char *const kPrio[3] = {"COMPASS_PRIO1_ID", "COMPASS_PRIO2_ID", "COMPASS_PRIO3_ID"};

// NaN is not zero here: a value that is not a number says a compass is there.
bool isZero(float v)
{
    return !std::isnan(v) && v == 0.0f;
}

} // namespace

constexpr int CompassSensorParameters::kFitnessList[4];

CompassSensorParameters *CompassSensorParameters::s_instance = nullptr;

CompassSensorParameters *CompassSensorParameters::instance()
{
    if (!s_instance)
        s_instance = new CompassSensorParameters();
    return s_instance;
}

CompassSensorParameters::CompassSensorParameters(QObject *parent)
    : QObject(parent)
{
}

CompassSensorParameters::~CompassSensorParameters()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

void CompassSensorParameters::writeParameter(const QString &name, float value)
{
    ParamWrite::write(m_reader, name, value);
}

float CompassSensorParameters::readParameter(const QString &name)
{
    m_reader.readFromDatabase(name);
    // The accessor's record for a missing name is empty; the name check keeps
    // the rule "missing reads 0" whatever the accessor keeps.
    return m_reader.getParamId() == name ? m_reader.getParamValue() : 0.0f;
}

void CompassSensorParameters::copyParameter(const QString &source, const QString &target)
{
    writeParameter(target, readParameter(source));
}

void CompassSensorParameters::getUpdatedCompassSensorParameters()
{
    m_declination = static_cast<double>(readParameter(QStringLiteral("COMPASS_DEC")));
    const float fit = readParameter(QStringLiteral("COMPASS_CAL_FIT"));
    // A value beyond int (or NaN) would make the conversion undefined.
    m_fitness = std::isfinite(fit) && std::fabs(fit) < 2.0e9f ? static_cast<int>(fit) : 0;
}

void CompassSensorParameters::setCompassDeclinationAngle(double value)
{
    m_declination = value;
    writeParameter(QStringLiteral("COMPASS_DEC"), static_cast<float>(value));
}

int CompassSensorParameters::getCompassFitnessIndex() const
{
    for (int i = 0; i < 4; ++i) {
        if (kFitnessList[i] == m_fitness)
            return i;
    }
    return 0;
}

void CompassSensorParameters::setCompassFitnessIndex(int index)
{
    if (index >= 0 && index < 4)
        m_fitness = kFitnessList[index];
    writeParameter(QStringLiteral("COMPASS_CAL_FIT"), static_cast<float>(m_fitness));
}

void CompassSensorParameters::setCompassDevID1(float value)
{
    writeParameter(QString::fromLatin1(kDevId[0]), value);
}

void CompassSensorParameters::setCompassDevID2(float value)
{
    writeParameter(QString::fromLatin1(kDevId[1]), value);
}

void CompassSensorParameters::setCompassDevID3(float value)
{
    writeParameter(QString::fromLatin1(kDevId[2]), value);
}

void CompassSensorParameters::setCompassOffset1(float x, float y, float z)
{
    writeParameter(QStringLiteral("COMPASS_OFS_X"), x);
    writeParameter(QStringLiteral("COMPASS_OFS_Y"), y);
    writeParameter(QStringLiteral("COMPASS_OFS_Z"), z);
}

void CompassSensorParameters::setCompassOffset2(float x, float y, float z)
{
    writeParameter(QStringLiteral("COMPASS_OFS2_X"), x);
    writeParameter(QStringLiteral("COMPASS_OFS2_Y"), y);
    writeParameter(QStringLiteral("COMPASS_OFS2_Z"), z);
}

void CompassSensorParameters::setCompassOffset3(float x, float y, float z)
{
    writeParameter(QStringLiteral("COMPASS_OFS3_X"), x);
    writeParameter(QStringLiteral("COMPASS_OFS3_Y"), y);
    writeParameter(QStringLiteral("COMPASS_OFS3_Z"), z);
}

bool CompassSensorParameters::setCompassSlotParameter(const QString &name, double value)
{
    static const QRegularExpression slotName(
        QStringLiteral("^COMPASS_(DEV_ID[23]?|OFS[23]?_[XYZ])$"));
    if (!slotName.match(name).hasMatch())
        return false;
    return ParamWrite::write(m_reader, name, value);
}

void CompassSensorParameters::setCompassPriority(int position, int direction)
{
    // Device-id order (indexes into kDevId) for P1, P2, P3.
    int order[3];
    const bool towardsFirst = direction == 1;
    if ((towardsFirst && position == 1) || (!towardsFirst && position == 0)) {
        order[0] = 1; order[1] = 0; order[2] = 2;
    } else if ((towardsFirst && position == 2) || (!towardsFirst && position == 1)) {
        order[0] = 0; order[1] = 2; order[2] = 1;
    } else {
        return;
    }
    for (int p = 0; p < 3; ++p)
        copyParameter(QString::fromLatin1(kDevId[order[p]]), QString::fromLatin1(kPrio[p]));
}

void CompassSensorParameters::adjustCompassPriorityIfDevId1IsZero()
{
    const float d1 = readParameter(QString::fromLatin1(kDevId[0]));
    const float d2 = readParameter(QString::fromLatin1(kDevId[1]));
    if (isZero(d1) && !isZero(d2)) {
        copyParameter(QString::fromLatin1(kDevId[2]), QString::fromLatin1(kPrio[0]));
        copyParameter(QString::fromLatin1(kDevId[0]), QString::fromLatin1(kPrio[2]));
    } else if (!isZero(d1) && isZero(d2)) {
        copyParameter(QString::fromLatin1(kDevId[2]), QString::fromLatin1(kPrio[1]));
        copyParameter(QString::fromLatin1(kDevId[1]), QString::fromLatin1(kPrio[2]));
    } else {
        return;
    }
    emit priorityChanged();
}
