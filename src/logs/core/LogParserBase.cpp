#include "LogParserBase.h"

#include "VehicleModes.h"

#include <QDebug>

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
            timeFieldName = candidate.first;
            timeDivider = candidate.second;
            descriptor.findTimeField(candidate.first);
            return;
        }
    }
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
    if (slotAdded) {
        row->prepend(qMakePair(timeFieldName, QVariant(maxTimeStamp)));
    } else {
        const int index = descriptor.timeFieldIndex;
        if (index >= 0 && index < row->size()) {
            quint64 &lastOfType = lastTimeStampOf(descriptor.name);
            const quint64 raw = row->at(index).second.toULongLong();
            quint64 time = 0;
            switch (judgeTime(raw, descriptor.name, lastOfType, time)) {
            case TimeVerdict::Drop:
                return true;
            case TimeVerdict::Hold:
                holdRow(descriptor.name, time, lastOfType, -1, nullptr, 0, *row, index);
                return true;
            case TimeVerdict::Keep:
                (*row)[index].second = QVariant(time);
                break;
            }
        }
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

LogParserBase::TimeVerdict LogParserBase::judgeTime(quint64 raw, const QString &type,
                                                    quint64 &lastOfType, quint64 &time)
{
    const double lead = kClockLeadSeconds * timeDivider;
    const double lag = kClockLagSeconds * timeDivider;
    time = raw + timeOffset;
    if (restartPending) {
        restartPending = false;
        settleHeldAtEnd();
        if (hasTrustedTime && double(time) + lag < double(maxTimeStamp)) {
            // The next log's clock starts again: its rows follow the last one's.
            qDebug() << "A new log in the same file: its times follow" << maxTimeStamp;
            timeOffset = maxTimeStamp;
            time = raw + timeOffset;
        }
        stepsBack.clear();
        acceptTime(time, lastOfType);
        return TimeVerdict::Keep;
    }
    for (int i = 0; i < heldRows.size();) {
        const HeldRow &held = heldRows.at(i);
        const double t = double(time);
        if (held.type == type) {
            // The rows of its type go on from the held one when this row is
            // nearer to it than to the type's earlier rows.
            const bool goesOn = held.typeSeen
                                    ? std::abs(t - double(held.time)) < std::abs(t - double(held.typeBefore))
                                    : t + lag >= double(held.time);
            settleHeld(i, goesOn && held.time >= lastOfType);
        } else if (held.time > held.before && std::abs(t - double(held.time)) <= lag) {
            // Another type's row goes on from a row held for being ahead: a
            // pause of the whole log; the row is kept, in its place.
            settleHeld(i, held.time >= *held.lastOfType);
        } else {
            ++i;
        }
    }
    // The first stamp has nothing to be judged against and is taken; rows
    // without a clock of their own take the newest trusted time.
    if (hasTrustedTime
        && (double(time) > double(maxTimeStamp) + lead || double(time) + lag < double(maxTimeStamp)))
        return TimeVerdict::Hold;
    if (time < lastOfType) {
        auto followed = stepsBack.find(type);
        if (followed != stepsBack.end() && time >= followed.value()) {
            // A second row below the type's last time, in order with the
            // first: that last row was the one out of line, not its followers.
            stepsBack.erase(followed);
            lastOfType = time;
            acceptTime(time, lastOfType);
            return TimeVerdict::Keep;
        }
        stepsBack.insert(type, time);
        if (timeWarningCount < 50) {
            qDebug() << "Corrupt data read: Time for " << type << " is not increasing! Last valid time stamp:"
                     << lastOfType << " actual read time stamp is:" << time;
            ++timeWarningCount;
        }
        status.addTimeError(messageCount, QStringLiteral("Log time for ") + type
                                              + QStringLiteral(" is not increasing! Last Time:")
                                              + QString::number(lastOfType) + QStringLiteral(" new Time:")
                                              + QString::number(time));
        status.noteUntrustedTime(type);
        return TimeVerdict::Drop;
    }
    if (!stepsBack.isEmpty())
        stepsBack.remove(type);
    acceptTime(time, lastOfType);
    return TimeVerdict::Keep;
}

void LogParserBase::acceptTime(quint64 time, quint64 &lastOfType)
{
    lastOfType = std::max(lastOfType, time);
    minTrustedTime = hasTrustedTime ? std::min(minTrustedTime, time) : time;
    maxTimeStamp = hasTrustedTime ? std::max(maxTimeStamp, time) : time;
    hasTrustedTime = true;
}

void LogParserBase::holdRow(const QString &type, quint64 time, quint64 &lastOfType, int handle,
                            const uchar *body, int bodyLength, const LogFieldList &values, int clockIndex)
{
    HeldRow held;
    held.type = type;
    held.time = time;
    held.before = maxTimeStamp;
    held.typeSeen = lastTimeStamps.contains(type) && lastOfType > 0;
    held.typeBefore = lastOfType;
    held.lastOfType = &lastOfType;
    held.handle = handle;
    if (handle >= 0)
        held.body = QByteArray(reinterpret_cast<const char *>(body), bodyLength);
    else
        held.values = values;
    held.clockIndex = clockIndex;
    heldRows.append(held);
}

void LogParserBase::settleHeld(int index, bool keep)
{
    HeldRow held = heldRows.takeAt(index);
    if (!keep) {
        qDebug() << "Time stamp of a" << held.type << "row cannot be trusted:" << held.time;
        status.addTimeError(messageCount, QStringLiteral("Log time for ") + held.type
                                              + QStringLiteral(" is out of line with the rows around it: ")
                                              + QString::number(held.time));
        status.noteUntrustedTime(held.type);
        return;
    }
    acceptTime(held.time, *held.lastOfType);
    if (held.handle >= 0) {
        storage->appendRecord(held.handle, reinterpret_cast<const uchar *>(held.body.constData()),
                              held.body.size(), held.time);
    } else {
        held.values[held.clockIndex].second = QVariant(held.time);
        if (!storage->appendMessageRow(held.type, held.values)) {
            status.addDataError(messageCount, storage->lastProblem());
            return;
        }
    }
    status.noteCleanMessage();
    ++messageCount;
}

bool LogParserBase::keptAtEnd(const HeldRow &held) const
{
    if (held.time < *held.lastOfType)
        return false;
    // Ahead of the log with nothing after it: kept when it does not reach
    // further than the log's length again (a last row after a pause; a
    // flipped high bit of a stamp lands far beyond).
    if (held.time > held.before) {
        const double span = std::max(double(held.before) - double(minTrustedTime), kPauseSeconds * timeDivider);
        return double(held.time) <= double(held.before) + span;
    }
    // Behind: kept within the log's own times.
    return double(held.time) + kClockLagSeconds * timeDivider >= double(minTrustedTime);
}

void LogParserBase::settleHeldAtEnd(const QString &type)
{
    for (int i = 0; i < heldRows.size();) {
        if (!type.isEmpty() && heldRows.at(i).type != type) {
            ++i;
            continue;
        }
        settleHeld(i, keptAtEnd(heldRows.at(i)));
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
}

void LogParserBase::guessVehicleType(const LogFieldList &values)
{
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
            name = values.first().second.toString();
            decided = true;
            break;
        }
    }
    if (!decided && !values.isEmpty())
        name = values.first().second.toString();
    if (vehicleType == 0) {
        if (name == QLatin1String("RATE_RLL_P") || name == QLatin1String("H_SWASH_PLATE")
            || name == QLatin1String("ATC_RAT_RLL_P"))
            vehicleType = 2;
        else if (name == QLatin1String("PTCH2SRV_P"))
            vehicleType = 1;
        else if (name == QLatin1String("SKID_STEER_OUT"))
            vehicleType = 10;
    }
    if (vehicleType != 0)
        status.setVehicleType(vehicleType);
}
