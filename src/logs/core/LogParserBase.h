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
#include <deque>
#include <vector>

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
    // A format of a new log's header (a later boot in the same file) that
    // stamps its rows with another clock than the boot before (TimeMS of an
    // older firmware, TimeUS of a newer one): from now on the log's clock is
    // that one, in its own unit, and the rows that follow are a boot of
    // their own. False when the clock stays.
    bool clockChangesWith(typeDescriptor &descriptor);
    // The clock field and its ticks a second, for the boot being read.
    QString addedClockLabel(const QString &typeName) const;
    void useClock(const QString &name, double ticksPerSecond);
    bool storeMessage(LogFieldList &values, const typeDescriptor &descriptor);
    void guessVehicleType(const LogFieldList &values);
    // Time stamps are judged per row, in file order, against the rows
    // around it: the newest trusted stamps before it (the log's clock), the
    // rows after it (any type and its own type) and its type's last trusted
    // stamp. A row that continues the clock is taken at once; any other
    // waits until kJudgeWindow rows follow it (or the log ends), so that a
    // stamp is judged by a majority of its neighbours: one bad stamp, a few
    // that agree with each other or a run of them cost only their own rows'
    // time, never the rows after them. A row whose stamp cannot be trusted
    // keeps its values (the table shows them) and is left out of the plot.
    // A clock that goes back and is followed there by the rows after it
    // starts a new boot, a part of its own.
    //
    // Whether a row with its own stamp (`hasClock`) can be stored at once;
    // when so its time is taken as the log's clock.
    bool takeAtOnce(bool hasClock, quint64 raw, quint64 &lastOfType);
    // Queues a row that must wait: a packet kept as bytes (`handle` >= 0)
    // or a row of values whose clock sits at `clockIndex`.
    void queueRow(const QString &type, bool hasClock, quint64 raw, quint64 &lastOfType, int handle,
                  const uchar *body, int bodyLength, const LogFieldList &values, int clockIndex);
    // Judges and stores every queued row with the neighbours known so far
    // (the log's end, a format change of a queued type, a new log's header).
    // With a type: only when a row of that type waits.
    void flushPending(const QString &type = QString());
    // A format record of a known type came again after rows: a new log's
    // header in the same file. When the clock then goes back, a boot begins.
    void noteLogStartsAgain();
    // A format of the log changed after its header began again: the rows
    // that follow are another firmware's, a boot of their own whatever
    // their clock says (a copter log and then a plane log in one file).
    void noteFormatChanged();

    // Stamps this far ahead of the clock are taken at once (rows of a busy
    // log are milliseconds apart); rows written a little after their stamp
    // may lag it by kClockLagSeconds, also within their type.
    static constexpr double kClockLeadSeconds = 0.25;
    static constexpr double kClockLagSeconds = 1.0;
    // A pause of logging that a last row may follow, with no row after it to confirm.
    static constexpr double kPauseSeconds = 600.0;
    // Neighbours that judge a stamp: more than twice the longest run of bad
    // stamps a log may hold and still lose only those rows' time.
    static constexpr int kJudgeWindow = 256;
    // Rows of the same type after it that judge a stamp as well.
    static constexpr int kTypeWindow = 8;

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
    bool kindFromNames = false; // a parameter name only one kind has decided it
    // Whether parameter names can no longer change the vehicle kind.
    bool kindDecided() const { return firmwareNamed || kindFromNames; }
    LogDataStatus status;
    QString timeFieldName;
    double timeDivider = 0.0;
    qint32 unitTypeId = -1;
    qint32 multTypeId = -1;
    qint32 fmtuTypeId = -1;
    bool hasUnitInfo = false;
    // Fields per type id, as its unit record (FMTU) counts them: the unit
    // record carries the type id apart from the format record.
    QHash<int, int> unitFieldCounts;
    qint32 timeWarningCount = 0;
    QList<QPair<QString, double>> timeFieldCandidates;
    QHash<QString, quint64> lastTimeStamps;
    quint64 maxTimeStamp = 0;
    bool hasTrustedTime = false;
    bool restartPending = false;
    bool formatsChanged = false; // since the header began again
    bool bootHasHeader = false;  // the row judged last came after a new header

private:
    struct PendingRow
    {
        QString type;
        bool hasClock = false;
        quint64 raw = 0;
        quint64 *lastOfType = nullptr;
        int handle = -1;
        QByteArray body;
        LogFieldList values;
        int clockIndex = 0;
    };
    enum class Verdict { Timed, Untimed, NewBoot };
    Verdict judgeFront() const;
    void drainPending(bool all);
    void storePending(PendingRow &row, Verdict verdict);
    void acceptTime(quint64 time, quint64 &lastOfType);
    void startBoot();
    bool continuesClock(quint64 raw, quint64 lastOfType) const;

    std::deque<PendingRow> pending;
    // The newest kJudgeWindow trusted stamps of the current boot.
    std::vector<quint64> trustedRing;
    size_t trustedNext = 0;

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
