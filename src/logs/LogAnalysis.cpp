#include "LogAnalysis.h"
#include "TableRowWindow.h"

#include "DataSelection.h"
#include "LogAnalysisAxis.h"
#include "LogAnalysisCursor.h"
#include "LogParserThread.h"
#include "LocalStrings.h"
#include "StyleGlobalConsts.h"

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QSignalBlocker>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QTableView>
#include <QTextStream>
#include <QTimeZone>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidgetItemIterator>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdlib>

const QString LogAnalysis::cursorLayer = QStringLiteral("cursors");

namespace {

const QString gpsMillisecondsPath = QStringLiteral("GPS.I:0.GMS");
const QString gpsWeekPath = QStringLiteral("GPS.I:0.GWk");
// GPS time 0 is 1980-01-06 00:00:00 UTC; GPS has run ahead of UTC by 18 leap
// seconds since the start of 2017.
const qint64 gpsEpochUnix = 315964800;
const qint64 gpsLeapSeconds = 18;
const qint64 secondsPerWeek = 604800;
const qint64 secondsPerDay = 86400;
// The marker texts climb through this many heights, then start again at 1.
const int markerHeights = 12;
const double markerAxisTop = 13;

double multiplierOf(const LogdataStorage::formatEntry &format, const QString &label)
{
    const int k = format.labels.indexOf(label);
    return k >= 0 && k < format.multipliers.size() ? format.multipliers.at(k) : std::nan("");
}

} // namespace

// The window's pictures live in this static library; the resource must be
// registered by name (outside any namespace) before the form asks for them.
static void initLogsResources()
{
    Q_INIT_RESOURCE(logs_assets);
}

LogAnalysis::LogAnalysis(QWidget *parent) : QWidget(parent)
{
    qDebug() << "LogAnalysis::LogAnalysis - CTOR";
    initLogsResources();
    ui.setupUi(this);

    plot = new QCustomPlot(ui.widget);
    ui.verticalLayout_5->insertWidget(0, plot);
    ui.horizontalLayout_3->setStretch(0, 5);
    ui.horizontalLayout_3->setStretch(1, 1);
    ui.horizontalSplitter->setStretchFactor(0, 20);
    ui.horizontalSplitter->setStretchFactor(1, 1);

    ui.tableWidget->verticalHeader()->setDefaultSectionSize(
        QFontMetrics(ui.tableWidget->font()).height() + 3);
    // A column holds texts of every message type (parameter names, mode
    // names) next to numbers: it grows to what the rows in sight hold, so a
    // name is read whole. Only the rows in sight are measured, as a long log
    // has millions; the row scroll and the type filter measure again.
    ui.tableWidget->horizontalHeader()->setResizeContentsPrecision(0);
    connect(ui.tableWidget->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &LogAnalysis::keepTableWindowAroundSight);
    connect(ui.tableWidget->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &LogAnalysis::fitColumnsToRowsInSight);
    ui.tableFilterGroupBox->show();

    setupPlot();
    plot->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(plot, &QCustomPlot::customContextMenuRequested, this, &LogAnalysis::contextMenuRequest);
    connect(plot, &QCustomPlot::beforeReplot, this, &LogAnalysis::keepMarkerLabelsInside);
    // The file's title follows the bar's width.
    ui.navBar->installEventFilter(this);
    plot->replot(QCustomPlot::rpQueuedReplot);

    connect(ui.backBtnClose, &QPushButton::clicked, this, &LogAnalysis::LogViewClose);
    connect(ui.modeDisplayCheckBox, &QCheckBox::clicked, this, &LogAnalysis::modeCheckboxClicked);
    connect(ui.errDisplayCheckBox, &QCheckBox::clicked, this, &LogAnalysis::errorCheckboxClicked);
    connect(ui.evDisplayCheckBox, &QCheckBox::clicked, this, &LogAnalysis::eventCheckboxClicked);
    connect(ui.showValuesCheckBox, &QCheckBox::clicked, this, &LogAnalysis::showValueUnderMouseClicked);
    connect(ui.tableCursorCheckBox, &QCheckBox::clicked, this, &LogAnalysis::showMapViewClicked);
    connect(ui.msgDisplayCheckBox, &QCheckBox::clicked, this, &LogAnalysis::hideTableView);
    connect(ui.rangeCursorCheckBox, &QCheckBox::clicked, this, &LogAnalysis::enableRangeCursor);
    connect(ui.filterSelectTreeWidget, &QTreeWidget::itemChanged, this, &LogAnalysis::filterItemChanged);
    connect(ui.filterAcceptPushButton, &QPushButton::clicked, this, &LogAnalysis::filterAcceptClicked);
    connect(ui.filterCancelPushButton, &QPushButton::clicked, this, &LogAnalysis::filterCancelClicked);
    connect(ui.filterSelectAllPushButton, &QPushButton::clicked, this, &LogAnalysis::filterSelectAllClicked);
    connect(ui.filterInvertSelectPushButton, &QPushButton::clicked, this,
            &LogAnalysis::filterSelectInvertClicked);
    connect(ui.lineEdit, &QLineEdit::textChanged, this, &LogAnalysis::filterSearchChanged);

    timeMode = true;

    setWindowIcon(QIcon(QStringLiteral(":/assets/DroneLog-blue.png")));
    QFont windowFont = font();
    windowFont.setFamily(QStringLiteral("Nunito"));
    setFont(windowFont);
    applyTheme();
    // The option boxes lie over the top of the field panel: as tall as the
    // boxes need in the window's font, with the panel's search line below
    // the last of them.
    const int optionsHeight =
        std::max(ui.verticalLayoutWidget->height(), ui.verticalLayout_2->minimumSize().height());
    ui.verticalLayoutWidget->resize(ui.verticalLayoutWidget->width(), optionsHeight);
    ui.dataSelectionScreen->setTopRoom(optionsHeight + ui.verticalLayout_2->contentsMargins().bottom()
                                       + style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing));
    // The form is wider than many screens (1579 against 1366): without a
    // window manager that grants full screen, the field tree and the options
    // at its right edge would lie off the screen.
    formSize = size();
    if (QScreen *where = screen() ? screen() : QGuiApplication::primaryScreen())
        fitInto(where->availableGeometry());
    showFullScreen();
}

void LogAnalysis::fitInto(const QRect &area)
{
    resize(formSize.boundedTo(area.size()).expandedTo(minimumSizeHint()));
    move(area.topLeft());
}

LogAnalysis::~LogAnalysis()
{
    qDebug() << "LogAnalysis::~LogAnalysis - DTOR";
    if (mapWindow)
        mapWindow->deleteLater();
    if (progress)
        progress->deleteLater();
    if (parser) {
        disconnect(parser, nullptr, this, nullptr);
        parser->stopLoading();
        parser->deleteLater();
    }
    store.reset();
    delete plot;
    plot = nullptr;
}

QCPAxis *LogAnalysis::timeAxis() const
{
    return plot->axisRect(0)->axis(QCPAxis::atBottom);
}

qint64 LogAnalysis::gpsTimeOfDay(qint64 week, qint64 secondsOfWeek)
{
    const qint64 unix = gpsEpochUnix + week * secondsPerWeek + secondsOfWeek - gpsLeapSeconds;
    return ((unix % secondsPerDay) + secondsPerDay) % secondsPerDay;
}

// --- plot set-up --------------------------------------------------------------

void LogAnalysis::setupPlot()
{
    plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom | QCP::iSelectAxes | QCP::iSelectItems);
    plot->plotLayout()->clear();
    auto *rect = new QCPAxisRect(plot, true);
    rect->setupFullAxesBox(true);
    rect->axis(QCPAxis::atRight)->setTickLabels(false);
    rect->axis(QCPAxis::atRight)->setTicks(false);
    rect->removeAxis(rect->axis(QCPAxis::atLeft));

    QCPAxis *x = rect->axis(QCPAxis::atBottom);
    QSharedPointer<QCPAxisTickerFixed> ticker(new QCPAxisTickerFixed);
    ticker->setTickStep(1);
    ticker->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
    x->setTicker(ticker);
    x->setRange(0, 100);
    x->setSelectableParts(QCPAxis::spNone);

    auto *margins = new QCPMarginGroup(plot);
    rect->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
    plot->plotLayout()->addElement(0, 0, rect);
    // Items and graphs made without axes of their own use these; the plot's
    // defaults went with the axis rect it was built with.
    plot->xAxis = x;
    plot->yAxis = rect->axis(QCPAxis::atRight);
    plot->xAxis2 = rect->axis(QCPAxis::atTop);
    plot->yAxis2 = rect->axis(QCPAxis::atRight);

    plot->setPlottingHint(QCP::phFastPolylines, true);
    plot->show();

    if (QCPLayer *below = plot->layer(QStringLiteral("main"))) {
        for (const QString &name : {ModeMessage::typeLabel, ErrorMessage::typeLabel,
                                    EventMessage::typeLabel, MsgMessage::typeLabel, cursorLayer}) {
            plot->addLayer(name, below, QCustomPlot::limAbove);
            below = plot->layer(name);
            below->setVisible(false);
        }
    }
}

void LogAnalysis::applyTheme()
{
    const StyleGlobalConsts *style = StyleGlobalConsts::getInstance();
    theme.window = QColor(style->logWindowColor());
    theme.panel = QColor(style->logPanelColor());
    theme.bar = QColor(style->logBarColor());
    theme.text = QColor(style->logTextColor());
    theme.title = QColor(style->logTitleColor());
    theme.border = QColor(style->logBorderColor());
    theme.accent = QColor(style->logAccentColor());
    theme.grid = QColor(style->logPlotGridColor());
    theme.mode = QColor(style->logModeMarkerColor());
    theme.error = QColor(style->logErrorMarkerColor());
    theme.event = QColor(style->logEventMarkerColor());
    theme.message = QColor(style->logTextMarkerColor());
    theme.bootLine = QColor(style->logBootLineColor());
    theme.tableCursor = QColor(style->logTableCursorColor());
    theme.rangeBox = QColor(style->logRangeBoxColor());

    // Every part the style draws (table, its header, the field tree, the
    // option boxes, buttons, scroll bars) from one palette.
    QPalette colours = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Window, theme.window);
        colours.setColor(group, QPalette::Base, theme.panel);
        colours.setColor(group, QPalette::AlternateBase, theme.bar);
        colours.setColor(group, QPalette::Button, theme.bar);
        colours.setColor(group, QPalette::ToolTipBase, theme.bar);
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                               QPalette::ToolTipText, QPalette::BrightText})
            colours.setColor(group, role, theme.text);
        colours.setColor(group, QPalette::Highlight, theme.accent);
        colours.setColor(group, QPalette::HighlightedText, theme.panel);
        colours.setColor(group, QPalette::Light, theme.bar.lighter(120));
        colours.setColor(group, QPalette::Midlight, theme.bar);
        colours.setColor(group, QPalette::Mid, theme.border);
        colours.setColor(group, QPalette::Dark, theme.border.darker(130));
        colours.setColor(group, QPalette::Shadow, theme.border.darker(160));
    }
    // Disabled parts read fainter on the same surfaces.
    QColor faint = theme.text;
    faint.setAlphaF(0.45);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        colours.setColor(QPalette::Disabled, role, faint);
    colours.setColor(QPalette::Disabled, QPalette::Window, theme.window);
    colours.setColor(QPalette::Disabled, QPalette::Base, theme.window);
    colours.setColor(QPalette::Disabled, QPalette::Button, theme.bar);
    // A style sheet on the window itself would put every part back on the
    // application's palette: the palette alone colours the window.
    setPalette(colours);
    setAutoFillBackground(true);
    // The form's own looks of the bar and the name were drawn for the light
    // theme only.
    ui.navBar->setStyleSheet(QStringLiteral("QFrame#navBar { background-color: %1; border: 1px solid %2; }")
                                 .arg(theme.bar.name(), theme.border.name()));
    ui.marovineUsername->setStyleSheet(
        QStringLiteral("font: 700 14pt \"Nunito\"; color: %1;").arg(theme.title.name()));
    ui.selectedFileLable->setStyleSheet(
        QStringLiteral("font: 9pt \"Nunito\"; color: %1;").arg(theme.text.name()));

    plot->setBackground(QBrush(theme.panel));
    for (QCPAxisRect *rect : plot->axisRects()) {
        rect->setBackground(QBrush(theme.panel));
        for (QCPAxis *axis : rect->axes())
            themeAxis(axis);
    }
}

void LogAnalysis::themeAxis(QCPAxis *axis) const
{
    axis->setBasePen(QPen(theme.text, 1));
    axis->setTickPen(QPen(theme.text, 1));
    axis->setSubTickPen(QPen(theme.text, 1));
    axis->setTickLabelColor(theme.text);
    axis->setLabelColor(theme.text);
    axis->setSelectedBasePen(QPen(theme.accent, 2));
    axis->setSelectedTickPen(QPen(theme.accent, 2));
    axis->setSelectedSubTickPen(QPen(theme.accent, 2));
    axis->setSelectedTickLabelColor(theme.accent);
    axis->setSelectedLabelColor(theme.accent);
    axis->grid()->setPen(QPen(theme.grid, 1, Qt::DotLine));
    axis->grid()->setSubGridPen(QPen(theme.grid, 1, Qt::DotLine));
    axis->grid()->setZeroLinePen(Qt::NoPen);
}

QColor LogAnalysis::markerColour(const QString &recordType) const
{
    if (recordType == ModeMessage::typeLabel)
        return theme.mode;
    if (recordType == ErrorMessage::typeLabel)
        return theme.error;
    if (recordType == EventMessage::typeLabel)
        return theme.event;
    return theme.message;
}

// --- loading ----------------------------------------------------------------------

void LogAnalysis::loadLog(QString fileName)
{
    qDebug() << "LogAnalysis::loadLog - Filename:" << fileName;
    forgetLoadedLog();
    lastLoadStatus = LogDataStatus();
    logFileName = fileName;
    const QString shortName = fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
    // A blank on each side of the hyphen: a name such as "a b.bin" would
    // otherwise read as an option ("-a").
    setWindowTitle(tr("Log Analyzer - %1").arg(shortName));
    showFileTitle(shortName);

    store = QSharedPointer<LogdataStorage>(new LogdataStorage());
    if (parser) {
        // Whatever the old parse still reports is about a log no longer shown.
        disconnect(parser, nullptr, this, nullptr);
        parser->stopLoading();
        parser->deleteLater();
    }
    parser = new LogParserThread(store);
    connect(parser, &LogParserThread::startLoad, this, &LogAnalysis::logLoadingStarted);
    connect(parser, &LogParserThread::loadProgress, this, &LogAnalysis::logLoadingProgress);
    connect(parser, &LogParserThread::error, this, &LogAnalysis::logLoadingError);
    connect(parser, &LogParserThread::done, this, &LogAnalysis::logLoadingDone);
    connect(parser, &QThread::finished, this, &LogAnalysis::logLoadingThreadTerminated);
    // Named before the worker starts: from then on the store is the worker's
    // until it reports done.
    store->setSourceFile(shortName);
    // The clock time of day is read from GPS rows as soon as the load ends:
    // read on the parser's thread, not the GUI's.
    parser->setSeriesToPrepare({gpsMillisecondsPath, gpsWeekPath});
    parser->loadFile(fileName);
}

bool LogAnalysis::fromStaleParser() const
{
    // Reports already queued by a parser that a later loadLog replaced arrive
    // after their connections are gone; they are told apart by their sender.
    const QObject *from = sender();
    return from && from != parser;
}

void LogAnalysis::forgetLoadedLog()
{
    loaded = false;
    ui.dataSelectionScreen->takeSelection();
    ui.dataSelectionScreen->clearTree();
    disconnect(ui.dataSelectionScreen, nullptr, this, nullptr);
    plot->clearItems();
    tableCursor = nullptr;
    rangeCursorStart = nullptr;
    rangeCursorEnd = nullptr;
    rangeDistance = 0.0;
    rangeStats.clear();
    rangeDisplayOn = false;
    ui.rangeCursorCheckBox->setChecked(false);
    ui.tableCursorCheckBox->setChecked(false);
    if (rangeLabel)
        rangeLabel->hide();
    if (markerAxis) {
        plot->axisRect(0)->removeAxis(markerAxis);
        markerAxis = nullptr;
    }
    messageRecords.clear();
    markerRow = 0;
    markerLines = 1;
    markerLabels.clear();
    markerArrows.clear();
    markerHomes.clear();
    {
        const QSignalBlocker quiet(ui.filterSelectTreeWidget);
        ui.filterSelectTreeWidget->clear();
    }
    filterTypes.clear();
    tableFiltered = false;
    if (tableProxy) {
        ui.tableWidget->setModel(nullptr);
        delete tableProxy;
        tableProxy = nullptr;
    }
    if (tableRows) {
        ui.tableWidget->setModel(nullptr);
        delete tableRows;
        tableRows = nullptr;
    }
    disconnectScrollBars();
    disconnect(timeAxis(), QOverload<const QCPRange &>::of(&QCPAxis::rangeChanged), this,
               &LogAnalysis::xAxisChanged);
    clockOffset = 0;
    clockEnd = 0;
    xMin = 0;
    xMax = 0;
}

void LogAnalysis::logLoadingStarted()
{
    if (fromStaleParser())
        return;
    if (progress)
        progress->deleteLater();
    progress = new QProgressDialog(tr("Loading File"), tr("Cancel"), 0, 100, nullptr);
    progress->setWindowModality(Qt::WindowModal);
    // Windows of their own take no palette from the window: the theme's is given.
    progress->setPalette(palette());
    connect(progress, &QProgressDialog::canceled, this, &LogAnalysis::logLoadingProgressDialogCanceled);
    progress->show();
}

void LogAnalysis::logLoadingProgress(qlonglong position, qlonglong size)
{
    if (fromStaleParser() || !progress)
        return;
    // An empty file reports nothing to divide by: the dialog keeps its value.
    if (size <= 0)
        return;
    progress->setValue(int(double(position) / double(size) * 100.0));
}

void LogAnalysis::logLoadingProgressDialogCanceled()
{
    qDebug() << "LogAnalysis::logLoadingProgressDialogCanceled.";
    if (parser)
        parser->stopLoading();
}

void LogAnalysis::logLoadingError(QString text)
{
    if (fromStaleParser())
        return;
    qDebug() << "LogAnalysis::logLoadingError - Log loading stopped with error:" << text;
    QMessageBox box(QMessageBox::Warning, tr("Error"), text, QMessageBox::NoButton, this);
    box.setPalette(palette());
    box.addButton(tr("Ok"), QMessageBox::AcceptRole);
    box.exec();
    close();
}

void LogAnalysis::logLoadingThreadTerminated()
{
    if (fromStaleParser())
        return;
    qDebug() << "LogAnalysis::logLoadingThreadTerminated.";
    if (parser) {
        parser->deleteLater();
        parser = nullptr;
    }
}

void LogAnalysis::logLoadingDone(LogDataStatus status)
{
    if (fromStaleParser())
        return;
    qDebug() << "LogAnalysis::logLoadingDone - Log loading is done.";
    vehicleType = status.vehicleType();
    lastLoadStatus = status;
    // Closed without reaching its end: a modal progress dialog set to its
    // end runs the event loop inside this call, drawing the whole window in
    // the same block as the work below.
    if (progress)
        progress->reset();

    // A file of no record at all (empty, another kind of file) is no log:
    // refused in the words the tools use, not shown as an empty window.
    if (store->rowCount() == 0) {
        const QString path = logFileName.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)
                                 ? QUrl(logFileName).toLocalFile()
                                 : logFileName;
        logLoadingError(LogDataStatus::noLogText(path, QFileInfo(path).size()));
        return;
    }
    // A log of several boots says so beside its name.
    const QString shortName = logFileName.mid(logFileName.lastIndexOf(QLatin1Char('/')) + 1);
    showFileTitle(shortName, status.bootCount() > 1 ? tr(" (%1 boots in this log)").arg(status.bootCount())
                                                    : QString());

    // Only a loss is worth the operator's click: a log whose every row was
    // read (joined logs, a repeated format record) opens without a box.
    const QString losses = status.lossReport();
    if (!losses.isEmpty()) {
        qDebug() << losses << status.corruptionSummary();
        QMessageBox box(QMessageBox::Warning, tr("Warning"), losses, QMessageBox::NoButton, this);
        box.setPalette(palette());
        box.setTextFormat(Qt::PlainText);
        box.setModal(true);
        QPushButton *ok = box.addButton(tr("Ok"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.exec();
    }

    alignTimeToGps();
    setupTimeAxis();

    ui.dataSelectionScreen->fillTree(store->fieldTree(true));
    // Wide enough for the options laid over the panel and for the field
    // names, as far as the panel may grow.
    ui.dataSelectionScreen->setMinimumWidth(
        std::min(ui.dataSelectionScreen->maximumWidth(),
                 std::max(ui.verticalLayoutWidget->width(), ui.dataSelectionScreen->fullNamesWidth())));
    connect(ui.dataSelectionScreen, &DataSelection::itemEnabled, this, &LogAnalysis::itemEnabled,
            Qt::UniqueConnection);
    connect(ui.dataSelectionScreen, &DataSelection::itemDisabled, this, &LogAnalysis::itemDisabled,
            Qt::UniqueConnection);

    fillFilterList();

    // The rest in turns of the event loop of their own, each short, so that
    // the link's socket is read between them. The table's pane opens first,
    // while the plot it narrows is still cheap to draw (a resize draws the
    // plot at once); then the markers, a slice a turn; then the view's
    // range with the one costly draw of the plot; then the table's rows.
    inNextTurn([this] { openTablePane(); });
}

void LogAnalysis::inNextTurn(const std::function<void()> &stage)
{
    QTimer::singleShot(1, Qt::PreciseTimer, this, [this, shown = store, stage] {
        if (store == shown)
            stage();
    });
}

void LogAnalysis::openTablePane()
{
    // Opens the pane only: the table takes its rows once the plot is drawn.
    ui.msgDisplayCheckBox->setChecked(true);
    hideTableView(true);
    inNextTurn([this] { showMarkers(); });
}

void LogAnalysis::showMarkers()
{
    markerAxis = plot->axisRect(0)->addAxis(QCPAxis::atLeft);
    markerAxis->setVisible(false);
    markerAxis->setRange(0, markerAxisTop);
    for (const QString &type : {ModeMessage::typeLabel, ErrorMessage::typeLabel,
                                EventMessage::typeLabel, MsgMessage::typeLabel})
        store->collectMessageRecords(type, messageRecords);
    showMarkersFrom(messageRecords.constBegin(), ++markerPass);
}

void LogAnalysis::showMarkersFrom(MarkerCursor from, int pass)
{
    // A log of thousands of messages takes longer to mark than the link may
    // wait: a slice a turn, short enough on a loaded machine too.
    constexpr qint64 kSliceMs = 5;
    // The operator switched the axis meanwhile: that pass drew every marker.
    const MarkerCursor next = pass == markerPass ? plotMarkersFrom(from, kSliceMs) : messageRecords.constEnd();
    if (next == messageRecords.constEnd())
        inNextTurn([this] { showLoadedView(); });
    else
        inNextTurn([this, next, pass] { showMarkersFrom(next, pass); });
}

void LogAnalysis::showLoadedView()
{
    connectScrollBars();
    connect(timeAxis(), QOverload<const QCPRange &>::of(&QCPAxis::rangeChanged), this,
            &LogAnalysis::xAxisChanged, Qt::UniqueConnection);
    // A log of a single instant still gets a view around it.
    const qint64 d = xMax > xMin ? (xMax - xMin) / 20 : 1;
    timeAxis()->setRange(double(xMin - d), double(xMax + d));
    ui.verticalScrollBar->setValue(ui.verticalScrollBar->maximum());

    // The table itself gets the proxy when it is first shown (see attachTable).
    tableProxy = new QSortFilterProxyModel(this);
    tableProxy->setSourceModel(store.data());

    if (ui.showValuesCheckBox->isChecked())
        connect(plot, &QCustomPlot::mouseMove, this, &LogAnalysis::plotMouseMove, Qt::UniqueConnection);

    if (ui.modeDisplayCheckBox->isChecked())
        plot->layer(ModeMessage::typeLabel)->setVisible(true);
    if (ui.evDisplayCheckBox->isChecked())
        plot->layer(EventMessage::typeLabel)->setVisible(true);
    if (ui.errDisplayCheckBox->isChecked())
        plot->layer(ErrorMessage::typeLabel)->setVisible(true);
    plot->layer(cursorLayer)->setVisible(true);

    plot->rescaleAxes();
    plot->replot(QCustomPlot::rpQueuedReplot);
    // The table takes its rows after the plot's draw (the replot posted now
    // runs before the timer's turn).
    inNextTurn([this] { showTableRows(); });
}

void LogAnalysis::showTableRows()
{
    if (ui.msgDisplayCheckBox->isChecked())
        hideTableView(true);
    loaded = true;
}

// --- clock time -------------------------------------------------------------------

void LogAnalysis::alignTimeToGps()
{
    clockOffset = 0;
    clockEnd = 0;
    // Offsets of an earlier alignment would move the log seconds read below.
    store->setTimeOffsets(0, 0);

    QVector<double> msX, ms, weekX, week;
    if (!store->fetchPlotSeries(gpsMillisecondsPath, true, msX, ms) || ms.isEmpty()
        || !store->fetchPlotSeries(gpsWeekPath, true, weekX, week) || week.size() != ms.size()) {
        qDebug() << "LogAnalysis::alignTimeToGps - no GPS time in the log, x stays on log time";
        return;
    }
    // Raw milliseconds and weeks, whatever multiplier the log gave the fields.
    const LogdataStorage::formatEntry gps = store->format(QStringLiteral("GPS"));
    const double msFactor = multiplierOf(gps, QStringLiteral("GMS"));
    const double weekFactor = multiplierOf(gps, QStringLiteral("GWk"));
    const auto raw = [](double value, double factor) {
        return std::isnan(factor) || factor == 0.0 ? value : std::round(value / factor);
    };
    // Rows logged before the receiver knew the time carry week 0 and 0 ms.
    int first = -1;
    for (int i = 0; i < ms.size() && first < 0; ++i) {
        if (raw(ms.at(i), msFactor) > 0 || raw(week.at(i), weekFactor) > 0)
            first = i;
    }
    if (first < 0) {
        qDebug() << "LogAnalysis::alignTimeToGps - GPS rows without time, x stays on log time";
        return;
    }
    const qint64 firstWeek = qint64(raw(week.at(first), weekFactor));
    const qint64 firstSeconds = qint64(raw(ms.at(first), msFactor) / 1000.0);
    const qint64 lastWeek = qint64(raw(week.constLast(), weekFactor));
    const qint64 lastSeconds = qint64(raw(ms.constLast(), msFactor) / 1000.0);
    // msX holds the row's log seconds: its stored clock over the time divider,
    // with no offset yet.
    const double firstLogSeconds = msX.at(first);
    clockOffset = qint64(std::trunc(double(gpsTimeOfDay(firstWeek, firstSeconds)) - firstLogSeconds));
    clockEnd = gpsTimeOfDay(lastWeek, lastSeconds);
    store->setTimeOffsets(double(clockOffset), double(clockOffset));
}

void LogAnalysis::setupTimeAxis()
{
    QCPAxis *x = timeAxis();
    x->setNumberFormat(QStringLiteral("f"));
    if (timeMode) {
        xMin = qint64(store->startSeconds());
        xMax = qint64(store->endSeconds());
        x->setNumberPrecision(2);
        x->setLabel(tr("Time"));
        QSharedPointer<LogTimeTicker> ticker(new LogTimeTicker);
        ticker->setRoom([x] { return double(x->axisRect()->width()); }, x->tickLabelFont());
        ticker->setTickOrigin(double(clockOffset));
        ticker->setDateTimeFormat(QStringLiteral("hh:mm:ss"));
        ticker->setTimeZone(QTimeZone::utc());
        ticker->setDateTimeSpec(Qt::LocalTime);
        x->setTicker(ticker);
    } else {
        xMin = 0;
        xMax = store->rowCount();
        x->setNumberPrecision(0);
        x->setLabel(tr("Index"));
        QSharedPointer<QCPAxisTicker> ticker(new QCPAxisTicker);
        ticker->setTickOrigin(0);
        x->setTicker(ticker);
    }
    ui.horizontalScrollBar->setMinimum(int(xMin));
    ui.horizontalScrollBar->setMaximum(int(xMax));
    // The first and the last time label stand centred on their ticks at the
    // frame's edges: the margins beside the frame hold half of the widest.
    const QString widest = timeMode ? LogTimeTicker::label(double(xMax), true, 3) : QString::number(xMax);
    const int half = QFontMetrics(x->tickLabelFont()).horizontalAdvance(widest) / 2 + 2;
    plot->axisRect(0)->setMinimumMargins(QMargins(half, 0, half, 0));
}

double LogAnalysis::xSpan() const
{
    return xMax > xMin ? double(xMax - xMin) : 1.0;
}

// --- graphs -----------------------------------------------------------------------

void LogAnalysis::itemEnabled(QString path)
{
    QVector<double> x, y;
    if (!store || !store->fetchPlotSeries(path, timeMode, x, y) || x.isEmpty()) {
        qDebug() << "No values in datamodel for " << path;
        ui.dataSelectionScreen->disableItem(path);
        return;
    }
    if (x.size() == 1) {
        const double x0 = x.first();
        x[0] = x0 + 1;
        x.append(x0);
        y.append(y.first());
    }
    plot->setCurrentLayer(QStringLiteral("main"));
    const double hue = std::fmod(std::rand() / 32767.0 + 0.618033988749895, 1.0);
    const QColor colour = QColor::fromHsvF(hue, 0.75, 0.8516, 1.0);

    QCPAxisRect *rect = plot->axisRect(0);
    auto *axis = new LogAnalysisAxis(rect, QCPAxis::atLeft);
    rect->addAxis(QCPAxis::atLeft, axis);
    themeAxis(axis);
    axis->setLabel(path);
    axis->setNumberFormat(QStringLiteral("gb"));
    axis->setLabelColor(colour);
    axis->setTickLabelColor(colour);
    axis->setSelectableParts(QCPAxis::spAxis);

    QCPGraph *graph = plot->addGraph(timeAxis(), axis);
    graph->setPen(QPen(colour, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // Every point goes to the graph. Rows of one type come in time order, so
    // sorting is rarely needed; where it is, rows of equal time keep their
    // log order, which the read-out and the statistics rely on.
    QVector<QCPGraphData> points;
    points.reserve(x.size());
    for (int i = 0; i < x.size(); ++i)
        points.append(QCPGraphData(x.at(i), y.at(i)));
    x = QVector<double>();
    y = QVector<double>();
    const auto byKey = [](const QCPGraphData &a, const QCPGraphData &b) { return a.key < b.key; };
    if (!std::is_sorted(points.cbegin(), points.cend(), byKey))
        std::stable_sort(points.begin(), points.end(), byKey);
    graph->data()->set(points, true);
    points = QVector<QCPGraphData>();
    rescaleFieldAxis(graph);

    graphEntries.insert(path, GraphEntry(axis, graph));
    if (rangeCursorStart && rangeCursorEnd)
        cursorRangeChange();

    const QList<QCPAxis *> leftAxes = rect->axes(QCPAxis::atLeft);
    if (leftAxes.size() == 2)
        axis->grid()->setVisible(true);
    else if (leftAxes.size() > 2)
        leftAxes.at(1)->grid()->setVisible(false);

    plot->replot(QCustomPlot::rpQueuedReplot);
    if (rangeDisplayOn)
        showRangeValuesTooltip();
}

void LogAnalysis::itemDisabled(QString path)
{
    const auto it = graphEntries.find(path);
    if (it == graphEntries.end())
        return;
    plot->removeGraph(it->second);
    plot->axisRect(0)->removeAxis(it->first);
    graphEntries.erase(it);
    if (rangeCursorStart && rangeCursorEnd)
        cursorRangeChange();
    const QList<QCPAxis *> leftAxes = plot->axisRect(0)->axes(QCPAxis::atLeft);
    if (leftAxes.size() == 2)
        leftAxes.at(1)->grid()->setVisible(true);
    plot->replot(QCustomPlot::rpQueuedReplot);
    if (rangeDisplayOn)
        showRangeValuesTooltip();
}

void LogAnalysis::rescaleFieldAxis(QCPGraph *graph)
{
    graph->rescaleValueAxis(false, false);
    // A field that hardly moves (a float's last bits) would give an axis
    // whose six-digit labels all read alike: the axis spans at least a
    // thousandth of its value.
    QCPAxis *axis = graph->valueAxis();
    const QCPRange range = axis->range();
    const double centre = range.center();
    const double least = std::abs(centre) * 1e-3;
    if (least > 0 && range.size() < least)
        axis->setRange(centre - least / 2, centre + least / 2);
}

void LogAnalysis::resetValueScaling()
{
    for (const GraphEntry &entry : qAsConst(graphEntries))
        rescaleFieldAxis(entry.second);
    plot->replot(QCustomPlot::rpQueuedReplot);
}

QList<QColor> LogAnalysis::generateDistinctColors(int count)
{
    QList<QColor> colours;
    if (count <= 0)
        return colours;
    const int step = 360 / count;
    for (int i = 0; i < count; ++i)
        colours << QColor::fromHsl(i * step, 255, 128, 255);
    return colours;
}

void LogAnalysis::graphColorsChanged(QMap<QString,QColor> colours)
{
    const QList<QColor> distinct = generateDistinctColors(colours.size());
    int next = 0;
    for (auto it = colours.constBegin(); it != colours.constEnd(); ++it) {
        const auto entry = graphEntries.constFind(it.key());
        if (entry == graphEntries.constEnd())
            continue;
        const QColor colour = distinct.at(next++);
        entry->second->setPen(QPen(colour, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        entry->first->setLabelColor(colour);
        entry->first->setTickLabelColor(colour);
    }
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void LogAnalysis::indexTypeCheckBoxClicked(bool timeAxisOn)
{
    if (timeAxisOn == timeMode)
        return;
    timeMode = timeAxisOn;
    const QStringList taken = ui.dataSelectionScreen->takeSelection();

    plot->clearItems();
    tableCursor = nullptr;
    rangeCursorStart = nullptr;
    rangeCursorEnd = nullptr;
    rangeDistance = 0.0;
    ui.tableCursorCheckBox->setChecked(false);
    ui.rangeCursorCheckBox->setChecked(false);
    // The range cursors are gone with the box unticked: their numbers must not stay up.
    rangeDisplayOn = false;
    if (rangeLabel)
        rangeLabel->hide();
    markerRow = 0;
    markerLines = 1;
    markerLabels.clear();
    markerArrows.clear();
    markerHomes.clear();
    plotMessageMarkers();

    ui.dataSelectionScreen->enableItems(taken);

    {
        const QSignalBlocker quietHorizontal(ui.horizontalScrollBar);
        const QSignalBlocker quietVertical(ui.verticalScrollBar);
        setupTimeAxis();
        timeAxis()->setRange(double(xMin), double(xMax));
        plot->replot(QCustomPlot::rpQueuedReplot);
        ui.verticalScrollBar->setValue(ui.verticalScrollBar->maximum());
    }
}

// --- scroll bars ------------------------------------------------------------------

void LogAnalysis::connectScrollBars()
{
    connect(ui.verticalScrollBar, &QScrollBar::valueChanged, this, &LogAnalysis::verticalScrollMoved,
            Qt::UniqueConnection);
    connect(ui.horizontalScrollBar, &QScrollBar::valueChanged, this,
            &LogAnalysis::horizontalScrollMoved, Qt::UniqueConnection);
}

void LogAnalysis::disconnectScrollBars()
{
    disconnect(ui.verticalScrollBar, &QScrollBar::valueChanged, this, &LogAnalysis::verticalScrollMoved);
    disconnect(ui.horizontalScrollBar, &QScrollBar::valueChanged, this,
               &LogAnalysis::horizontalScrollMoved);
}

void LogAnalysis::horizontalScrollMoved(int value)
{
    if (value == lastScrollValue)
        return;
    lastScrollValue = value;
    QCPAxis *x = timeAxis();
    disconnect(x, QOverload<const QCPRange &>::of(&QCPAxis::rangeChanged), this, &LogAnalysis::xAxisChanged);
    x->setRange(double(value), x->range().size(), Qt::AlignCenter);
    plot->replot(QCustomPlot::rpQueuedReplot);
    connect(x, QOverload<const QCPRange &>::of(&QCPAxis::rangeChanged), this, &LogAnalysis::xAxisChanged,
            Qt::UniqueConnection);
}

void LogAnalysis::verticalScrollMoved(int value)
{
    QCPAxis *x = timeAxis();
    const double half = value / 100.0 * xSpan() * 0.5;
    const double centre = x->range().center();
    x->setRangeUpper(centre + half);
    x->setRangeLower(centre - half);
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void LogAnalysis::xAxisChanged(QCPRange range)
{
    const QSignalBlocker quietHorizontal(ui.horizontalScrollBar);
    const QSignalBlocker quietVertical(ui.verticalScrollBar);
    ui.horizontalScrollBar->setValue(qRound((range.lower + range.upper) / 2));
    ui.horizontalScrollBar->setPageStep(qRound(range.upper - range.lower));
    // The bar now shows where the view is: moving it to any other value,
    // also to one it had before a drag, must pan.
    lastScrollValue = ui.horizontalScrollBar->value();
    ui.verticalScrollBar->setValue(int((range.upper - range.lower) / xSpan() * 100));
}

// --- range cursors, read-out, table cursor --------------------------------------

void LogAnalysis::enableRangeCursor(bool on)
{
    rangeDisplayOn = on;
    if (on)
        insertRangeCursors();
    else
        removeRangeCursors();
}

void LogAnalysis::insertRangeCursors()
{
    if (rangeCursorStart || rangeCursorEnd)
        removeRangeCursors();
    plot->setCurrentLayer(cursorLayer);
    const QCPRange visible = timeAxis()->range();
    const double c = visible.center();
    const double d = visible.size() / 20;
    rangeCursorStart = new LogAnalysisCursor(plot, c - d, LogAnalysisCursor::RangeStart);
    rangeCursorEnd = new LogAnalysisCursor(plot, c + d, LogAnalysisCursor::RangeEnd);
    const QPen pen(Qt::red, 10, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    for (LogAnalysisCursor *cursor : {rangeCursorStart, rangeCursorEnd}) {
        cursor->setPen(pen);
        connect(cursor, &LogAnalysisCursor::cursorRangeChange, this, &LogAnalysis::cursorRangeChange);
        connect(cursor, &LogAnalysisCursor::rangeCursorMoving, this, &LogAnalysis::rangeCursorsMoving);
    }
    rangeCursorStart->setPartnerCursor(rangeCursorEnd);
    rangeCursorEnd->setPartnerCursor(rangeCursorStart);
    cursorRangeChange();
    plot->replot(QCustomPlot::rpRefreshHint);
    ui.rangeCursorCheckBox->setChecked(true);
}

void LogAnalysis::removeRangeCursors()
{
    if (rangeCursorStart)
        plot->removeItem(rangeCursorStart);
    if (rangeCursorEnd)
        plot->removeItem(rangeCursorEnd);
    rangeCursorStart = nullptr;
    rangeCursorEnd = nullptr;
    rangeDistance = 0.0;
    plot->replot(QCustomPlot::rpRefreshHint);
    ui.rangeCursorCheckBox->setChecked(false);
    if (rangeLabel)
        rangeLabel->hide();
}

void LogAnalysis::rangeCursorsMoving()
{
    if (rangeCursorStart && rangeCursorEnd)
        rangeDistance = std::abs(rangeCursorEnd->cursorPos() - rangeCursorStart->cursorPos());
}

void LogAnalysis::cursorRangeChange()
{
    if (!rangeCursorStart || !rangeCursorEnd)
        return;
    const double a = rangeCursorStart->cursorPos();
    const double b = rangeCursorEnd->cursorPos();
    if (qFuzzyCompare(a, b))
        return;
    const double lower = std::min(a, b);
    const double upper = std::max(a, b);
    rangeDistance = upper - lower;
    rangeStats.clear();
    for (auto it = graphEntries.constBegin(); it != graphEntries.constEnd(); ++it) {
        const QSharedPointer<QCPGraphDataContainer> data = it->second->data();
        if (data->isEmpty())
            continue;
        // Every point with lower <= key <= upper. A NaN is a missing value,
        // not a number: it counts toward none of the three.
        RangeStats stats;
        double sum = 0.0;
        int count = 0;
        const auto end = data->findEnd(upper, false);
        for (auto p = data->findBegin(lower, false); p != end; ++p) {
            if (std::isnan(p->value))
                continue;
            if (count == 0) {
                stats.min = p->value;
                stats.max = p->value;
            } else {
                stats.min = std::min(stats.min, p->value);
                stats.max = std::max(stats.max, p->value);
            }
            sum += p->value;
            ++count;
        }
        if (count > 0) {
            stats.mean = sum / count;
            stats.count = count;
        } else
            stats = RangeStats();
        rangeStats.insert(it.key(), stats);
    }
    showRangeValuesTooltip();
}

void LogAnalysis::showRangeValuesTooltip()
{
    if (!rangeCursorStart || !rangeCursorEnd || !plot)
        return;
    QWidget *top = plot->window();
    if (!rangeLabel) {
        rangeLabel = new QLabel(top, Qt::ToolTip | Qt::FramelessWindowHint);
        rangeLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        rangeLabel->setStyleSheet(
            QStringLiteral("QLabel { background-color: %1; color: %2; border: 1px solid %3; padding: 4px; }")
                .arg(theme.rangeBox.name(), theme.text.name(), theme.border.name()));
        top->installEventFilter(this);
    }
    QString text = QStringLiteral("Range Values:\n");
    for (auto it = graphEntries.constBegin(); it != graphEntries.constEnd(); ++it) {
        const auto stats = rangeStats.constFind(it.key());
        if (stats == rangeStats.constEnd())
            continue;
        // No sample between the cursors has no minimum: zeros would read as
        // values the log holds.
        if (stats->count == 0) {
            text += QStringLiteral("%1: no samples between the cursors\n").arg(it.key());
            continue;
        }
        text += QStringLiteral("%1 min: %2  max: %3  mean: %4\n")
                    .arg(it.key())
                    .arg(stats->min, 0, 'g')
                    .arg(stats->max, 0, 'g')
                    .arg(stats->mean, 0, 'g');
    }
    rangeLabel->setText(text);
    rangeLabel->setWordWrap(false);
    rangeLabel->setMaximumWidth(QWIDGETSIZE_MAX);
    rangeLabel->adjustSize();
    const QPoint topRight = plot->mapToGlobal(QPoint(plot->width() - 1, 0));
    int boxLeft = std::max(0, topRight.x() - (rangeLabel->width() - 1) - 21);
    int boxTop = std::max(0, topRight.y() + 20);
    // Clear of the flight map, which opens over the plot's right part: left
    // of it, over the plot's frame and off the field axes, its lines wrapped
    // to the room there; below the map when that room is too narrow.
    if (mapWindow && mapWindow->isVisible()) {
        const QRect map = mapWindow->frameGeometry();
        const int gap = ui.backBtnClose->height() / 4;
        if (QRect(QPoint(boxLeft, boxTop), rangeLabel->size()).intersects(map)) {
            const int frameLeft = plot->mapToGlobal(plot->axisRect(0)->rect().topLeft()).x();
            const int room = map.left() - gap - (frameLeft + gap);
            if (room >= QFontMetrics(rangeLabel->font()).horizontalAdvance(QLatin1Char('x')) * 24) {
                if (rangeLabel->width() > room) {
                    rangeLabel->setWordWrap(true);
                    rangeLabel->setMaximumWidth(room);
                    rangeLabel->resize(room, rangeLabel->heightForWidth(room));
                }
                boxLeft = map.left() - gap - rangeLabel->width();
            } else {
                boxTop = map.bottom() + gap;
            }
        }
    }
    rangeLabel->move(boxLeft, boxTop);
    rangeLabel->show();
}

bool LogAnalysis::eventFilter(QObject *object, QEvent *event)
{
    if (object == ui.navBar && event->type() == QEvent::Resize)
        fitFileTitle();
    if (plot && object == plot->window()) {
        if (event->type() == QEvent::WindowDeactivate) {
            if (rangeLabel)
                rangeLabel->hide();
        } else if (event->type() == QEvent::WindowActivate) {
            if (rangeDisplayOn)
                showRangeValuesTooltip();
        }
    }
    return QWidget::eventFilter(object, event);
}

void LogAnalysis::showValueUnderMouseClicked(bool on)
{
    if (on)
        connect(plot, &QCustomPlot::mouseMove, this, &LogAnalysis::plotMouseMove, Qt::UniqueConnection);
    else
        disconnect(plot, &QCustomPlot::mouseMove, this, &LogAnalysis::plotMouseMove);
}

void LogAnalysis::plotMouseMove(QMouseEvent *event)
{
    QString text;
    QTextStream stream(&text);
    const double x = timeAxis()->pixelToCoord(event->pos().x());
    if (timeMode)
        stream << "Time :"
               << QDateTime::fromSecsSinceEpoch(qint64(uint(x))).toString(QStringLiteral("hh:mm:ss"));
    else
        stream << "Line:" << QString::number(x, 'f', 0);
    if (rangeCursorStart && rangeCursorEnd) {
        const double w = timeAxis()->range().size() / 100;
        if (rangeCursorStart->cursorPos() < x + w && rangeCursorEnd->cursorPos() > x - w)
            stream << " " << QChar(916) << ":" << rangeDistance;
    }
    stream.setRealNumberNotation(QTextStream::FixedNotation);
    stream.setRealNumberPrecision(4);
    for (auto it = graphEntries.constBegin(); it != graphEntries.constEnd(); ++it) {
        stream << "\n" << it.key();
        const QCPGraph *graph = it->second;
        const double key = graph->keyAxis()->pixelToCoord(event->pos().x());
        // The last point at or before the pointer.
        const QSharedPointer<QCPGraphDataContainer> data = graph->data();
        auto p = data->findEnd(key, false);
        if (p == data->constBegin()) {
            stream << " val:" << it.key() << "NONE";
        } else {
            --p;
            stream << " val:" << p->value;
        }
    }
    stream.flush();
    QToolTip::showText(event->globalPos() + plot->pos(), text, plot);
}

void LogAnalysis::enableTableCursor(bool on)
{
    if (on)
        insertSimpleCursor();
    else
        removeSimpleCursor();
}

void LogAnalysis::insertSimpleCursor()
{
    if (tableCursor)
        return;
    plot->setCurrentLayer(cursorLayer);
    const double key = timeAxis()->range().center();
    tableCursor = new LogAnalysisCursor(plot, key, LogAnalysisCursor::TableCursor);
    tableCursor->setPen(QPen(theme.tableCursor, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    setTablePos(key);
    connect(tableCursor, &LogAnalysisCursor::newCursorPos, this, &LogAnalysis::setTablePos);
    plot->replot(QCustomPlot::rpRefreshHint);
    ui.tableCursorCheckBox->setChecked(true);
}

void LogAnalysis::removeSimpleCursor()
{
    if (tableCursor)
        plot->removeItem(tableCursor);
    tableCursor = nullptr;
    plot->replot(QCustomPlot::rpRefreshHint);
    ui.tableCursorCheckBox->setChecked(mapWindow != nullptr);
}

void LogAnalysis::setTablePos(double x)
{
    if (!tableCursor || !store || !tableProxy)
        return;
    attachTable();
    double at = x;
    // Plot keys are clock time; the store finds rows by log time.
    if (timeMode)
        at = store->rowAtSeconds(std::max(0.0, at - double(clockOffset)));
    at = std::floor(at);
    const int r = int(at);
    const int n = store->rowCount();
    if (r >= n) {
        if (tableRows)
            tableRows->moveTo(n);
        ui.tableWidget->scrollToBottom();
        tableCursor->setCursorPos(timeMode ? store->endSeconds() : double(n));
        return;
    }
    if (r <= 0) {
        if (tableRows)
            tableRows->moveTo(0);
        ui.tableWidget->scrollToTop();
        tableCursor->setCursorPos(timeMode ? store->startSeconds() : 0.0);
        return;
    }
    // The row (or, with a type filter, the nearest row the filter keeps),
    // then the table's window moved to it.
    const auto inShownSource = [this](int row) {
        const QModelIndex source = store->index(row, 0);
        return tableFiltered ? tableProxy->mapFromSource(source) : source;
    };
    QModelIndex found;
    for (int row = r; row >= 0 && !found.isValid(); --row)
        found = inShownSource(row);
    for (int row = r; row < n && !found.isValid(); ++row)
        found = inShownSource(row);
    const QModelIndex shown = found.isValid() && tableRows ? tableRows->reveal(found.row()) : QModelIndex();
    ui.tableWidget->setCurrentIndex(shown);
    ui.tableWidget->scrollTo(shown);
}

void LogAnalysis::chooseTableRow(int storeRow)
{
    if (!store || !tableProxy)
        return;
    attachTable();
    QModelIndex source = store->index(storeRow, 0);
    if (tableFiltered)
        source = tableProxy->mapFromSource(source);
    const QModelIndex shown = source.isValid() && tableRows ? tableRows->reveal(source.row()) : QModelIndex();
    if (!shown.isValid())
        return;
    ui.tableWidget->setCurrentIndex(shown);
    ui.tableWidget->scrollTo(shown);
}

QModelIndex LogAnalysis::storeIndexOf(const QModelIndex &shown) const
{
    if (!tableRows || shown.model() != tableRows)
        return QModelIndex();
    const QModelIndex source = tableRows->mapToSource(shown);
    return source.model() == tableProxy ? tableProxy->mapToSource(source) : source;
}

void LogAnalysis::selectedRowChanged(QModelIndex current, QModelIndex previous)
{
    Q_UNUSED(previous)
    if (!current.isValid() || !tableProxy)
        return;
    const QModelIndex source = storeIndexOf(current);
    if (tableCursor) {
        if (timeMode) {
            // The row's place on the axis, not its first cell: a later boot
            // is drawn after the one before, and each boot's clock has its
            // own unit.
            tableCursor->setCursorPos(store->rowSeconds(source.row()) + double(clockOffset));
        } else {
            tableCursor->setCursorPos(double(source.row()));
        }
    }
    if (mapWindow)
        mapWindow->updateUAVPosition(source.row());
    store->setHeaderSourceRow(source);
}

// --- markers and the table filter ---------------------------------------------

void LogAnalysis::plotMessageMarkers()
{
    ++markerPass;
    plotMarkersFrom(messageRecords.constBegin(), -1);
}

LogAnalysis::MarkerCursor LogAnalysis::plotMarkersFrom(MarkerCursor from, qint64 budgetMs)
{
    QElapsedTimer spent;
    spent.start();
    MarkerCursor it = from;
    for (; it != messageRecords.constEnd(); ++it) {
        if (budgetMs >= 0 && spent.elapsed() >= budgetMs)
            return it;
        const QSharedPointer<MessageBase> &record = it.value();
        const double x = timeMode ? double(clockOffset) + record->timeSeconds() : double(record->rowIndex());
        // Each boot's modes by its own firmware (a file may hold a copter's
        // log and then a plane's).
        const qint32 partType = store ? store->partVehicleType(int(record->rowIndex())) : 0;
        const QString text = MessageFormatter::format(partType != 0 ? partType : vehicleType, record);
        plotTextArrow(x, text, record->recordType(), markerColour(record->recordType()));
    }
    drawBootSeparators();
    return it;
}

void LogAnalysis::drawBootSeparators()
{
    bootLines.clear();
    if (!timeMode || !store)
        return;
    const QVector<LogdataStorage::PartLine> parts = store->partLines();
    for (const LogdataStorage::PartLine &part : parts)
        bootLines.append(part.at);
    if (bootLines.isEmpty())
        return;
    const QString layerBefore = plot->currentLayer()->name();
    plot->setCurrentLayer(cursorLayer);
    for (int i = 0; i < bootLines.size(); ++i) {
        const LogdataStorage::PartLine &part = parts.at(i);
        auto *line = new QCPItemStraightLine(plot);
        line->setSelectable(false);
        line->setPen(QPen(theme.bootLine, 2, Qt::DashLine));
        line->point1->setAxes(timeAxis(), plot->yAxis);
        line->point2->setAxes(timeAxis(), plot->yAxis);
        line->point1->setCoords(bootLines.at(i), 0);
        line->point2->setCoords(bootLines.at(i), 1);
        auto *label = new QCPItemText(plot);
        label->setSelectable(false);
        label->position->setTypeX(QCPItemPosition::ptPlotCoords);
        label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
        label->position->setAxes(timeAxis(), plot->yAxis);
        label->position->setCoords(bootLines.at(i), 0.02);
        label->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
        // A boot without format records of its own is read with those of
        // the boot before, which its name says.
        label->setText(part.ownFormats ? tr("boot %1").arg(part.boot)
                                       : LocalStrings::getInstance()
                                             ->getLocalTextValue(QStringLiteral("logBootFormatsBefore"))
                                             .arg(part.boot)
                                             .arg(part.boot - 1));
        label->setColor(theme.bootLine);
    }
    plot->setCurrentLayer(layerBefore);
}

void LogAnalysis::plotTextArrow(double x, QString text, QString layer, QColor colour)
{
    // A marker of several lines reaches up into the rows above it: the next
    // one starts above its last line.
    const int step = std::max(1, markerLines);
    markerRow = markerRow + step > markerHeights ? 1 : markerRow + step;
    markerLines = int(text.count(QLatin1Char('\n'))) + 1;
    if (!plot->setCurrentLayer(layer))
        qDebug() << "LogAnalysis::plotTextArrow - no layer with name " << layer;

    auto *label = new QCPItemText(plot);
    label->setSelectable(false);
    label->position->setAxes(timeAxis(), markerAxis);
    label->position->setCoords(x, markerRow);
    label->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
    label->setText(text);
    label->setColor(colour);
    markerLabels.append(label);

    auto *arrow = new QCPItemLine(plot);
    arrow->setSelectable(false);
    arrow->setPen(QPen(colour, 1));
    arrow->start->setAxes(timeAxis(), markerAxis);
    arrow->end->setAxes(timeAxis(), markerAxis);
    arrow->start->setCoords(x, markerRow);
    arrow->end->setCoords(x, 0);
    arrow->setHead(QCPLineEnding(QCPLineEnding::esSpikeArrow, 8, 10));
    arrow->setTail(QCPLineEnding(QCPLineEnding::esNone, 8, 10));
    markerArrows.append(arrow);
    markerHomes.append(markerRow);
}

void LogAnalysis::keepMarkerLabelsInside()
{
    // Only a plot laid out on screen has pixels to keep apart.
    if (markerLabels.isEmpty() || !markerAxis || !plot->isVisible())
        return;
    const QRect frame = plot->axisRect(0)->rect();
    QCPAxis *time = timeAxis();
    // The plot's other texts (the boot lines' names) stand where they are:
    // markers keep off them.
    QVector<QRectF> fixed;
    for (int i = 0; i < plot->itemCount(); ++i) {
        auto *text = qobject_cast<QCPItemText *>(plot->item(i));
        if (text && text->visible() && text->layer()->visible()
            && std::find(markerLabels.cbegin(), markerLabels.cend(), text) == markerLabels.cend())
            fixed << QRectF(text->topLeft->pixelPosition(), text->bottomRight->pixelPosition()).normalized();
    }
    // Labels in sight, as placed so far (in the order of their times): a
    // label that would cover one of them takes another height. Labels close
    // in time are close on the list, so only the last ones are looked at.
    constexpr int kNeighbours = 64;
    QVector<QRectF> placed;
    for (int i = 0; i < markerLabels.size(); ++i) {
        QCPItemText *label = markerLabels.at(i);
        if (!label)
            continue;
        const double key = label->position->key();
        const int home = i < markerHomes.size() ? markerHomes.at(i) : int(label->position->value());
        const QRect text = QFontMetrics(label->font()).boundingRect(QRect(), Qt::TextDontClip, label->text());
        const double width = text.width() + label->padding().left() + label->padding().right();
        const double height = text.height() + label->padding().top() + label->padding().bottom();
        const double x = time->coordToPixel(key);
        // Where the label stands at a height, and how it hangs there: past
        // the right edge it ends at its arrow; a label of two lines on one
        // of the top heights would stand above the frame, so it hangs below
        // its height instead.
        const auto at = [&](int row, Qt::Alignment *align) {
            const double y = markerAxis->coordToPixel(row);
            const bool pastRight = x + width > frame.right() && x - width >= frame.left();
            const bool pastTop = y - height < frame.top() && y + height <= frame.bottom();
            *align = (pastRight ? Qt::AlignRight : Qt::AlignLeft) | (pastTop ? Qt::AlignTop : Qt::AlignBottom);
            return QRectF(pastRight ? x - width : x, pastTop ? y : y - height, width, height);
        };
        Qt::Alignment align;
        QRectF rect = at(home, &align);
        int row = home;
        const bool inSight = label->layer()->visible() && time->range().contains(key);
        const auto free = [&](const QRectF &r) {
            for (int k = std::max(0, int(placed.size()) - kNeighbours); k < placed.size(); ++k)
                if (placed.at(k).intersects(r))
                    return false;
            for (const QRectF &other : qAsConst(fixed))
                if (other.intersects(r))
                    return false;
            return true;
        };
        if (inSight && !free(rect)) {
            // The next heights up, then the lower ones: the first free one.
            for (int step = 1; step < markerHeights; ++step) {
                const int candidate = (home - 1 + step) % markerHeights + 1;
                Qt::Alignment candidateAlign;
                const QRectF r = at(candidate, &candidateAlign);
                if (free(r)) {
                    row = candidate;
                    rect = r;
                    align = candidateAlign;
                    break;
                }
            }
        }
        label->setPositionAlignment(align);
        label->position->setCoords(key, row);
        if (i < markerArrows.size() && markerArrows.at(i))
            markerArrows.at(i)->start->setCoords(key, row);
        if (inSight)
            placed << rect;
    }
}

QString LogAnalysis::fittedFileTitle(const QFontMetrics &metrics, const QString &name, const QString &addition,
                                     int width)
{
    const QString dash = QStringLiteral("- ");
    const int room = width - metrics.horizontalAdvance(dash + addition);
    return dash + metrics.elidedText(name, Qt::ElideMiddle, std::max(0, room)) + addition;
}

void LogAnalysis::showFileTitle(const QString &name, const QString &addition)
{
    fileTitleName = name;
    fileTitleAddition = addition;
    fitFileTitle();
}

void LogAnalysis::fitFileTitle()
{
    QLabel *label = ui.selectedFileLable;
    const QString whole = QStringLiteral("- ") + fileTitleName + fileTitleAddition;
    // Before the bar is laid out there is no room to fit to: the whole
    // title, fitted once the bar has its width.
    if (!ui.navBar->isVisible() || ui.navBar->width() <= label->x()) {
        label->setText(whole);
        label->setToolTip(QString());
        return;
    }
    // From where the form puts it to the bar's right edge, a blank's room
    // short of it.
    const QFontMetrics metrics(label->font());
    const int margin = metrics.horizontalAdvance(QLatin1Char(' ')) * 2;
    const int width = std::max(0, ui.navBar->width() - label->x() - margin);
    label->resize(width, std::max(label->height(), metrics.height()));
    const QString shown = fittedFileTitle(metrics, fileTitleName, fileTitleAddition, width);
    label->setText(shown);
    label->setToolTip(shown == whole ? QString() : whole);
}

void LogAnalysis::modeCheckboxClicked(bool on)
{
    plot->layer(ModeMessage::typeLabel)->setVisible(on);
    plot->replot(QCustomPlot::rpRefreshHint);
}

void LogAnalysis::errorCheckboxClicked(bool on)
{
    plot->layer(ErrorMessage::typeLabel)->setVisible(on);
    plot->replot(QCustomPlot::rpRefreshHint);
}

void LogAnalysis::eventCheckboxClicked(bool on)
{
    plot->layer(EventMessage::typeLabel)->setVisible(on);
    plot->replot(QCustomPlot::rpRefreshHint);
}

void LogAnalysis::msgCheckboxClicked(bool on)
{
    plot->layer(MsgMessage::typeLabel)->setVisible(on);
    plot->replot(QCustomPlot::rpRefreshHint);
}

void LogAnalysis::fillFilterList()
{
    const QMap<QString, QStringList> tree = store->fieldTree(false);
    QStringList types;
    for (auto it = tree.constBegin(); it != tree.constEnd(); ++it) {
        const QString type = it.key().section(QLatin1Char('.'), 0, 0);
        // Whole names only: "ARM" is a type of its own beside "PARM".
        if (!types.contains(type))
            types << type;
    }
    QList<QTreeWidgetItem *> items;
    for (const QString &type : qAsConst(types)) {
        auto *item = new QTreeWidgetItem(QStringList{type});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Checked);
        items << item;
        filterTypes << type;
    }
    ui.filterSelectTreeWidget->addTopLevelItems(items);
}

void LogAnalysis::filterItemChanged(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(column)
    if (!item)
        return;
    const QString name = item->text(0);
    if (item->checkState(0) == Qt::Checked) {
        if (!filterTypes.contains(name))
            filterTypes.append(name);
    } else {
        filterTypes.removeOne(name);
    }
}

void LogAnalysis::clearTableFilter()
{
    if (!tableProxy)
        return;
    tableProxy->setFilterKeyColumn(0);
    tableProxy->setFilterRole(Qt::DisplayRole);
    tableProxy->setFilterFixedString(QString());
}

void LogAnalysis::filterAcceptClicked()
{
    if (!tableProxy)
        return;
    // A filter changed in place makes the proxy remove or insert every run of
    // rows on its own, each time moving the rest of its row map (and the
    // table's header) along: with types interleaved row by row that is hours
    // on a long log. Without its source the proxy is rebuilt in one pass.
    tableProxy->setSourceModel(nullptr);
    clearTableFilter();
    const bool filtered = ui.filterSelectTreeWidget->topLevelItemCount() != filterTypes.size();
    if (filtered)
        setTypeFilter();
    tableProxy->setSourceModel(store.data());
    if (filtered != tableFiltered) {
        tableFiltered = filtered;
        if (tableRows)
            tableRows->setSourceModel(filtered ? static_cast<QAbstractItemModel *>(tableProxy) : store.data());
    }
}

QAbstractItemModel *LogAnalysis::tableShown()
{
    // Without a type filter the window reads the store itself: the filter's
    // proxy maps every row of the log when first asked, seconds of the GUI
    // thread on a long log that the link's socket would wait for.
    if (!tableRows && store && tableProxy) {
        tableRows = new TableRowWindow(this, tableWindowRows);
        tableRows->setSourceModel(tableFiltered ? static_cast<QAbstractItemModel *>(tableProxy) : store.data());
    }
    return tableRows;
}

void LogAnalysis::setTypeFilter()
{
    // The type column must equal one of the ticked names exactly; with none
    // ticked no row passes.
    QStringList alternatives;
    for (const QString &type : qAsConst(filterTypes))
        alternatives << QRegularExpression::escape(type);
    const QString pattern = alternatives.isEmpty()
                                ? QStringLiteral("(?!)")
                                : QStringLiteral("^(?:") + alternatives.join(QLatin1Char('|'))
                                      + QStringLiteral(")$");
    QRegularExpression expression(pattern);
    expression.optimize();
    tableProxy->setFilterRole(Qt::DisplayRole);
    tableProxy->setFilterKeyColumn(1);
    tableProxy->setFilterRegularExpression(expression);
}

void LogAnalysis::filterCancelClicked()
{
}

void LogAnalysis::filterSelectAllClicked()
{
    for (int i = 0; i < ui.filterSelectTreeWidget->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = ui.filterSelectTreeWidget->topLevelItem(i);
        if (item->checkState(0) != Qt::Checked)
            item->setCheckState(0, Qt::Checked);
    }
}

void LogAnalysis::filterSelectInvertClicked()
{
    for (int i = 0; i < ui.filterSelectTreeWidget->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = ui.filterSelectTreeWidget->topLevelItem(i);
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

void LogAnalysis::filterSearchChanged(const QString &text)
{
    for (QTreeWidgetItemIterator it(ui.filterSelectTreeWidget); *it; ++it)
        (*it)->setHidden(!(*it)->text(0).contains(text, Qt::CaseInsensitive));
}

// --- the rest of the window -------------------------------------------------------

void LogAnalysis::hideTableView(bool show)
{
    if (show)
        attachTable();
    ui.splitter->setSizes(show ? QList<int>{1, 1} : QList<int>{1, 0});
    if (show)
        QTimer::singleShot(0, this, &LogAnalysis::fitColumnsToRowsInSight);
}

void LogAnalysis::attachTable()
{
    // The table's rows are made only once the operator opens the table (or
    // the table cursor needs it).
    QAbstractItemModel *model = tableShown();
    if (!tableProxy || !model || ui.tableWidget->model() == model)
        return;
    ui.tableWidget->setModel(model);
    connect(ui.tableWidget->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &LogAnalysis::selectedRowChanged, Qt::UniqueConnection);
    connect(model, &QAbstractItemModel::layoutChanged, this, &LogAnalysis::fitColumnsToRowsInSight,
            Qt::UniqueConnection);
    connect(model, &QAbstractItemModel::modelReset, this, &LogAnalysis::fitColumnsToRowsInSight,
            Qt::UniqueConnection);
    // Measured once the view has laid its rows out.
    QTimer::singleShot(0, this, &LogAnalysis::fitColumnsToRowsInSight);
}

void LogAnalysis::keepTableWindowAroundSight()
{
    // Scrolled near an end of the table's window, the window moves along the
    // log so that the row at the top stays at the top: the operator scrolls
    // on through the whole log. The row at the top is read from the scroll
    // bar: the view itself follows the bar only after this call.
    QTableView *table = ui.tableWidget;
    if (!tableRows || tableRows->wholeSource() || table->model() != tableRows)
        return;
    QHeaderView *rowHeader = table->verticalHeader();
    const bool perItem = table->verticalScrollMode() == QAbstractItemView::ScrollPerItem;
    const int value = table->verticalScrollBar()->value();
    const int top = perItem ? value : rowHeader->logicalIndexAt(value - rowHeader->offset());
    const int rows = tableRows->rowCount();
    const int margin = tableRows->capacity() / 8;
    if (top < 0 || (top >= margin && top < rows - margin))
        return;
    const int sourceTop = tableRows->firstRow() + top;
    const int above = perItem ? 0 : value - rowHeader->sectionPosition(top);
    if (!tableRows->moveTo(sourceTop - tableRows->capacity() / 2))
        return;
    const int newTop = sourceTop - tableRows->firstRow();
    table->verticalScrollBar()->setValue(perItem ? newTop : rowHeader->sectionPosition(newTop) + above);
}

void LogAnalysis::fitColumnsToRowsInSight()
{
    QTableView *table = ui.tableWidget;
    // A table out of sight would measure every row of the log.
    if (!table->model() || !table->isVisible() || table->viewport()->height() <= 0)
        return;
    QHeaderView *header = table->horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        // The view's public measure (QTableView hides its override).
        const int content = static_cast<QAbstractItemView *>(table)->sizeHintForColumn(column);
        const int wanted = std::max(content, header->sectionSizeHint(column));
        // Columns only widen: a column that narrows on every scroll step
        // would make the table jump under the operator's eyes.
        if (wanted > header->sectionSize(column))
            header->resizeSection(column, wanted);
    }
}

void LogAnalysis::LogViewClose()
{
    deleteLater();
}

void LogAnalysis::contextMenuRequest(QPoint pos)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(plot->mapToGlobal(pos));
}

void LogAnalysis::showMapViewClicked()
{
    // The box acts as a button: one map window, raised again on later clicks.
    if (mapWindow) {
        mapWindow->show();
        mapWindow->activateWindow();
        mapWindow->raise();
        ui.tableCursorCheckBox->setChecked(true);
        return;
    }
    auto *window = new LogAnalysisMap();
    window->setAttribute(Qt::WA_DeleteOnClose);
    mapWindow = window;
    // Ticked exactly while the map is open.
    connect(window, &QObject::destroyed, this, [this] {
        ui.tableCursorCheckBox->setChecked(false);
        // The range box goes back to its corner.
        if (rangeLabel && rangeLabel->isVisible())
            showRangeValuesTooltip();
    });
    // Left to itself the window manager puts the map at the screen's top
    // left, over this window's back arrow; without a window manager it stays
    // wherever it is put. It opens below the bar that holds the arrow, over
    // the plot and left of the option column, whose boxes (this one among
    // them) stay in reach. It keeps to the right half of the plot's frame,
    // narrowed where the map is wider: the left half keeps the log's start,
    // its markers and the range box in sight.
    const int margin = ui.backBtnClose->height() / 2;
    const int right = ui.dataSelectionScreen->mapToGlobal(QPoint(0, 0)).x() - margin;
    const int left = std::max(geometry().left() + margin,
                              plot->mapToGlobal(plot->axisRect(0)->rect().center()).x());
    if (window->width() > right - left)
        window->resize(qMax(window->minimumWidth(), right - left), window->height());
    window->move(qMax(left, right - window->width()),
                 ui.backBtnClose->mapToGlobal(QPoint(0, ui.backBtnClose->height())).y() + margin);
    window->show();
    window->activateWindow();
    window->raise();
    window->setDataStorage(store);
    window->createUAVTrail();
    ui.tableCursorCheckBox->setChecked(true);
    if (rangeLabel && rangeLabel->isVisible())
        showRangeValuesTooltip();
}

void LogAnalysis::exportAsciiLogClicked()
{
}

void LogAnalysis::exportKmlClicked()
{
    QInputDialog::getDouble(this, tr("Set icon interval"), tr("Icon interval (meters):"), 2, 0, 100, 3);
}

void LogAnalysis::doExport(bool exportAll, double interval)
{
    Q_UNUSED(exportAll)
    Q_UNUSED(interval)
}

void LogAnalysis::graphControlsButtonClicked()
{
}

void LogAnalysis::storeGraphSettingsPressed()
{
    qDebug() << "LogAnalysis::storeGraphSettingsPressed()";
}

void LogAnalysis::applyGraphSettingsPressed()
{
}

void LogAnalysis::restoreSettings()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("LOGANALYSIS_SETTINGS"));
    ui.modeDisplayCheckBox->setChecked(settings.value(QStringLiteral("SHOW_MODE"), 2).toBool());
    ui.errDisplayCheckBox->setChecked(settings.value(QStringLiteral("SHOW_ERR"), 2).toBool());
    ui.evDisplayCheckBox->setChecked(settings.value(QStringLiteral("SHOW_EV"), 2).toBool());
    ui.msgDisplayCheckBox->setChecked(settings.value(QStringLiteral("SHOW_MSG"), 0).toBool());
    ui.showValuesCheckBox->setChecked(settings.value(QStringLiteral("SHOW_VALUES"), 0).toBool());
    timeMode = settings.value(QStringLiteral("USE_TIMEINDEX"), 0).toBool();
    if (settings.contains(QStringLiteral("HORIZONTAL_SPITTER_STATE")))
        ui.horizontalSplitter->restoreState(
            settings.value(QStringLiteral("HORIZONTAL_SPITTER_STATE")).toByteArray());
    settings.endGroup();
}
