// The flashing pages' progress bar as the upgrade controller drives it.
// Peer: none; the firmware servers point at a closed port on 127.0.0.1.
#include <QDir>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include "FirmUpHlpr.h"
#include "FirmwareRig.h"

// Drives the upgrade helper's progress calls and reads what they wrote back from the "value"
// property of a bare QQuickItem given to the helper as its bar.
class TestFirmUpProgress : public QObject
{
    Q_OBJECT
    QQuickItem *m_bar = nullptr;
    // Made the current folder for the whole run, so files the controller writes by relative path
    // fall inside it; QTemporaryDir removes it when the test object goes.
    QTemporaryDir m_workDir;

    double barValue() const { return m_bar->property("value").toDouble(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_workDir.isValid());
        QDir::setCurrent(m_workDir.path());
        // The controller fetches its catalogue when it is made: nowhere but here.
        rig::pointFirmwareServersAt(1);
    }

    // A fresh bar for each test, preset to -1 so a row can tell a bar left alone from one set to
    // 0.
    void init()
    {
        m_bar = new QQuickItem();
        m_bar->setProperty("value", -1.0);
        FirmUpHlpr::instance()->setProgressBar(m_bar);
    }
    void cleanup()
    {
        // Ends any erase the test began on the shared singleton before that test's bar is deleted.
        FirmUpHlpr::instance()->firmwareEraseFinished();
        // After noBarNoProgress m_bar is already null, and deleting a null pointer does nothing.
        delete m_bar;
        m_bar = nullptr;
    }

    // The bar reads ticks / 30 until it reaches 1: one tick gives about 0.0333, 15 give 0.5, and
    // 45 stay at 1.0 instead of reaching 1.5.
    void eraseFillsInFifteenSecondsAndStopsAtFull_data()
    {
        QTest::addColumn<int>("ticks");
        QTest::addColumn<double>("expected");
        QTest::newRow("one tick") << 1 << 1.0 / 30;
        QTest::newRow("half way") << 15 << 0.5;
        QTest::newRow("full") << 30 << 1.0;
        QTest::newRow("slow erase") << 45 << 1.0;
    }
    void eraseFillsInFifteenSecondsAndStopsAtFull()
    {
        QFETCH(int, ticks);
        QFETCH(double, expected);
        FirmUpHlpr *up = FirmUpHlpr::instance();
        up->firmwareEraseStarted();
        for (int i = 0; i < ticks; ++i)
            up->increaseEraseCount();
        // Fractions such as 1/30 are compared within 1e-6, not exactly.
        QVERIFY(qAbs(barValue() - expected) < 1e-6);
    }

    void eraseStartsOverAtZero()
    {
        FirmUpHlpr *up = FirmUpHlpr::instance();
        up->firmwareEraseStarted();
        for (int i = 0; i < 20; ++i)
            up->increaseEraseCount();
        // The bar stood at 20/30 here; starting again drops the count, so one more tick shows
        // 1/30, not 21/30.
        up->firmwareEraseStarted();
        up->increaseEraseCount();
        QVERIFY(qAbs(barValue() - 1.0 / 30) < 1e-6);
    }

    void programProgress_data()
    {
        QTest::addColumn<int>("curr");
        QTest::addColumn<int>("total");
        QTest::addColumn<double>("expected");
        QTest::newRow("quarter") << 256 << 1024 << 0.25;
        QTest::newRow("done") << 1024 << 1024 << 1.0;
        // A total of zero or below must leave the bar at the -1 that init() set.
        QTest::newRow("no total: unchanged") << 5 << 0 << -1.0;
        QTest::newRow("negative total: unchanged") << 5 << -3 << -1.0;
    }
    void programProgress()
    {
        QFETCH(int, curr);
        QFETCH(int, total);
        QFETCH(double, expected);
        FirmUpHlpr::instance()->updateProgressFrmUp(curr, total);
        QVERIFY(qAbs(barValue() - expected) < 1e-6);
    }

    void noBarNoProgress()
    {
        FirmUpHlpr *up = FirmUpHlpr::instance();
        delete m_bar;
        m_bar = nullptr;
        // The page's bar is gone: writes are dropped, nothing crashes.
        up->updateProgressFrmUp(1, 2);
        up->firmwareEraseStarted();
        up->increaseEraseCount();
        // Passes only if the helper noticed the deletion itself, since setProgressBar was never
        // given null.
        QVERIFY(!up->progressBar());
    }
};

QTEST_MAIN(TestFirmUpProgress)
#include "tst_firmupprogress.moc"
