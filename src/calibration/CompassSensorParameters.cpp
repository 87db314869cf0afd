/*
 * Reads and writes the compass parameters the pages set, through a ReadDatabase accessor and
 * ParamWrite, and builds the compass priority view from values the vehicle reported. Declination
 * and fitness are read into members by getUpdatedCompassSensorParameters and sent back by their
 * setters, while device ids and offsets go out one name per write. places() is the common base:
 * priorityOrder, compassRows and setCompassPriority all start from it, and moveShownCompass lets a
 * move through only when the page's order still matches. Priority changes go out as one set
 * through ParamWrite::writeAll, and WriteEffects explains a refused set. The single instance is
 * made on first use and forgotten when it is destroyed.
 */
#include "CompassSensorParameters.h"

#include "LocalStrings.h"

#include <QRegularExpression>
#include <QVariantMap>

#include <cmath>
#include <utility>

#include "ParamWrite.h"
#include "ReportedParams.h"
#include "WriteEffects.h"

namespace {

// Index 0..2 is the first, second and third compass slot in kDevId, and the priority place in
// kPrio, with place 0 the primary.
const char *const kDevId[3] = {"COMPASS_DEV_ID", "COMPASS_DEV_ID2", "COMPASS_DEV_ID3"};
const char *const kPrio[3] = {"COMPASS_PRIO1_ID", "COMPASS_PRIO2_ID", "COMPASS_PRIO3_ID"};

// NaN is not zero here: a value that is not a number says a compass is there.
bool isZero(float v)
{
    return !std::isnan(v) && v == 0.0f;
}

} // namespace

// Gives the in-class constexpr array its storage, which the indexing in the fitness getter and
// setter needs under language versions where such members are not implicitly inline.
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
    // A linear search: a stored fitness of 16 gives index 2, while 12 (not in the list) gives 0,
    // the same as 4.
    for (int i = 0; i < 4; ++i) {
        if (kFitnessList[i] == m_fitness)
            return i;
    }
    return 0;
}

void CompassSensorParameters::setCompassFitnessIndex(int index)
{
    // For example, index 5 leaves m_fitness as it was, and that old value is still written.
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
    // Accepts COMPASS_DEV_ID, _ID2 and _ID3, and COMPASS_OFS_X through COMPASS_OFS3_Z, so
    // COMPASS_OFS4_X or COMPASS_PRIO1_ID are refused. The value goes out as a double, unlike
    // writeParameter's float.
    static const QRegularExpression slotName(
        QStringLiteral("^COMPASS_(DEV_ID[23]?|OFS[23]?_[XYZ])$"));
    if (!slotName.match(name).hasMatch())
        return false;
    return ParamWrite::write(m_reader, name, value);
}

bool CompassSensorParameters::reportedValue(const QString &name, double *value) const
{
    return ReportedParams::value(name, value);
}

QVector<CompassSensorParameters::Place> CompassSensorParameters::places() const
{
    QVector<Place> places;
    // A priority place keeps its own index even after a gap: PRIO1=0, PRIO2=A, PRIO3=B gives
    // {1,A},{2,B}, so a later write reaches the right name.
    for (int p = 0; p < 3; ++p) {
        double id = 0;
        if (reportedValue(QString::fromLatin1(kPrio[p]), &id) && id != 0)
            places.append({p, id});
    }
    if (!places.isEmpty())
        return places;
    // In the fallback, prio is the running list position instead: DEV_ID=0, DEV_ID2=X gives {0,X}.
    for (const char *name : kDevId) {
        double id = 0;
        if (reportedValue(QString::fromLatin1(name), &id) && id != 0)
            places.append({places.size(), id});
    }
    return places;
}

QVariantList CompassSensorParameters::priorityOrder() const
{
    QVariantList order;
    for (const Place &place : places())
        order.append(place.id);
    return order;
}

QString CompassSensorParameters::mixedOrderText() const
{
    QList<double> seen;
    for (const char *name : kPrio) {
        double id = 0;
        if (!reportedValue(QString::fromLatin1(name), &id) || id == 0)
            continue;
        // The first id met a second time decides the text, with the id formatted without decimals.
        // Unreported and zero places never count as repeats.
        if (seen.contains(id))
            return LocalStrings::getInstance()
                ->getLocalTextValue(QStringLiteral("compassOrderMixed"))
                .arg(QString::number(id, 'f', 0));
        seen.append(id);
    }
    return QString();
}

int CompassSensorParameters::compassSlotOf(double deviceId) const
{
    // Id 0 marks an empty place, so it is never matched to a slot even if a COMPASS_DEV_ID* reads
    // 0.
    if (deviceId == 0)
        return 0;
    for (int slot = 0; slot < 3; ++slot) {
        double id = 0;
        if (reportedValue(QString::fromLatin1(kDevId[slot]), &id) && id == deviceId)
            return slot + 1;
    }
    return 0;
}

QVariantList CompassSensorParameters::compassRows() const
{
    QVariantList rows;
    const QVariantList order = priorityOrder();
    QList<int> listed;
    for (int place = 0; place < order.size(); ++place) {
        const double id = order.at(place).toDouble();
        const int slot = compassSlotOf(id);
        // Slot 0 is recorded too for an id with no slot, so it never hides slot 1..3 in the pass
        // below.
        listed.append(slot);
        rows.append(QVariantMap {{QStringLiteral("slot"), slot}, {QStringLiteral("deviceId"), id},
                                 {QStringLiteral("place"), place}});
    }
    // Adds each slot with a nonzero reported device id that the priority did not name, after the
    // ordered rows, with place -1.
    for (int slot = 1; slot <= 3; ++slot) {
        double id = 0;
        if (listed.contains(slot) || !reportedValue(QString::fromLatin1(kDevId[slot - 1]), &id) || id == 0)
            continue;
        rows.append(QVariantMap {{QStringLiteral("slot"), slot}, {QStringLiteral("deviceId"), id},
                                 {QStringLiteral("place"), -1}});
    }
    return rows;
}

int CompassSensorParameters::setCompassPriority(int position, int direction)
{
    QVector<Place> order = places();
    // Direction 1 pairs the place with the one before it, and any other value with the one after.
    // Position 0 with direction 1 gives other = -1, so the call returns 0 and sends nothing.
    const int other = direction == 1 ? position - 1 : position + 1;
    if (position < 0 || position >= order.size() || other < 0 || other >= order.size())
        return 0;
    // The two compasses trade their priorities: each place keeps its name.
    std::swap(order[position].id, order[other].id);
    QVector<ParamWrite::Value> changes;
    // Since prio stayed with each place, the swapped ids land on the other names. With
    // {0,A},{1,B}, moving place 1 up gives PRIO1_ID=B and PRIO2_ID=A, which is two changes.
    for (const Place &place : qAsConst(order)) {
        const QString name = QString::fromLatin1(kPrio[place.prio]);
        double held = 0;
        // A priority the vehicle never reported is not written.
        if (reportedValue(name, &held) && held != place.id)
            changes.append({name, place.id});
    }
    // Cleared before any return, so moveRefusal() only ever speaks of this call.
    m_moveRefusal.clear();
    if (changes.isEmpty())
        return 0;
    if (ParamWrite::writeAll(m_reader, changes))
        return changes.size();
    // The one write refused the set (armed, one compass twice): nothing of
    // it went out. Its own words tell the page why.
    const WriteEffects::Lookup asMoved = WriteEffects::withSet(changes);
    for (const ParamWrite::Value &change : qAsConst(changes)) {
        const WriteEffects::Effect e = WriteEffects::ofParam(change.name, change.value, asMoved);
        if (e.refused()) {
            m_moveRefusal = e.words;
            return Refused;
        }
    }
    return changes.size();
}

int CompassSensorParameters::moveShownCompass(const QVariantList &shownOrder, int position,
                                              int direction)
{
    m_moveRefusal.clear();
    const QVariantList current = priorityOrder();
    // Compares the lengths first and then each id as a double, so any reorder, addition or removal
    // counts as changed.
    bool same = current.size() == shownOrder.size();
    for (int i = 0; same && i < current.size(); ++i)
        same = current.at(i).toDouble() == shownOrder.at(i).toDouble();
    return same ? setCompassPriority(position, direction) : OrderChanged;
}

void CompassSensorParameters::adjustCompassPriorityIfDevId1IsZero()
{
    // Reads from the parameter tables through readParameter, not from reportedValue, so a missing
    // name counts as 0.
    const float d1 = readParameter(QString::fromLatin1(kDevId[0]));
    const float d2 = readParameter(QString::fromLatin1(kDevId[1]));
    // The two places change together: judged one by one, the first would
    // list the third compass twice until the second arrived.
    const auto copied = [this](int from, int to) {
        return ParamWrite::Value {QString::fromLatin1(kPrio[to]),
                                  double(readParameter(QString::fromLatin1(kDevId[from])))};
    };
    QVector<ParamWrite::Value> set;
    // With DEV_ID zero and DEV_ID2 set, PRIO1_ID takes DEV_ID3's value and PRIO3_ID takes
    // DEV_ID's. With DEV_ID2 zero, PRIO2_ID takes DEV_ID3's and PRIO3_ID takes DEV_ID2's. When
    // both are zero or both are set, nothing is written and no signal is emitted.
    if (isZero(d1) && !isZero(d2))
        set = {copied(2, 0), copied(0, 2)};
    else if (!isZero(d1) && isZero(d2))
        set = {copied(2, 1), copied(1, 2)};
    else
        return;
    ParamWrite::writeAll(m_reader, set);
    emit priorityChanged();
}
