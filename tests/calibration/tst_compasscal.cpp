// The station's own compass calibration against the simulated vehicle over
// TCP, on a virtual clock in lock-step with the vehicle's IMU stream: side
// classification, the still and moving rules, samples, progress and closing
// lines, the sphere fit's offsets, cancel and teardown mid-run, the stream
// requests on the wire, and the fallback of the calibration controller when
// the vehicle refuses its own compass calibration.

#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "CalibrationTestSupport.h"
#include "CompassCal.h"
#include "CompassCalWorkerThread.h"
#include "LocalStrings.h"
#include "LockstepClock.h"
#include "MySerialPort.h"
#include "ReadDatabase.h"
#include "SensorsComponentController.h"
#include "UIUpdater.h"

namespace {

using W = CompassCalWorkerThread;
using Segment = SimCalibration::Segment;

// sixSideMotion(kSideMs) thus lasts about 69 s of virtual time, which fullRun checks by requiring
// more than 66 s on the clock.
constexpr qint64 kSideMs = 11500; // a side, its collection and the pause fit in it

// One line the worker said, stamped with the lock-step clock's time in microseconds when the GUI
// thread received it.
struct Line
{
    qint64 timeUs;
    QString text;
};

// One calibration run on the virtual clock, with every line it said.
struct Run
{
    // Declared before cal, so cal, and with it the worker that sleeps on this clock, is destroyed
    // first.
    std::shared_ptr<LockstepClock> clock;
    std::unique_ptr<CompassCal> cal;
    QList<Line> lines;
    // Stays -1 until calibrationFinished arrives, which is why the waits test result >= 0.
    int result = -1;
    // Counts the reports, so a second finish from a replaced run would show.
    int finishedCount = 0;

    Run(SimVehicle *sim)
        : clock(std::make_shared<LockstepClock>(sim->calibration(), MySerialPort::getInstance())),
          cal(new CompassCal)
    {
        cal->setClock(clock);
        LockstepClock *c = clock.get();
        QObject::connect(cal.get(), &CompassCal::vehicleTextCompassMessage,
                         [this, c](int, const QString &text) { lines.append({c->nowUs(), text}); });
        QObject::connect(cal.get(), &CompassCal::calibrationFinished,
                         [this](int r) {
                             result = r;
                             ++finishedCount;
                         });
    }

    QStringList texts() const
    {
        QStringList out;
        for (const Line &l : lines)
            out.append(l.text);
        return out;
    }

    // Virtual time of the first line equal to text; -1 when none.
    qint64 timeOf(const QString &text) const
    {
        for (const Line &l : lines)
            if (l.text == text)
                return l.timeUs;
        return -1;
    }
};

// A single still segment (last field false) held for ms, 60 s by default.
QList<Segment> held(int ax, int ay, int az, qint64 ms = 60000)
{
    return {{ms, ax, ay, az, false}};
}

// Alternates two readings every tick for `ms`, then holds the first.
QList<Segment> jitter(int dx, qint64 ms)
{
    // jitter(100, 3000) gives 30 ticks alternating x = 0 and x = 100 with z at -1000, then 60 s at
    // x = 0.
    QList<Segment> s;
    for (qint64 t = 0; t < ms; t += 100)
        s.append({100, (t / 100) % 2 ? dx : 0, 0, -1000, false});
    s.append({60000, 0, 0, -1000, false});
    return s;
}

} // namespace

// Lets QFETCH carry lists of Segment and Sphere values in the data tables.
Q_DECLARE_METATYPE(SimCalibration::Segment)
Q_DECLARE_METATYPE(SimCalibration::Sphere)

namespace {

// The virtual clock until the worker says a chosen line (heard on its own
// thread, before it sleeps again); from then on the wall clock, so that a
// teardown meets the worker in a real wait.
class WallClockFrom : public CalibrationClock
{
public:
    explicit WallClockFrom(std::shared_ptr<LockstepClock> virtualClock)
        : m_virtual(std::move(virtualClock))
    {
    }
    // m_wall is atomic because the worker thread reads it here and the test sets it from a slot on
    // that thread.
    qint64 nowMs() override { return m_wall ? CalibrationClock::wallClock()->nowMs() : m_virtual->nowMs(); }
    void sleepUs(qint64 us, const std::atomic_bool &cancel) override
    {
        if (m_wall)
            CalibrationClock::wallClock()->sleepUs(us, cancel);
        else
            m_virtual->sleepUs(us, cancel);
    }
    // Public, so that the test's direct slot can switch to the wall clock.
    std::atomic_bool m_wall {false};

private:
    std::shared_ptr<LockstepClock> m_virtual;
};

// Points of a sphere's band between two latitudes (degrees), or of a ring.
void spherePoints(float *x, float *y, float *z, int n, float radius, double fromDeg, double toDeg)
{
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < n; ++i) {
        // The golden angle spreads the points in longitude. Latitude steps evenly at midpoints:
        // with n = 240 over -90..90, point 0 sits at -89.625°.
        const double th = i * 2.39996; // golden angle: evenly round
        const double ph = (fromDeg + (toDeg - fromDeg) * (i + 0.5) / n) * pi / 180.0;
        // The centre is fixed at (100, -50, 20), the same as sphere 0, so fitSoundness can judge
        // at that centre.
        x[i] = float(100 + radius * std::cos(ph) * std::cos(th));
        y[i] = float(-50 + radius * std::cos(ph) * std::sin(th));
        z[i] = float(20 + radius * std::sin(ph));
    }
}

} // namespace

class TestCompassCal : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    SimVehicle *m_sim = nullptr;

    // Compasses present by their device ids in the vehicle's tables.
    void setPresent(float id1, float id2, float id3)
    {
        MySerialPort *link = MySerialPort::getInstance();
        link->updateParamValue(QStringLiteral("COMPASS_DEV_ID"), id1);
        link->updateParamValue(QStringLiteral("COMPASS_DEV_ID2"), id2);
        link->updateParamValue(QStringLiteral("COMPASS_DEV_ID3"), id3);
    }

    static bool parseOffsets(const QString &line, float *x, float *y, float *z)
    {
        // Expects a single-digit compass index and three non-blank values; toFloat turns text that
        // is not a number into 0.
        static const QRegularExpression re(
            QStringLiteral("^\\[cal\\] mag #\\d off: x:(\\S+) y:(\\S+) z:(\\S+)$"));
        const auto m = re.match(line);
        if (!m.hasMatch())
            return false;
        *x = m.captured(1).toFloat();
        *y = m.captured(2).toFloat();
        *z = m.captured(3).toFloat();
        return true;
    }

private slots:
    void initTestCase()
    {
        // Frames and ends counted one by one here: the identity question
        // before each action is the identity walk's to check.
        MySerialPort::getInstance()->setProvesBeforeActing(false);
        qRegisterMetaType<SensorsComponentController::CalType>();
        QVERIFY(linktest::enterWorkdir(m_dir));
        // Only COMPASS_USE among the use flags; the calibration parameters are added so that the
        // vehicle accepts the station's writes of them.
        m_sim = dispatchtest::connectToVehicle(
            this,
            QList<SimVehicle::Param> {{QStringLiteral("COMPASS_DEV_ID"), 97539},
                                      {QStringLiteral("COMPASS_DEV_ID2"), 131874},
                                      {QStringLiteral("COMPASS_DEV_ID3"), 0},
                                      {QStringLiteral("COMPASS_USE"), 1}}
                + caltest::compassCalibrationParams(),
            caltest::kWait);
        QVERIFY(m_sim);
    }

    void init()
    {
        // Each case starts from these spheres, no noise, an onboard result of UNSUPPORTED and two
        // compasses; cases that change any of them rely on this reset.
        m_sim->calibration()->setSphere(0, {100, -50, 20, 400});
        m_sim->calibration()->setSphere(1, {-30, 60, 200, 350});
        m_sim->calibration()->setSphere(2, {0, 0, 0, 300});
        m_sim->calibration()->setMagNoise(0);
        m_sim->calibration()->setOnboardCompassResult(MAV_RESULT_UNSUPPORTED);
        setPresent(97539, 131874, 0);
        // Frames of an earlier case still on their way are taken first.
        QVERIFY(caltest::syncFromVehicle(m_sim));
        m_sim->clearReceived();
    }

    void classification_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("z");
        QTest::addColumn<int>("side");
        // By these rows, a side needs one axis strictly beyond ±800 and each other axis within
        // ±199: 250 or -200 across, exactly 800, two axes beyond, or rest all give Invalid.
        QTest::newRow("back, off-axis within 199") << 850 << 150 << 150 << int(W::Back);
        QTest::newRow("back, 250 across") << 850 << 250 << 0 << int(W::Invalid);
        QTest::newRow("800 is not beyond 800") << 800 << 0 << 0 << int(W::Invalid);
        QTest::newRow("front") << -1000 << -199 << 199 << int(W::Front);
        QTest::newRow("left") << 0 << 801 << 0 << int(W::Left);
        QTest::newRow("right") << 0 << -1000 << 0 << int(W::Right);
        QTest::newRow("up") << 0 << 0 << 1000 << int(W::Up);
        QTest::newRow("down") << 0 << 0 << -1000 << int(W::Down);
        QTest::newRow("-200 across") << -200 << 0 << -1000 << int(W::Invalid);
        QTest::newRow("two axes beyond") << 900 << 900 << 0 << int(W::Invalid);
        QTest::newRow("at rest") << 0 << 0 << 0 << int(W::Invalid);
    }

    void classification()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, z);
        QFETCH(int, side);
        QCOMPARE(int(W::classify(x, y, z)), side);
    }

    // When a side counts as held still, through the real link.
    void stillAndMoving_data()
    {
        QTest::addColumn<QList<Segment>>("motion");
        QTest::addColumn<QString>("detected");
        QTest::addColumn<qint64>("fromMs");
        QTest::addColumn<qint64>("toMs");
        // A reading held from the start is detected between 1000 and 1010 ms. Steps of 99 keep
        // that time, while steps of 100 restart the wait on every tick until the jitter ends at
        // 3000 ms.
        QTest::newRow("held from the start") << held(0, 0, -1000) << "down" << qint64(1000) << qint64(1010);
        QTest::newRow("steps of 99 are still") << jitter(99, 3000) << "down" << qint64(1000) << qint64(1010);
        QTest::newRow("steps of 100 restart the wait") << jitter(100, 3000) << "down" << qint64(3900) << qint64(4010);
        QTest::newRow("back") << held(950, -100, 120) << "back" << qint64(1000) << qint64(1010);
    }

    void stillAndMoving()
    {
        QFETCH(QList<Segment>, motion);
        QFETCH(QString, detected);
        QFETCH(qint64, fromMs);
        QFETCH(qint64, toMs);
        m_sim->calibration()->setMotion(motion);
        Run run(m_sim);
        const QString line = QStringLiteral("[cal] %1 orientation detected").arg(detected);
        // Cancelled from inside the slot once the detection line arrives, so the run stops right
        // there; timeOf then gives the virtual time of that line.
        QObject::connect(run.cal.get(), &CompassCal::vehicleTextCompassMessage,
                         [&](int, const QString &text) {
                             if (text == line)
                                 run.cal->cancelCalibration();
                         });
        run.cal->startCalibration();
        QVERIFY(caltest::waitUntil([&] { return run.result == W::Cancelled; }));
        // Microseconds are turned into milliseconds to match the table.
        const qint64 at = run.timeOf(line) / 1000;
        QVERIFY2(at >= fromMs && at <= toMs, qPrintable(QString::number(at)));
        QCOMPARE(run.texts().count(QStringLiteral("[cal] ERROR: invalid orientation")), 0);
    }

    void invalidOrientationIsMotion()
    {
        m_sim->calibration()->setMotion(held(850, 250, 0));
        Run run(m_sim);
        // A cancel hook at 2.5 s of virtual time, long after the invalid reading should have
        // shown.
        run.clock->at(2500 * 1000, [&] { run.cal->cancelCalibration(); });
        run.cal->startCalibration();
        QVERIFY(caltest::waitUntil([&] { return run.result == W::Cancelled; }));
        const QStringList t = run.texts();
        // error > 0 requires the error to follow the start line rather than be the first line.
        const int error = t.indexOf(QStringLiteral("[cal] ERROR: invalid orientation"));
        QVERIFY(error > 0);
        QCOMPARE(t.value(error + 1), QStringLiteral("[cal] detected motion, hold still..."));
        QCOMPARE(t.value(error + 2), QStringLiteral("[cal] pending: back front left right up down"));
        QCOMPARE(t.value(error + 3), QStringLiteral("[cal] hold vehicle still on a pending side"));
        // No side was ever detected from the invalid reading.
        QVERIFY(!t.join('\n').contains(QLatin1String("orientation detected")));
    }

    void completedSideHeldAgain()
    {
        // Down, then still down after its side is done.
        m_sim->calibration()->setMotion(held(0, 0, -1000, 60000));
        Run run(m_sim);
        QObject::connect(run.cal.get(), &CompassCal::vehicleTextCompassMessage,
                         [&](int, const QString &text) {
                             if (text == QLatin1String("rotate to a pending side"))
                                 run.cal->cancelCalibration();
                         });
        run.cal->startCalibration();
        QVERIFY(caltest::waitUntil([&] { return run.result == W::Cancelled; }));
        const QStringList t = run.texts();
        const int again = t.indexOf(QStringLiteral("down side already completed"));
        QVERIFY(again > 0);
        QCOMPARE(t.value(again + 1), QStringLiteral("rotate to a pending side"));
        // The pending list two lines before the message no longer names down.
        QCOMPARE(t.value(again - 2), QStringLiteral("[cal] pending: back front left right up"));
    }

    void fullRun_data()
    {
        QTest::addColumn<float>("id2");
        QTest::addColumn<float>("noise");
        QTest::addColumn<float>("tolerance");
        // An id2 of 0 leaves one compass. Noise of 6 widens the offset tolerance from 1 to 3.
        QTest::newRow("one compass") << 0.0f << 0.0f << 1.0f;
        QTest::newRow("two compasses") << 131874.0f << 0.0f << 1.0f;
        QTest::newRow("two compasses, noise of 6") << 131874.0f << 6.0f << 3.0f;
    }

    void fullRun()
    {
        QFETCH(float, id2);
        QFETCH(float, noise);
        QFETCH(float, tolerance);
        setPresent(97539, id2, 0);
        m_sim->calibration()->setMotion(SimCalibration::sixSideMotion(kSideMs));
        m_sim->calibration()->setMagNoise(noise, 7);
        Run run(m_sim);
        run.cal->startCalibration();
        QVERIFY(caltest::waitUntil([&] { return run.result >= 0; }));
        QCOMPARE(run.result, int(W::Done));
        const QStringList t = run.texts();

        static const char *const kSides[] = {"back", "front", "left", "right", "up", "down"};
        for (int s = 0; s < 6; ++s) {
            const QString name = QString::fromLatin1(kSides[s]);
            const QRegularExpression re(
                QStringLiteral("^\\[cal\\] %1 side calibration: progress <(\\d+)>$").arg(name));
            QList<int> progress;
            for (const QString &line : t) {
                const auto m = re.match(line);
                if (m.hasMatch())
                    progress.append(m.captured(1).toInt());
            }
            // Each side gives 40 progress lines. The first is s*100/6 and the last adds 16: for s
            // = 1 that is 16 to 32, and for s = 5 it is 83 to 99, the two lines checked below.
            QCOMPARE(progress.size(), 40);
            QCOMPARE(progress.first(), s * 100 / 6);
            QCOMPARE(progress.last(), int(float(s) * 100.0f / 6.0f) + 16);
            QCOMPARE(t.count(QStringLiteral("[cal] %1 orientation detected").arg(name)), 1);
        }
        QVERIFY(t.contains(QStringLiteral("[cal] front side calibration: progress <32>")));
        QVERIFY(t.contains(QStringLiteral("[cal] down side calibration: progress <99>")));
        // 6 sides of 40 samples give 240 for each present compass; an absent compass has none.
        QCOMPARE(run.cal->worker()->sampleCount(0), 240u);
        QCOMPARE(run.cal->worker()->sampleCount(1), id2 > 0 ? 240u : 0u);
        QCOMPARE(run.cal->worker()->sampleCount(2), 0u);

        // The closing sequence.
        const int present = id2 > 0 ? 2 : 1;
        // For two compasses, closing holds 7 lines: side done, progress 100, side done, the
        // offsets of #0 and #1, progress 100, and done. t[last+3] is the second "side done" and
        // t[last+4] the first offset line, 200 ms apart.
        const int last = t.lastIndexOf(QStringLiteral("[cal] down side calibration: progress <99>"));
        QStringList closing = t.mid(last + 1);
        QCOMPARE(closing.size(), 5 + present);
        QCOMPARE(closing.at(0), QStringLiteral("[cal] down side done, rotate to a different side"));
        QCOMPARE(closing.at(1), QStringLiteral("[cal] progress <100>"));
        QCOMPARE(closing.at(2), QStringLiteral("[cal] down side done, rotate to a different side"));
        QCOMPARE(closing.at(3 + present), QStringLiteral("[cal] progress <100>"));
        QCOMPARE(closing.at(4 + present), QStringLiteral("[cal] calibration done: mag"));
        // The 200 ms pause after the side, before the offsets.
        QCOMPARE(run.lines.at(last + 4).timeUs - run.lines.at(last + 3).timeUs, qint64(200000));

        float x, y, z;
        QVERIFY(parseOffsets(closing.at(3), &x, &y, &z));
        QVERIFY(closing.at(3).startsWith(QLatin1String("[cal] mag #0 off:")));
        // The offsets are the negated sphere centre: (100, -50, 20) gives (-100, 50, -20), hence x
        // + 100, y - 50 and z + 20.
        QVERIFY2(qAbs(x + 100) < tolerance && qAbs(y - 50) < tolerance && qAbs(z + 20) < tolerance,
                 qPrintable(closing.at(3)));
        if (present == 2) {
            QVERIFY(parseOffsets(closing.at(4), &x, &y, &z));
            QVERIFY(closing.at(4).startsWith(QLatin1String("[cal] mag #1 off:")));
            // Sphere 1's centre (-30, 60, 200) gives the offsets (30, -60, -200).
            QVERIFY2(qAbs(x - 30) < tolerance && qAbs(y + 60) < tolerance
                         && qAbs(z + 200) < tolerance,
                     qPrintable(closing.at(4)));
        }
        // About 70 s of calibration on the virtual clock.
        QVERIFY(run.clock->nowUs() > 6 * 11000000);
    }

    void sphereFitOfExactPoints()
    {
        // Points of a sphere of radius 400 around (100, -50, 20).
        float x[240], y[240], z[240];
        for (int i = 0; i < 240; ++i) {
            // Longitude grows 0.37 rad per point, and latitude cycles in 40 steps from -1.2 rad to
            // about 1.14 rad.
            const double th = i * 0.37, ph = -1.2 + 2.4 * (i % 40) / 40.0;
            x[i] = float(100 + 400 * std::cos(ph) * std::cos(th));
            y[i] = float(-50 + 400 * std::cos(ph) * std::sin(th));
            z[i] = float(20 + 400 * std::sin(ph));
        }
        float a, b, c;
        W::sphereFit(x, y, z, 240, 100, 0.0f, &a, &b, &c);
        // Exact points must give the centre within 0.5 on each axis.
        QVERIFY(qAbs(a - 100) < 0.5f && qAbs(b + 50) < 0.5f && qAbs(c - 20) < 0.5f);
    }

    void fitSoundness_data()
    {
        QTest::addColumn<float>("radius");
        QTest::addColumn<double>("fromDeg");
        QTest::addColumn<double>("toDeg");
        QTest::addColumn<bool>("sound");
        // The rows expect both hemispheres of a sphere to be accepted and a 60° cap or a flat ring
        // to be refused; at full coverage radius 100 and 1200 are refused and 160 accepted.
        QTest::newRow("whole sphere") << 400.0f << -90.0 << 90.0 << true;
        QTest::newRow("upper hemisphere") << 400.0f << 0.0 << 90.0 << true;
        QTest::newRow("narrow cap") << 400.0f << 60.0 << 90.0 << false;
        QTest::newRow("flat ring") << 400.0f << 0.0 << 0.0 << false;
        QTest::newRow("weak field") << 100.0f << -90.0 << 90.0 << false;
        QTest::newRow("strong field") << 1200.0f << -90.0 << 90.0 << false;
        QTest::newRow("weakest accepted") << 160.0f << -90.0 << 90.0 << true;
    }

    // Judged at the true centre: the fit's own soundness rules alone.
    void fitSoundness()
    {
        QFETCH(float, radius);
        QFETCH(double, fromDeg);
        QFETCH(double, toDeg);
        QFETCH(bool, sound);
        float x[240], y[240], z[240];
        spherePoints(x, y, z, 240, radius, fromDeg, toDeg);
        // An empty fault string means sound, and otherwise it holds the reason printed on failure.
        const QString fault = W::fitFault(x, y, z, 240, 100, -50, 20);
        QVERIFY2(fault.isEmpty() == sound, qPrintable(fault));
        // Points all alike fit nothing, whatever the centre.
        for (int i = 0; i < 240; ++i) {
            x[i] = 256;
            y[i] = 312;
            z[i] = -44;
        }
        QVERIFY(!W::fitFault(x, y, z, 240, 100, -50, 20).isEmpty());
    }

    void unsoundCalibrationFails_data()
    {
        QTest::addColumn<SimCalibration::Sphere>("sphere");
        // By the row names: radius 0 makes every sample identical, 60000 pushes the samples to the
        // int16 limits, and the last flag gives a flat ring.
        QTest::newRow("identical samples") << SimCalibration::Sphere {156, 312, -44, 0, false};
        QTest::newRow("samples at the int16 limits") << SimCalibration::Sphere {0, 0, 0, 60000, false};
        QTest::newRow("flat ring") << SimCalibration::Sphere {100, -50, 20, 400, true};
    }

    // A six-side run whose samples fit no trustworthy sphere ends as failed
    // with the reason in its lines, and writes nothing to the vehicle.
    void unsoundCalibrationFails()
    {
        QFETCH(SimCalibration::Sphere, sphere);
        // One compass only, so the error line names mag 0.
        setPresent(97539, 0, 0);
        m_sim->calibration()->setSphere(0, sphere);
        m_sim->calibration()->setMotion(SimCalibration::sixSideMotion(kSideMs));
        Run run(m_sim);
        run.cal->startCalibration();
        QVERIFY(caltest::waitUntil([&] { return run.result >= 0; }));
        QCOMPARE(run.result, int(W::Failed));
        const QStringList t = run.texts();
        // Either reason form passes; on failure the last four lines are shown.
        QVERIFY2(!t.filter(QRegularExpression(QStringLiteral("^\\[cal\\] ERROR: (mag 0: |NaN)"))).isEmpty(),
                 qPrintable(t.mid(t.size() - 4).join('\n')));
        QVERIFY(!t.contains(QStringLiteral("[cal] calibration done: mag")));
        QVERIFY(t.filter(QStringLiteral(" off: ")).isEmpty());
        // Synced first, so any write the station had sent would have arrived before the check for
        // none.
        QVERIFY(caltest::syncFromVehicle(m_sim));
        QVERIFY(caltest::paramSets(*m_sim).isEmpty());
    }

    // A vehicle that declares no compass: the run ends at once, says why,
    // samples nothing and writes nothing; the controller reports no success
    // and names the reason for the dialog.
    void noCompassFailsAtOnce()
    {
        setPresent(0, 0, 0);
        m_sim->calibration()->setMotion(SimCalibration::sixSideMotion(kSideMs));
        Run run(m_sim);
        run.cal->startCalibration();
        QVERIFY(caltest::waitUntil([&] { return run.result >= 0; }));
        QCOMPARE(run.result, int(W::NoCompass));
        QCOMPARE(run.texts(), (QStringList {QStringLiteral("[cal] calibration started: mag"),
                                            QStringLiteral("[cal] ERROR: no compass present (COMPASS_DEV_ID, "
                                                           "COMPASS_DEV_ID2 and COMPASS_DEV_ID3 are 0)")}));
        // Virtual time is still 0 because nothing slept.
        QCOMPARE(run.clock->nowUs(), qint64(0)); // no side was waited for
        QVERIFY(caltest::syncFromVehicle(m_sim));
        QVERIFY(caltest::paramSets(*m_sim).isEmpty());

        // With the onboard calibration refused, the controller falls back to the station's own
        // calibration, which then finds no compass.
        m_sim->calibration()->setOnboardCompassResult(MAV_RESULT_DENIED);
        SensorsComponentController controller;
        // Reuses the finished run's clock, which is still at 0.
        controller.compassCal()->setClock(run.clock);
        QSignalSpy complete(&controller, &SensorsComponentController::calibrationComplete);
        QSignalSpy success(&controller, &SensorsComponentController::magCalSuccessfullSignal);
        QSignalSpy failed(&controller, &SensorsComponentController::magCalFailedSignal);
        // A bare item stands in for the log; the controller writes into its text property, read
        // below.
        QQuickItem log;
        controller.setStatusLog(&log);
        controller.calibrateCompass();
        QVERIFY(caltest::waitUntil([&] { return !failed.isEmpty(); }));
        QCOMPARE(controller.compassFailureKey(), QStringLiteral("sensorCalNoCompass"));
        QVERIFY(complete.isEmpty());
        QVERIFY(success.isEmpty());
        QCOMPARE(controller.calTypeInProgress(), int(SensorsComponentController::CalTypeNone));
        const QString logText = log.property("text").toString();
        QVERIFY(logText.contains(QLatin1String("[cal] ERROR: no compass present")));
        QVERIFY(!logText.contains(QLatin1String("requires reboot")));
        QVERIFY(caltest::syncFromVehicle(m_sim));
        QVERIFY(caltest::paramSets(*m_sim).isEmpty()); // not even COMPASS_LEARN
    }

    // A vehicle that sends its compasses but no RAW_IMU: no side can be
    // told, so the run ends after its bound in words, and the controller
    // says why, rather than "hold still" for ever.
    void noRawImuEndsInWords()
    {
        m_sim->calibration()->setMotion(SimCalibration::sixSideMotion(kSideMs));
        // Switched back on before QVERIFY, so a failing check cannot leave later cases without raw
        // IMU.
        m_sim->calibration()->setSendsRawImu(false);
        Run run(m_sim);
        run.cal->startCalibration();
        const bool ended = caltest::waitUntil([&] { return run.result >= 0; });
        m_sim->calibration()->setSendsRawImu(true);
        QVERIFY(ended);
        QCOMPARE(run.result, int(W::NoImu));
        QVERIFY2(run.texts().contains(QStringLiteral("[cal] ERROR: the vehicle sent no raw IMU readings in 10 s")),
                 qPrintable(run.texts().join('\n')));
        // The run ended only once the virtual clock reached the no-IMU bound.
        QVERIFY(run.clock->nowUs() >= W::kNoImuLimitMs * 1000);
        QVERIFY(caltest::syncFromVehicle(m_sim));
        QVERIFY(caltest::paramSets(*m_sim).isEmpty());

        m_sim->calibration()->setOnboardCompassResult(MAV_RESULT_DENIED);
        m_sim->calibration()->setSendsRawImu(false);
        SensorsComponentController controller;
        // Only this Run's clock is used, and its own CompassCal is never started.
        Run again(m_sim);
        controller.compassCal()->setClock(again.clock);
        QSignalSpy failed(&controller, &SensorsComponentController::magCalFailedSignal);
        controller.calibrateCompass();
        const bool failedInTime = caltest::waitUntil([&] { return !failed.isEmpty(); });
        m_sim->calibration()->setSendsRawImu(true);
        QVERIFY(failedInTime);
        QCOMPARE(controller.compassFailureKey(), QStringLiteral("sensorCalNoImu"));
        QCOMPARE(controller.calTypeInProgress(), int(SensorsComponentController::CalTypeNone));
    }

    // A page torn down while the worker waits after a side's 40th sample
    // (250 ms, then the 200 ms pause) does not wait for those sleeps.
    void teardownAfterTheFortiethSampleIsQuick()
    {
        m_sim->calibration()->setMotion(SimCalibration::sixSideMotion(kSideMs));
        Run run(m_sim);
        // Wraps the run's lock-step clock; setClock replaces the clock that Run installed.
        auto clock = std::make_shared<WallClockFrom>(run.clock);
        run.cal->setClock(clock);
        run.cal->startCalibration();
        QVERIFY(run.cal->worker());
        WallClockFrom *c = clock.get();
        // A direct connection with the worker as context runs the slot on the worker's thread as
        // it emits, so the switch to the wall clock applies to the very next sleep.
        QObject::connect(run.cal->worker(), &W::vehicleTextThreadMessage, run.cal->worker(),
                         [c](int, const QString &text) {
                             // Progress 16 is the back side's 40th and last sample.
                             if (text == QLatin1String("[cal] back side calibration: progress <16>"))
                                 c->m_wall = true;
                         },
                         Qt::DirectConnection);
        QVERIFY(caltest::waitUntil([&] { return bool(c->m_wall); }));
        QElapsedTimer teardown;
        teardown.start();
        run.cal.reset(); // cancels and waits for the worker
        // Those sleeps add up to 450 ms of wall time, so a teardown under 100 ms shows the cancel
        // cut them short.
        QVERIFY2(teardown.elapsed() < 100, qPrintable(QString::number(teardown.elapsed())));
    }

    void cancelDuringDetection()
    {
        m_sim->calibration()->setMotion(held(1000, 0, 0));
        Run run(m_sim);
        // The cancel comes at 0.5 s, before the detection at about 1 s.
        run.clock->at(500 * 1000, [&] { run.cal->cancelCalibration(); });
        run.cal->startCalibration();
        QVERIFY(caltest::waitUntil([&] { return run.result >= 0; }));
        QCOMPARE(run.result, int(W::Cancelled));
        // The current reading is still classified and announced; then the end.
        QCOMPARE(run.texts().mid(run.texts().indexOf(QStringLiteral("[cal] calibration cancelled"))),
                 (QStringList {QStringLiteral("[cal] calibration cancelled"),
                               QStringLiteral("[cal] back orientation detected"),
                               QStringLiteral("[cal] Rotate vehicle around the detected orientation"),
                               QStringLiteral("[cal] Continue rotation for 10 seconds")}));
    }

    void cancelDuringCollection()
    {
        m_sim->calibration()->setMotion(held(1000, 0, 0));
        Run run(m_sim);
        // Samples are taken at 1003 ms and every 250 ms after.
        run.clock->at(3000 * 1000, [&] { run.cal->cancelCalibration(); });
        run.cal->startCalibration();
        QVERIFY(caltest::waitUntil([&] { return run.result >= 0; }));
        QCOMPARE(run.result, int(W::Cancelled));
        const QStringList t = run.texts();
        // The run ends after the pause that follows the current sample.
        QCOMPARE(t.filter(QStringLiteral("back side calibration: progress")).size(), 8);
        QCOMPARE(t.last(), QStringLiteral("[cal] calibration cancelled"));
        QCOMPARE(run.cal->worker()->sampleCount(0), 8u);
        QVERIFY(!t.join('\n').contains(QLatin1String("side done")));
    }

    void destructionDuringRun()
    {
        m_sim->calibration()->setMotion(SimCalibration::sixSideMotion(kSideMs));
        Run run(m_sim);
        QPointer<CompassCalWorkerThread> worker;
        bool wasRunning = false;
        bool destroyed = false;
        // The hook runs on the GUI thread while the worker waits in sleepUs; the cancel from the
        // reset ends its 2 ms wait slices, so the reset can return.
        run.clock->at(5000 * 1000, [&] {
            wasRunning = run.cal->isRunning();
            run.cal.reset(); // cancels and waits for the worker
            destroyed = true;
        });
        run.cal->startCalibration();
        worker = run.cal->worker();
        QVERIFY(caltest::waitUntil([&] { return destroyed; }));
        QVERIFY(wasRunning);
        // The null QPointer shows the worker object was deleted along with cal.
        QVERIFY(worker.isNull());
    }

    void startWhileRunningWaitsForTheFirst()
    {
        m_sim->calibration()->setMotion(held(1000, 0, 0));
        Run run(m_sim);
        QPointer<CompassCalWorkerThread> first;
        bool restarted = false;
        run.clock->at(3000 * 1000, [&] {
            first = run.cal->worker();
            // A second start while running has the first worker cancelled and gone before it
            // returns, which the QPointer shows at once.
            run.cal->startCalibration(); // the first worker is cancelled and gone
            restarted = first.isNull();
            run.cal->cancelCalibration();
        });
        run.cal->startCalibration();
        QVERIFY(caltest::waitUntil([&] { return restarted; }));
        QVERIFY(caltest::waitUntil([&] { return run.finishedCount > 0 && !run.cal->isRunning(); }));
        // Only the second run's end is reported; the first one's, still
        // queued when it was replaced, is not.
        QVERIFY(caltest::syncFromVehicle(m_sim));
        QCOMPARE(run.texts().count(QStringLiteral("[cal] calibration started: mag")), 2);
        QCOMPARE(run.finishedCount, 1);
    }

    void streamRequestsOnTheWire()
    {
        // A reading at rest never classifies, so the run only raises the stream and is cancelled.
        m_sim->calibration()->setMotion(held(0, 0, 0));
        Run run(m_sim);
        run.cal->startCalibration();
        run.cal->cancelCalibration();
        // Two requests: the raise at the start and the lowering after the cancel, at 10 and then
        // 2.
        QTRY_COMPARE(m_sim->receivedOf(MAVLINK_MSG_ID_REQUEST_DATA_STREAM).size(), 2);
        QVERIFY(caltest::waitUntil([&] { return run.result == W::Cancelled; }));
        const auto got = m_sim->receivedOf(MAVLINK_MSG_ID_REQUEST_DATA_STREAM);
        const int rates[2] = {10, 2};
        for (int i = 0; i < 2; ++i) {
            mavlink_request_data_stream_t r;
            mavlink_msg_request_data_stream_decode(&got.at(i).msg, &r);
            QCOMPARE(got.at(i).msg.sysid, MySerialPort::getMavlinkSystemIDValue());
            QCOMPARE(int(got.at(i).msg.compid), 9);
            QCOMPARE(int(r.target_system), 1);
            QCOMPARE(int(r.target_component), 1);
            QCOMPARE(int(r.req_stream_id), 1);
            QCOMPARE(int(r.req_message_rate), rates[i]);
            QCOMPARE(int(r.start_stop), 1);
        }
        QCOMPARE(run.texts().first(), QStringLiteral("[cal] calibration started: mag"));
    }

    // The program's way (skyhold-simvehicle --calibration): the vehicle plays
    // its motion on the wall clock while the station asks for 10 Hz.
    void wallClockPlayerFollowsStreamRequests()
    {
        SimCalibration *cal = m_sim->calibration();
        cal->setMotion(SimCalibration::sixSideMotion(kSideMs));
        // Each request goes to the calibration player, and returning false lets the vehicle handle
        // and record it as usual.
        m_sim->setHandler(MAVLINK_MSG_ID_REQUEST_DATA_STREAM, [cal](const mavlink_message_t &msg) {
            cal->streamRequested(msg);
            return false;
        });
        QSignalSpy imu(MySerialPort::getInstance(), &MySerialPort::mavlinkRawImu);
        {
            CompassCal station; // on the wall clock
            station.startCalibration();
            QTRY_VERIFY(cal->playing());
            QVERIFY(imu.wait(caltest::kWait));
            station.cancelCalibration();
            // The request sent at the cancel stops the player.
            QTRY_VERIFY(!cal->playing());
        }
        m_sim->setHandler(MAVLINK_MSG_ID_REQUEST_DATA_STREAM, {});
    }

    void unstartedTouchesNothing()
    {
        {
            CompassCal cal;
        }
        QVERIFY(caltest::syncFromVehicle(m_sim));
        // A further 50 ms of real time gives any stray frame from the destroyed object time to
        // arrive.
        QTest::qWait(50);
        QVERIFY(m_sim->receivedOf(MAVLINK_MSG_ID_REQUEST_DATA_STREAM).isEmpty());
        QVERIFY(m_sim->receivedOf(MAVLINK_MSG_ID_COMMAND_LONG).isEmpty());
    }

    // The raw-sensor stream raised for a run goes back to the rate the
    // operator chose in the link settings at every end, once: a cancel, a run
    // that found no compass, one that failed its fit, and one that succeeded;
    // the link's default (2 Hz), 5 Hz, or stopped when the operator asks for
    // none (-1).
    void streamRestoredAtEveryEnd_data()
    {
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("chosen");
        QTest::newRow("cancelled") << int(W::Cancelled) << 2;
        QTest::newRow("no compass") << int(W::NoCompass) << 2;
        QTest::newRow("unsound fit") << int(W::Failed) << 2;
        QTest::newRow("done") << int(W::Done) << 2;
        QTest::newRow("done, operator's 5 Hz") << int(W::Done) << 5;
        QTest::newRow("cancelled, operator's 5 Hz") << int(W::Cancelled) << 5;
        QTest::newRow("done, operator's none") << int(W::Done) << -1;
        QTest::newRow("no compass, operator's none") << int(W::NoCompass) << -1;
    }

    void streamRestoredAtEveryEnd()
    {
        QFETCH(int, end);
        QFETCH(int, chosen);
        MySerialPort *link = MySerialPort::getInstance();
        const int before = link->rawSensorsStreamRate();
        // The first argument is the raw-sensor rate the run must restore; the scope guard puts the
        // earlier rate back even when a check fails.
        link->setDataStreamRate(chosen, 2, 3, 4, 2, 2);
        const auto restoreRate = qScopeGuard([&] { link->setDataStreamRate(before, 2, 3, 4, 2, 2); });
        m_sim->calibration()->setMotion(end == W::Cancelled ? held(1000, 0, 0)
                                                            : SimCalibration::sixSideMotion(kSideMs));
        if (end == W::NoCompass)
            setPresent(0, 0, 0);
        if (end == W::Failed) {
            setPresent(97539, 0, 0);
            // A flat ring of samples makes the fit fail.
            m_sim->calibration()->setSphere(0, {100, -50, 20, 400, true});
        }
        Run run(m_sim);
        if (end == W::Cancelled)
            run.clock->at(3000 * 1000, [&] { run.cal->cancelCalibration(); });
        run.cal->startCalibration();
        QVERIFY(caltest::waitUntil([&] { return run.result >= 0; }));
        QCOMPARE(run.result, end);
        QVERIFY(!run.cal->awaitingConfirmation());
        // A marker the station sends after: everything before it has arrived.
        run.cal->requestRawSensorStream(5, 1);
        // The marker's stream id is 5, so its arrival means every earlier request is in.
        QTRY_VERIFY(!m_sim->receivedOf(MAVLINK_MSG_ID_REQUEST_DATA_STREAM).isEmpty()
                    && mavlink_msg_request_data_stream_get_req_stream_id(
                           &m_sim->receivedOf(MAVLINK_MSG_ID_REQUEST_DATA_STREAM).last().msg)
                           == 5);
        QList<int> rates;
        QList<int> starts;
        // Only stream-1 requests from CompassCal's component count, which leaves the stream-5
        // marker out.
        for (const SimVehicle::Received &r : m_sim->receivedOf(MAVLINK_MSG_ID_REQUEST_DATA_STREAM))
            if (r.msg.compid == CompassCal::kStreamRequestComponent
                && mavlink_msg_request_data_stream_get_req_stream_id(&r.msg) == 1) {
                rates.append(mavlink_msg_request_data_stream_get_req_message_rate(&r.msg));
                starts.append(mavlink_msg_request_data_stream_get_start_stop(&r.msg));
            }
        // A chosen rate of -1 expects rates {kCalibrationRateHz, 0} and starts {1, 0}: the stream
        // is stopped rather than set to a rate.
        QCOMPARE(rates, (QList<int> {CompassCal::kCalibrationRateHz, qMax(0, chosen)}));
        QCOMPARE(starts, (QList<int> {1, chosen < 0 ? 0 : 1}));
        // And no IMU message reaches a finished run.
        QVERIFY(!QObject::disconnect(MySerialPort::getInstance(), &MySerialPort::mavlinkRawImu,
                                     run.cal.get(), &CompassCal::handleMavlinkRawImu));
    }

    // Success only on the vehicle's word: a run whose offsets (or the
    // learning switch written with them) the vehicle does not echo, as
    // behind a proxy that drops those PARAM_SETs, fails and names them; the
    // same run with every echo succeeds.
    void offsetsCountOnlyWhenEchoed_data()
    {
        QTest::addColumn<QString>("dropped"); // a name prefix the vehicle never sees
        QTest::addColumn<QStringList>("unconfirmed");
        QTest::newRow("every echo") << QString() << QStringList();
        QTest::newRow("no COMPASS_OFS echo")
            << "COMPASS_OFS"
            << QStringList {"COMPASS_OFS_X", "COMPASS_OFS_Y", "COMPASS_OFS_Z", "COMPASS_OFS2_X",
                            "COMPASS_OFS2_Y", "COMPASS_OFS2_Z"};
        // The prefix COMPASS_OFS also matches COMPASS_OFS2_…, which is why the row above lists six
        // names; only two compasses are written.
        QTest::newRow("one offset") << "COMPASS_OFS2_Y" << QStringList {"COMPASS_OFS2_Y"};
        QTest::newRow("learning switch") << "COMPASS_LEARN" << QStringList {"COMPASS_LEARN"};
    }

    void offsetsCountOnlyWhenEchoed()
    {
        QFETCH(QString, dropped);
        QFETCH(QStringList, unconfirmed);
        m_sim->calibration()->setMotion(SimCalibration::sixSideMotion(kSideMs));
        m_sim->calibration()->setOnboardCompassResult(MAV_RESULT_DENIED);
        // The handler is reset even after a failed check, so later cases see every PARAM_SET.
        const auto restore = qScopeGuard([this] { m_sim->setHandler(MAVLINK_MSG_ID_PARAM_SET, {}); });
        if (!dropped.isEmpty())
            m_sim->setHandler(MAVLINK_MSG_ID_PARAM_SET, [dropped](const mavlink_message_t &msg) {
                return caltest::paramName(msg).startsWith(dropped);
            });
        SensorsComponentController controller;
        auto clock = std::make_shared<LockstepClock>(m_sim->calibration(), MySerialPort::getInstance());
        controller.compassCal()->setClock(clock);
        // Echoes are awaited for 300 ms only, so a dropped write fails quickly.
        controller.compassCal()->setConfirmationTimeouts({300});
        QSignalSpy complete(&controller, &SensorsComponentController::calibrationComplete);
        QSignalSpy success(&controller, &SensorsComponentController::magCalSuccessfullSignal);
        QSignalSpy failed(&controller, &SensorsComponentController::magCalFailedSignal);
        QQuickItem log;
        controller.setStatusLog(&log);
        controller.calibrateCompass();
        // Either outcome ends the wait, and the branches below tell them apart.
        QVERIFY(caltest::waitUntil([&] { return complete.size() + failed.size() > 0; }));
        QCOMPARE(controller.calTypeInProgress(), int(SensorsComponentController::CalTypeNone));
        const QString logText = log.property("text").toString();
        if (unconfirmed.isEmpty()) {
            QCOMPARE(complete.size(), 1);
            QCOMPARE(success.size(), 1);
            QVERIFY(failed.isEmpty());
            QVERIFY(logText.contains(QLatin1String("Compass calibrated requires reboot.")));
            return;
        }
        QCOMPARE(failed.size(), 1);
        QVERIFY(complete.isEmpty());
        QVERIFY(success.isEmpty());
        QCOMPARE(controller.compassFailureKey(), QStringLiteral("sensorCalNotConfirmed"));
        const QString words = controller.failureText();
        // The failure text begins with the localised reason and then names every unconfirmed
        // parameter.
        QVERIFY2(words.startsWith(LocalStrings::getInstance()->getLocalTextValue(
                     QStringLiteral("sensorCalNotConfirmed"))),
                 qPrintable(words));
        for (const QString &name : unconfirmed)
            QVERIFY2(words.contains(name), qPrintable(words));
        QVERIFY(!logText.contains(QLatin1String("requires reboot")));
        QVERIFY(logText.contains(QLatin1String("Calibration failed")));
    }

    // End to end: the vehicle refuses its own compass calibration; the
    // station's takes over, the log shows its lines, the vehicle receives both
    // compasses' offsets, and the controller reports the station's kind.
    void fallbackOfTheController()
    {
        m_sim->calibration()->setMotion(SimCalibration::sixSideMotion(kSideMs));
        m_sim->calibration()->setOnboardCompassResult(MAV_RESULT_DENIED);
        SensorsComponentController controller;
        auto clock = std::make_shared<LockstepClock>(m_sim->calibration(), MySerialPort::getInstance());
        controller.compassCal()->setClock(clock);
        QSignalSpy complete(&controller, &SensorsComponentController::calibrationComplete);
        QSignalSpy buttons(&controller, &SensorsComponentController::setAllCalButtonsEnabled);
        QQuickItem log, cancel;
        controller.setStatusLog(&log);
        controller.setCancelButton(&cancel);
        // Disabled first, so that isEnabled below proves the controller itself enabled cancel.
        cancel.setEnabled(false);
        bool tableHadOffsetsAtDone = false;
        // At the done line the station's database is read: COMPASS_OFS2_Z near -200 shows the
        // tables held the new offsets by then.
        QObject::connect(controller.compassCal(), &CompassCal::vehicleTextCompassMessage,
                         [&](int, const QString &text) {
                             if (text != QLatin1String("[cal] calibration done: mag"))
                                 return;
                             ReadDatabase db;
                             db.readFromDatabase(QStringLiteral("COMPASS_OFS2_Z"));
                             tableHadOffsetsAtDone = qAbs(db.getParamValue() + 200) < 1;
                         });

        controller.calibrateCompass();
        QVERIFY(caltest::waitUntil([&] { return controller.calTypeInProgress() == SensorsComponentController::CalTypeOffboardCompass; }));
        QVERIFY(cancel.isEnabled());
        // The first emission disables every calibration button, and the last re-enables them.
        QCOMPARE(buttons.first().first().toBool(), false);
        QVERIFY(caltest::waitUntil([&] { return complete.size() == 1; }));
        QCOMPARE(complete.first().first().value<SensorsComponentController::CalType>(),
                 SensorsComponentController::CalTypeOffboardCompass);
        QVERIFY(tableHadOffsetsAtDone);
        QCOMPARE(buttons.last().first().toBool(), true);
        QCOMPARE(UIUpdater::getInstance()->getMagCalPercentage(), 100);

        const QString logText = log.property("text").toString();
        QVERIFY(logText.contains(QLatin1String("[cal] calibration started: mag\n\n")));
        QVERIFY(logText.contains(QLatin1String("[cal] back side calibration: progress <16>")));
        QVERIFY(logText.contains(QLatin1String("[cal] calibration done: mag")));

        // On the wire: the cancel command, then the six offsets, then the
        // finishing write of COMPASS_LEARN.
        QTRY_VERIFY(!caltest::paramSets(*m_sim).isEmpty()
                    && caltest::paramSets(*m_sim).last().first == QLatin1String("COMPASS_LEARN"));
        const auto sets = caltest::paramSets(*m_sim);
        QStringList names;
        for (const auto &s : sets)
            names.append(s.first);
        // The exact order, with no COMPASS_OFS3 because the third compass has an id of 0.
        QCOMPARE(names, (QStringList {"COMPASS_OFS_X", "COMPASS_OFS_Y", "COMPASS_OFS_Z",
                                      "COMPASS_OFS2_X", "COMPASS_OFS2_Y", "COMPASS_OFS2_Z",
                                      "COMPASS_LEARN"}));
        QVERIFY(qAbs(sets.at(0).second + 100) < 1 && qAbs(sets.at(1).second - 50) < 1
                && qAbs(sets.at(2).second + 20) < 1);
        QVERIFY(qAbs(sets.at(3).second - 30) < 1 && qAbs(sets.at(4).second + 60) < 1
                && qAbs(sets.at(5).second + 200) < 1);
        const auto cmds = caltest::commands(*m_sim);
        QCOMPARE(cmds.size(), 1);
        // The single command must carry the run's wire offset.
        QCOMPARE(cmds.first().command, caltest::wire(MAV_CMD_DO_CANCEL_MAG_CAL));
    }
};

// Runs TestCompassCal's slots in declaration order, with initTestCase's connection shared by all
// cases.
QTEST_MAIN(TestCompassCal)
#include "tst_compasscal.moc"
