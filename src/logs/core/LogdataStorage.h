#pragma once

#include "MessageBase.h"
#include "RecordTable.h"
#include "RowChunks.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QSharedPointer>
#include <QStringList>
#include <QVector>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

// In-memory store of one parsed DataFlash log and the table model of its rows.
// Filled by the parser thread, read on the GUI thread after the parse is done.
//
// Each message type keeps its rows in a RecordTable: packed record bytes and a
// clock column, decoded into QVariants only by the read operations below. A
// log costs about one and a half times its file size, however long it is.
class LogdataStorage : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct formatEntry
    {
        QString name;
        int typeId = -1;
        int length = 0;
        QString format;
        QStringList labels;
        QStringList units;
        QVector<double> multipliers;
        int timeFieldIndex = 0;
        int maxInstance = 0;
        // The instance values that have rows, found where the parse ends
        // (on the parser's thread), so the window need not read every row.
        QVector<int> instances;
        bool instancesKnown = false;
    };

    typedef QVector<QPair<int, QVector<QVariant>>> TypeRows;

    LogdataStorage();
    ~LogdataStorage() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Filled by the parser.
    virtual bool registerMessageFormat(const QString &typeName, int typeId, int length,
                                       const QString &format, const QStringList &labels,
                                       int timeFieldIndex);
    // `timed` false: the row's stamp cannot be trusted; its values are kept
    // (the clock as logged) and it is left out of every plot on time.
    virtual bool appendMessageRow(const QString &typeName, const LogFieldList &values, bool timed = true);
    // The name the stored format of `typeName` gives its clock; empty for a
    // type not registered.
    QString clockLabel(const QString &typeName) const;
    virtual void registerUnit(char unitId, const QString &unit);
    virtual void registerMultiplier(char multiplierId, double factor);
    virtual void registerFormatUnits(int typeId, const QByteArray &multiplierIds,
                                     const QByteArray &unitIds);

    // Read side.
    virtual void setHeaderSourceRow(const QModelIndex &sourceIndex);
    virtual void applyTimeField(const QString &timeFieldName, double divider);
    virtual double timeScale() const;
    virtual QMap<QString, QStringList> fieldTree(bool numericOnly) const;
    virtual QVector<formatEntry> messageFormats() const;
    virtual QVector<QPair<double, QVariant>> fieldSeries(const QString &typeName,
                                                         const QString &label,
                                                         bool timeAxis) const;
    virtual bool fetchPlotSeries(const QString &fieldPath, bool timeAxis, QVector<double> &x,
                                 QVector<double> &y) const;
    virtual void fetchRow(int row, QString &typeName, QVector<QVariant> &values) const;
    virtual QHash<char, QString> unitTable() const;
    virtual QHash<char, double> multiplierTable() const;
    virtual QPair<QByteArray, QByteArray> formatUnitIds(int typeId) const;
    virtual double startSeconds() const;
    virtual double endSeconds() const;
    virtual int rowAtSeconds(double seconds) const;
    virtual void collectMessageRecords(const QString &typeName,
                                       QMap<quint64, QSharedPointer<MessageBase>> &records) const;
    virtual QString lastProblem() const;
    virtual QStringList resolveFieldUnits(const QString &timeFieldName, double divider);
    virtual bool hasFormatUnitInfo() const;

    // Types that end the parse without any multiplier get the fixed scaling of
    // their c, C, e, E (1/100) and L (1/10^7) fields; values stay raw.
    void applyDefaultScaling();

    // A factor of a MULT record as the autopilot meant it. Some autopilots
    // keep their factors in single precision and log them widened to double,
    // so 1e-7 arrives as 1.0000000116860974e-07, which would move every
    // logged coordinate by 1.17e-8 of itself (6.7 cm at 51 degrees). A factor
    // that is the single-precision image of a power of ten is that power of
    // ten; any other factor (3.6 as a float, 1e-7 as a double) stands as
    // logged, so logs with exact factors keep every value.
    static double exactMultiplier(double logged);

    // The parts of a field path: TYPE and FIELD, or TYPE, INSTANCE and FIELD.
    // Only the text in front of a " [unit]" suffix is split at '.', so a unit
    // such as "W.h" stays whole with its field; any other count of parts
    // means the path names no field.
    static QStringList splitFieldPath(const QString &fieldPath);

    // Reads a field's series on the time axis once, where it is called (the
    // parser's thread), so a later fetchPlotSeries of it on the GUI thread
    // copies it rather than reading every row.
    void prepareSeries(const QString &fieldPath);

    void setTimeOffsets(double startOffset, double endOffset);
    // A stamp of the log's last clock in seconds, as logged (no boot's shift).
    double rawToSeconds(quint64 raw) const;
    // A row's place on the time axis in log seconds (its boot's shift in,
    // the clock offsets out).
    double rowSeconds(int globalRow) const;

    // Units of the time axis a second: whatever clock a boot stamps its rows
    // with (milliseconds, microseconds), its times are held in microseconds.
    static constexpr double kAxisPerSecond = 1e6;
    void setSourceFile(const QString &fileName);
    QString sourceFile() const;

    // Direct access for readers that walk whole types (tools, statistics).
    // rowsOfType builds every row of the type as variants.
    formatEntry format(const QString &typeName) const;
    TypeRows rowsOfType(const QString &typeName) const;

    // Number of stored rows of a type, without building them.
    int typeRowCount(const QString &typeName) const;

    // Rows only counted, not kept: for a reader that wants the number of
    // rows per type of a log of any length (dflog-stats), in memory that
    // does not grow with the log. The parse is the same (formats, units,
    // every check a row passes); typeRowCount() gives the counts, and no
    // row can be read. Set before the parse.
    void setRowsCountedOnly(bool countedOnly) { m_rowsCountedOnly = countedOnly; }

    // --- Direct fill path of the binary parser ------------------------------
    // The parser hands over packet bodies; no variant is built for them.

    // Sizes the row table for a log file of this many bytes. Rows go into
    // chunks that are never copied, so only the chunk directory is reserved.
    void reserveForLogBytes(qint64 bytes);
    // Changes whenever a format is registered; handles of an older generation
    // must be asked for again.
    quint64 formatGeneration() const { return m_formatGeneration; }
    // A handle for packets of `typeName` whose values would carry `rowLabels`
    // (the clock label first when the parser puts the clock in front, i.e.
    // clockInBody is false) and whose body is laid out by `packetFormat`; -1
    // when such rows are not stored as records (the parser then hands over
    // variants, and appendMessageRow decides as for any row).
    int recordHandle(const QString &typeName, const QString &packetFormat,
                     const QStringList &rowLabels, int timeFieldIndex, bool clockInBody);
    // Stores one packet body with its (repaired) clock value. The row is one
    // that appendMessageRow would accept; the effect is the same.
    void appendRecord(int handle, const uchar *body, int bodyLength, quint64 time, bool timed = true);

    // The rows that follow belong to a new boot of the log: its clock starts
    // again. On the time axis its first drawn row stands where the boot
    // before ends, so the axis spans the boots' own times and nothing else
    // (the time between two boots is not in the log); its rows keep their
    // own stamps.
    // `ownFormats` false: the boot began without format records and is read
    // with those of the boot before.
    void beginPart(bool ownFormats = true);
    // Ticks a second of the clock the boot now being filled stamps its rows
    // with (1e3 for TimeMS, 1e6 for TimeUS); a new boot keeps the unit of
    // the boot before until told otherwise.
    void setPartClock(double ticksPerSecond);
    int partCount() const { return int(m_parts.size()); }
    // The vehicle type of the boot now being filled (a new boot starts with
    // the one before's until its firmware names itself), and of the boot a
    // stored row (global row, as in MessageBase::rowIndex) belongs to, so
    // that a log of a copter and then a plane names each boot's modes.
    void setPartVehicleType(qint32 type) { m_parts.back().vehicleType = type; }
    qint32 partVehicleType(int globalRow) const;
    // Where one boot ends and the next begins on the time axis, in seconds
    // (offsets included): one per boot after the first that has rows drawn.
    QVector<double> partSeparators() const;
    struct PartLine
    {
        double at = 0.0;     // as partSeparators()
        int boot = 0;        // the boot that begins there, counted from 1
        bool ownFormats = true;
    };
    QVector<PartLine> partLines() const;

    // Drops every row and gives its memory back (a cancelled load). Formats
    // and unit tables stay. No model signals: views attach only to a loaded log.
    void discardRows();
    // Bytes held for rows and indexes.
    qint64 heldBytes() const;
    // Hands the pages the allocator keeps free back to the system.
    static void giveFreedMemoryBack();

private:
    // For each label of a type's new format, where its field sat in the
    // former one (-1: the former rows have no such field).
    static QVector<int> fieldPlaces(const QStringList &former, const QStringList &labels, int timeFieldIndex);
    QString labelWithUnit(int fieldIndex, const formatEntry &format) const;
    // Position of the instance field ('#' unit) of a type, or -1.
    int instanceFieldIndex(const formatEntry &format) const;
    const RecordTable *tableWithRows(const QString &typeName) const;
    void noteRowStored(int table, quint64 time, bool timed);
    // The axis time of a row stamped `raw`, and whether it may be drawn.
    quint64 axisTime(quint64 raw, bool timed);
    void countRow(int table);
    quint64 timeOfRow(int globalRow) const;

    // Global row -> its type's table and its row there.
    struct RowRef
    {
        quint32 table;
        quint32 row;
    };
    RowRef rowRef(int globalRow) const
    {
        RowRef ref;
        std::memcpy(&ref, m_rowTable.row(quint64(globalRow)), sizeof ref);
        return ref;
    }

    double m_startOffset = 0.0;
    double m_endOffset = 0.0;
    QString m_sourceFile;
    int m_columnCount = 0;
    int m_headerRow = 0;
    QString m_timeFieldName;
    double m_timeDivider = 0.0;
    quint64 m_minTime;
    quint64 m_maxTime = 0;
    // Global rows in time order; empty while arrival order is time order.
    std::vector<quint32> m_timeOrder;
    QHash<QString, formatEntry> m_formats;
    QVector<QString> m_formatOrder;
    std::vector<std::unique_ptr<RecordTable>> m_tables;
    QHash<QString, int> m_tableByName;
    RowChunks m_rowTable{int(sizeof(RowRef))};
    QString m_lastProblem;
    QHash<char, QString> m_unitTable;
    QHash<char, double> m_multiplierTable;
    QHash<int, QByteArray> m_unitIdsByType;
    QHash<int, QByteArray> m_multiplierIdsByType;
    quint64 m_formatGeneration = 0;
    bool m_rowsCountedOnly = false;
    std::vector<qint64> m_countedRows; // per table, when rows are only counted
    // Whether every row so far came no earlier than the one before it.
    bool m_arrivedInTimeOrder = true;
    quint64 m_lastArrivalTime = 0;
    // Boots: where each begins and its shift along the axis; the axis range of each.
    std::vector<PartShift> m_parts{PartShift()};
    struct PartRange
    {
        quint64 first = std::numeric_limits<quint64>::max();
        quint64 last = 0;
    };
    std::vector<PartRange> m_partRanges{PartRange()};
    bool m_shiftPending = false;
    struct Series
    {
        QVector<double> x; // log seconds, without the offsets
        QVector<double> y;
    };
    QHash<QString, Series> m_preparedSeries;
};
