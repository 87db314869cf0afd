// The onboard-log download's rate over time, fed on a clock the test owns:
// bursts, silences of lost frames, a steady link and a link that slows down;
// no peer, only the rate's own arithmetic.

#include <QtTest>

#include "TransferRate.h"

// Updates as (ms, bytes).
using Updates = QVector<QPair<qint64, int>>;

class TestTransferRate : public QObject
{
    Q_OBJECT

private slots:
    // Each row: updates as (ms, bytes), then the rate read at the end, which
    // must be the bytes over the time of the window, however the updates
    // fell in it.
    void rateIsBytesOverTime_data()
    {
        QTest::addColumn<Updates>("updates");
        QTest::addColumn<qint64>("readAtMs");
        QTest::addColumn<double>("bytesPerSecond");
        Updates steady;
        for (qint64 ms = 100; ms <= 3000; ms += 100)
            steady.append({ms, 500});
        QTest::newRow("steady 5 kB/s") << steady << qint64(3000) << 5000.0;
        // A link that loses frames: bursts of 10 frames of 90 bytes, 2 ms
        // apart, every 600 ms (the rest waited out and asked for again).
        // Each burst's own rate is 45 kB/s; over time it is 1.5 kB/s.
        Updates lossy;
        for (qint64 burst = 600; burst <= 3600; burst += 600)
            for (int frame = 0; frame < 10; ++frame)
                lossy.append({burst + frame * 2, 90});
        QTest::newRow("bursts under loss") << lossy << qint64(3618) << 900.0 * 6 * 1000.0 / 3618.0;
        // Past the window only its last seconds count: 10 kB/s for 4 s,
        // then 1 kB/s for 8 s reads 1 kB/s.
        Updates slowing;
        for (qint64 ms = 100; ms <= 4000; ms += 100)
            slowing.append({ms, 1000});
        for (qint64 ms = 4100; ms <= 12000; ms += 100)
            slowing.append({ms, 100});
        QTest::newRow("link slows down") << slowing << qint64(12000) << 1000.0;
        // A silence after the last update lowers the rate as time passes.
        QTest::newRow("silence after a burst") << Updates {{10, 2000}} << qint64(2000) << 1000.0;
        QTest::newRow("nothing yet") << Updates {} << qint64(0) << 0.0;
    }

    void rateIsBytesOverTime()
    {
        QFETCH(Updates, updates);
        QFETCH(qint64, readAtMs);
        QFETCH(double, bytesPerSecond);
        TransferRate rate;
        rate.start(0);
        for (const auto &update : updates)
            rate.add(update.first, quint64(update.second));
        QVERIFY2(qAbs(rate.bytesPerSecond(readAtMs) - bytesPerSecond) <= bytesPerSecond * 0.03 + 1e-9,
                 qPrintable(QString::number(rate.bytesPerSecond(readAtMs))));
    }
};

QTEST_GUILESS_MAIN(TestTransferRate)
#include "tst_transferrate.moc"
