#pragma once

#include <QList>
#include <QMap>
#include <QStringList>
#include <QMetaType>
#include <QString>

// One problem met while parsing a flight log. `line` is the number of data
// messages stored before the problem was found.
struct ParseError
{
    qint32 kind = 0;
    qint32 line = 0;
    QString text;
};

// Result of one flight-log parse: every problem with where it happened, a
// summary state for the analysis window, skipped bytes and the vehicle guess.
class LogDataStatus
{
public:
    enum ErrorKind {
        CleanMarker = 0,
        FormatCorruption = 1,
        TimeCorruption = 3,
        DataCorruption = 4
    };

    enum State {
        NoErrors = 0,
        FirstFormatError = 1,
        FirstDataError = 2,
        FirstTimeError = 3,
        RecoveredAfterError = 4
    };

    void addFormatError(qint64 line, const QString &text);
    void addDataError(qint64 line, const QString &text);
    void addTimeError(qint64 line, const QString &text);
    void noteCleanMessage();

    void setDroppedBytes(qint64 count);
    qint32 droppedBytes() const { return m_droppedBytes; }
    void setVehicleType(qint32 type) { m_vehicleType = type; }
    qint32 vehicleType() const { return m_vehicleType; }
    qint32 state() const { return m_state; }
    qint32 lastErrorKind() const { return m_lastErrorKind; }
    // The first kMaxKeptErrors entries; later ones are only counted.
    const QList<ParseError> &errors() const { return m_errors; }
    // Errors counted but not kept once the list was full.
    qint64 omittedErrorCount() const { return m_omitted; }

    // A log whose clock steps back a little at every row (several flights
    // joined into one file) reports one time error per row: keeping them all
    // costs gigabytes on a long log. The summary still counts every one.
    static constexpr int kMaxKeptErrors = 100000;

    QString corruptionSummary() const;

    // What a damaged log lost, for the operator: every row, type and byte the
    // parse could not take as the log's own.
    // A type whose format record cannot describe its rows (a length that
    // disagrees with its fields, 0 included, a field character no reader
    // knows, a damaged byte in its format, a type byte that gives it another
    // type's id): none of its rows is read; `reason` says why.
    void noteTypeDropped(const QString &type, const QString &reason);
    // A type whose format record was damaged where its rows can still be
    // read (its name, its field names): they are read, under the names that
    // could be read; `what` says which could not.
    void noteFormatDamaged(const QString &type, const QString &what);
    // One row of a type dropped as above.
    void noteRowLost(const QString &type);
    // One row whose time stamp cannot be trusted: its values are kept, its
    // time is left out of the plot.
    void noteUntrustedTime(const QString &type);
    // The clock went back to start a new boot in the same log. A boot that
    // began without a header of format records (it was lost, or the file
    // was joined from pieces) is read with the formats of the boot before:
    // `ownFormats` false, and said.
    void noteBoot(bool ownFormats = true)
    {
        ++m_boots;
        if (!ownFormats)
            m_bootsWithoutFormats.append(m_boots);
    }
    // Boots in the log, each a part of its own on the time axis.
    int bootCount() const { return m_boots; }
    // Boots (counted from 1) read with the formats of the boot before.
    const QList<int> &bootsWithoutFormats() const { return m_bootsWithoutFormats; }
    // "2 boots in this log ..." for a log of several boots, else empty.
    QString bootLine() const;
    // The log ends inside a record: its last `bytes` bytes are part of one.
    void setCutRecord(qint64 bytes, const QString &type);

    const QMap<QString, QString> &droppedTypes() const { return m_droppedTypes; }
    const QMap<QString, qint64> &lostRows() const { return m_lostRows; }
    const QMap<QString, QString> &damagedFormats() const { return m_damagedFormats; }
    const QMap<QString, qint64> &untrustedTimes() const { return m_untrustedTimes; }
    qint64 untrustedTimeCount() const;
    bool isCut() const { return m_cutBytes > 0; }

    // What the log lost, in words, one line each; empty when nothing was.
    QStringList lossLines() const;
    // What is said of a file that parses to no row at all (empty, junk,
    // another kind of file): no log, rather than an empty one.
    static QString noLogText(const QString &file, qint64 bytesRead);
    // The same as one text for a message box: empty for an undamaged log.
    QString lossReport() const;

private:
    void append(qint32 kind, qint64 line, const QString &text);

    qint32 m_lastErrorKind = 0;
    qint32 m_state = NoErrors;
    QList<ParseError> m_errors;
    qint64 m_formatCount = 0;
    qint64 m_timeCount = 0;
    qint64 m_dataCount = 0;
    qint64 m_otherCount = 0;
    qint64 m_omitted = 0;
    qint32 m_vehicleType = 0;
    qint32 m_droppedBytes = 0;
    QMap<QString, QString> m_droppedTypes;
    QMap<QString, qint64> m_lostRows;
    QMap<QString, QString> m_damagedFormats;
    QMap<QString, qint64> m_untrustedTimes;
    qint64 m_cutBytes = 0;
    int m_boots = 1;
    QList<int> m_bootsWithoutFormats;
    QString m_cutType;
};

Q_DECLARE_METATYPE(LogDataStatus)
