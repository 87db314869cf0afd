// The gimbal's (and the sprayer's) RC override against the simulated vehicle
// over TCP (with the run's link mask and command offset), its RC_CHANNELS
// from the vehicle's radio script: which channels the RC_CHANNELS_OVERRIDE
// sets and which it leaves to the pilot ("ignore"), the PWM the getters
// report before and after the first and second RC_CHANNELS, and channels
// that were not found.

#include <QTemporaryDir>

#include <cstring>
#include <functional>

#include "CameraGimbalSettings.h"
#include "CameraGimbleController.h"
#include "PayloadTestSupport.h"
#include "RcOption.h"
#include "ReadDatabase.h"
#include "RCCalibrationController.h"
#include "SimVehicleRadio.h"
#include "SprayingConfiguration.h"
#include "WriteEffects.h"
#include "UIUpdater.h"
#include "Wiring.h"

using payloadtest::kWait;

namespace {

using Assign = std::function<void(CameraGimbleController *)>;
using Channels = QMap<int, int>; // RC channel (from 1) -> PWM

// The radio's value of channel n (from 1) in script frame `frame`.
uint16_t radioValue(int n, int frame)
{
    return uint16_t(1000 + 10 * n + frame);
}

QVector<uint16_t> radioFrame(int frame)
{
    QVector<uint16_t> pwm(SimRadio::kChannels);
    for (int n = 1; n <= SimRadio::kChannels; ++n)
        pwm[n - 1] = radioValue(n, frame);
    return pwm;
}

QVector<uint16_t> overrideValues(const mavlink_message_t &m)
{
    mavlink_rc_channels_override_t o;
    mavlink_msg_rc_channels_override_decode(&m, &o);
    return {o.chan1_raw,  o.chan2_raw,  o.chan3_raw,  o.chan4_raw,  o.chan5_raw,  o.chan6_raw,
            o.chan7_raw,  o.chan8_raw,  o.chan9_raw,  o.chan10_raw, o.chan11_raw, o.chan12_raw,
            o.chan13_raw, o.chan14_raw, o.chan15_raw, o.chan16_raw, o.chan17_raw, o.chan18_raw};
}

// What an override should carry: the set channels, "ignore" elsewhere.
QVector<uint16_t> expectedOverride(const Channels &set)
{
    QVector<uint16_t> out;
    for (int n = 1; n <= 18; ++n)
        out << (set.contains(n) ? uint16_t(set.value(n))
                                : (n <= 8 ? RCCalibrationController::kIgnoreLow
                                          : RCCalibrationController::kIgnoreHigh));
    return out;
}

} // namespace

Q_DECLARE_METATYPE(Assign)
Q_DECLARE_METATYPE(Channels)

class TestGimbalOverride : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    SimVehicle *m_sim = nullptr;
    SimRadio *m_radio = nullptr;

    // As at start-up: no RC_CHANNELS yet, the gimbal's set empty, no
    // channels of the gimbal known.
    CameraGimbleController *freshState()
    {
        UIUpdater *ui = UIUpdater::getInstance();
        ui->setRCChannelCounts(0);
        const uint16_t zero[18] = {};
        ui->setRCPWMChannelData(zero);
        delete CameraGimbalSettings::instance();
        delete CameraGimbleController::instance();
        // No channel carries an axis until the row moves one there.
        ReadDatabase tables;
        for (int n = RcOption::kFirstChannel; n <= RcOption::kLastChannel; ++n)
            tables.updateValueInDatabase(RcOption::parameterName(n), 0);
        return CameraGimbleController::instance();
    }

    // The axes' moves, then the controller reads where the tables have them
    // (a move shows at once, before the vehicle's echo).
    static void assignAxes(CameraGimbleController *g, const std::function<void()> &moves)
    {
        moves();
        g->getAllUpdateValueFromDatabase();
    }

    void radio(int frame)
    {
        m_radio->send(radioFrame(frame));
        channeltest::settle(m_sim);
    }

    QList<mavlink_message_t> overrides(const std::function<void()> &operation)
    {
        QList<mavlink_message_t> out;
        for (const mavlink_message_t &m : payloadtest::sent(m_sim, operation))
            if (m.msgid == MAVLINK_MSG_ID_RC_CHANNELS_OVERRIDE)
                out << m;
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
        // The gimbal's axes are moved onto channels through the vehicle's
        // radio options, so it has them all.
        QList<SimVehicle::Param> params {{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8},
                                         {QStringLiteral("SERVO9_FUNCTION"), 0, MAV_PARAM_TYPE_INT8}};
        for (int n = RcOption::kFirstChannel; n <= RcOption::kLastChannel; ++n)
            params.append({RcOption::parameterName(n), 0, MAV_PARAM_TYPE_INT16});
        m_sim = channeltest::makeVehicle(this, params);
        QVERIFY(m_sim);
        m_radio = new SimRadio(m_sim);
        m_radio->setChannelCount(16);
        QVERIFY(channeltest::openAndDownload());
    }

    void gimbalOverride_data()
    {
        QTest::addColumn<Assign>("assign");
        QTest::addColumn<Channels>("expected");
        QTest::addColumn<int>("pitchPwm");
        QTest::addColumn<int>("yawPwm");
        // RC channel index i is channel i + 4.
        QTest::newRow("tilt on 9, pan on 10") << Assign([](CameraGimbleController *g) {
            assignAxes(g, [g] { g->setTiltRcChannel(5); g->setPanRcChannel(6); });
        }) << Channels {{9, 1500}, {10, 1700}} << 1500 << 1700;
        // A channel has one function: the pan moved onto the tilt's channel
        // takes it over, and the tilt has none.
        QTest::newRow("pan moved onto the tilt's channel") << Assign([](CameraGimbleController *g) {
            assignAxes(g, [g] { g->setTiltRcChannel(8); g->setPanRcChannel(8); });
        }) << Channels {{12, 1700}} << 0 << 1700;
        QTest::newRow("pan not found") << Assign([](CameraGimbleController *g) {
            assignAxes(g, [g] { g->setTiltRcChannel(3); });
        }) << Channels {{7, 1500}} << 1500 << 0;
        QTest::newRow("neither found: nothing sent") << Assign([](CameraGimbleController *) {})
                                                     << Channels {} << 0 << 0;
    }

    void gimbalOverride()
    {
        QFETCH(Assign, assign);
        QFETCH(Channels, expected);
        QFETCH(int, pitchPwm);
        QFETCH(int, yawPwm);
        CameraGimbleController *g = freshState();
        assign(g);
        radio(0);
        radio(1);
        CameraGimbalSettings *s = CameraGimbalSettings::instance();
        const QList<mavlink_message_t> sent = overrides([s] { s->setCameraGimbalRollPitchYawValue(1500, 1700); });
        if (expected.isEmpty()) {
            QVERIFY(sent.isEmpty());
        } else {
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent.first().sysid, uint8_t(255));
            QCOMPARE(sent.first().compid, uint8_t(190));
            QCOMPARE(overrideValues(sent.first()), expectedOverride(expected));
        }
        // Until the next RC_CHANNELS the getters show what was sent.
        QCOMPARE(s->getCameraGimbalPitchPWM(), pitchPwm);
        QCOMPARE(s->getCameraGimbalYawPWM(), yawPwm);
        QCOMPARE(s->getCameraGimbalRollPWM(), 0); // no roll channel
        radio(2);
        const int tilt = g->getTiltRcChannel() + 4;
        QCOMPARE(s->getCameraGimbalPitchPWM(), tilt > 0 ? int(radioValue(tilt, 2)) : 0);
    }

    void beforeFirstAndSecondRcChannels()
    {
        CameraGimbleController *g = freshState();
        assignAxes(g, [g] { g->setTiltRcChannel(5); g->setPanRcChannel(6); });
        CameraGimbalSettings *s = CameraGimbalSettings::instance();
        // Before any: nothing sent, the getters 0.
        QVERIFY(overrides([s] { s->setCameraGimbalRollPitchYawValue(1500, 1700); }).isEmpty());
        QCOMPARE(s->getCameraGimbalPitchPWM(), 0);
        // After the first: the set is not filled from it yet...
        radio(0);
        QCOMPARE(s->getCameraGimbalPitchPWM(), 0);
        QCOMPARE(s->getCameraGimbalYawPWM(), 0);
        // ...but an override goes out and fills it.
        QCOMPARE(overrides([s] { s->setCameraGimbalRollPitchYawValue(1400, 1600); }).size(), 1);
        QCOMPARE(s->getCameraGimbalPitchPWM(), 1400);
        QCOMPARE(s->getCameraGimbalYawPWM(), 1600);
        // From the second on, the vehicle's values.
        radio(1);
        QCOMPARE(s->getCameraGimbalPitchPWM(), int(radioValue(9, 1)));
        QCOMPARE(s->getCameraGimbalYawPWM(), int(radioValue(10, 1)));
    }

    void sprayer_data()
    {
        QTest::addColumn<int>("pump"); // -1: none kept yet
        QTest::addColumn<Channels>("expected");
        QTest::newRow("no pump function yet") << -1 << Channels {};
        QTest::newRow("element 10: channel 11") << 10 << Channels {{11, 1600}};
        QTest::newRow("element 0: channel 1") << 0 << Channels {{1, 1600}};
        QTest::newRow("element 17: channel 18") << 17 << Channels {{18, 1600}};
        QTest::newRow("pump function 21: outside the set") << 21 << Channels {};
        QTest::newRow("pump function 22: outside the set") << 22 << Channels {};
    }

    void sprayer()
    {
        QFETCH(int, pump);
        QFETCH(Channels, expected);
        freshState();
        delete SprayingConfiguration::instance();
        if (pump >= 0) {
            // The operator's yes to output 9's new function, where it takes
            // one the vehicle's values give it.
            WriteEffectsModel::instance()->consent(QStringLiteral("SERVO9_FUNCTION"), pump);
            const QList<mavlink_message_t> set = payloadtest::sent(m_sim, [pump] {
                SprayingConfiguration::instance()->setServoAsPump(pump);
            });
            QCOMPARE(payloadtest::paramSets(set),
                     (QList<payloadtest::ParamSet> {{QStringLiteral("SERVO9_FUNCTION"), float(pump), MAV_PARAM_TYPE_INT8}}));
        }
        radio(0);
        const QList<mavlink_message_t> sent = overrides([] { CameraGimbalSettings::instance()->setSprayerValue(1600); });
        if (expected.isEmpty()) {
            QVERIFY(sent.isEmpty());
        } else {
            QCOMPARE(sent.size(), 1);
            QCOMPARE(overrideValues(sent.first()), expectedOverride(expected));
        }
    }
};

QTEST_MAIN(TestGimbalOverride)
#include "tst_gimbaloverride.moc"
