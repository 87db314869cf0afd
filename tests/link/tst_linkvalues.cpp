// Values of the link that need no peer: parameter value texts, the command
// offset bounds, attitude angles and the arming text.

#include <QTest>

#include <cmath>

#include "LinkConstants.h"
#include "MySerialPort.h"
#include "UIUpdater.h"

class TestLinkValues : public QObject
{
    Q_OBJECT
private slots:
    void paramValueText_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 100.0f << "100";
        QTest::newRow("half") << 2.5f << "2.5";
        QTest::newRow("tenth") << 0.1f << "0.1";
        QTest::newRow("9.8") << 9.8f << "9.80000019073486328125";
        QTest::newRow("0.01") << 0.01f << "0.00999999904632568359";
        QTest::newRow("negative with fraction") << -2.5f << "-2";
        QTest::newRow("zero") << 0.0f << "0";
    }

    void paramValueText()
    {
        QFETCH(float, value);
        QFETCH(QString, text);
        QCOMPARE(MySerialPort::paramValueToText(value), text);
    }

    void commandOffsetBounds_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<bool>("accepted");
        const qint64 highest = qint64(MAV_CMD_ENUM_END) - 1;
        QTest::newRow("zero") << qint64(0) << true;
        QTest::newRow("largest that fits") << (0xFFFF - highest) << true;
        QTest::newRow("one too many") << (0x10000 - highest) << false;
        QTest::newRow("negative") << qint64(-1) << false;
        QTest::newRow("small") << qint64(1) << true;
        QTest::newRow("beyond 16 bits") << qint64(100000) << false;
    }

    void commandOffsetBounds()
    {
        QFETCH(qint64, offset);
        QFETCH(bool, accepted);
        QCOMPARE(LinkConstants::isAcceptableCommandOffset(offset), accepted);
    }

    void yawAngle_data()
    {
        QTest::addColumn<float>("yaw");
        QTest::addColumn<float>("degrees");
        QTest::newRow("-pi/2") << float(-M_PI / 2) << 270.0f;
        QTest::newRow("-0.0001") << -0.0001f << 359.0f;
        QTest::newRow("-1e-9") << -1e-9f << 360.0f;
        QTest::newRow("1 rad") << 1.0f << 57.0f;
        QTest::newRow("3 turns") << float(6 * M_PI + 0.5) << 28.0f;
    }

    void yawAngle()
    {
        QFETCH(float, yaw);
        QFETCH(float, degrees);
        UIUpdater::getInstance()->setAttitudeData(0, 0, yaw, 0, 0, 0);
        QCOMPARE(UIUpdater::getInstance()->yawAngleValue(), degrees);
    }

    void armingText_data()
    {
        QTest::addColumn<int>("baseMode");
        QTest::addColumn<QString>("text");
        QTest::newRow("armed, guided bit") << 0xD9 << "ARMED";
        QTest::newRow("disarmed, guided bit") << 0x59 << "DISARMED";
        QTest::newRow("armed without manual input") << 0xC1 << "ARMED";
        QTest::newRow("nothing but the armed bit") << 0x80 << "ARMED";
        QTest::newRow("no flags") << 0x00 << "DISARMED";
    }

    void armingText()
    {
        QFETCH(int, baseMode);
        QFETCH(QString, text);
        UIUpdater::getInstance()->setHeartbeatData(2, 3, baseMode, 0, 4, 3);
        QCOMPARE(UIUpdater::getInstance()->getFlightArmedDisArmedStatus(), text);
    }

    void compassProgress()
    {
        UIUpdater *u = UIUpdater::getInstance();
        u->setMagCalProgress(0, 0, 40);
        u->setMagCalProgress(1, 0, 80);
        QCOMPARE(u->getMagCalPercentage(), 40);
        u->setMagCalProgress(0, 0, 100);
        u->setMagCalProgress(1, 0, 100);
        QCOMPARE(u->getMagCalPercentage(), 100);
    }
};

QTEST_GUILESS_MAIN(TestLinkValues)
#include "tst_linkvalues.moc"
