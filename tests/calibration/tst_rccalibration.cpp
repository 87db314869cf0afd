// Radio calibration, channel functions and radio input settings against the
// simulated vehicle over TCP (its receiver script and parameter echo): the
// option names, the rebuild, the capture between ticks, the write of the
// received channels with its replacements, the setup check, the attitude
// channels, the RC override frame and the attitude PWMs of the dispatcher.

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "CalibrationTestSupport.h"
#include "RCCalibrationController.h"
#include "RCCalibrationSettings.h"
#include "RCChannelData.h"
#include "RCChannelModel.h"
#include "ReadDatabase.h"
#include "SimVehicleRadio.h"
#include "UIUpdater.h"
#include "Wiring.h"

namespace {
using Writes = QList<QPair<QString, float>>;
using Pwm = QVector<uint16_t>;

QString entryFunction(int index)
{
    const QVariantList list = RCChannelModel::instance()->modelDataList();
    auto *entry = qobject_cast<RCChannelData *>(list.at(index).value<QObject *>());
    return entry ? entry->getFunctionName() : QStringLiteral("<none>");
}

Pwm filled(int channels, uint16_t value)
{
    Pwm pwm(SimRadio::kChannels, 0);
    for (int i = 0; i < channels; ++i)
        pwm[i] = value;
    return pwm;
}
} // namespace

class TestRcCalibration : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    SimVehicle *m_sim = nullptr;
    SimRadio *m_radio = nullptr;
    MySerialPort *m_link = nullptr;
    RCCalibrationController *m_rc = nullptr;

    // Frames of the receiver, each handled by the station before this returns.
    bool sendFrames(const QList<Pwm> &frames, int channelCount)
    {
        QSignalSpy handled(m_link, &MySerialPort::rcPWMChannelSignal);
        m_radio->setChannelCount(uint8_t(channelCount));
        for (const Pwm &pwm : frames)
            m_radio->send(pwm);
        return QTest::qWaitFor([&] { return handled.count() >= frames.size(); }, caltest::kWait);
    }

    bool vehicleSays(const QString &name, float value) { return caltest::vehicleSays(m_sim, name, value); }

    // What the vehicle received once `expected` writes (or more) arrived.
    Writes writesAfter(int expected)
    {
        if (!QTest::qWaitFor([&] { return caltest::paramSets(*m_sim).size() >= expected; },
                             caltest::kWait))
            qWarning("fewer writes than expected");
        // A heartbeat written now arrives after every write before it.
        m_link->writeHeartbeat();
        const int beats = m_sim->receivedOf(MAVLINK_MSG_ID_HEARTBEAT).size();
        if (!QTest::qWaitFor(
                [&] { return m_sim->receivedOf(MAVLINK_MSG_ID_HEARTBEAT).size() > beats; },
                caltest::kWait))
            qWarning("the station's heartbeat did not arrive");
        return caltest::paramSets(*m_sim);
    }

    static float table(const QString &name)
    {
        ReadDatabase db;
        db.readFromDatabase(name);
        return db.getParamId() == name ? db.getParamValue() : -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
        QList<SimVehicle::Param> params {
            {QStringLiteral("FRAME_CLASS"), 1.0f}, {QStringLiteral("RCMAP_ROLL"), 1.0f},
            {QStringLiteral("RCMAP_PITCH"), 2.0f}, {QStringLiteral("RCMAP_THROTTLE"), 3.0f},
            {QStringLiteral("RCMAP_YAW"), 4.0f}, {QStringLiteral("RC2_OPTION"), 9.0f}};
        // Every name the calibration and the input settings write: a name the
        // vehicle never reported would not be sent at all. Its channels end
        // at 17, as the tables' do.
        for (int n = 1; n <= 17; ++n) {
            params.append({QStringLiteral("RC%1_MIN").arg(n), 1100.0f});
            params.append({QStringLiteral("RC%1_MAX").arg(n), 1900.0f});
            params.append({QStringLiteral("RC%1_TRIM").arg(n), 1500.0f});
        }
        for (const char *n : {"FS_THR_ENABLE", "PILOT_THR_BHV", "RSSI_CHANNEL", "RSSI_CHAN_HIGH",
                              "RSSI_CHAN_LOW", "RSSI_TYPE", "THR_DZ"})
            params.append({QString::fromLatin1(n), 0.0f});
        m_sim = dispatchtest::connectToVehicle(this, params, caltest::kWait);
        QVERIFY(m_sim);
        m_radio = new SimRadio(m_sim);
        m_link = MySerialPort::getInstance();
        m_rc = RCCalibrationController::instance();
    }

    void init()
    {
        QVERIFY(caltest::syncFromVehicle(m_sim));
        m_sim->clearReceived();
    }

    void channelFunctions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("present");
        QTest::addColumn<float>("value");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("function");
        QTest::newRow("56") << "RC5_OPTION" << true << 56.0f << 4 << "LOITER Mode";
        QTest::newRow("56.9 truncated") << "RC5_OPTION" << true << 56.9f << 4 << "LOITER Mode";
        QTest::newRow("6 not in the table") << "RC5_OPTION" << true << 6.0f << 4 << "Unknown";
        QTest::newRow("-1") << "RC5_OPTION" << true << -1.0f << 4 << "Unknown";
        QTest::newRow("300") << "RC5_OPTION" << true << 300.0f << 4 << "Scripting1";
        // The firmware's own name, whole (not cut to "Motor Emerg").
        QTest::newRow("31") << "RC5_OPTION" << true << 31.0f << 4 << "Motor Emergency Stop";
        QTest::newRow("beyond an int") << "RC5_OPTION" << true << 3e12f << 4 << "Unknown";
        // RC2_OPTION is 9 (Camera Trigger): the channel after it must not repeat
        // it; with no function of its own it is named by its role (RCMAP_THROTTLE 3).
        QTest::newRow("missing after a present one") << "RC3_OPTION" << false << 0.0f << 2 << "Throttle";
        // Never reported, no role: named by nothing, not "Not Assigned".
        QTest::newRow("no function, no role") << "RC7_OPTION" << false << 0.0f << 6 << "";
        QTest::newRow("reported 0, no role") << "RC8_OPTION" << true << 0.0f << 7 << "Not Assigned";
        // A rover's mode channel (MODE_CH, no FLTMODE_CH) is its role.
        QTest::newRow("a rover's mode channel") << "MODE_CH" << true << 8.0f << 7 << "Flight Modes";
        // A PX4 switch map names the channel it reads the switch from.
        QTest::newRow("a switch map") << "RC_MAP_KILL_SW" << true << 9.0f << 8 << "Kill Switch";
    }
    void channelFunctions()
    {
        QFETCH(QString, name);
        QFETCH(bool, present);
        QFETCH(float, value);
        QFETCH(int, entry);
        QFETCH(QString, function);
        if (present)
            QVERIFY(vehicleSays(name, value));
        else
            QCOMPARE(table(name), -1.0f);
        RCChannelModel *model = RCChannelModel::instance();
        model->findRCChannelWithValue();
        QCOMPARE(entryFunction(entry), function);
        QCOMPARE(entryFunction(1), QStringLiteral("Camera Trigger"));
    }

    void optionTable()
    {
        QCOMPARE(RCChannelModel::functionName(0), QStringLiteral("Not Assigned"));
        QCOMPARE(RCChannelModel::functionName(153), QStringLiteral("ArmDisarm (4.2 and higher)"));
        QCOMPARE(RCChannelModel::functionName(307), QStringLiteral("Scripting8"));
        QCOMPARE(RCChannelModel::functionName(308), QStringLiteral("Unknown"));
        QCOMPARE(RCChannelModel::functionNameOfValue(std::numeric_limits<float>::quiet_NaN()),
                 QStringLiteral("Unknown"));
    }

    // Sixteen entries, one signal per rebuild, and an old entry a delegate
    // may still hold lives until the event loop runs.
    void rebuild()
    {
        RCChannelModel *model = RCChannelModel::instance();
        QPointer<QObject> old = model->modelDataList().at(0).value<QObject *>();
        QVERIFY(old);
        QSignalSpy changed(model, &RCChannelModel::dataListPropertyChanged);
        model->findRCChannelWithValue();
        QCOMPARE(changed.count(), 1);
        const QVariantList list = model->modelDataList();
        QCOMPARE(list.size(), 16);
        for (int i = 0; i < list.size(); ++i) {
            auto *entry = qobject_cast<RCChannelData *>(list.at(i).value<QObject *>());
            QVERIFY(entry);
            QCOMPARE(entry->getChannelName(), QStringLiteral("Channel %1").arg(i + 1));
        }
        QVERIFY(old);
        QCOMPARE(old->property("getChannelName").toString(), QStringLiteral("Channel 1"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!old);
        model->findRCChannelWithValue();
        QCOMPARE(changed.count(), 2);
    }

    // The sticks reach their ends between two ticks of the page: the
    // capture still holds them, and stops at the write.
    void captureBetweenTicks()
    {
        const int channels = 8;
        QVERIFY(sendFrames({SimRadio::centred(channels)}, channels));
        m_rc->saveRCCalCurrentValues();
        m_rc->rcChannelsPWMChanged(); // a tick at the centre
        m_radio->setScript(SimRadio::sweepBetweenTicks(channels, 1000));
        QList<Pwm> frames;
        for (const SimRadio::Frame &f : m_radio->script())
            frames << f.pwm;
        QVERIFY(sendFrames(frames, channels));
        m_rc->rcChannelsPWMChanged(); // the next tick, centred again
        for (int ch = 1; ch <= channels; ++ch) {
            QCOMPARE(m_rc->getRCCalibratedMinValues(ch - 1), int(SimRadio::lowEnd(ch)));
            QCOMPARE(m_rc->getRCCalibratedMaxValues(ch - 1), int(SimRadio::highEnd(ch)));
        }
        m_rc->setRCCalibratedPWMTrimValues();
        m_rc->writeRCCalibratedPWMValues();
        // After the write nothing widens: the values shown are those written.
        QVERIFY(sendFrames({filled(channels, 900), filled(channels, 2100)}, channels));
        m_rc->rcChannelsPWMChanged();
        QCOMPARE(m_rc->getRCCalibratedMinValues(0), int(SimRadio::lowEnd(1)));
        QCOMPARE(m_rc->getRCCalibratedMaxValues(0), int(SimRadio::highEnd(1)));
        QCOMPARE(writesAfter(3 * channels).first(),
                 qMakePair(QStringLiteral("RC1_MIN"), float(SimRadio::lowEnd(1))));
    }

    // Only the channels the receiver reports are written, at most 17.
    void writesReceivedChannels_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("written");
        QTest::newRow("8-channel receiver") << 8 << 8;
        QTest::newRow("17-channel receiver") << 17 << 17;
        QTest::newRow("18-channel receiver: RC18 never") << 18 << 17;
        QTest::newRow("no receiver") << 0 << 0;
    }
    void writesReceivedChannels()
    {
        QFETCH(int, count);
        QFETCH(int, written);
        QVERIFY(sendFrames({filled(count, 1500)}, count));
        m_rc->saveRCCalCurrentValues();
        QVERIFY(sendFrames({filled(count, 1000), filled(count, 2000), filled(count, 1510)}, count));
        m_rc->setRCCalibratedPWMTrimValues();
        QSignalSpy perChannel(m_rc, &RCCalibrationController::rcCalibrationController);
        m_rc->writeRCCalibratedPWMValues();
        QCOMPARE(perChannel.count(), written);
        Writes expected;
        for (int k = 1; k <= written; ++k)
            expected << qMakePair(QStringLiteral("RC%1_MIN").arg(k), 1000.0f)
                     << qMakePair(QStringLiteral("RC%1_MAX").arg(k), 2000.0f)
                     << qMakePair(QStringLiteral("RC%1_TRIM").arg(k), 1510.0f);
        QCOMPARE(writesAfter(3 * written), expected);
        // The vehicle's echo agrees with the table.
        if (written > 0)
            QTRY_COMPARE(table(QStringLiteral("RC%1_MAX").arg(written)), 2000.0f);
    }

    // What was not measured is not written: a channel that only ever held
    // the unset 875, a silent one, and one whose lowest position was the
    // unset 875 keep the vehicle's values; the trim lies inside the travel.
    void unmeasuredNotWritten()
    {
        const int count = 17;
        Pwm start = filled(count, 1500), low = filled(count, 1100), high = filled(count, 1900),
            trim = filled(count, 1500);
        // Channel 15: never anything but 875.
        start[14] = low[14] = high[14] = trim[14] = 875;
        // Channel 16: silent.
        start[15] = low[15] = high[15] = trim[15] = 0;
        // Channel 17: its lowest position is the unset 875.
        start[16] = 875;
        low[16] = 1000;
        high[16] = 1800;
        trim[16] = 1000;
        QVERIFY(sendFrames({start}, count));
        m_rc->saveRCCalCurrentValues();
        QVERIFY(sendFrames({low, high, trim}, count));
        m_rc->setRCCalibratedPWMTrimValues();
        QCOMPARE(m_rc->unmovedChannels(), (QVariantList{15, 16, 17}));
        QCOMPARE(m_rc->unmovedSticks(), QVariantList());
        QCOMPARE(m_rc->writeRCCalibratedPWMValues(), 14);
        const Writes got = writesAfter(42);
        QCOMPARE(got.size(), 42);
        QCOMPARE(got.mid(6, 3), (Writes{{"RC3_MIN", 1100}, {"RC3_MAX", 1900}, {"RC3_TRIM", 1500}}));
        QCOMPARE(got.last(), qMakePair(QStringLiteral("RC14_TRIM"), 1500.0f));
        for (const auto &w : got)
            QVERIFY2(!w.first.startsWith(QLatin1String("RC15_")) && !w.first.startsWith(QLatin1String("RC16_"))
                         && !w.first.startsWith(QLatin1String("RC17_")),
                     qPrintable(w.first));
    }

    // Sticks left alone (a receiver streaming the same values, or sticks
    // moved less than a stick's travel): nothing at all is written, and the
    // channels that did not move are named; with the sticks moved, a switch
    // left alone keeps the vehicle's values.
    void noTravelWritesNothing_data()
    {
        QTest::addColumn<Pwm>("low");
        QTest::addColumn<Pwm>("high");
        QTest::addColumn<QVariantList>("unmovedSticks");
        QTest::addColumn<QVariantList>("unmoved");
        QTest::addColumn<int>("written");
        const int n = 8;
        QTest::newRow("constant 1510") << filled(n, 1510) << filled(n, 1510) << QVariantList{1, 2, 3, 4}
                                      << QVariantList{1, 2, 3, 4, 5, 6, 7, 8} << 0;
        QTest::newRow("jitter") << filled(n, 1505) << filled(n, 1515) << QVariantList{1, 2, 3, 4}
                                << QVariantList{1, 2, 3, 4, 5, 6, 7, 8} << 0;
        Pwm low = filled(n, 1510), high = filled(n, 1510);
        for (int i = 0; i < 3; ++i) {
            low[i] = 1000;
            high[i] = 2000;
        }
        QTest::newRow("yaw left alone") << low << high << QVariantList{4} << QVariantList{4, 5, 6, 7, 8} << 0;
        low[3] = 1000;
        high[3] = 2000;
        QTest::newRow("switches left alone") << low << high << QVariantList() << QVariantList{5, 6, 7, 8} << 4;
        Pwm justShort = filled(n, 1300), justLong = filled(n, 1300);
        for (int i = 0; i < n; ++i)
            justLong[i] = uint16_t(1300 + RCCalibrationController::kMinStickTravelPwm);
        justShort = justLong;
        for (int i = 0; i < 4; ++i)
            justShort[i] = uint16_t(justLong[i] - 1);
        QTest::newRow("a pwm short of the least travel")
            << filled(n, 1300) << justShort << QVariantList{1, 2, 3, 4} << QVariantList{1, 2, 3, 4} << 0;
        QTest::newRow("the least travel") << filled(n, 1300) << justLong << QVariantList() << QVariantList() << 8;
    }
    void noTravelWritesNothing()
    {
        QFETCH(Pwm, low);
        QFETCH(Pwm, high);
        QFETCH(QVariantList, unmovedSticks);
        QFETCH(QVariantList, unmoved);
        QFETCH(int, written);
        const int n = 8;
        QList<float> before;
        for (int k = 1; k <= n; ++k)
            before << table(QStringLiteral("RC%1_MIN").arg(k));
        QVERIFY(sendFrames({filled(n, 1510)}, n));
        m_rc->saveRCCalCurrentValues();
        QVERIFY(sendFrames({low, high, filled(n, 1510)}, n));
        m_rc->setRCCalibratedPWMTrimValues();
        QCOMPARE(m_rc->unmovedSticks(), unmovedSticks);
        QCOMPARE(m_rc->unmovedChannels(), unmoved);
        QSignalSpy perChannel(m_rc, &RCCalibrationController::rcCalibrationController);
        QCOMPARE(m_rc->writeRCCalibratedPWMValues(), written);
        QCOMPARE(perChannel.count(), written);
        const Writes got = writesAfter(3 * written);
        QCOMPARE(got.size(), 3 * written);
        // The vehicle keeps its calibration of every channel not written.
        for (const QVariant &k : unmoved)
            QCOMPARE(table(QStringLiteral("RC%1_MIN").arg(k.toInt())), before.at(k.toInt() - 1));
        for (const auto &w : got)
            QVERIFY2(!unmoved.contains(w.first.mid(2, w.first.indexOf(QLatin1Char('_')) - 2).toInt()),
                     qPrintable(w.first));
    }

    // A run started right after the last one ended (its input forgotten,
    // no RC_CHANNELS since): the first frames set the ends, no 0 sticks.
    void captureAfterAnEndedRun()
    {
        QVERIFY(sendFrames({filled(8, 1500)}, 8));
        m_rc->saveRCCalCurrentValues();
        m_rc->forgetCapture();
        m_rc->saveRCCalCurrentValues();
        QVERIFY(sendFrames({filled(8, 1100), filled(8, 1900), filled(8, 1500)}, 8));
        QCOMPARE(m_rc->getRCCalibratedMinValues(0), 1100);
        QCOMPARE(m_rc->getRCCalibratedMaxValues(0), 1900);
        QCOMPARE(m_rc->unmovedChannels(), QVariantList());
        m_rc->forgetCapture();
    }

    void calibratedValueIndexes()
    {
        QVERIFY(sendFrames({filled(8, 1500)}, 8));
        m_rc->saveRCCalCurrentValues();
        m_rc->writeRCCalibratedPWMValues();
        // Index 8 is channel 9: not above the count of 8, so its value shows.
        QCOMPARE(m_rc->getRCCalibratedMinValues(8), 0);
        QCOMPARE(m_rc->getRCCalibratedMinValues(7), 1500);
        QCOMPARE(m_rc->getRCCalibratedMaxValues(9), 0);
        QCOMPARE(m_rc->getRCCalibratedMaxValues(-1), 0);
        QCOMPARE(m_rc->getRCCalibratedMaxValues(18), 0);
    }

    void attitudeChannels()
    {
        m_rc->setRCAttitudeChannels(2, 0, 1, 3);
        QCOMPARE(writesAfter(4), (Writes{{"RCMAP_THROTTLE", 3}, {"RCMAP_ROLL", 1}, {"RCMAP_PITCH", 2}, {"RCMAP_YAW", 4}}));
        QCOMPARE(m_rc->getRCThrottleChannels(), 3);
        QCOMPARE(m_rc->getRCRollChannel(), 1);
        QCOMPARE(m_rc->getRCPitchChannel(), 2);
        QCOMPARE(m_rc->getRCYawChannel(), 4);
    }

    void setupCheck_data()
    {
        using Values = QList<QPair<QString, float>>;
        QTest::addColumn<int>("count");
        QTest::addColumn<Values>("values");
        QTest::addColumn<bool>("needed");
        QTest::addColumn<bool>("known");
        // No RC_CHANNELS with channels: nothing to judge, no "required".
        QTest::newRow("nothing received") << 0 << Values{} << false << false;
        QTest::newRow("all in range") << 4 << Values{} << false << true;
        QTest::newRow("range ends") << 2 << Values{{"RC1_MIN", 800}, {"RC1_MAX", 2200}, {"RC2_MIN", 1300}, {"RC2_MAX", 1700}} << false << true;
        QTest::newRow("1300.9 truncated") << 1 << Values{{"RC1_MIN", 1300.9f}} << false << true;
        QTest::newRow("a minimum out only") << 4 << Values{{"RC1_MIN", 700}} << false << true;
        QTest::newRow("a maximum out only") << 4 << Values{{"RC3_MAX", 2300}} << false << true;
        QTest::newRow("minimum and maximum out") << 4 << Values{{"RC1_MIN", 1301}, {"RC4_MAX", 1699}} << true << true;
        QTest::newRow("out beyond the count") << 2 << Values{{"RC3_MIN", 0}, {"RC3_MAX", 0}} << false << true;
        // RC18 is a name the vehicle never reported: not judged (no made-up 0).
        QTest::newRow("channel the vehicle lacks") << 18 << Values{} << false << true;
        // A value written and not yet echoed is not the vehicle's.
        QTest::newRow("unconfirmed table values") << 4 << Values{{"~RC1_MIN", 1400}, {"~RC1_MAX", 1600}} << false << true;
    }
    void setupCheck()
    {
        using Values = QList<QPair<QString, float>>;
        QFETCH(int, count);
        QFETCH(Values, values);
        QFETCH(bool, needed);
        QFETCH(bool, known);
        QCOMPARE(table(QStringLiteral("RC18_MIN")), -1.0f);
        // The vehicle's own word, reset for every row.
        for (int k = 1; k <= 17; ++k) {
            QVERIFY(vehicleSays(QStringLiteral("RC%1_MIN").arg(k), 1000));
            QVERIFY(vehicleSays(QStringLiteral("RC%1_MAX").arg(k), 2000));
        }
        ReadDatabase tables;
        for (const auto &v : values) {
            if (v.first.startsWith(QLatin1Char('~')))
                tables.updateValueInDatabase(v.first.mid(1), v.second);
            else
                QVERIFY(vehicleSays(v.first, v.second));
        }
        QVERIFY(sendFrames({filled(count, 1500)}, count));
        QCOMPARE(m_rc->rcSetupNeeded(), needed);
        QCOMPARE(m_rc->rcSetupKnown(), known);
    }

    // The override sets only the channels asked for; the others carry the
    // "ignore" value, so the pilot's sticks stay live.
    void overrideFrame_data()
    {
        QTest::addColumn<QList<int>>("set");
        QTest::addColumn<Pwm>("expected");
        QTest::addColumn<int>("length");
        Pwm ignore(18, 0);
        for (int i = 0; i < 8; ++i)
            ignore[i] = UINT16_MAX;
        Pwm gimbal = ignore;
        gimbal[8] = 1208;
        gimbal[9] = 1209;
        Pwm first = ignore;
        first[0] = 1200;
        QTest::newRow("nothing set") << QList<int>{} << ignore << 18;
        QTest::newRow("gimbal on 9 and 10") << QList<int>{9, 10} << gimbal << 22;
        QTest::newRow("channel 1") << QList<int>{1} << first << 18;
    }
    void overrideFrame()
    {
        QFETCH(QList<int>, set);
        QFETCH(Pwm, expected);
        QFETCH(int, length);
        uint16_t values[18];
        for (int i = 0; i < 18; ++i)
            values[i] = uint16_t(1200 + i);
        QCOMPARE(int(MAVLINK_MSG_ID_RC_CHANNELS_OVERRIDE_CRC), 124);
        // The frame's layout and number, frame by frame: the stream's proof
        // (its identity questions numbered before it) is the identity
        // suites' to check.
        m_link->setProvesBeforeActing(false);
        struct Restore
        {
            MySerialPort *link;
            ~Restore() { link->setProvesBeforeActing(true); }
        } restore {m_link};
        // A vehicle in doubt (the suite's earlier cases) hears its identity
        // questions first: the frame is numbered once it is known again.
        QTRY_VERIFY_WITH_TIMEOUT(!m_link->vehicleIdentifying(), caltest::kWait);
        const uint8_t seq = m_link->nextOutboundSequence();
        m_rc->setRCPWMChannelValueFromSlider(values, set);
        m_link->writeHeartbeat();
        QTRY_VERIFY_WITH_TIMEOUT(!m_sim->receivedOf(MAVLINK_MSG_ID_HEARTBEAT).isEmpty(), caltest::kWait);
        const QList<SimVehicle::Received> frames = m_sim->receivedOf(MAVLINK_MSG_ID_RC_CHANNELS_OVERRIDE);
        QCOMPARE(frames.size(), 1);
        const mavlink_message_t &m = frames.first().msg;
        QVERIFY(frames.first().mavlink2);
        QCOMPARE(m.msgid, 70u);
        QCOMPARE(int(m.len), length);
        QCOMPARE(m.seq, seq);
        // One counter for the station's identity: the heartbeat comes next.
        QCOMPARE(m_sim->receivedOf(MAVLINK_MSG_ID_HEARTBEAT).first().msg.seq, uint8_t(seq + 1));
        QCOMPARE(m.sysid, MySerialPort::getMavlinkSystemIDValue());
        QCOMPARE(m.compid, MySerialPort::getMavlinkComponentID());
        mavlink_rc_channels_override_t o;
        mavlink_msg_rc_channels_override_decode(&m, &o);
        QCOMPARE(int(o.target_system), 1);
        QCOMPARE(int(o.target_component), 1);
        const Pwm got {o.chan1_raw,  o.chan2_raw,  o.chan3_raw,  o.chan4_raw,  o.chan5_raw,
                       o.chan6_raw,  o.chan7_raw,  o.chan8_raw,  o.chan9_raw,  o.chan10_raw,
                       o.chan11_raw, o.chan12_raw, o.chan13_raw, o.chan14_raw, o.chan15_raw,
                       o.chan16_raw, o.chan17_raw, o.chan18_raw};
        QCOMPARE(got, expected);
    }

    // The dispatcher picks the roll PWM from the channel RCMAP_ROLL names,
    // any of the 18; a map to no channel (0) shows no figure.
    void attitudePwm_data()
    {
        QTest::addColumn<float>("rollMap");
        QTest::addColumn<int>("rollPwm");
        QTest::newRow("RCMAP_ROLL 3") << 3.0f << 1603;
        QTest::newRow("RCMAP_ROLL 9") << 9.0f << 1609;
        QTest::newRow("RCMAP_ROLL 0") << 0.0f << int(UIUpdater::kNoPwm);
    }
    void attitudePwm()
    {
        QFETCH(float, rollMap);
        QFETCH(int, rollPwm);
        QVERIFY(vehicleSays(QStringLiteral("RCMAP_ROLL"), 1));
        Pwm before(18, 0), after(18, 0);
        for (int i = 0; i < 18; ++i) {
            before[i] = uint16_t(1101 + i);
            after[i] = uint16_t(1601 + i);
        }
        QVERIFY(sendFrames({before}, 18));
        QCOMPARE(UIUpdater::getInstance()->getRCRollPWMValue(), 1101);
        QVERIFY(vehicleSays(QStringLiteral("RCMAP_ROLL"), rollMap));
        QVERIFY(sendFrames({after}, 18));
        QCOMPARE(m_rc->getRCRollChannel(), int(rollMap));
        QCOMPARE(UIUpdater::getInstance()->getRCRollPWMValue(), rollPwm);
        QCOMPARE(UIUpdater::getInstance()->getRCThrottlePWMValue(), 1603);
        QCOMPARE(m_rc->getRCChannelValueAtIndex(17), 1618);
        QCOMPARE(m_rc->getChannel8PwmValue(), 1608);
    }

    void inputSettings()
    {
        RCCalibrationSettings *s = RCCalibrationSettings::instance();
        s->setRCSafetyEnable(1);
        s->setRSSIType(2);
        s->setRSSIChannel(16);
        s->setRSSIPWMLowValue(1000);
        s->setRSSIPWMHighValue(2000);
        m_rc->setRCFailsafeTrigger(7);
        m_rc->setRCThresDeadZone(120);
        QCOMPARE(writesAfter(7), (Writes{{"PILOT_THR_BHV", 1}, {"RSSI_TYPE", 2}, {"RSSI_CHANNEL", 16},
                                         {"RSSI_CHAN_LOW", 1000}, {"RSSI_CHAN_HIGH", 2000},
                                         {"FS_THR_ENABLE", 7}, {"THR_DZ", 120}}));
        QCOMPARE(s->safetyValue(), 1);
        QCOMPARE(table(QStringLiteral("RSSI_CHANNEL")), 16.0f);
    }
};

QTEST_GUILESS_MAIN(TestRcCalibration)
#include "tst_rccalibration.moc"
