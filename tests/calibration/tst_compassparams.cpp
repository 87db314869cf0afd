// Compass parameters against the simulated vehicle over TCP: the priority
// order (the pairs that write nothing, and two calls that do not add up), the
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

    void priority_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("direction");
        QTest::addColumn<Writes>("writes");
        const Writes d2d1d3 {{"COMPASS_PRIO1_ID", kD2}, {"COMPASS_PRIO2_ID", kD1}, {"COMPASS_PRIO3_ID", kD3}};
        const Writes d1d3d2 {{"COMPASS_PRIO1_ID", kD1}, {"COMPASS_PRIO2_ID", kD3}, {"COMPASS_PRIO3_ID", kD2}};
        QTest::newRow("second up") << 1 << 1 << d2d1d3;
        QTest::newRow("third up") << 2 << 1 << d1d3d2;
        QTest::newRow("first down") << 0 << 0 << d2d1d3;
        QTest::newRow("second down, any direction but 1") << 1 << -3 << d1d3d2;
        QTest::newRow("first up writes nothing") << 0 << 1 << Writes();
        QTest::newRow("third down writes nothing") << 2 << 0 << Writes();
        QTest::newRow("place 3 writes nothing") << 3 << 1 << Writes();
        QTest::newRow("place -1 writes nothing") << -1 << 0 << Writes();
    }

    void priority()
    {
        QFETCH(int, position);
        QFETCH(int, direction);
        QFETCH(Writes, writes);
        QSignalSpy changed(m_params, &CompassSensorParameters::priorityChanged);
        m_params->setCompassPriority(position, direction);
        QCOMPARE(writesAfter(writes.size()), writes);
        for (const auto &w : writes)
            QCOMPARE(table(w.first.toLatin1().constData()), w.second);
        QCOMPARE(changed.size(), 0);
    }

    void twoCallsDoNotAddUp()
    {
        m_params->setCompassPriority(1, 1);
        m_params->setCompassPriority(2, 1);
        writesAfter(6);
        QCOMPARE(table("COMPASS_PRIO1_ID"), kD1);
        QCOMPARE(table("COMPASS_PRIO2_ID"), kD3);
        QCOMPARE(table("COMPASS_PRIO3_ID"), kD2);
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
