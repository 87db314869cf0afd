// Which sensors still need a calibration, judged from the link manager's
// parameter tables (no peer): the compass, accelerometer, level-horizon and
// pressure checks, also through the calibration controller's properties.

#include <QTemporaryDir>
#include <QTest>

#include "LinkTestSupport.h"
#include "MySerialPort.h"
#include "SensorsComponent.h"
#include "SensorsComponentController.h"

#include <limits>

namespace {
using Params = QList<QPair<QString, float>>;

Params compass(int n, float devId, float use, float x, float y, float z)
{
    const QString d = n == 1 ? QString() : QString::number(n);
    return {{QStringLiteral("COMPASS_DEV_ID%1").arg(d), devId},
            {QStringLiteral("COMPASS_USE%1").arg(d), use},
            {QStringLiteral("COMPASS_OFS%1_X").arg(d), x},
            {QStringLiteral("COMPASS_OFS%1_Y").arg(d), y},
            {QStringLiteral("COMPASS_OFS%1_Z").arg(d), z}};
}

Params without(Params p, const QString &name)
{
    for (int i = 0; i < p.size(); ++i)
        if (p.at(i).first == name)
            p.removeAt(i--);
    return p;
}

Params accel(float x, float y, float z)
{
    return {{QStringLiteral("INS_ACCOFFS_X"), x}, {QStringLiteral("INS_ACCOFFS_Y"), y},
            {QStringLiteral("INS_ACCOFFS_Z"), z}};
}

Params level(float pitch, float roll)
{
    return {{QStringLiteral("PITCH"), pitch}, {QStringLiteral("ROLL"), roll}};
}
} // namespace

class TestSensorSetup : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QVERIFY(linktest::enterWorkdir(m_dir)); }

    void checks_data()
    {
        QTest::addColumn<Params>("params");
        QTest::addColumn<bool>("compassNeeded");
        QTest::addColumn<bool>("accelNeeded");
        QTest::addColumn<bool>("levelNeeded");
        QTest::addColumn<bool>("pressureNeeded");
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const Params good = accel(0.1f, 0.1f, 0.1f) + level(5, 5)
                            + Params {{QStringLiteral("PRESSURE_OFFSET"), 3}};

        QTest::newRow("no parameters at all") << Params() << true << true << true << true;
        QTest::newRow("compass 1 complete") << compass(1, 97539, 1, 10, 20, 30) + good << false << false << false << false;
        // A compass in use that is not calibrated needs a calibration, even
        // beside a calibrated one: the dashboard says so of compass 1 too.
        QTest::newRow("compass 1 without Z offset, compass 2 complete")
            << compass(1, 97539, 1, 10, 20, 0) + compass(2, 131874, 1, 1, 2, 3) + good
            << true << false << false << false;
        QTest::newRow("compass 1 complete, compass 2 not in use")
            << compass(1, 97539, 1, 10, 20, 30) + compass(2, 131874, 0, 0, 0, 0) + good
            << false << false << false << false;
        QTest::newRow("compass 2 alone complete") << compass(2, 131874, 1, 1, 2, 3) + good << false << false << false << false;
        QTest::newRow("compass 1 with USE 0") << compass(1, 97539, 0, 10, 20, 30) + good << true << false << false << false;
        QTest::newRow("compass 3 with device id 0") << compass(3, 0, 1, 10, 20, 30) + good << true << false << false << false;
        // A missing DEV_ID2 reads 0: it must not borrow compass 1's id.
        QTest::newRow("missing DEV_ID2")
            << compass(1, 97539, 0, 1, 1, 1)
                   + without(compass(2, 1, 1, 10, 20, 30), QStringLiteral("COMPASS_DEV_ID2")) + good
            << true << false << false << false;
        QTest::newRow("missing offset after a set one")
            << without(compass(1, 97539, 1, 10, 20, 30), QStringLiteral("COMPASS_OFS_Y")) + good
            << true << false << false << false;
        QTest::newRow("NaN offset counts as set") << compass(1, 97539, 1, nan, 20, 30) + good << false << false << false << false;
        QTest::newRow("accelerometer offsets 0, 0, 0") << accel(0, 0, 0) << true << true << true << true;
        QTest::newRow("accelerometer offsets 0, 0, 0.001") << accel(0, 0, 0.001f) << true << false << true << true;
        QTest::newRow("accelerometer Z missing after a set Y")
            << without(accel(0, 0.5f, 0.5f), QStringLiteral("INS_ACCOFFS_Z")) << true << false << true << true;
        QTest::newRow("accelerometer NaN") << accel(0, 0, nan) << true << false << true << true;
        QTest::newRow("PITCH 1.9, ROLL -1.9") << level(1.9f, -1.9f) << true << true << true << true;
        QTest::newRow("PITCH 2.0") << level(2.0f, 0) << true << true << false << true;
        QTest::newRow("ROLL -2.0") << level(0, -2.0f) << true << true << false << true;
        QTest::newRow("PITCH NaN") << level(nan, 0) << true << true << false << true;
        QTest::newRow("PRESSURE_OFFSET 0") << Params {{QStringLiteral("PRESSURE_OFFSET"), 0}} << true << true << true << true;
        QTest::newRow("PRESSURE_OFFSET absent after others")
            << accel(1, 1, 1) << true << false << true << true;
        QTest::newRow("PRESSURE_OFFSET set") << Params {{QStringLiteral("PRESSURE_OFFSET"), -12.5f}} << true << true << true << false;
    }

    void checks()
    {
        QFETCH(Params, params);
        QFETCH(bool, compassNeeded);
        QFETCH(bool, accelNeeded);
        QFETCH(bool, levelNeeded);
        QFETCH(bool, pressureNeeded);
        // Tables of this row only: a link manager of its own.
        delete MySerialPort::getInstance();
        MySerialPort *link = MySerialPort::getInstance();
        for (const auto &p : params)
            link->updateParamValue(p.first, p.second);

        SensorsComponent sensors;
        QCOMPARE(sensors.compassSetupNeeded(), compassNeeded);
        QCOMPARE(sensors.accelSetupNeeded(), accelNeeded);
        QCOMPARE(sensors.levelHorizonSetupNeeded(), levelNeeded);
        QCOMPARE(sensors.pressureSetupNeeded(), pressureNeeded);

        // The controller answers through the same checks, at every read.
        SensorsComponentController controller;
        QCOMPARE(controller.property("compassSetupNeeded").toBool(), compassNeeded);
        QCOMPARE(controller.property("accelSetupNeeded").toBool(), accelNeeded);
        QCOMPARE(controller.property("levelHorizonSetupNeeded").toBool(), levelNeeded);
        QCOMPARE(controller.property("pressureSetupNeeded").toBool(), pressureNeeded);
    }

    void controllerReadsAnew()
    {
        delete MySerialPort::getInstance();
        MySerialPort *link = MySerialPort::getInstance();
        SensorsComponentController controller;
        QVERIFY(controller.property("accelSetupNeeded").toBool());
        for (const auto &p : accel(0.2f, 0, 0))
            link->updateParamValue(p.first, p.second);
        QVERIFY(!controller.property("accelSetupNeeded").toBool());
    }

    // The interface the pages bind to, in its order.
    void metaObjectOrder()
    {
        const QMetaObject &mo = SensorsComponentController::staticMetaObject;
        QCOMPARE(mo.propertyCount() - mo.propertyOffset(), 42);
        QCOMPARE(QString::fromLatin1(mo.property(mo.propertyOffset()).name()), QStringLiteral("statusLog"));
        QCOMPARE(QString::fromLatin1(mo.property(mo.propertyOffset() + 10).name()),
                 QStringLiteral("orientationCalDownSideDone"));
        QCOMPARE(QString::fromLatin1(mo.property(mo.propertyCount() - 2).name()),
                 QStringLiteral("compass3CalFitness"));
        // The one property of the station's own after the list: why the
        // last compass calibration failed.
        QCOMPARE(QString::fromLatin1(mo.property(mo.propertyCount() - 1).name()),
                 QStringLiteral("compassFailureKey"));
        QStringList signalNames;
        for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
            if (mo.method(i).methodType() == QMetaMethod::Signal)
                signalNames.append(QString::fromLatin1(mo.method(i).name()));
        // 40, and the station's own: the vehicle's compass calibration cancelled.
        QCOMPARE(signalNames.size(), 41);
        QVERIFY(signalNames.contains(QStringLiteral("magCalCancelledSignal")));
        QCOMPARE(signalNames.first(), QStringLiteral("showGyroCalAreaChanged"));
        QCOMPARE(signalNames.at(9), QStringLiteral("calibrationComplete"));
        QCOMPARE(signalNames.last(), QStringLiteral("emptyImage"));
        const QMetaEnum calType = mo.enumerator(mo.indexOfEnumerator("CalType"));
        QCOMPARE(calType.keyToValue("CalTypeAccel"), 0);
        QCOMPARE(calType.keyToValue("CalTypeOffboardCompass"), 2);
        QCOMPARE(calType.keyToValue("CalTypeNone"), 5);
    }
};

QTEST_MAIN(TestSensorSetup)
#include "tst_sensorsetup.moc"
