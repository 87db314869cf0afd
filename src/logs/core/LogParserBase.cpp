#include "LogParserBase.h"

#include "VehicleModes.h"

#include <QDebug>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

// --- typeDescriptor ---------------------------------------------------------

int LogParserBase::typeDescriptor::findTimeField(const QString &fieldName)
{
    const int index = labels.indexOf(fieldName);
    if (index >= 0) {
        hasTimeField = true;
        timeFieldIndex = index;
    }
    return index;
}

void LogParserBase::typeDescriptor::addTimeField(const QString &fieldName)
{
    labels.prepend(fieldName);
    format.prepend(QLatin1Char('Q'));
    length += 8;
    hasTimeField = true;
    timeFieldIndex = 0;
}

void LogParserBase::typeDescriptor::renameLabel(const QString &oldName, const QString &newName)
{
    const int index = labels.indexOf(oldName);
    if (index >= 0)
        labels[index] = newName;
}

QString LogParserBase::typeDescriptor::labelAt(int index) const
{
    if (index < 0 || index >= labels.size())
        return QStringLiteral("NoLabel");
    return labels.at(index);
}

bool LogParserBase::typeDescriptor::needsTimeField() const
{
    return !hasTimeField;
}

bool LogParserBase::typeDescriptor::valid() const
{
    return true;
}

// --- LogParserBase ----------------------------------------------------------

LogParserBase::LogParserBase(const QSharedPointer<LogdataStorage> &storage_,
                             IParserCallback *callback_)
    : callback(callback_), storage(storage_)
{
    timeFieldCandidates << qMakePair(QStringLiteral("TimeUS"), 1000000.0)
                        << qMakePair(QStringLiteral("TimeMS"), 1000.0)
                        << qMakePair(QStringLiteral("time_boot_ms"), 1000.0);
    qDebug() << "LogParserBase::LogParserBase - CTOR";
    if (!storage)
        qDebug() << "LogParserBase::LogParserBase - No valid datamodel - parsing will not be possible";
    if (!callback)
        qDebug() << "LogParserBase::LogParserBase - No valid callback object - parsing will not be possible";
}

LogParserBase::~LogParserBase()
{
    qDebug() << "LogParserBase::LogParserBase - DTOR";
}

void LogParserBase::stopParsing()
{
    qDebug() << "LogParserBase::stopParsing";
    stopRequested = true;
}

void LogParserBase::noteSpecialFormat(typeDescriptor &descriptor)
{
    // GPS time of week is not the log clock.
    if (descriptor.name == QLatin1String("GPS")
        && !descriptor.labels.contains(QStringLiteral("GPSTimeMS"))) {
        descriptor.renameLabel(QStringLiteral("TimeMS"), QStringLiteral("GPSTimeMS"));
        return;
    }
    if (descriptor.name == QLatin1String("UNIT"))
        unitTypeId = descriptor.id;
    else if (descriptor.name == QLatin1String("MULT"))
        multTypeId = descriptor.id;
    else if (descriptor.name == QLatin1String("FMTU"))
        fmtuTypeId = descriptor.id;
}

void LogParserBase::detectTimeField(typeDescriptor &descriptor)
{
    for (const auto &candidate : timeFieldCandidates) {
        if (descriptor.labels.contains(candidate.first)) {
            useClock(candidate.first, candidate.second);
            descriptor.findTimeField(candidate.first);
            return;
        }
    }
}

bool LogParserBase::clockChangesWith(typeDescriptor &descriptor)
{
    if (!restartPending || descriptor.labels.contains(timeFieldName))
        return false;
    for (const auto &candidate : timeFieldCandidates) {
        if (candidate.first != timeFieldName && descriptor.labels.contains(candidate.first)) {
            // Rows still waiting are the boot before's, judged in its unit.
            flushPending();
            qDebug() << "LogParserBase: the log's clock is now" << candidate.first << "(was" << timeFieldName << ")";
            useClock(candidate.first, candidate.second);
            // Another clock is another firmware's: its rows are a boot of
            // their own whatever their stamps say.
            restartPending = true;
            formatsChanged = true;
            return true;
        }
    }
    return false;
}

QString LogParserBase::addedClockLabel(const QString &typeName) const
{
    // The clock put in front of a row is the station's, not the log's: it
    // keeps the name its type was registered with when the log's clock was
    // renamed since (a type a later boot did not declare again).
    const QString registered = storage->clockLabel(typeName);
    return registered.isEmpty() ? timeFieldName : registered;
}

void LogParserBase::useClock(const QString &name, double ticksPerSecond)
{
    timeFieldName = name;
    timeDivider = ticksPerSecond;
    // The boot being filled takes the unit while none of its stamps is on
    // the axis; a boot begun later takes it as it begins.
    if (!hasTrustedTime)
        storage->setPartClock(ticksPerSecond);
}

bool LogParserBase::storeMessage(LogFieldList &values, const typeDescriptor &descriptor)
{
    if (descriptor.id == unitTypeId) {
        const char id = char(values.value(1).second.toULongLong() & 0xFF);
        storage->registerUnit(id, values.value(2).second.toString());
        return true;
    }
    if (descriptor.id == multTypeId) {
        const char id = char(values.value(1).second.toULongLong() & 0xFF);
        double factor = LogdataStorage::exactMultiplier(values.value(2).second.toDouble());
        if (id == '-' || id == '?')
            factor = std::numeric_limits<double>::quiet_NaN();
        storage->registerMultiplier(id, factor);
        return true;
    }
    if (descriptor.id == fmtuTypeId) {
        const QByteArray unitIds = values.value(2).second.toString().toLatin1();
        const QByteArray multiplierIds = values.value(3).second.toString().toLatin1();
        if (unitIds.size() == multiplierIds.size()) {
            storage->registerFormatUnits(int(values.value(1).second.toUInt()), multiplierIds,
                                         unitIds);
            unitFieldCounts.insert(int(values.value(1).second.toUInt()), unitIds.size());
            hasUnitInfo = true;
        } else {
            const QString type = QString::number(values.value(1).second.toUInt());
            qDebug() << "Unit and multiplier info have size mismatch. Number of elements should be the same. "
                     << "Data of type " << type << " will have no scaling nor Unit info";
            status.addDataError(messageCount,
                                QStringLiteral("Unit and multiplier info have size mismatch. Number of "
                                               "elements should be the same. Data of type ")
                                    + type + QStringLiteral(" will have no scaling nor Unit info"));
        }
        return true;
    }
    return storeDataMessage(values, descriptor);
}

bool LogParserBase::storeDataMessage(LogFieldList &values, const typeDescriptor &descriptor)
{
    bool repaired = false;
    LogFieldList repairedValues;
    LogFieldList *row = &values;
    if (values.size() != descriptor.labels.size()) {
        const QString text = QStringLiteral("Number of received values does not match number defined in type. Type:")
                             + descriptor.name + QStringLiteral(" Expected:")
                             + QString::number(descriptor.labels.size()) + QStringLiteral(" got:")
                             + QString::number(values.size()) + QStringLiteral(". Repairing message.");
        qDebug() << text;
        status.addDataError(messageCount, text);
        repairedValues = repairValues(values, descriptor);
        row = &repairedValues;
        repaired = true;
    }

    // The caller's list is reused for the next packet of this type, so a clock
    // slot put in front is taken away again once the row is stored.
    const bool slotAdded = descriptor.needsTimeField();
    int index = descriptor.timeFieldIndex;
    bool hasClock = false;
    quint64 raw = 0;
    quint64 *lastOfType = nullptr;
    if (slotAdded) {
        row->prepend(qMakePair(addedClockLabel(descriptor.name), QVariant(maxTimeStamp)));
        index = 0;
    } else if (index >= 0 && index < row->size()) {
        hasClock = true;
        raw = row->at(index).second.toULongLong();
        lastOfType = &lastTimeStampOf(descriptor.name);
        (*row)[index].second = QVariant(raw);
    }
    quint64 noClock = 0;
    if (!takeAtOnce(hasClock, raw, lastOfType ? *lastOfType : noClock)) {
        queueRow(descriptor.name, hasClock, raw, lastOfType ? *lastOfType : noClock, -1, nullptr, 0, *row,
                 index);
        if (slotAdded)
            row->removeFirst();
        return true;
    }

    const bool accepted = storage->appendMessageRow(descriptor.name, *row);
    if (slotAdded)
        row->removeFirst();

    if (!accepted) {
        // A refused row is a problem inside the log like any other: note it,
        // drop the row and go on with the rest of the file.
        const QString problem = storage->lastProblem();
        qDebug() << problem;
        status.addDataError(messageCount, problem);
        return true;
    }
    if (!repaired)
        status.noteCleanMessage();
    ++messageCount;
    return true;
}

LogFieldList LogParserBase::repairValues(const LogFieldList &values,
                                         const typeDescriptor &descriptor) const
{
    LogFieldList remaining = values;
    LogFieldList result;
    result.reserve(descriptor.labels.size());
    for (const QString &label : descriptor.labels) {
        bool found = false;
        for (int i = 0; i < remaining.size(); ++i) {
            if (remaining.at(i).first == label) {
                result.append(remaining.takeAt(i));
                found = true;
                break;
            }
        }
        if (!found)
            result.append(qMakePair(label, QVariant(int(0))));
    }
    return result;
}

bool LogParserBase::continuesClock(quint64 raw, quint64 lastOfType) const
{
    const double t = double(raw);
    const double lag = kClockLagSeconds * timeDivider;
    return hasTrustedTime && t + lag >= double(lastOfType) && t + lag >= double(maxTimeStamp)
           && t <= double(maxTimeStamp) + kClockLeadSeconds * timeDivider;
}

bool LogParserBase::takeAtOnce(bool hasClock, quint64 raw, quint64 &lastOfType)
{
    // Rows wait behind a row that waits, so that the store keeps the file's order.
    if (!pending.empty())
        return false;
    if (!hasClock)
        return true; // it takes the newest trusted time
    if (restartPending)
        return false;
    if (!continuesClock(raw, lastOfType))
        return false;
    acceptTime(raw, lastOfType);
    return true;
}

void LogParserBase::queueRow(const QString &type, bool hasClock, quint64 raw, quint64 &lastOfType, int handle,
                             const uchar *body, int bodyLength, const LogFieldList &values, int clockIndex)
{
    PendingRow row;
    row.type = type;
    row.hasClock = hasClock;
    row.raw = raw;
    row.lastOfType = hasClock ? &lastOfType : nullptr;
    row.handle = handle;
    if (handle >= 0)
        row.body = QByteArray(reinterpret_cast<const char *>(body), bodyLength);
    else
        row.values = values;
    row.clockIndex = clockIndex;
    pending.push_back(std::move(row));
    drainPending(false);
}

void LogParserBase::noteLogStartsAgain()
{
    if (messageCount == 0 && pending.empty())
        return;
    // The rows before the header belong to the boot before: judged with what
    // follows them in that boot.
    flushPending();
    restartPending = true;
}

void LogParserBase::noteFormatChanged()
{
    if (restartPending)
        formatsChanged = true;
}

void LogParserBase::flushPending(const QString &type)
{
    if (!type.isEmpty()
        && std::none_of(pending.cbegin(), pending.cend(), [&](const PendingRow &row) { return row.type == type; }))
        return;
    drainPending(true);
}

void LogParserBase::drainPending(bool all)
{
    while (!pending.empty()) {
        PendingRow &front = pending.front();
        Verdict verdict = Verdict::Timed;
        if (front.hasClock) {
            if (restartPending && hasTrustedTime && (front.raw < maxTimeStamp || formatsChanged)) {
                // After a new log's header the clock going back at all is a
                // boot, and so are formats laid out anew.
                verdict = Verdict::NewBoot;
            } else if (restartPending || !continuesClock(front.raw, *front.lastOfType)) {
                if (!all && pending.size() <= size_t(kJudgeWindow))
                    return; // judged once enough rows follow it
                verdict = judgeFront();
            }
            // A boot that begins where a new header began has formats of
            // its own; one the clock alone tells apart is read with the
            // formats in force.
            bootHasHeader = restartPending;
            restartPending = false;
            formatsChanged = false;
        }
        PendingRow row = std::move(pending.front());
        pending.pop_front();
        storePending(row, verdict);
    }
}

LogParserBase::Verdict LogParserBase::judgeFront() const
{
    const PendingRow &front = pending.front();
    const double t = double(front.raw);
    const double lag = kClockLagSeconds * timeDivider;

    // The clock before it: stamps well after this one.
    int before = 0, ahead = 0;
    for (const quint64 s : trustedRing) {
        ++before;
        if (double(s) > t + lag)
            ++ahead;
    }
    const bool behindType = double(*front.lastOfType) > t + lag;
    // The rows after it: well before it (it is ahead of them), and those that
    // go on from it below the clock (a boot that began with it).
    // A row after it counts against it only where it goes on from the
    // clock: rows of a later boot (well below the clock) say nothing of it.
    int after = 0, earlier = 0, goOnBelow = 0, ofType = 0, ofTypeEarlier = 0, next = 0, nextEarlier = 0;
    const double clockFloor = hasTrustedTime ? double(maxTimeStamp) - lag : -1.0;
    for (size_t i = 1; i < pending.size() && after < kJudgeWindow; ++i) {
        const PendingRow &row = pending[i];
        if (!row.hasClock)
            continue;
        const double s = double(row.raw);
        ++after;
        const bool below = s + lag < t && s >= clockFloor;
        if (below)
            ++earlier;
        if (next < 2) {
            ++next;
            if (s + lag < t)
                ++nextEarlier;
        }
        if (s + lag >= t && s + lag < double(maxTimeStamp))
            ++goOnBelow;
        if (row.type == front.type && ofType < kTypeWindow) {
            ++ofType;
            if (below)
                ++ofTypeEarlier;
        }
    }
    // The log's first stamp has no clock to go on from: the rows right after
    // it say whether it is far ahead of them.
    if (!hasTrustedTime)
        return next > 0 && nextEarlier == next ? Verdict::Untimed : Verdict::Timed;

    const bool behindClock = before > 0 && 2 * ahead > before;
    if (behindClock || behindType) {
        const bool othersFollow = after > 0 && 2 * goOnBelow > after;
        // Its own type goes back and the log goes on from there: a reboot.
        if (behindClock && behindType && othersFollow)
            return Verdict::NewBoot;
        // Rows of types written in a block after the others, late but each
        // type in its order, and the rows after them go on from there.
        if (behindClock && !behindType && othersFollow)
            return Verdict::Timed;
        return Verdict::Untimed;
    }
    // Ahead of the rows after it. With few rows left to tell (a sparse end
    // of a log), only a jump beyond any pause of logging counts.
    const bool farAhead = hasTrustedTime && t > double(maxTimeStamp) + kPauseSeconds * timeDivider;
    if (after > 0 && 2 * earlier > after && (after >= 3 || farAhead))
        return Verdict::Untimed;
    if (ofType > 0 && 2 * ofTypeEarlier > ofType)
        return Verdict::Untimed;
    // Nothing after it to confirm a jump ahead: a last row after a pause at most.
    if (after == 0 && hasTrustedTime && t > double(maxTimeStamp) + kPauseSeconds * timeDivider)
        return Verdict::Untimed;
    return Verdict::Timed;
}

void LogParserBase::startBoot()
{
    const bool ownFormats = bootHasHeader;
    status.noteBoot(ownFormats);
    trustedRing.clear();
    trustedNext = 0;
    for (auto it = lastTimeStamps.begin(); it != lastTimeStamps.end(); ++it)
        it.value() = 0;
    hasTrustedTime = false;
    maxTimeStamp = 0;
    // The new boot names its own firmware; until it does, it is taken for
    // the vehicle of the boot before.
    firmwareNamed = false;
    kindFromNames = false;
    storage->beginPart(ownFormats);
    storage->setPartClock(timeDivider);
}

void LogParserBase::storePending(PendingRow &row, Verdict verdict)
{
    if (verdict == Verdict::NewBoot) {
        startBoot();
        verdict = Verdict::Timed;
    }
    const bool timed = verdict == Verdict::Timed;
    if (row.hasClock && timed) {
        acceptTime(row.raw, *row.lastOfType);
    } else if (row.hasClock) {
        if (timeWarningCount < 50) {
            qDebug() << "Time stamp of a" << row.type << "row cannot be trusted:" << row.raw;
            ++timeWarningCount;
        }
        status.addTimeError(messageCount, QStringLiteral("Log time for ") + row.type
                                              + QStringLiteral(" is out of line with the rows around it: ")
                                              + QString::number(row.raw));
        status.noteUntrustedTime(row.type);
    }
    const quint64 time = row.hasClock ? row.raw : maxTimeStamp;
    if (row.handle >= 0) {
        storage->appendRecord(row.handle, reinterpret_cast<const uchar *>(row.body.constData()), row.body.size(),
                              time, timed);
    } else {
        if (row.clockIndex >= 0 && row.clockIndex < row.values.size())
            row.values[row.clockIndex].second = QVariant(time);
        if (!storage->appendMessageRow(row.type, row.values, timed)) {
            status.addDataError(messageCount, storage->lastProblem());
            return;
        }
    }
    status.noteCleanMessage();
    ++messageCount;
}

void LogParserBase::acceptTime(quint64 time, quint64 &lastOfType)
{
    lastOfType = std::max(lastOfType, time);
    maxTimeStamp = hasTrustedTime ? std::max(maxTimeStamp, time) : time;
    hasTrustedTime = true;
    if (trustedRing.size() < size_t(kJudgeWindow)) {
        trustedRing.push_back(time);
    } else {
        trustedRing[trustedNext] = time;
        trustedNext = (trustedNext + 1) % trustedRing.size();
    }
}

quint64 &LogParserBase::lastTimeStampOf(const QString &typeName)
{
    LastTimeEntry &entry = lastTimeCache[(quintptr(typeName.constData()) >> 4) & 63];
    if (entry.value == nullptr || entry.key.constData() != typeName.constData()) {
        auto it = lastTimeStamps.find(typeName);
        if (it == lastTimeStamps.end())
            it = lastTimeStamps.insert(typeName, 0);
        // Nodes of a hash that is never copied keep their address when it grows.
        entry.key = typeName;
        entry.value = &it.value();
    }
    return *entry.value;
}

void LogParserBase::noteFirmware(const LogFieldList &values, const QString &typeName)
{
    const bool ver = typeName == QLatin1String("VER");
    VehicleModes::Kind kind = VehicleModes::Kind::Unknown;
    for (const auto &pair : values) {
        if (ver && pair.first == QLatin1String("BU"))
            kind = VehicleModes::kindOfBuildType(pair.second.toInt());
        else if (!ver && pair.first == QLatin1String("Message"))
            kind = VehicleModes::kindOfBanner(pair.second.toString());
    }
    if (kind == VehicleModes::Kind::Unknown)
        return;
    firmwareNamed = true;
    vehicleType = VehicleModes::mavTypeOf(kind);
    status.setVehicleType(vehicleType);
    storage->setPartVehicleType(vehicleType);
}

void LogParserBase::guessVehicleType(const LogFieldList &values)
{
    if (kindDecided())
        return;
    QString name;
    bool decided = false;
    for (const auto &pair : values) {
        if (pair.first == QLatin1String("Name")) {
            name = pair.second.toString();
            decided = true;
            break;
        }
        if (pair.first == QLatin1String("type")) {
            vehicleType = pair.second.toInt();
            kindFromNames = vehicleType != 0;
            name = values.first().second.toString();
            decided = true;
            break;
        }
    }
    if (!decided && !values.isEmpty())
        name = values.first().second.toString();
    // Names only one kind of vehicle has decide it. The copter's rate
    // controller names are a sub's too: they make a copter only until a
    // sub's own name says otherwise.
    static const QSet<QString> subOnly{QStringLiteral("SURFACE_DEPTH"), QStringLiteral("JS_GAIN_DEFAULT"),
                                       QStringLiteral("JS_GAIN_MAX"), QStringLiteral("JS_GAIN_MIN"),
                                       QStringLiteral("JS_GAIN_STEPS"), QStringLiteral("JS_THR_GAIN"),
                                       QStringLiteral("JS_CAM_TILT_STEP"), QStringLiteral("JS_LIGHTS_STEP")};
    static const QSet<QString> planeOnly{QStringLiteral("PTCH2SRV_P"), QStringLiteral("RLL2SRV_P"),
                                         QStringLiteral("TECS_CLMB_MAX"), QStringLiteral("ARSPD_FBW_MIN"),
                                         QStringLiteral("Q_ENABLE")};
    static const QSet<QString> roverOnly{QStringLiteral("SKID_STEER_OUT"), QStringLiteral("CRUISE_SPEED"),
                                         QStringLiteral("CRUISE_THROTTLE"), QStringLiteral("ATC_STR_RAT_P")};
    static const QSet<QString> copterOnly{QStringLiteral("H_SWASH_PLATE"), QStringLiteral("H_SW_TYPE")};
    static const QSet<QString> copterOrSub{QStringLiteral("RATE_RLL_P"), QStringLiteral("ATC_RAT_RLL_P")};
    VehicleModes::Kind kind = VehicleModes::Kind::Unknown;
    if (subOnly.contains(name))
        kind = VehicleModes::Kind::Sub;
    else if (planeOnly.contains(name))
        kind = VehicleModes::Kind::Plane;
    else if (roverOnly.contains(name))
        kind = VehicleModes::Kind::Rover;
    else if (copterOnly.contains(name))
        kind = VehicleModes::Kind::Copter;
    if (kind != VehicleModes::Kind::Unknown) {
        kindFromNames = true;
        vehicleType = VehicleModes::mavTypeOf(kind);
    } else if (vehicleType == 0 && copterOrSub.contains(name)) {
        vehicleType = VehicleModes::mavTypeOf(VehicleModes::Kind::Copter);
    }
    if (vehicleType != 0) {
        status.setVehicleType(vehicleType);
        storage->setPartVehicleType(vehicleType);
    }
}
