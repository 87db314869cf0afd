#pragma once

#include <QHash>
#include <QQuickPaintedItem>
#include <QSharedPointer>
#include <QString>

class LogAnalysisAxis;
class LogdataStorage;
class QCPAbstractPlottable;
class QCPGraph;
class QCustomPlot;

// A QML item that opens log files in the analysis window (loadGraphWidgets)
// and can host an off-screen plot of its own: once initCustomPlot has built
// it, the item paints the plot and forwards mouse and wheel input to it.
// Without the plot it paints nothing and takes input without effect.
class CustomPlotItem : public QQuickPaintedItem
{
    Q_OBJECT
public:
    explicit CustomPlotItem(QQuickItem *parent = nullptr);
    ~CustomPlotItem() override;

    // Opens a new analysis window on the file (a path or a file: URL, as a
    // QML file dialog gives it); the window ends itself when closed.
    Q_INVOKABLE void loadGraphWidgets(QString fileName);
    Q_INVOKABLE void initCustomPlot();

    void paint(QPainter *painter) override;
    QCustomPlot *plot() const { return m_customPlot; }
    int graphCount() const { return m_graphs.size(); }

public slots:
    void updateCustomPlotSize();
    void onCustomReplot();
    void graphClicked(QCPAbstractPlottable *plottable);

protected:
    void timerEvent(QTimerEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    struct GraphRecord
    {
        LogAnalysisAxis *axis = nullptr;
        QCPGraph *graph = nullptr;
        QString text;
        bool first = false;
        bool second = false;
    };

    void addSeriesGraph(const QString &name);
    void routeMouseEvent(QMouseEvent *event);

    QCustomPlot *m_customPlot = nullptr;
    QSharedPointer<LogdataStorage> m_store;
    QHash<QString, GraphRecord> m_graphs;
    bool m_timeMode = false;
};
