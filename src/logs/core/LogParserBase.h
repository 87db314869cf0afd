#pragma once

#include "ILogParser.h"
#include "IParserCallback.h"
#include "LogDataStatus.h"
#include "LogdataStorage.h"

#include <QHash>
#include <QSharedPointer>
#include <QStringList>

#include <atomic>

// Everything of a flight-log parse that does not depend on the byte format:
// the clock field, time checks and repairs, shaping rows for the store, the
// unit records and the vehicle type guess.
class LogParserBase : public ILogParser
{
public:
    class typeDescriptor
    {
    public:
        virtual ~typeDescriptor() = default;

        virtual int findTimeField(const QString &name);
        virtual void addTimeField(const QString &name);
        virtual void renameLabel(const QString &oldName, const QString &newName);
        virtual QString labelAt(int index) const;
        virtual bool needsTimeField() const;
        virtual bool valid() const;

        qint32 id = -1;
        qint32 length = 0;
        QString name;
        QString format;
        QStringList labels;
        bool hasTimeField = false;
        qint32 timeFieldIndex = 0;
    };

    LogParserBase(const QSharedPointer<LogdataStorage> &storage, IParserCallback *callback);
    ~LogParserBase() override;

    void stopParsing() override;

protected:
    void noteSpecialFormat(typeDescriptor &descriptor);
    void detectTimeField(typeDescriptor &descriptor);
    bool storeMessage(LogFieldList &values, const typeDescriptor &descriptor);
    void guessVehicleType(const LogFieldList &values);
    // The vehicle as the firmware names itself: the banner of a MSG record
    // ("ArduSub V4.1.0 (...)") or the build type of VER. It outranks the
    // guess from parameter names, which newer firmware no longer logs and
    // which a sub shares with a copter.
    void noteFirmware(const LogFieldList &values, const QString &typeName);
    // The clock value stored for a row whose clock field reads `raw`: offset
    // after a restart of the log, held at the type's last time when it steps
    // back a little (a time error in the status).
    quint64 repairedTime(quint64 raw, const typeDescriptor &descriptor);
    // The same, with the type's last clock value already found
    // (lastTimeStampOf(descriptor.name)).
    quint64 repairedTime(quint64 raw, const typeDescriptor &descriptor, quint64 &lastOfType);
    quint64 &lastTimeStampOf(const QString &typeName);

    IParserCallback *callback;
    QSharedPointer<LogdataStorage> storage;
    std::atomic<bool> stopRequested{false};
    qint64 messageCount = 0;
    qint32 vehicleType = 0;
    bool firmwareNamed = false;
    LogDataStatus status;
    QString timeFieldName;
    double timeDivider = 0.0;
    qint32 unitTypeId = -1;
    qint32 multTypeId = -1;
    qint32 fmtuTypeId = -1;
    bool hasUnitInfo = false;
    qint32 timeWarningCount = 0;
    QList<QPair<QString, double>> timeFieldCandidates;
    QHash<QString, quint64> lastTimeStamps;
    quint64 maxTimeStamp = 0;
    quint64 timeOffset = 0;

private:
    bool storeDataMessage(LogFieldList &values, const typeDescriptor &descriptor);
    LogFieldList repairValues(const LogFieldList &values, const typeDescriptor &descriptor) const;
    void checkTimeStamp(LogFieldList &values, const typeDescriptor &descriptor);

    // Last time stamp per type found by the address of the type name's text
    // (the key copy keeps that address from being reused).
    struct LastTimeEntry
    {
        QString key;
        quint64 *value = nullptr;
    };
    LastTimeEntry lastTimeCache[64];
};
