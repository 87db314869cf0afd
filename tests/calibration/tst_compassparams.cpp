// Compass parameters against the simulated vehicle over TCP: the priority
// order (from the vehicle's priority, only the places that change), the
// adjustment for a missing first or second compass, the fitness list, the
// declination and the order of the offset writes, each on the wire and in the
// parameter tables.

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

#include "CalibrationTestSupport.h"
#include "CompassSensorParameters.h"
#include "ReadDatabase.h"

namespace {
using Writes = QList<QPair<QString, float>>;
constexpr float kD1 = 11, kD2 = 22, kD3 = 33;
} // namespace

class TestCompassParams : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    SimVehicle *m_sim = nullptr;
    MySerialPort *m_link = nullptr;
    CompassSensorParameters *m_params = nullptr;

    void setIds(float d1, float d2, float d3)
    {
        m_link->updateParamValue(QStringLiteral("COMPASS_DEV_ID"), d1);
        m_link->updateParamValue(QStringLiteral("COMPASS_DEV_ID2"), d2);
        m_link->updateParamValue(QStringLiteral("COMPASS_DEV_ID3"), d3);
    }

    // What the vehicle received once the writes of the call have arrived.
    Writes writesAfter(int expected)
    {
        // Each write's echo comes back before the vehicle's answer to a later
        // frame: once that answer is in, nothing more is on its way.
        if (!QTest::qWaitFor([&] { return caltest::paramSets(*m_sim).size() >= expected; },
                             caltest::kWait))
            qWarning("fewer writes than expected");
        caltest::syncFromVehicle(m_sim);
        return caltest::paramSets(*m_sim);
    }

    // Every name the cases write, as a compass vehicle reports them: a name
    // the vehicle never reported would not be sent at all.
    static QList<SimVehicle::Param> vehicleParameters()
    {
        QList<SimVehicle::Param> list {{QStringLiteral("COMPASS_DEC"), 0.25f},
                                       {QStringLiteral("COMPASS_DEV_ID"), kD1},
                                       {QStringLiteral("COMPASS_DEV_ID2"), kD2},
                                       {QStringLiteral("COMPASS_DEV_ID3"), kD3},
                                       {QStringLiteral("COMPASS_CAL_FIT"), 16}};
        for (const char *name : {"COMPASS_PRIO1_ID", "COMPASS_PRIO2_ID", "COMPASS_PRIO3_ID"})
            list.append({QString::fromLatin1(name), 0});
        return list + caltest::compassCalibrationParams();
    }

    float table(const char *name)
    {
        ReadDatabase db;
        db.readFromDatabase(QString::fromLatin1(name));
        return db.getParamValue();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        m_sim = dispatchtest::connectToVehicle(this, vehicleParameters(), caltest::kWait);
        QVERIFY(m_sim);
        m_link = MySerialPort::getInstance();
        m_params = CompassSensorParameters::instance();
    }

    void init()
    {
        setIds(kD1, kD2, kD3);
        QVERIFY(caltest::syncFromVehicle(m_sim));
        m_sim->clearReceived();
    }

    // The vehicle's priority (device ids), as it reports it.
    bool vehicleOrder(float p1, float p2, float p3)
    {
        return caltest::vehicleSays(m_sim, QStringLiteral("COMPASS_PRIO1_ID"), p1)
               && caltest::vehicleSays(m_sim, QStringLiteral("COMPASS_PRIO2_ID"), p2)
               && caltest::vehicleSays(m_sim, QStringLiteral("COMPASS_PRIO3_ID"), p3);
    }

    // A move starts from the vehicle's priority and writes only the places
    // that change; a move that changes nothing writes nothing. Without a
    // priority of the vehicle's (all 0) the compasses stand in device-id order.
    void priority_data()
    {
        QTest::addColumn<QList<float>>("held");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("direction");
        QTest::addColumn<Writes>("writes");
        const QList<float> none {0, 0, 0}, d2d1d3held {kD2, kD1, kD3};
        QTest::newRow("second up")
            << none << 1 << 1
            << Writes {{"COMPASS_PRIO1_ID", kD2}, {"COMPASS_PRIO2_ID", kD1}, {"COMPASS_PRIO3_ID", kD3}};
        QTest::newRow("first down") << none << 0 << 0
                                    << Writes {{"COMPASS_PRIO1_ID", kD2}, {"COMPASS_PRIO2_ID", kD1},
                                               {"COMPASS_PRIO3_ID", kD3}};
        // The case: the vehicle's primary is the second device id.
        QTest::newRow("prio order, second up") << d2d1d3held << 1 << 1
                                               << Writes {{"COMPASS_PRIO1_ID", kD1}, {"COMPASS_PRIO2_ID", kD2}};
        QTest::newRow("prio order, third up, the first untouched")
            << d2d1d3held << 2 << 1 << Writes {{"COMPASS_PRIO2_ID", kD3}, {"COMPASS_PRIO3_ID", kD1}};
        QTest::newRow("second down, any direction but 1")
            << d2d1d3held << 1 << -3 << Writes {{"COMPASS_PRIO2_ID", kD3}, {"COMPASS_PRIO3_ID", kD1}};
        QTest::newRow("two in the priority, first down")
            << QList<float>{kD3, kD1, 0} << 0 << 0 << Writes {{"COMPASS_PRIO1_ID", kD1}, {"COMPASS_PRIO2_ID", kD3}};
        QTest::newRow("two in the priority, second down writes nothing")
            << QList<float>{kD3, kD1, 0} << 1 << 0 << Writes();
        QTest::newRow("equal ids write nothing") << QList<float>{kD1, kD1, kD3} << 0 << 0 << Writes();
        QTest::newRow("first up writes nothing") << d2d1d3held << 0 << 1 << Writes();
        QTest::newRow("third down writes nothing") << d2d1d3held << 2 << 0 << Writes();
        QTest::newRow("place 3 writes nothing") << d2d1d3held << 3 << 1 << Writes();
        QTest::newRow("place -1 writes nothing") << d2d1d3held << -1 << 0 << Writes();
    }

    void priority()
    {
        QFETCH(QList<float>, held);
        QFETCH(int, position);
        QFETCH(int, direction);
        QFETCH(Writes, writes);
        QVERIFY(vehicleOrder(held.at(0), held.at(1), held.at(2)));
        m_sim->clearReceived();
        QSignalSpy changed(m_params, &CompassSensorParameters::priorityChanged);
        QCOMPARE(m_params->setCompassPriority(position, direction), writes.size());
        QCOMPARE(writesAfter(writes.size()), writes);
        for (const auto &w : writes)
            QCOMPARE(table(w.first.toLatin1().constData()), w.second);
        QCOMPARE(changed.size(), 0);
    }

    // A page's move is made on the order its rows show, and only while the
    // vehicle's is the same: another station's change in between refuses
    // it with nothing sent.
    void moveAsShown_data()
    {
        QTest::addColumn<QVariantList>("shown");
        QTest::addColumn<int>("result");
        QTest::addColumn<Writes>("writes");
        QTest::newRow("as shown") << QVariantList {double(kD2), double(kD1), double(kD3)} << 2
                                  << Writes {{"COMPASS_PRIO1_ID", kD1}, {"COMPASS_PRIO2_ID", kD2}};
        QTest::newRow("first two swapped since") << QVariantList {double(kD1), double(kD2), double(kD3)}
                                                 << int(CompassSensorParameters::OrderChanged) << Writes();
        QTest::newRow("a compass fewer shown") << QVariantList {double(kD2), double(kD1)}
                                               << int(CompassSensorParameters::OrderChanged) << Writes();
        QTest::newRow("nothing shown") << QVariantList {} << int(CompassSensorParameters::OrderChanged)
                                       << Writes();
    }

    void moveAsShown()
    {
        QFETCH(QVariantList, shown);
        QFETCH(int, result);
        QFETCH(Writes, writes);
        QVERIFY(vehicleOrder(kD2, kD1, kD3));
        m_sim->clearReceived();
        // Down on the first row: the compass shown as the primary.
        QCOMPARE(m_params->moveShownCompass(shown, 0, 0), result);
        QCOMPARE(writesAfter(writes.size()), writes);
    }

    // Every device id 0 and no priority: no compass to move, nothing sent.
    void noCompassWritesNothing()
    {
        QVERIFY(vehicleOrder(0, 0, 0));
        for (const char *name : {"COMPASS_DEV_ID", "COMPASS_DEV_ID2", "COMPASS_DEV_ID3"})
            QVERIFY(caltest::vehicleSays(m_sim, QString::fromLatin1(name), 0));
        m_sim->clearReceived();
        QCOMPARE(m_params->priorityOrder(), QVariantList());
        QCOMPARE(m_params->compassRows(), QVariantList());
        QCOMPARE(m_params->setCompassPriority(0, 0), 0);
        QCOMPARE(writesAfter(0), Writes());
        // The vehicle's compasses again, for the cases after this one.
        QVERIFY(caltest::vehicleSays(m_sim, QStringLiteral("COMPASS_DEV_ID"), kD1));
        QVERIFY(caltest::vehicleSays(m_sim, QStringLiteral("COMPASS_DEV_ID2"), kD2));
        QVERIFY(caltest::vehicleSays(m_sim, QStringLiteral("COMPASS_DEV_ID3"), kD3));
    }

    // The rows every page lists: the vehicle's priority first, its primary
    // the first, a compass the priority does not name after them.
    void rowsFollowThePriority()
    {
        QVERIFY(vehicleOrder(kD3, kD1, 0));
        const QVariantList rows = m_params->compassRows();
        QCOMPARE(rows.size(), 3);
        const auto row = [&](int i, const char *key) { return rows.at(i).toMap().value(QLatin1String(key)); };
        QCOMPARE(row(0, "deviceId").toDouble(), double(kD3));
        QCOMPARE(row(0, "slot").toInt(), 3);
        QCOMPARE(row(0, "place").toInt(), 0);
        QCOMPARE(row(1, "slot").toInt(), 1);
        QCOMPARE(row(1, "place").toInt(), 1);
        QCOMPARE(row(2, "slot").toInt(), 2);
        QCOMPARE(row(2, "place").toInt(), -1);
    }

    // Two moves add up once the vehicle confirmed the first: each starts
    // from the vehicle's priority of the moment.
    void twoMovesFollowTheVehicle()
    {
        QVERIFY(vehicleOrder(0, 0, 0));
        m_sim->clearReceived();
        QCOMPARE(m_params->setCompassPriority(1, 1), 3);
        writesAfter(3);
        QTRY_COMPARE(m_params->priorityOrder(), (QVariantList{double(kD2), double(kD1), double(kD3)}));
        QCOMPARE(m_params->setCompassPriority(2, 1), 2);
        writesAfter(5);
        QTRY_COMPARE(m_params->priorityOrder(), (QVariantList{double(kD2), double(kD3), double(kD1)}));
    }

    void adjustment_data()
    {
        QTest::addColumn<float>("d1");
        QTest::addColumn<float>("d2");
        QTest::addColumn<Writes>("writes");
        const float nan = std::numeric_limits<float>::quiet_NaN();
        QTest::newRow("first missing") << 0.0f << kD2 << Writes {{"COMPASS_PRIO1_ID", kD3}, {"COMPASS_PRIO3_ID", 0}};
        QTest::newRow("second missing") << kD1 << 0.0f << Writes {{"COMPASS_PRIO2_ID", kD3}, {"COMPASS_PRIO3_ID", 0}};
        QTest::newRow("NaN first is there") << nan << 0.0f << Writes {{"COMPASS_PRIO2_ID", kD3}, {"COMPASS_PRIO3_ID", 0}};
        QTest::newRow("both missing") << 0.0f << 0.0f << Writes();
        QTest::newRow("both there") << kD1 << kD2 << Writes();
    }

    void adjustment()
    {
        QFETCH(float, d1);
        QFETCH(float, d2);
        QFETCH(Writes, writes);
        // No priority of the vehicle's yet: the earlier cases' order is not
        // this case's.
        QVERIFY(vehicleOrder(0, 0, 0));
        m_sim->clearReceived();
        setIds(d1, d2, kD3);
        QSignalSpy changed(m_params, &CompassSensorParameters::priorityChanged);
        m_params->adjustCompassPriorityIfDevId1IsZero();
        QCOMPARE(writesAfter(writes.size()), writes);
        QCOMPARE(changed.size(), writes.isEmpty() ? 0 : 1);
    }

    void fitness_data()
    {
        QTest::addColumn<float>("stored");
        QTest::addColumn<int>("index");
        QTest::newRow("4") << 4.0f << 0;
        QTest::newRow("8") << 8.0f << 1;
        QTest::newRow("16") << 16.0f << 2;
        QTest::newRow("32") << 32.0f << 3;
        QTest::newRow("10 is not in the list") << 10.0f << 0;
        QTest::newRow("16.9 is cut to 16") << 16.9f << 2;
        QTest::newRow("-8") << -8.0f << 0;
    }

    void fitness()
    {
        QFETCH(float, stored);
        QFETCH(int, index);
        m_link->updateParamValue(QStringLiteral("COMPASS_CAL_FIT"), stored);
        m_params->getUpdatedCompassSensorParameters();
        QCOMPARE(m_params->getCompassFitnessIndex(), index);
        QCOMPARE(m_params->getCompassDeclinationAngle(), 0.25);
    }

    void fitnessWrites()
    {
        m_params->setCompassFitnessIndex(2);
        QCOMPARE(m_params->getCompassFitnessIndex(), 2);
        m_params->setCompassFitnessIndex(7); // outside the list: the stored value again
        QCOMPARE(writesAfter(2), (Writes {{"COMPASS_CAL_FIT", 16}, {"COMPASS_CAL_FIT", 16}}));
        QCOMPARE(table("COMPASS_CAL_FIT"), 16.0f);
    }

    void declination()
    {
        m_params->setCompassDeclinationAngle(-3.25);
        QCOMPARE(m_params->getCompassDeclinationAngle(), -3.25);
        QCOMPARE(writesAfter(1), (Writes {{"COMPASS_DEC", -3.25f}}));
        m_link->updateParamValue(QStringLiteral("COMPASS_DEC"), 0.25f);
    }

    void offsetsAndIds()
    {
        m_params->setCompassOffset2(1.5f, -2, 0);
        m_params->setCompassOffset1(4, 5, 6);
        m_params->setCompassOffset3(-7, 8, -9);
        m_params->setCompassDevID3(0);
        QCOMPARE(writesAfter(10),
                 (Writes {{"COMPASS_OFS2_X", 1.5f}, {"COMPASS_OFS2_Y", -2}, {"COMPASS_OFS2_Z", 0},
                          {"COMPASS_OFS_X", 4}, {"COMPASS_OFS_Y", 5}, {"COMPASS_OFS_Z", 6},
                          {"COMPASS_OFS3_X", -7}, {"COMPASS_OFS3_Y", 8}, {"COMPASS_OFS3_Z", -9},
                          {"COMPASS_DEV_ID3", 0}}));
        QCOMPARE(table("COMPASS_OFS2_X"), 1.5f);
        QCOMPARE(table("COMPASS_OFS3_Z"), -9.0f);
    }
};

QTEST_MAIN(TestCompassParams)
#include "tst_compassparams.moc"
