// The log analysis window laid out on the operator's screens (1366 x 768 and
// 1920 x 1080) in the light and the dark theme: every part of the window, the
// plot's frame, time labels, field axes, marker labels, range cursors, the
// range box and the flight map window lie inside their frames without covering
// one another. Peers: a fixture log written byte by byte, the station's parser
// thread, the loopback tile server for the map. With SKYHOLD_SHOT_DIR set, each
// size and theme is saved there as a picture of the screen.

#include "LogAnalysisCursor.h"
#include "LogAnalysisMap.h"
#include "LogWindowSupport.h"
#include "MapTestSupport.h"
#include "StationTheme.h"
#include "StyleGlobalConsts.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSlider>
#include <QSplitter>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

using namespace logwindow;

namespace {

// Ten minutes of a value and an attitude, 3D fixes along a short line, mode
// changes near both ends (the last one with a long name), an error, an event
// and a text.
QByteArray flightLog()
{
    DataFlashWriter w;
    w.fmt(128, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
    w.fmt(40, "VAL", "Qf", "TimeUS,V");
    markerFormats(w);
    w.fmt(45, "GPS", "QBBLLf", "TimeUS,I,Status,Lat,Lng,Alt");
    w.fmt(46, "ATT", "Qfff", "TimeUS,DesRoll,Roll,DesPitch");
    w.fmt(47, "PARM", "QNf", "TimeUS,Name,Value");
    w.data(47, "QNf", {micros(0.1), QByteArray("ATC_RAT_RLL_P"), 0.135});
    const int seconds = 600;
    for (int i = 0; i <= seconds; ++i) {
        w.data(40, "Qf", {micros(i), float(std::sin(i / 40.0) * 10.0)});
        w.data(46, "Qfff", {micros(i + 0.2), float(i % 30), float(i % 25), float(-(i % 20))});
        w.data(45, "QBBLLf",
               {micros(i + 0.5), 0, 3, qint32(516400000 + i * 300), qint32(-25300000 + i * 200), float(100 + i % 50)});
    }
    w.data(41, "QMBB", {micros(2), 0, 0, 1});
    w.data(42, "QBB", {micros(60), 3, 1});
    w.data(43, "QB", {micros(120), 10});
    w.data(44, "QZ", {micros(200), QByteArray("PreArm: Compass not calibrated")});
    w.data(41, "QMBB", {micros(300), 5, 5, 1});
    w.data(41, "QMBB", {micros(595), 19, 19, 1});
    return w.bytes;
}

// A widget's rectangle in global coordinates.
QRect globalRect(const QWidget *w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString describe(const QRectF &r)
{
    return describe(r.toAlignedRect());
}

// What went wrong, all of it, rather than the first fault alone.
struct Faults
{
    QStringList list;
    void inside(const QString &what, const QRectF &part, const QString &frameName, const QRectF &frame)
    {
        // Half a pixel for rounding between floating and whole coordinates.
        if (part.isEmpty() || !frame.adjusted(-0.5, -0.5, 0.5, 0.5).contains(part))
            list << QStringLiteral("%1 (%2) not inside %3 (%4)").arg(what, describe(part), frameName, describe(frame));
    }
    void apart(const QString &a, const QRectF &ra, const QString &b, const QRectF &rb)
    {
        if (ra.adjusted(0.5, 0.5, -0.5, -0.5).intersects(rb.adjusted(0.5, 0.5, -0.5, -0.5)))
            list << QStringLiteral("%1 (%2) over %3 (%4)").arg(a, describe(ra), b, describe(rb));
    }
    void whole(const QString &what, int needed, int given)
    {
        if (needed > given)
            list << QStringLiteral("%1 needs %2 px, has %3").arg(what).arg(needed).arg(given);
    }
};

// The rectangle a tick label of the bottom axis is drawn in, as QCustomPlot
// lays it out: centred on its tick, below the frame by the axis offset, the
// outer tick length and the label padding.
QRectF tickLabelRect(QCPAxis *axis, double key, const QString &text)
{
    const QFontMetrics metrics(axis->tickLabelFont());
    const QRect size = metrics.boundingRect(QRect(0, 0, 0, 0), Qt::TextDontClip, text);
    const double x = axis->coordToPixel(key);
    const double top = axis->axisRect()->bottom() + axis->offset() + axis->tickLengthOut() + axis->tickLabelPadding();
    return QRectF(x - size.width() / 2.0, top, size.width(), size.height());
}

// Relative luminance and contrast ratio as the accessibility guidelines
// define them: 4.5 is the least for text to be read.
double luminance(const QColor &c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What a part looks like on screen: its most frequent colour (its
// background) and the strongest contrast any of its pixels makes with it
// (its text).
struct Look
{
    QColor background;
    double strongest = 1.0;
};

// `window`: the whole window as drawn, so that a part without a background
// of its own shows what lies under it.
Look lookOf(const QImage &window, QWidget *w)
{
    const QRect area = QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()).intersected(window.rect());
    QHash<QRgb, int> counts;
    // Colours a sixteenth of the scale apart count as one: a button's
    // gradient is one background, not many beside its border.
    QHash<QRgb, int> shades;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = window.pixel(x, y) | 0xff000000u;
            ++counts[pixel];
            ++shades[pixel & 0xfff0f0f0u];
        }
    }
    Look look;
    int most = 0;
    QRgb shade = 0;
    for (auto it = shades.cbegin(); it != shades.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            shade = it.key();
        }
    }
    most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if ((it.key() & 0xfff0f0f0u) == shade && it.value() > most) {
            most = it.value();
            look.background = QColor(it.key());
        }
    }
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        look.strongest = std::max(look.strongest, contrast(QColor(it.key()), look.background));
    return look;
}

} // namespace

class TestLogWindowLayout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void everyPartInItsFrame_data();
    void everyPartInItsFrame();
    void timeLabelsApartAtAnyWidth_data();
    void timeLabelsApartAtAnyWidth();
    void drawnInTheStationsTheme_data();
    void drawnInTheStationsTheme();

private:
    void save(const QString &name, const QRect &screen, const QList<QWidget *> &windows);

    SimTileServer server;
    QTemporaryDir dir;
    Operator atTheScreen;
};

void TestLogWindowLayout::initTestCase()
{
    installQuietHandler();
    QVERIFY(dir.isValid());
    QVERIFY(server.start());
    QCoreApplication::setOrganizationName(QStringLiteral("SkyholdTest"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_logwindowlayout"));
    QSettings().remove(LogAnalysisMap::kSettingsGroup);
    freshEngine(server);
}

void TestLogWindowLayout::cleanup()
{
    applyStationTheme(false);
    StyleGlobalConsts::getInstance()->overrideScreenSize(QSize());
    QSettings().remove(LogAnalysisMap::kSettingsGroup);
}

void TestLogWindowLayout::everyPartInItsFrame_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("realLog");
    for (const QSize &screen : {QSize(1366, 768), QSize(1920, 1080)}) {
        for (bool dark : {false, true}) {
            const QByteArray tag = QByteArray::number(screen.width()) + 'x' + QByteArray::number(screen.height())
                                   + (dark ? " dark" : " light");
            QTest::newRow(tag.constData()) << screen << dark << QString();
            // The flight twice, as after a firmware change between boots:
            // the title says how many boots, and the markers of both meet.
            QTest::newRow((tag + " two boots").constData()) << screen << dark << QStringLiteral("@two boots");
            QTest::newRow((tag + " plane log").constData()) << screen << dark << QStringLiteral("plane-4.2.3.bin");
            QTest::newRow((tag + " sub log").constData()) << screen << dark << QStringLiteral("sub-4.1.0.bin");
            QTest::newRow((tag + " copter log").constData()) << screen << dark << QStringLiteral("copter-4.6.2-truncated.bin");
        }
    }
}

void TestLogWindowLayout::everyPartInItsFrame()
{
    QFETCH(QSize, screen);
    QFETCH(bool, dark);
    QFETCH(QString, realLog);
    const bool twoBoots = realLog == QLatin1String("@two boots");
    if (twoBoots)
        realLog.clear();
    if (!realLog.isEmpty())
        SKIP_WITHOUT_TESTDATA(realLog);
    applyStationTheme(dark);
    StyleGlobalConsts::getInstance()->overrideScreenSize(screen);
    const QRect area(QPoint(0, 0), screen);

    const QString path = twoBoots ? writeLog(dir, QStringLiteral("fwchange1-%1-%2.bin").arg(screen.width()).arg(dark),
                                             flightLog() + flightLog())
                         : realLog.isEmpty()
                             ? writeLog(dir, QStringLiteral("flight-%1-%2.bin").arg(screen.width()).arg(dark), flightLog())
                             : testdata(realLog);
    QVERIFY(!path.isEmpty());
    auto window = openLog(path);
    QVERIFY(waitLoaded(*window));
    // The whole screen, as full screen gives it (the offscreen screen is of
    // another size).
    window->setWindowState(Qt::WindowNoState);
    window->setGeometry(area);
    QTRY_COMPARE(window->geometry(), area);
    Ui_LogAnalysis &ui = window->form();

    // As the operator leaves it: two fields plotted, the range shown, the map open.
    // The real log names its fields with their units.
    ui.dataSelectionScreen->enableItem(realLog.isEmpty() ? QStringLiteral("VAL.V") : QStringLiteral("ATT.Roll [deg]"));
    ui.dataSelectionScreen->enableItem(realLog.isEmpty() ? QStringLiteral("ATT.DesRoll")
                                                         : QStringLiteral("ATT.DesRoll [deg]"));
    QCOMPARE(window->graphs().size(), 2);
    ui.rangeCursorCheckBox->click();
    QVERIFY(window->rangeStartCursor() && window->rangeEndCursor());
    ui.tableCursorCheckBox->click();
    QPointer<LogAnalysisMap> map = window->flightMap();
    QVERIFY(map);
    QVERIFY(ui.tableCursorCheckBox->isChecked());
    QTRY_VERIFY(map->isVisible());
    QApplication::processEvents();
    QCustomPlot *plot = window->plotWidget();
    plot->replot();

    Faults faults;
    const QRect windowRect = window->geometry();
    // Where the window system put it, the window covers the screen's size
    // (the offscreen platform keeps a frame's width from its corner).
    if (windowRect.size() != screen)
        faults.list << QStringLiteral("window %1 on a screen of %2x%3").arg(describe(windowRect)).arg(screen.width()).arg(screen.height());
    const QRect seen(windowRect.topLeft(), screen);

    // The window's own parts, each inside its parent and the window.
    const QList<QWidget *> parts = {ui.navBar, ui.backBtnClose, ui.marovineUsername, ui.selectedFileLable,
                                    plot, ui.horizontalScrollBar, ui.verticalScrollBar, ui.tableWidget,
                                    ui.tableFilterGroupBox, ui.lineEdit, ui.filterSelectTreeWidget,
                                    ui.filterAcceptPushButton, ui.filterCancelPushButton,
                                    ui.filterSelectAllPushButton, ui.filterInvertSelectPushButton,
                                    ui.dataSelectionScreen, ui.verticalLayoutWidget};
    for (QWidget *part : parts) {
        if (!part->isVisible()) {
            faults.list << part->objectName() + QStringLiteral(" hidden");
            continue;
        }
        faults.inside(part->objectName(), globalRect(part), QStringLiteral("window"), windowRect);
        if (part->parentWidget() && part->parentWidget() != window.get())
            faults.inside(part->objectName(), globalRect(part), part->parentWidget()->objectName(),
                          globalRect(part->parentWidget()));
    }
    // Side by side, never over one another.
    const QList<QList<QWidget *>> neighbours = {
        {ui.backBtnClose, ui.marovineUsername, ui.selectedFileLable},
        {ui.navBar, plot, ui.verticalScrollBar},
        {plot, ui.horizontalScrollBar},
        {ui.tableWidget, ui.tableFilterGroupBox},
        {ui.lineEdit, ui.filterSelectTreeWidget, ui.filterAcceptPushButton},
        {ui.filterAcceptPushButton, ui.filterCancelPushButton, ui.filterSelectAllPushButton,
         ui.filterInvertSelectPushButton},
        {ui.splitter, ui.dataSelectionScreen},
    };
    for (const QList<QWidget *> &group : neighbours) {
        for (int i = 0; i < group.size(); ++i)
            for (int j = i + 1; j < group.size(); ++j)
                faults.apart(group[i]->objectName(), globalRect(group[i]), group[j]->objectName(),
                             globalRect(group[j]));
    }

    // The option boxes over the field panel: each whole, apart from one
    // another and from the panel's search line, tree and button.
    const QList<QCheckBox *> boxes = {ui.modeDisplayCheckBox, ui.errDisplayCheckBox, ui.evDisplayCheckBox,
                                      ui.showValuesCheckBox, ui.tableCursorCheckBox, ui.msgDisplayCheckBox,
                                      ui.rangeCursorCheckBox};
    const QList<QWidget *> panel = {ui.dataSelectionScreen->findChild<QLineEdit *>(QStringLiteral("lineEdit")),
                                    ui.dataSelectionScreen->tree(),
                                    ui.dataSelectionScreen->findChild<QPushButton *>(QStringLiteral("clearPushButton"))};
    for (int i = 0; i < boxes.size(); ++i) {
        QCheckBox *box = boxes[i];
        faults.inside(box->objectName(), globalRect(box), QStringLiteral("field panel"),
                      globalRect(ui.dataSelectionScreen));
        faults.whole(box->objectName(), box->sizeHint().width(), box->width());
        for (int j = i + 1; j < boxes.size(); ++j)
            faults.apart(box->objectName(), globalRect(box), boxes[j]->objectName(), globalRect(boxes[j]));
        for (QWidget *piece : panel) {
            QVERIFY(piece);
            if (piece->isVisible())
                faults.apart(box->objectName(), globalRect(box), piece->objectName(), globalRect(piece));
        }
    }
    for (QLabel *label : {ui.marovineUsername, ui.selectedFileLable})
        faults.whole(label->objectName(), label->sizeHint().width(), label->width());
    // The title keeps its end (how many boots) whole; a name that must give
    // way loses its middle, and the whole title is the label's tool tip.
    const QString title = ui.selectedFileLable->text();
    const QString wholeTitle = ui.selectedFileLable->toolTip().isEmpty() ? title : ui.selectedFileLable->toolTip();
    if (twoBoots && !wholeTitle.endsWith(QStringLiteral(" (2 boots in this log)")))
        faults.list << QStringLiteral("title %1").arg(wholeTitle);
    if (wholeTitle.contains(QStringLiteral(" (")) && !title.endsWith(wholeTitle.mid(wholeTitle.lastIndexOf(QStringLiteral(" (")))))
        faults.list << QStringLiteral("title %1 lost its end").arg(title);

    // Inside the plot: the frame, the time labels below it, the field axes
    // beside it, the marker labels and the range cursors within it.
    const QRectF plotRect = plot->rect();
    QCPAxisRect *axisRect = plot->axisRect(0);
    const QRectF frame = axisRect->rect();
    faults.inside(QStringLiteral("plot frame"), frame, QStringLiteral("plot"), plotRect);
    QCPAxis *time = window->timeAxis();
    // As the last replot laid them out.
    const QVector<double> ticks = time->tickVector();
    const QVector<QString> tickTexts = time->tickVectorLabels();
    QVector<QRectF> tickLabels;
    for (int t = 0; t < ticks.size() && t < tickTexts.size(); ++t) {
        const double key = ticks.at(t);
        if (!time->range().contains(key))
            continue;
        const QString &text = tickTexts.at(t);
        const QRectF r = tickLabelRect(time, key, text);
        faults.inside(QStringLiteral("time label ") + text, r, QStringLiteral("plot"), plotRect);
        if (!tickLabels.isEmpty())
            faults.apart(QStringLiteral("time label"), tickLabels.last(), QStringLiteral("time label ") + text, r);
        // Each tick reads a time of its own.
        if (tickTexts.indexOf(text) != t)
            faults.list << QStringLiteral("two ticks read %1").arg(text);
        tickLabels << r;
    }
    if (tickLabels.size() < 2)
        faults.list << QStringLiteral("%1 time labels").arg(tickLabels.size());
    // Each field axis, its numbers and its name within the plot's left
    // margin; the name within the frame's height.
    for (QCPAxis *axis : axisRect->axes(QCPAxis::atLeft)) {
        if (!axis->visible())
            continue;
        const QFontMetrics numbers(axis->tickLabelFont());
        int widest = 0;
        for (const QString &text : axis->tickVectorLabels())
            widest = std::max(widest, numbers.horizontalAdvance(text));
        const QFontMetrics name(axis->labelFont());
        const double outer = frame.left() - axis->offset() - axis->tickLengthOut() - axis->tickLabelPadding() - widest
                             - axis->labelPadding() - name.height();
        if (outer < plotRect.left() - 1)
            faults.list << QStringLiteral("axis %1 reaches %2, left of the plot").arg(axis->label()).arg(outer);
        faults.whole(QStringLiteral("axis name ") + axis->label(), name.horizontalAdvance(axis->label()),
                     int(frame.height()));
        const QVector<QString> values = axis->tickVectorLabels();
        for (int v = 1; v < values.size(); ++v)
            if (values.at(v) == values.at(v - 1))
                faults.list << QStringLiteral("axis %1 reads %2 twice").arg(axis->label(), values.at(v));
    }
    QVector<QRectF> markers;
    for (int i = 0; i < plot->itemCount(); ++i) {
        auto *label = qobject_cast<QCPItemText *>(plot->item(i));
        if (!label || !label->layer()->visible() || !time->range().contains(label->position->key()))
            continue;
        const QRectF r(label->topLeft->pixelPosition(), label->bottomRight->pixelPosition());
        faults.inside(QStringLiteral("marker ") + label->text(), r, QStringLiteral("plot frame"), frame);
        for (const QRectF &other : qAsConst(markers))
            faults.apart(QStringLiteral("marker ") + label->text(), r, QStringLiteral("another marker"), other);
        markers << r;
    }
    // Three modes, the error and the event (text rows are not drawn unless
    // asked for), in each boot, and the second boot's name on its line.
    if (realLog.isEmpty() ? markers.size() != (twoBoots ? 11 : 5) : markers.isEmpty())
        faults.list << QStringLiteral("%1 markers in sight").arg(markers.size());
    // The cursors are drawn inside the frame only: no red above or below it.
    const QImage image = plot->toPixmap().toImage();
    const double ratio = double(image.width()) / plot->width();
    for (LogAnalysisCursor *cursor : {window->rangeStartCursor(), window->rangeEndCursor()}) {
        const double x = time->coordToPixel(cursor->cursorPos());
        if (x < frame.left() || x > frame.right())
            faults.list << QStringLiteral("range cursor at %1 outside the frame").arg(x);
        for (int y = 0; y < plot->height(); ++y) {
            if (y >= frame.top() - 1 && y <= frame.bottom() + 1)
                continue;
            if (QColor(image.pixel(int(x * ratio), int(y * ratio))) == QColor(Qt::red)) {
                faults.list << QStringLiteral("range cursor drawn at %1,%2 outside the frame").arg(x).arg(y);
                break;
            }
        }
    }

    // The range box: over the plot, inside the window, clear of the map.
    QLabel *rangeBox = window->rangeValuesLabel();
    QVERIFY(rangeBox && rangeBox->isVisible());
    const QRect boxRect = rangeBox->frameGeometry();
    const QRect globalFrame(plot->mapToGlobal(frame.toRect().topLeft()), frame.toRect().size());
    faults.inside(QStringLiteral("range box"), boxRect, QStringLiteral("plot frame"), globalFrame);
    faults.whole(QStringLiteral("range box"), rangeBox->heightForWidth(rangeBox->width()) > 0
                                                  ? rangeBox->heightForWidth(rangeBox->width())
                                                  : rangeBox->sizeHint().height(),
                 rangeBox->height());

    // The map: on the screen, off the back arrow, the option column and the
    // range box; its slider and notices inside it.
    const QRect mapRect = map->frameGeometry();
    faults.inside(QStringLiteral("map"), mapRect, QStringLiteral("screen"), seen);
    faults.apart(QStringLiteral("map"), mapRect, QStringLiteral("back arrow"), globalRect(ui.backBtnClose));
    faults.apart(QStringLiteral("map"), mapRect, QStringLiteral("option column"), globalRect(ui.dataSelectionScreen));
    faults.apart(QStringLiteral("map"), mapRect, QStringLiteral("range box"), boxRect);
    for (QWidget *piece : map->findChildren<QWidget *>()) {
        if (!piece->isVisible() || piece->objectName().isEmpty() || !piece->isWidgetType()
            || piece->parentWidget() == nullptr)
            continue;
        if (qobject_cast<QSlider *>(piece) || qobject_cast<QLabel *>(piece))
            faults.inside(piece->objectName(), globalRect(piece), QStringLiteral("map"), globalRect(map));
    }

    const QString shots = qEnvironmentVariable("SKYHOLD_SHOT_DIR");
    if (!shots.isEmpty())
        save(QDir(shots).filePath(QStringLiteral("logwindow-%1x%2-%3%4.png")
                                      .arg(screen.width())
                                      .arg(screen.height())
                                      .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                      .arg(realLog.isEmpty() ? QString() : QStringLiteral("-") + QFileInfo(realLog).completeBaseName())),
             seen, {window.get(), map, rangeBox});

    QVERIFY2(faults.list.isEmpty(), qPrintable(faults.list.join(QStringLiteral("\n"))));

    // The map closed, the range box goes back to the plot's top right corner.
    const QRect besideTheMap = rangeBox->frameGeometry();
    map->close();
    QTRY_VERIFY(map.isNull());
    QVERIFY(rangeBox->isVisible());
    QVERIFY2(rangeBox->frameGeometry().right() > besideTheMap.right(),
             qPrintable(describe(rangeBox->frameGeometry()) + QStringLiteral(" after ") + describe(besideTheMap)));
    QVERIFY(globalRect(plot).contains(rangeBox->frameGeometry()));
}

void TestLogWindowLayout::timeLabelsApartAtAnyWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("seconds");
    for (int width : {800, 1024, 1366}) {
        for (double seconds : {0.0, 90.0, 2.5}) {
            const QByteArray tag = QByteArray::number(width) + " px, "
                                   + (seconds > 0 ? QByteArray::number(seconds) + " s" : QByteArray("the whole log"));
            QTest::newRow(tag.constData()) << width << seconds;
        }
    }
}

// However narrow the window and whatever span is shown, the time labels
// stand apart by at least two digits' width: none touches the next.
void TestLogWindowLayout::timeLabelsApartAtAnyWidth()
{
    QFETCH(int, width);
    QFETCH(double, seconds);
    const QString path = writeLog(dir, QStringLiteral("narrow-%1.bin").arg(width), flightLog() + flightLog());
    QVERIFY(!path.isEmpty());
    auto window = openLog(path);
    QVERIFY(waitLoaded(*window));
    window->setWindowState(Qt::WindowNoState);
    window->setGeometry(QRect(0, 0, width, 600));
    QTRY_COMPARE(window->width(), width);
    window->form().dataSelectionScreen->enableItem(QStringLiteral("VAL.V"));
    QCustomPlot *plot = window->plotWidget();
    QCPAxis *time = window->timeAxis();
    if (seconds > 0)
        time->setRange(time->range().lower + 30, time->range().lower + 30 + seconds);
    QApplication::processEvents();
    // Twice: the second lays the ticks out on the frame the first settled.
    plot->replot();
    plot->replot();
    const QFontMetrics metrics(time->tickLabelFont());
    const double gap = metrics.horizontalAdvance(QStringLiteral("00"));
    const QVector<double> ticks = time->tickVector();
    const QVector<QString> texts = time->tickVectorLabels();
    QRectF last;
    QString lastText;
    int shown = 0;
    for (int t = 0; t < ticks.size() && t < texts.size(); ++t) {
        if (!time->range().contains(ticks.at(t)))
            continue;
        const QRectF r = tickLabelRect(time, ticks.at(t), texts.at(t));
        if (shown > 0)
            QVERIFY2(r.left() - last.right() >= gap - 0.5,
                     qPrintable(QStringLiteral("%1 and %2: %3 px apart at a plot of %4 px")
                                    .arg(lastText, texts.at(t))
                                    .arg(r.left() - last.right())
                                    .arg(plot->axisRect(0)->width())));
        last = r;
        lastText = texts.at(t);
        ++shown;
    }
    QVERIFY2(shown >= 2, qPrintable(QString::number(shown)));
}

void TestLogWindowLayout::drawnInTheStationsTheme_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// The window in the station's theme: in the dark theme every surface is
// dark, in the light one light, and on each the texts (the title, the
// table, the field trees, the plot's ticks and names, the markers, the
// boot line's name) read with a contrast of at least 4.5.
void TestLogWindowLayout::drawnInTheStationsTheme()
{
    QFETCH(bool, dark);
    applyStationTheme(dark);
    StyleGlobalConsts::getInstance()->overrideScreenSize(QSize(1366, 768));
    const QString path = writeLog(dir, QStringLiteral("theme-%1.bin").arg(dark), flightLog() + flightLog());
    auto window = openLog(path);
    QVERIFY(waitLoaded(*window));
    window->setWindowState(Qt::WindowNoState);
    window->setGeometry(QRect(0, 0, 1366, 768));
    QTRY_COMPARE(window->width(), 1366);
    Ui_LogAnalysis &ui = window->form();
    ui.dataSelectionScreen->enableItem(QStringLiteral("VAL.V"));
    QApplication::processEvents();
    QCustomPlot *plot = window->plotWidget();
    plot->replot();

    const QColor panel(StyleGlobalConsts::getInstance()->logPanelColor());
    QCOMPARE(plot->toPixmap().toImage().pixelColor(2, 2), panel);
    const auto surfaceOk = [dark](const QColor &c) { return dark ? luminance(c) < 0.1 : luminance(c) > 0.7; };
    QStringList faults;
    const QList<QWidget *> parts = {ui.navBar, ui.marovineUsername, ui.selectedFileLable, ui.tableWidget->viewport(),
                                    ui.tableWidget->horizontalHeader(), ui.filterSelectTreeWidget->viewport(),
                                    ui.dataSelectionScreen->tree()->viewport(), ui.modeDisplayCheckBox,
                                    ui.dataSelectionScreen->findChild<QPushButton *>(QStringLiteral("clearPushButton"))};
    const QImage shown = window->grab().toImage();
    for (QWidget *part : parts) {
        QVERIFY(part && part->isVisible() && part->isEnabled());
        const Look look = lookOf(shown, part);
        const QString name = part->objectName().isEmpty() ? part->parentWidget()->objectName() : part->objectName();
        if (!surfaceOk(look.background))
            faults << QStringLiteral("%1 drawn on %2").arg(name, look.background.name());
        if (look.strongest < 4.5)
            faults << QStringLiteral("%1: text at %2 against %3").arg(name).arg(look.strongest).arg(look.background.name());
    }
    // The plot's own texts against its background.
    QCPAxis *time = window->timeAxis();
    if (contrast(time->tickLabelColor(), panel) < 4.5 || contrast(time->basePen().color(), panel) < 4.5)
        faults << QStringLiteral("time axis %1 on %2").arg(time->tickLabelColor().name(), panel.name());
    int texts = 0;
    for (int i = 0; i < plot->itemCount(); ++i) {
        auto *label = qobject_cast<QCPItemText *>(plot->item(i));
        if (!label)
            continue;
        ++texts;
        if (contrast(label->color(), panel) < 4.5)
            faults << QStringLiteral("\"%1\" in %2 on %3").arg(label->text(), label->color().name(), panel.name());
    }
    // Three modes, an error, an event and a text in each boot, and the second boot's name.
    QCOMPARE(texts, 13);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

    // What the window says in a box of its own (a damaged log's loss) is in the theme too.
    const int boxesBefore = atTheScreen.seen.size();
    const QByteArray whole = flightLog();
    auto cut = openLog(writeLog(dir, QStringLiteral("theme-cut-%1.bin").arg(dark), whole.left(whole.size() - 4)));
    QVERIFY(waitLoaded(*cut));
    QCOMPARE(atTheScreen.seen.size(), boxesBefore + 1);
    const auto &box = atTheScreen.seen.last();
    QVERIFY2(box.text.contains(QStringLiteral("The log is cut")), qPrintable(box.text));
    QVERIFY2(surfaceOk(box.surface), qPrintable(box.surface.name()));
    QVERIFY(contrast(box.ink, box.surface) >= 4.5);
}

// The screen as the operator sees it: each top-level window drawn at its place.
void TestLogWindowLayout::save(const QString &name, const QRect &screen, const QList<QWidget *> &windows)
{
    QImage picture(screen.size(), QImage::Format_RGB32);
    picture.fill(QColor(90, 90, 90));
    QPainter painter(&picture);
    for (QWidget *w : windows) {
        if (w && w->isVisible())
            painter.drawPixmap(w->mapToGlobal(QPoint(0, 0)) - screen.topLeft(), w->grab());
    }
    painter.end();
    QDir().mkpath(QFileInfo(name).absolutePath());
    QVERIFY2(picture.save(name), qPrintable(name));
}

int main(int argc, char **argv)
{
    prepareSuiteProcess();
    QApplication app(argc, argv);
    TestLogWindowLayout suite;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&suite, argc, argv);
}

#include "tst_logwindowlayout.moc"
