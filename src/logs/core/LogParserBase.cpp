#include "LogParserBase.h"

#include "VehicleModes.h"

#include <QDebug>

#include <algorithm>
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
    if (slotAdded)
        row->prepend(qMakePair(timeFieldName, QVariant(maxTimeStamp)));
    else
        checkTimeStamp(*row, descriptor);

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

void LogParserBase::checkTimeStamp(LogFieldList &values, const typeDescriptor &descriptor)
{
    const int index = descriptor.timeFieldIndex;
    if (index < 0 || index >= values.size())
        return;
    QVariant &field = values[index].second;
    field = QVariant(repairedTime(field.toULongLong(), descriptor));
}

quint64 LogParserBase::repairedTime(quint64 raw, const typeDescriptor &descriptor)
{
    return repairedTime(raw, descriptor, lastTimeStampOf(descriptor.name));
}

quint64 LogParserBase::repairedTime(quint64 raw, const typeDescriptor &descriptor, quint64 &lastOfType)
{
    quint64 t = raw + timeOffset;
    const quint64 last = lastOfType;
    maxTimeStamp = std::max(maxTimeStamp, t);

    if (t >= last) {
        lastOfType = t;
        return t;
    }
    if (double(t) >= double(last) - 60.0 * timeDivider) {
        if (timeWarningCount < 50) {
            qDebug() << "Corrupt data read: Time for " << descriptor.name
                     << " is not increasing! Last valid time stamp:" << last
                     << " actual read time stamp is:" << t;
            ++timeWarningCount;
        } else if (timeWarningCount == 50) {
            qDebug() << "Supressing further time is not increasing messages....";
            ++timeWarningCount;
        }
        status.addTimeError(messageCount, QStringLiteral("Log time for ") + descriptor.name
                                              + QStringLiteral(" is not increasing! Last Time:")
                                              + QString::number(last) + QStringLiteral(" new Time:")
                                              + QString::number(t));
        return last;
    }
    // A step back of more than a minute: the log started over.
    qDebug() << "Log Start over detected - setting time offset to " << maxTimeStamp;
    const quint64 newOffset = maxTimeStamp;
    t = raw + newOffset;
    timeOffset = newOffset;
    maxTimeStamp = t;
    lastOfType = t;
    return t;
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
