// The QML plot item and the log parser type: the analyser's Browse opening
// analysis windows on real logs (a path with a space, "#" and "ü"), and the
// hosted plot over LogParser's store (../shared/testdata/dataflash).

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <qcustomplot.h>

#include "CustomPlotItem.h"
#include "LogAnalysis.h"
#include "LogParser.h"
#include "LogParserThread.h"

namespace {
QString realLog(const QString &name)
{
    return QStringLiteral(SKYHOLD_TESTDATA_DIR "/dataflash/") + name;
}

QList<LogAnalysis *> analysisWindows()
{
    QList<LogAnalysis *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *a = qobject_cast<LogAnalysis *>(w))
            out << a;
    return out;
}

// How many pixels of the item's painting are not fully transparent.
int paintedPixels(CustomPlotItem &item)
{
    QImage image(int(item.width()), int(item.height()), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    item.paint(&painter);
    painter.end();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) != 0;
    return count;
}
} // namespace

class TestLogParserPlot : public QObject
{
    Q_OBJECT

private slots:
    // Each call opens a window of its own, titled with the file's real name
    // although a dialog hands over an escaped URL.
    void browseOpensOneWindowPerCall()
    {
        if (!QFile::exists(realLog("plane-4.2.3.bin")))
            QSKIP("real logs not present (../shared/testdata/dataflash)");
        QTemporaryDir dir;
        const QString name = QStringLiteral("a b#\u00fc");
        QVERIFY(QDir(dir.path()).mkpath(name));
        const QString path = dir.path() + "/" + name + "/" + name + ".bin";
        QVERIFY(QFile::copy(realLog("plane-4.2.3.bin"), path));
        const QString url = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
        QVERIFY(url.contains("%23"));

        CustomPlotItem item;
        item.loadGraphWidgets(url);
        QCOMPARE(analysisWindows().size(), 1);
        item.loadGraphWidgets(url);
        const QList<LogAnalysis *> windows = analysisWindows();
        QCOMPARE(windows.size(), 2);
        QVERIFY(windows.at(0) != windows.at(1));
        for (LogAnalysis *w : windows) {
            QVERIFY(w->windowTitle().endsWith(name + ".bin"));
            QVERIFY(!w->windowTitle().contains("%"));
        }
        // Closed windows end themselves.
        for (LogAnalysis *w : windows) {
            QPointer<LogAnalysis> guard(w);
            w->close();
            QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 60000);
        }
    }

    // Without its plot the item paints nothing and takes mouse input
    // without effect.
    void noPlotPaintsNothing()
    {
        CustomPlotItem item;
        item.setSize(QSizeF(200, 120));
        QCOMPARE(paintedPixels(item), 0);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&item, &press);
        QVERIFY(press.isAccepted());
        QVERIFY(!item.plot());
    }

    // initCustomPlot over LogParser's store, filled by its own thread:
    // the two battery series are drawn.
    void initCustomPlotDrawsBattery()
    {
        if (!QFile::exists(realLog("sub-4.1.0.bin")))
            QSKIP("real logs not present (../shared/testdata/dataflash)");
        LogParserThread *thread = LogParser::instance()->parserThread();
        QSignalSpy done(thread, &LogParserThread::done);
        thread->loadFile(realLog("sub-4.1.0.bin"));
        QVERIFY(done.wait(60000));
        QTRY_VERIFY(!thread->isRunning());

        CustomPlotItem item;
        item.setSize(QSizeF(400, 300));
        item.initCustomPlot();
        QVERIFY(item.plot());
        QCOMPARE(item.plot()->graphCount(), 2);
        QCOMPARE(item.graphCount(), 2);
        for (int i = 0; i < 2; ++i)
            QVERIFY(item.plot()->graph(i)->data()->size() > 0);
        QVERIFY(paintedPixels(item) > 1000);
        QCOMPARE(item.plot()->viewport(), QRect(0, 0, 400, 300));
    }
};

QTEST_MAIN(TestLogParserPlot)
#include "tst_logparserplot.moc"
