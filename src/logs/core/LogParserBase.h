#pragma once

#include "ILogParser.h"
#include "IParserCallback.h"
#include "LogDataStatus.h"
#include "LogdataStorage.h"

#include <QByteArray>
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
    // Whether a row's clock can be trusted. A DataFlash writer stamps every
    // row from one clock as it writes, so a time stamp is kept only when it
    // does not step back within its type's own rows and lies within
    // kClockLeadSeconds ahead of and kClockLagSeconds behind the newest
    // trusted time of any type. A row outside that window is held until the
    // next stamped row tells a real gap (the rows go on from it) or a restart
    // of the log (they go on from a time below the old ones) from a damaged
    // stamp (they stay where the log was); a damaged stamp's row is left out
    // and counted, never plotted.
    enum class TimeVerdict { Keep, Hold, Drop };
    TimeVerdict judgeTime(quint64 raw, const QString &type, quint64 &lastOfType, quint64 &time);
    // Keeps the row judged Hold until it is settled: a packet stored as bytes
    // (`handle` >= 0) or a row of values with its clock at `clockIndex`.
    void holdRow(const QString &type, quint64 raw, quint64 time, quint64 &lastOfType, int handle,
                 const uchar *body, int bodyLength, const LogFieldList &values, int clockIndex);
    // The end of the log or of one log in a joined file: a held row that went
    // forward is kept (nothing came back to say it was damaged), one that went
    // back is dropped.
    void settleHeldAtEnd();
    // A format record of a known type came again after rows: a new log
    // begins in the same file, and its clock may start over.
    void noteLogStartsAgain() { restartPending = messageCount > 0; }

    // Rows of a busy log are stamped milliseconds apart, so a row further
    // ahead is held and judged by the next one (a flipped bit of a stamp
    // moves it by a power of two); rows written a little after their stamp
    // may lag the newest time.
    static constexpr double kClockLeadSeconds = 0.05;
    static constexpr double kClockLagSeconds = 1.0;

    quint64 &lastTimeStampOf(const QString &typeName);

    IParserCallback *callback;
    QSharedPointer<LogdataStorage> storage;
    std::atomic<bool> stopRequested{false};
    qint64 messageCount = 0;
    qint32 vehicleType = 0;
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
    bool hasTrustedTime = false;
    bool restartPending = false;

private:
    struct HeldRow
    {
        bool active = false;
        QString type;
        quint64 raw = 0;
        quint64 time = 0;
        quint64 before = 0; // the newest trusted time when it was held
        quint64 *lastOfType = nullptr;
        int handle = -1;
        QByteArray body;
        LogFieldList values;
        int clockIndex = 0;
    };
    void settleHeld(bool keep);
    void acceptTime(quint64 time, quint64 &lastOfType);
    HeldRow held;
    // Per type, the time of a row just left out for stepping back, until a
    // row of that type is kept.
    QHash<QString, quint64> stepsBack;

    bool storeDataMessage(LogFieldList &values, const typeDescriptor &descriptor);
    LogFieldList repairValues(const LogFieldList &values, const typeDescriptor &descriptor) const;

    // Last time stamp per type found by the address of the type name's text
    // (the key copy keeps that address from being reused).
    struct LastTimeEntry
    {
        QString key;
        quint64 *value = nullptr;
    };
    LastTimeEntry lastTimeCache[64];
};
