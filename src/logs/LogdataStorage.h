#pragma once

#include "MessageBase.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QSharedPointer>
#include <QStringList>
#include <QVector>

// In-memory store of one parsed DataFlash log and the table model of its rows.
// Filled by the parser thread, read on the GUI thread after the parse is done.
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
    virtual bool appendMessageRow(const QString &typeName, const LogFieldList &values);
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

    void setTimeOffsets(double startOffset, double endOffset);
    double rawToSeconds(quint64 raw) const;
    void setSourceFile(const QString &fileName);
    QString sourceFile() const;

    // Direct access for readers that walk whole types (tools, statistics).
    formatEntry format(const QString &typeName) const;
    TypeRows rowsOfType(const QString &typeName) const;

private:
    QString labelWithUnit(int fieldIndex, const formatEntry &format) const;
    // Position of the instance field ('#' unit) of a type, or -1.
    int instanceFieldIndex(const formatEntry &format) const;
    quint64 rawTimeOf(const formatEntry &format, const QVector<QVariant> &values) const;

    // The parser hands over the same name strings for every row of a type, so
    // the format and row list of a type are found by the address of the name's
    // text. Each entry keeps its key alive, so an address is never reused while cached.
    struct TypeCacheEntry
    {
        QString key;
        const formatEntry *format = nullptr;
        TypeRows *rows = nullptr;
    };
    TypeCacheEntry &cacheEntryFor(const QString &typeName);
    static bool sameText(const QString &a, const QString &b)
    {
        return a.constData() == b.constData() || a == b;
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
    QVector<QPair<quint64, int>> m_timeIndex;
    QHash<QString, formatEntry> m_formats;
    QVector<QString> m_formatOrder;
    QHash<QString, TypeRows> m_rowsByType;
    QVector<QPair<QString, int>> m_rowTable;
    QString m_lastProblem;
    QHash<char, QString> m_unitTable;
    QHash<char, double> m_multiplierTable;
    QHash<int, QByteArray> m_unitIdsByType;
    QHash<int, QByteArray> m_multiplierIdsByType;
    TypeCacheEntry m_typeCache[64];
};
