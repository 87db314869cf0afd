// Whether the radio channels still come, judged from the vehicle's own
// stream: a vehicle whose RC_CHANNELS come slower than its heartbeats keeps
// its pace across a stop. The watch alone, fed as the link manager feeds it.

#include <QElapsedTimer>
#include <QtTest>

#include "RcStreamWatch.h"

class TestRcStreamWatch : public QObject
{
    Q_OBJECT

    // Waits until at least `ms` passed on `clock`.
    static bool passed(const QElapsedTimer &clock, qint64 ms)
    {
        return QTest::qWaitFor([&] { return clock.elapsed() >= ms; }, int(ms) + 5000);
    }

private slots:
    // Channels every ~150 ms and heartbeats faster: three heartbeats within
    // the vehicle's three intervals say nothing, before a stop and after
    // the channels came back; once the intervals passed, one stop.
    void slowChannelsKeepTheirPace()
    {
        RcStreamWatch watch;
        QElapsedTimer clock;
        clock.start();
        watch.channels();
        QVERIFY(passed(clock, 150));
        clock.restart();
        watch.channels();
        for (int i = 0; i < RcStreamWatch::kBeatsWithoutChannels; ++i)
            QVERIFY(!watch.heartbeat());
        QVERIFY(watch.live());
        QVERIFY(passed(clock, RcStreamWatch::kMissedIntervals * 150 + 50));
        QVERIFY(watch.heartbeat());
        QVERIFY(!watch.live());
        QVERIFY(!watch.heartbeat());

        // Back after the pause: judged at its own pace again, not by three
        // heartbeats alone.
        watch.channels();
        QVERIFY(watch.live());
        for (int i = 0; i < RcStreamWatch::kBeatsWithoutChannels + 2; ++i)
            QVERIFY2(!watch.heartbeat(), qPrintable(QString::number(i)));
        QVERIFY(watch.live());
    }

    // A new vehicle starts from nothing: no pace, three heartbeats decide.
    void forgetDropsThePace()
    {
        RcStreamWatch watch;
        QElapsedTimer clock;
        clock.start();
        watch.channels();
        QVERIFY(passed(clock, 150));
        watch.channels();
        watch.forget();
        QVERIFY(!watch.live());
        watch.channels();
        QVERIFY(!watch.heartbeat());
        QVERIFY(!watch.heartbeat());
        QVERIFY(watch.heartbeat());
    }
};

QTEST_GUILESS_MAIN(TestRcStreamWatch)
#include "tst_rcstreamwatch.moc"
