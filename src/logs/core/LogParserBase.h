#pragma once

#include "ILogParser.h"
#include "IParserCallback.h"
#include "LogDataStatus.h"
#include "LogdataStorage.h"

#include <QByteArray>
#include <QHash>
#include <QSharedPointer>
#include <QStringList>
#include <QVector>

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
    // row from one clock as it writes, so a row is kept at once when its
    // stamp lies within kClockLeadSeconds ahead of and kClockLagSeconds behind
    // the newest trusted time and does not step back within its type's own
    // rows. A row outside that window is held until the log goes on to its
    // time, or the next row of its type tells a real gap (it goes on from the
    // held time) from a damaged stamp (it stays near the type's earlier rows);
    // a row still held at the end is kept when it lies within the log's times
    // or not far past them. A damaged stamp's row is left out and counted,
    // never plotted.
    enum class TimeVerdict { Keep, Hold, Drop };
    TimeVerdict judgeTime(quint64 raw, const QString &type, quint64 &lastOfType, quint64 &time);
    // Keeps the row judged Hold until it is settled: a packet stored as bytes
    // (`handle` >= 0) or a row of values with its clock at `clockIndex`.
    void holdRow(const QString &type, quint64 time, quint64 &lastOfType, int handle, const uchar *body,
                 int bodyLength, const LogFieldList &values, int clockIndex);
    // Settles held rows as at the end of the log: every one, or those of `type`.
    void settleHeldAtEnd(const QString &type = QString());
    // A format record of a known type came again after rows: a new log
    // begins in the same file, and its clock may start over.
    void noteLogStartsAgain() { restartPending = messageCount > 0; }

    // Rows of a busy log are stamped milliseconds apart, so a row further
    // ahead is held and judged by the next one of its type (a flipped bit of
    // a stamp moves it by a power of two); rows written a little after their
    // stamp may lag the newest time.
    static constexpr double kClockLeadSeconds = 0.25;
    static constexpr double kClockLagSeconds = 1.0;
    // A pause of logging that a last row may follow, however short the log before it.
    static constexpr double kPauseSeconds = 600.0;

    // The vehicle as the firmware names itself: the banner of a MSG record
    // ("ArduSub V4.1.0 (...)") or the build type of VER. It outranks the
    // guess from parameter names, which newer firmware no longer logs and
    // which a sub shares with a copter.
    void noteFirmware(const LogFieldList &values, const QString &typeName);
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
    bool hasTrustedTime = false;
    bool restartPending = false;

private:
    struct HeldRow
    {
        QString type;
        quint64 time = 0;
        quint64 before = 0;        // the newest trusted time when it was held
        bool typeSeen = false;     // the type had a trusted row before it
        quint64 typeBefore = 0;    // that row's time
        quint64 *lastOfType = nullptr;
        int handle = -1;
        QByteArray body;
        LogFieldList values;
        int clockIndex = 0;
    };
    void settleHeld(int index, bool keep);
    bool keptAtEnd(const HeldRow &row) const;
    void acceptTime(quint64 time, quint64 &lastOfType);
    QVector<HeldRow> heldRows;
    quint64 minTrustedTime = 0;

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
