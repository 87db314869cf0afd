/*
 * Hosts a QCustomPlot inside a QML item. The item owns an unparented plot that initCustomPlot
 * rebuilds, renders that plot into a pixmap in paint, and posts copies of mouse and wheel input to
 * it. addSeriesGraph pulls a named series from the parser's shared store, gives it its own left
 * axis beside the shared bottom axis, and records both by name. Each replot schedules a repaint
 * through afterReplot, and each size change refits the plot; until the plot exists, painting and
 * input do nothing.
 */
#include "CustomPlotItem.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPixmap>
#include <QRandomGenerator>
#include <QUrl>

#include <qcustomplot.h>

#include "LogAnalysis.h"
#include "LogAnalysisAxis.h"
#include "LogParser.h"
#include "LogdataStorage.h"

CustomPlotItem::CustomPlotItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setFlag(QQuickItem::ItemHasContents, true);
    // Without accepted buttons Qt Quick delivers no presses, so no mouse input would reach
    // routeMouseEvent.
    setAcceptedMouseButtons(Qt::AllButtons);
    connect(this, &QQuickItem::widthChanged, this, &CustomPlotItem::updateCustomPlotSize);
    connect(this, &QQuickItem::heightChanged, this, &CustomPlotItem::updateCustomPlotSize);
}

CustomPlotItem::~CustomPlotItem()
{
    // The plot has no QObject parent, so the item must delete it itself.
    delete m_customPlot;
    m_customPlot = nullptr;
    m_store.reset();
}

void CustomPlotItem::loadGraphWidgets(QString fileName)
{
    qDebug() << "Start loading logfile";
    // A dialog's URL keeps its escapes ("#" as "%23"): the window's title and
    // source name must show the file's real name.
    if (fileName.startsWith(QLatin1String("file:")))
        fileName = QUrl(fileName).toLocalFile();
    // The window is unparented and deleted on close, so it outlives this call; each call opens
    // another window.
    auto *window = new LogAnalysis(nullptr);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->loadLog(fileName);
}

void CustomPlotItem::initCustomPlot()
{
    // The old plot's axes and graphs are destroyed with it, so the records pointing at them are
    // cleared as well.
    delete m_customPlot;
    m_graphs.clear();
    m_customPlot = new QCustomPlot();
    m_customPlot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom | QCP::iSelectAxes
                                  | QCP::iSelectItems);
    // The left axis is removed so that the left side holds only the per-series axes that
    // addSeriesGraph stacks there.
    m_customPlot->plotLayout()->clear();
    auto *rect = new QCPAxisRect(m_customPlot, true);
    rect->setupFullAxesBox(true);
    rect->axis(QCPAxis::atRight)->setTickLabels(false);
    rect->axis(QCPAxis::atRight)->setTicks(false);
    rect->removeAxis(rect->axis(QCPAxis::atLeft));

    QSharedPointer<QCPAxisTickerFixed> ticker(new QCPAxisTickerFixed);
    ticker->setTickStep(1.0);
    ticker->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
    QCPAxis *bottom = rect->axis(QCPAxis::atBottom);
    bottom->setTicker(ticker);
    bottom->setRange(0, 100);
    bottom->setSelectableParts(QCPAxis::spNone);

    auto *margins = new QCPMarginGroup(m_customPlot);
    rect->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
    m_customPlot->plotLayout()->addElement(0, 0, rect);
    m_customPlot->setPlottingHint(QCP::phFastPolylines, true);
    connect(m_customPlot, &QCustomPlot::afterReplot, this, &CustomPlotItem::onCustomReplot,
            Qt::UniqueConnection);
    m_customPlot->replot(QCustomPlot::rpRefreshHint);
    updateCustomPlotSize();

    addSeriesGraph(QStringLiteral("BAT.Instance:0.VoltR [V]"));
    addSeriesGraph(QStringLiteral("BAT.Instance:0.Volt [V]"));
}

void CustomPlotItem::addSeriesGraph(const QString &name)
{
    m_timeMode = true;
    // The store is fetched anew on each call, so a series comes from whatever log the parser holds
    // at that moment; a null store or a failed fetch adds nothing.
    m_store = LogParser::instance()->storage();
    QVector<double> x;
    QVector<double> y;
    if (!m_store || !m_store->fetchPlotSeries(name, m_timeMode, x, y)) {
        qDebug() << "No values in datamodel for " << name;
        return;
    }
    // One sample alone draws as a level line one second long.
    if (x.size() == 1) {
        const double t = x.first();
        const double v = y.first();
        // A sample at t=5 with v=12 becomes the points (6, 12) and (5, 12); setData with its
        // sorted flag false puts them in ascending x.
        x = {t + 1, t};
        y = {v, v};
    }
    // Needs initCustomPlot to have run first, because m_customPlot is used from here on without a
    // check.
    m_customPlot->setCurrentLayer(QStringLiteral("main"));
    // A random fraction in [0, 1] plus the golden-ratio conjugate, wrapped into [0, 1): a draw of
    // 16384 gives about 0.5 + 0.618 = 1.118, which becomes hue 0.118.
    const double hue = std::fmod(double(QRandomGenerator::global()->bounded(32768)) / 32767.0
                                     + 0.618033988749895,
                                 1.0);
    const QColor color = QColor::fromHsvF(hue, 0.75, 0.8516, 1.0);

    QCPAxisRect *rect = m_customPlot->axisRect();
    auto *axis = new LogAnalysisAxis(rect, QCPAxis::atLeft);
    rect->addAxis(QCPAxis::atLeft, axis);
    axis->setLabel(name);
    axis->setNumberFormat(QStringLiteral("gb"));
    axis->setLabelColor(color);
    axis->setTickLabelColor(color);
    axis->setSelectableParts(QCPAxis::spAxis);

    QCPGraph *graph = m_customPlot->addGraph(rect->axis(QCPAxis::atBottom), axis);
    graph->setPen(QPen(QBrush(color), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    graph->setData(x, y, false);
    graph->rescaleValueAxis();

    GraphRecord record;
    record.axis = axis;
    record.graph = graph;
    m_graphs.insert(name, record);
    // When there are two left axes, the new one's grid is turned on; from the third axis on, the
    // grid of the axis at position 1 is turned off.
    const QList<QCPAxis *> left = rect->axes(QCPAxis::atLeft);
    if (left.size() == 2)
        axis->grid()->setVisible(true);
    else if (left.size() > 2)
        left.at(1)->grid()->setVisible(false);

    connect(m_customPlot, &QCustomPlot::afterReplot, this, &CustomPlotItem::onCustomReplot,
            Qt::UniqueConnection);
    m_customPlot->replot(QCustomPlot::rpRefreshHint);
}

void CustomPlotItem::updateCustomPlotSize()
{
    if (!m_customPlot)
        return;
    // Places the plot at the item's size with origin (0, 0), which is what the forwarded mouse
    // positions rely on.
    const QRect area(0, 0, int(width()), int(height()));
    m_customPlot->setGeometry(area);
    m_customPlot->setViewport(area);
}

void CustomPlotItem::onCustomReplot()
{
    qDebug() << "void CustomPlotItem::onCustomReplot()";
    update();
}

void CustomPlotItem::graphClicked(QCPAbstractPlottable *plottable)
{
    qDebug() << "void CustomPlotItem::graphClicked(QCPAbstractPlottable*)";
    qDebug() << QStringLiteral("Clicked on graph '%1 ").arg(plottable ? plottable->name() : QString());
}

void CustomPlotItem::paint(QPainter *painter)
{
    if (!m_customPlot)
        return;
    const QRectF box = boundingRect();
    // A zero-sized item gives a null pixmap, and nothing is drawn.
    QPixmap picture(qRound(box.width()), qRound(box.height()));
    if (picture.isNull())
        return;
    QCPPainter qcpPainter(&picture);
    m_customPlot->toPainter(&qcpPainter, 0, 0);
    qcpPainter.end();
    painter->drawPixmap(QPoint(0, 0), picture);
}

void CustomPlotItem::timerEvent(QTimerEvent *event)
{
    Q_UNUSED(event)
}

void CustomPlotItem::routeMouseEvent(QMouseEvent *event)
{
    if (!m_customPlot)
        return;
    // Qt deletes a posted event after delivering it, so a heap copy is posted while the original
    // stays with the caller; delivery is queued.
    auto *copy = new QMouseEvent(event->type(), event->localPos(), event->button(),
                                 event->buttons(), event->modifiers());
    QCoreApplication::postEvent(m_customPlot, copy);
}

void CustomPlotItem::mousePressEvent(QMouseEvent *event)
{
    qDebug() << "virtual void CustomPlotItem::mousePressEvent(QMouseEvent*)";
    routeMouseEvent(event);
}

void CustomPlotItem::mouseMoveEvent(QMouseEvent *event)
{
    routeMouseEvent(event);
}

void CustomPlotItem::mouseReleaseEvent(QMouseEvent *event)
{
    qDebug() << "virtual void CustomPlotItem::mouseReleaseEvent(QMouseEvent*)";
    routeMouseEvent(event);
}

void CustomPlotItem::mouseDoubleClickEvent(QMouseEvent *event)
{
    qDebug() << "virtual void CustomPlotItem::mouseDoubleClickEvent(QMouseEvent*)";
    routeMouseEvent(event);
}

void CustomPlotItem::wheelEvent(QWheelEvent *event)
{
    if (!m_customPlot)
        return;
    // The same queued hand-off as routeMouseEvent.
    auto *copy = new QWheelEvent(event->position(), event->globalPosition(), event->pixelDelta(),
                                 event->angleDelta(), event->buttons(), event->modifiers(),
                                 event->phase(), event->inverted(), Qt::MouseEventNotSynthesized);
    QCoreApplication::postEvent(m_customPlot, copy);
}
