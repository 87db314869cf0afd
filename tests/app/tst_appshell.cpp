/*
 * Checks the application shell's pieces one test at a time: the splash window's size and two
 * layers, the station's message log in SkyholdLogs.txt, the search index loaded from JSON, and the
 * audio module's default silence. The log, search and audio objects are reached through
 * getInstance(), so state carries over between tests unless a test deletes the object, as the
 * audio test does. WorkingDir puts each file-writing test in its own empty folder, so
 * SkyholdLogs.txt starts absent or as the test wrote it.
 */
#include "AudioModule.h"
#include "RPASearchModel.h"
#include "SkyholdLogs.h"
#include "SplashWindow.h"
#include "WorkingDir.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QSplashScreen>
#include <QtTest>

class TestAppShell : public QObject
{
    Q_OBJECT

private slots:
    void splashSize_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("splash");
        QTest::newRow("even") << QSize(1366, 768) << QSize(683, 384);
        // Odd screens halve rounding down: 1365/2 gives 682 and 767/2 gives 383.
        QTest::newRow("odd") << QSize(1365, 767) << QSize(682, 383);
        QTest::newRow("full hd") << QSize(1920, 1080) << QSize(960, 540);
    }
    void splashSize()
    {
        QFETCH(QSize, screen);
        QTEST(SplashWindow::splashSizeFor(screen), "splash");
    }

    void splashLayers()
    {
        QPixmap square(1000, 1000);
        square.fill(Qt::red);
        SplashWindow splash(square, 960, 540);
        const QSplashScreen *background = splash.backgroundLayer();
        const QSplashScreen *image = splash.imageLayer();
        QCOMPARE(background->pixmap().size(), QSize(960, 540));
        QCOMPARE(background->pixmap().toImage().pixelColor(10, 10), QColor("#fcfcfc"));
        // A 1000×1000 picture on a 960×540 splash is expected at 540×540, the splash height.
        QCOMPARE(image->pixmap().size(), QSize(540, 540));
        QVERIFY(background->isVisible());
        QVERIFY(!image->isVisible());
        // Disabled layers take no clicks, so nothing but close() hides them.
        QVERIFY(!background->isEnabled());
        QVERIFY(!image->isEnabled());
        QVERIFY(background->windowFlags() & Qt::WindowStaysOnTopHint);

        // The background is already visible from construction; show() is what brings up the image
        // layer.
        splash.show();
        QVERIFY(image->isVisible());
        splash.close();
        QVERIFY(!image->isVisible());
        QVERIFY(!background->isVisible());
    }

    void splashCloseWithoutShow()
    {
        // close() on a splash that was never shown, with a null picture, must still leave both
        // layers hidden.
        SplashWindow splash(QPixmap(), 100, 50); // a picture that failed to load
        QVERIFY(splash.imageLayer()->pixmap().isNull());
        splash.close();
        QVERIFY(!splash.backgroundLayer()->isVisible());
        QVERIFY(!splash.imageLayer()->isVisible());
    }

    void logRecords()
    {
        WorkingDir dir;
        SkyholdLogs::getInstance()->addSkyholdLogsIntoFile("Serial Port Status", "Disconnected");
        SkyholdLogs::getInstance()->addSkyholdLogsIntoFile("Timeout", 5000);
        const QString text = QString::fromUtf8(WorkingDir::read("SkyholdLogs.txt"));
        // A new log file starts with a newline, and each record is a newline, a timestamp, the
        // key, a space and the value, with the integer written in decimal.
        const QRegularExpression record(
            R"(^\n\d{4}-\d\d-\d\d \d\d:\d\d:\d\d Serial Port Status Disconnected\n\d{4}-\d\d-\d\d \d\d:\d\d:\d\d Timeout 5000$)");
        QVERIFY2(record.match(text).hasMatch(), qPrintable(text));
    }

    // Earlier records stay byte for byte, whatever their line ends.
    void logAppendsToExistingFile()
    {
        WorkingDir dir;
        const QByteArray earlier = "\r\n2024-03-05 14:02:11 Serial Port Status Disconnected";
        WorkingDir::write("SkyholdLogs.txt", earlier);
        SkyholdLogs::getInstance()->addSkyholdLogsIntoFile("k", "v");
        const QByteArray now = WorkingDir::read("SkyholdLogs.txt");
        QVERIFY(now.startsWith(earlier + "\n"));
        QVERIFY(now.endsWith(" k v"));
        // The expected size is the earlier bytes, plus 1 for the newline, plus 19 for "yyyy-MM-dd
        // hh:mm:ss", plus 4 for " k v".
        QCOMPARE(now.size(), earlier.size() + 1 + 19 + 4);
    }

    void searchIndexLoads()
    {
        RPASearchModel *model = RPASearchModel::getInstance();
        // The shared model starts with an empty index, and only readJsonData() fills it.
        QCOMPARE(model->pageIndex().size(), 0);
        model->readJsonData();
        const QJsonArray index = model->pageIndex();
        QCOMPARE(index.size(), 18);
        QCOMPARE(index.first().toObject().value("name").toString(), QString("Frame"));
        QCOMPARE(index.first().toObject().value("lbl13").toString(), QString("anticlockwise"));
        QCOMPARE(index.last().toObject().value("path").toString(), QString("Base/MotorTestFail/EscCalibration.qml"));
        QCOMPARE(model->roleNames().value(RPASearchModel::SearchLbl), QByteArray("SearchLbl"));
        QCOMPARE(model->roleNames().value(RPASearchModel::SearchLblPath), QByteArray("SearchLblPath"));
        // 257 is Qt::UserRole (256) plus one.
        QCOMPARE(int(RPASearchModel::SearchLbl), 257);
        // Loading the index fills no rows: rows come only from a search.
        QCOMPARE(model->rowCount(), 0);
    }

    void audioIsSilentByDefault()
    {
        WorkingDir dir;
        // Settings are read from the empty temporary folder, so the audio module sees its defaults
        // and not an earlier run's settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        QCoreApplication::setOrganizationName("tesk");
        AudioModule *audio = AudioModule::getInstance();
        QVERIFY(!audio->isEnabled());
        audio->speak("Drone Connected", true); // nothing to say, nothing to fail
        delete audio;
    }
};

// QTEST_MAIN builds a full application object, which the splash widgets need.
QTEST_MAIN(TestAppShell)
#include "tst_appshell.moc"
