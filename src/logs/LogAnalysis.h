#pragma once

#include "LogAnalysisMap.h"
#include "LogDataStatus.h"
#include "LogdataStorage.h"
#include "MessageBase.h"
#include "TableRowWindow.h"
#include "ui_LogAnalysis.h"

#include <qcustomplot.h>

#include <QColor>
#include <QFontMetrics>
#include <QHash>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QPair>
#include <QPointer>
#include <QSharedPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class LogAnalysisCursor;
class LogParserThread;
class QLabel;
class QMouseEvent;
class QProgressDialog;
#include <QSortFilterProxyModel>
class QTreeWidgetItem;

// The window in which the operator studies one DataFlash log: the log is
// parsed on a worker thread into a fresh store behind a progress dialog; then
// ticked fields are plotted against clock time (or record index), each on its
// own value axis; mode changes, errors and events stand as arrows; two range
// cursors give minimum, maximum and mean of every plotted field; the raw rows
// fill a table that filters by message type.
//
// Clock time: x = log seconds + clockOffset, where clockOffset is the whole
// seconds between the log clock and the UTC time of day of the first GPS row
// that carries a time. Logs without GPS time stay on log seconds.
class LogAnalysis : public QWidget
{
    Q_OBJECT
public:
    explicit LogAnalysis(QWidget *parent = nullptr);
    ~LogAnalysis() override;

    // Loads a log, replacing whatever the window showed; may be called again.
    void loadLog(QString fileName);

    // Seconds from 00:00:00 UTC of the day of a GPS time (week, seconds of
    // week) to its time of day; GPS runs 18 s ahead of UTC.
    static qint64 gpsTimeOfDay(qint64 week, qint64 secondsOfWeek);

    struct RangeStats
    {
        double min = 0.0;
        double max = 0.0;
        double mean = 0.0;
        int count = 0; // samples in the range (0: the three above mean nothing)
    };
    typedef QPair<QCPAxis *, QCPGraph *> GraphEntry;

    // Read-only views for tools and tests.
    bool isLoaded() const { return loaded; }
    // The parse report of the log shown (dropped bytes, errors).
    const LogDataStatus &loadStatus() const { return lastLoadStatus; }
    QCustomPlot *plotWidget() const { return plot; }
    QCPAxis *timeAxis() const;
    QSharedPointer<LogdataStorage> logStore() const { return store; }
    LogAnalysisMap *flightMap() const { return mapWindow; }
    // Sizes and places the window within `area` (a screen's available
    // geometry; the window starts so within its own screen).
    void fitInto(const QRect &area);
    const QMap<QString, GraphEntry> &graphs() const { return graphEntries; }
    const QMap<QString, RangeStats> &rangeStatistics() const { return rangeStats; }
    const QMap<quint64, QSharedPointer<MessageBase>> &messages() const { return messageRecords; }
    QStringList tableFilterTypes() const { return filterTypes; }
    // The type filter over the store's rows.
    QSortFilterProxyModel *tableModel() const { return tableProxy; }
    // What the table shows: a window over the store's rows, or over the
    // filter's when a type filter is set.
    TableRowWindow *tableShownModel() { tableShown(); return tableRows; }
    // The most rows the table's window holds (tests make it small); taken
    // when the table is next given its rows.
    void setTableWindowRows(int rows) { tableWindowRows = rows; }
    // The store's row of an index of the table (through the window and the
    // type filter).
    QModelIndex storeIndexOf(const QModelIndex &shown) const;
    // Chooses the store's row in the table as the operator's click would,
    // the table's window moved to it first (nothing for a filtered-out row).
    void chooseTableRow(int storeRow);
    QLabel *rangeValuesLabel() const { return rangeLabel; }
    LogAnalysisCursor *rangeStartCursor() const { return rangeCursorStart; }
    LogAnalysisCursor *rangeEndCursor() const { return rangeCursorEnd; }
    LogAnalysisCursor *tableCursorItem() const { return tableCursor; }
    QCPAxis *messageAxis() const { return markerAxis; }
    qint64 timeOffset() const { return clockOffset; }
    // Where the lines between the boots of the log stand on the time axis.
    const QVector<double> &bootSeparators() const { return bootLines; }
    qint64 gpsClockEnd() const { return clockEnd; }
    qint64 xMinimum() const { return xMin; }
    qint64 xMaximum() const { return xMax; }
    bool inTimeMode() const { return timeMode; }
    int nextMarkerHeight() const { return markerRow; }
    double cursorDistance() const { return rangeDistance; }
    int logVehicleType() const { return vehicleType; }
    LogParserThread *parserThread() const { return parser; }
    QProgressDialog *progressDialog() const { return progress; }
    Ui_LogAnalysis &form() { return ui; }

    // The plot layer of the cursors (the marker layers carry the record type names).
    static const QString cursorLayer;

    // The title bar's "- name addition" within `width` pixels: the addition
    // (how many boots the log holds) is kept whole, and a name too long for
    // the rest loses its middle.
    static QString fittedFileTitle(const QFontMetrics &metrics, const QString &name, const QString &addition,
                                   int width);

public slots:
    void setTablePos(double x);
    void rangeCursorsMoving();
    void cursorRangeChange();
    void LogViewClose();
    void hideTableView(bool show);
    void showValueUnderMouseClicked(bool on);
    void logLoadingStarted();
    void logLoadingProgress(qlonglong position, qlonglong size);
    void logLoadingError(QString text);
    void logLoadingDone(LogDataStatus status);
    void logLoadingThreadTerminated();
    void logLoadingProgressDialogCanceled();
    void modeCheckboxClicked(bool on);
    void errorCheckboxClicked(bool on);
    void eventCheckboxClicked(bool on);
    void msgCheckboxClicked(bool on);
    void verticalScrollMoved(int value);
    void horizontalScrollMoved(int value);
    void xAxisChanged(QCPRange range);
    void itemEnabled(QString path);
    void itemDisabled(QString path);
    void indexTypeCheckBoxClicked(bool timeAxis);
    void filterItemChanged(QTreeWidgetItem *item, int column);
    void filterAcceptClicked();
    void filterCancelClicked();
    void filterSelectAllClicked();
    void filterSelectInvertClicked();
    void selectedRowChanged(QModelIndex current, QModelIndex previous);
    void exportAsciiLogClicked();
    void exportKmlClicked();
    void doExport(bool exportAll, double interval);
    void graphControlsButtonClicked();
    void graphColorsChanged(QMap<QString,QColor> colours);
    QList<QColor> generateDistinctColors(int count);
    void contextMenuRequest(QPoint pos);
    void insertSimpleCursor();
    void insertRangeCursors();
    void removeSimpleCursor();
    void removeRangeCursors();
    void plotMouseMove(QMouseEvent *event);
    void resetValueScaling();
    void enableRangeCursor(bool on);
    void enableTableCursor(bool on);
    void storeGraphSettingsPressed();
    void applyGraphSettingsPressed();
    void showMapViewClicked();
    void showRangeValuesTooltip();

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    void setupPlot();
    // The station's theme, as it was when the window opened: its surfaces,
    // texts, the plot's background, frame, ticks and grid, the markers, the
    // boot lines and the cursors (themes take effect at the next start, so
    // a window is drawn in one theme for its whole life).
    void applyTheme();
    // An axis of the plot in the theme's colours (a field axis then takes
    // its graph's colour for its numbers and name).
    void themeAxis(QCPAxis *axis) const;
    QColor markerColour(const QString &recordType) const;
    void alignTimeToGps();
    void setupTimeAxis();
    typedef QMap<quint64, QSharedPointer<MessageBase>>::const_iterator MarkerCursor;
    void plotMessageMarkers();
    // Plots the markers from `from` on until `budgetMs` have passed
    // (negative: every one); returns where it stopped. The boot lines follow
    // the last marker.
    MarkerCursor plotMarkersFrom(MarkerCursor from, qint64 budgetMs);
    // The stages of a load after the parse, each in a turn of its own.
    void openTablePane();
    void showMarkers();
    void showMarkersFrom(MarkerCursor from, int pass);
    void showLoadedView();
    void showTableRows();
    // Runs `stage` in a turn of the event loop of its own, unless another
    // log has replaced this one by then (a timer: calls posted now would all
    // run in one pass, with no read of the link between them).
    void inNextTurn(const std::function<void()> &stage);
    void drawBootSeparators();
    void plotTextArrow(double x, QString text, QString layer, QColor colour);
    // Marker labels whose text would run past the plot's right edge are set
    // to end at their arrow instead, and those that would rise above its top
    // to hang below their height, so that every label stays whole.
    void keepMarkerLabelsInside();
    // The log's name in the title bar, with what it adds: the label reaches
    // to the bar's right edge, the whole title is its tool tip.
    void showFileTitle(const QString &name, const QString &addition = QString());
    void fitFileTitle();
    void fillFilterList();
    void clearTableFilter();
    // The ticked types as the proxy's filter on the type column.
    void setTypeFilter();
    void filterSearchChanged(const QString &text);
    void restoreSettings();
    void attachTable();
    // Widens each table column to the texts of the rows in sight.
    void fitColumnsToRowsInSight();
    // Moves the table's window along the log as its view nears the window's ends.
    void keepTableWindowAroundSight();
    void connectScrollBars();
    void disconnectScrollBars();
    // Forgets everything of the log shown before (graphs, markers, trees, table).
    void forgetLoadedLog();
    // A report of a parser thread the window no longer waits for.
    bool fromStaleParser() const;
    // The field's axis over its values, wide enough for labels that differ.
    void rescaleFieldAxis(QCPGraph *graph);
    // x range width as a divisor: a log of one instant still has a width.
    double xSpan() const;

    struct Theme
    {
        QColor window, panel, bar, text, title, border, accent, grid;
        QColor mode, error, event, message, bootLine, tableCursor, rangeBox;
    } theme;
    qint64 clockOffset = 0;
    QVector<double> bootLines;
    QString logFileName;
    QString fileTitleName;
    QString fileTitleAddition;
    qint64 clockEnd = 0;
    QLabel *rangeLabel = nullptr;
    Ui_LogAnalysis ui;
    QCustomPlot *plot = nullptr;
    QSharedPointer<LogdataStorage> store;
    LogParserThread *parser = nullptr;
    QProgressDialog *progress = nullptr;
    // Ordered by path, so the range label lists the fields the same way every time.
    QMap<QString, GraphEntry> graphEntries;
    QMap<QString, RangeStats> rangeStats;
    QMap<quint64, QSharedPointer<MessageBase>> messageRecords;
    QCPAxis *markerAxis = nullptr;
    QStringList filterTypes;
    QSortFilterProxyModel *tableProxy = nullptr;
    bool tableFiltered = false; // the table shows the proxy, not the store
    TableRowWindow *tableRows = nullptr; // the rows the table view holds: a window over the log
    int tableWindowRows = TableRowWindow::kDefaultRows;
    QAbstractItemModel *tableShown();
    int vehicleType = 43;
    bool timeMode = true;
    qint64 xMin = 0;
    qint64 xMax = 0;
    int markerRow = 0;
    // Counts the passes that plot every marker afresh; a load's pass in
    // turns stops when another starts.
    int markerPass = 0;
    int markerLines = 1; // lines of the marker placed last
    QVector<QPointer<QCPItemText>> markerLabels;
    // Beside each label: its arrow, and the height it climbed to.
    QVector<QPointer<QCPItemLine>> markerArrows;
    QVector<int> markerHomes;
    int lastScrollValue = 0;
    double rangeDistance = 0.0;
    LogAnalysisCursor *tableCursor = nullptr;
    LogAnalysisCursor *rangeCursorStart = nullptr;
    LogAnalysisCursor *rangeCursorEnd = nullptr;
    // The flight map window, once it exists; nothing opens it yet.
    QPointer<LogAnalysisMap> mapWindow;
    QSize formSize; // as the form lays the window out
    bool rangeDisplayOn = false;
    bool loaded = false;
    LogDataStatus lastLoadStatus;
};
