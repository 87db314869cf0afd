// Parameter download against the simulated vehicle over a real TCP socket:
// order, loss, re-requests, a late index 0, a count change, duplicates, the
// vehicle's other components answering with parameters of their own, and
// whole real parameter files with and without random loss.

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "DispatchTestSupport.h"
#include "MavlinkAdapter.h"
#include "MySerialPort.h"
#include "SimVehicle.h"
#include "Wiring.h"

#include <algorithm>
#include <utility>
#include <limits>

namespace {
constexpr int kWait = 20000;

QList<SimVehicle::Param> makeParams(int count, const QString &prefix = QStringLiteral("P"))
{
    QList<SimVehicle::Param> out;
    for (int i = 0; i < count; ++i)
        out.append({prefix + QString::number(i), i * 0.5f + 0.25f, MAV_PARAM_TYPE_REAL32});
    return out;
}

enum Scenario {
    InOrder,
    OutOfOrder,
    LostIndexes,
    LateIndexZero,
    CountChange,
    Duplicates,
    LocalWriteMidway
};

enum ComponentCase {
    GimbalListDuringDownload,
    GimbalValueNamedLikeAutopilots,
    GimbalListAfterDownload,
    GimbalArmedHeartbeat
};

constexpr uint8_t kGimbal = MAV_COMP_ID_GIMBAL;
} // namespace

Q_DECLARE_METATYPE(Scenario)
Q_DECLARE_METATYPE(ComponentCase)

class TestParamDownload : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    SimVehicle *m_sim = nullptr;
    MySerialPort *m_link = nullptr;

    void sendParam(const QList<SimVehicle::Param> &set, int index)
    {
        const SimVehicle::Param &p = set.at(index);
        mavlink_param_value_t v {};
        const QByteArray name = p.name.toUtf8();
        std::memcpy(v.param_id, name.constData(), size_t(qMin(16, name.size())));
        v.param_value = p.value;
        v.param_type = p.type;
        v.param_count = uint16_t(set.size());
        v.param_index = uint16_t(index);
        SIM_SEND(*m_sim, PARAM_VALUE, v);
    }

    // The station's tables hold exactly this set, index by index.
    void verifyTables(const QList<SimVehicle::Param> &set)
    {
        QCOMPARE(m_link->paramTableSize(), set.size());
        for (int i = 0; i < set.size(); ++i) {
            QCOMPARE(m_link->paramIndexOf(set.at(i).name), i);
            // The exact float, whichever text form the table holds it in.
            bool ok = false;
            QCOMPARE(m_link->paramValueText(i).toFloat(&ok), set.at(i).value);
            QVERIFY(ok);
            QCOMPARE(m_link->paramCountText(i), QString::number(set.size()));
            QCOMPARE(m_link->paramTypeText(i), QString::number(set.at(i).type));
        }
    }

    // Both directions drained: every request the station made has reached the
    // vehicle, and every answer to it has reached the station.
    void settle()
    {
        if (!m_link->isSerialPortOpen() || !m_sim->hasPeer())
            return;
        // The rest of a list a case no longer waits for goes first: its
        // values would otherwise land in the next case.
        QTRY_VERIFY_WITH_TIMEOUT(m_sim->sendingDone(), kWait);
        m_sim->clearReceived();
        m_link->writeHeartbeat();
        QTRY_VERIFY_WITH_TIMEOUT(m_sim->receivedIds().contains(MAVLINK_MSG_ID_HEARTBEAT), kWait);
        QSignalSpy text(m_link, &MySerialPort::mavlinkStatusText);
        m_sim->sendStatusText(QStringLiteral("sync"));
        QVERIFY(text.wait(kWait));
    }

    bool download()
    {
        QSignalSpy done(m_link, &MySerialPort::paramDownloadSuccessfully);
        MavlinkAdapter::getInstance()->refreshParameters();
        return done.wait(kWait) && done.count() == 1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
        m_link = MySerialPort::getInstance();
        m_sim = dispatchtest::connectToVehicle(this, makeParams(5), kWait);
        QVERIFY(m_sim);
        verifyTables(makeParams(5));
    }

    // Each case starts with nothing of an earlier one still on its way: an
    // answer still in flight (the echo of a parameter written during a
    // download, say) would otherwise land in the next case.
    void init() { settle(); }

    void cleanup()
    {
        m_sim->setHandler(MAVLINK_MSG_ID_PARAM_REQUEST_LIST, nullptr);
        m_sim->setHandler(MAVLINK_MSG_ID_PARAM_REQUEST_READ, nullptr);
        m_sim->setRandomLoss(MAVLINK_MSG_ID_PARAM_VALUE, 0);
        m_sim->removeComponents();
        m_sim->stopHeartbeats();
        m_link->setTimeUnitMs(dispatchtest::kSlowUnitMs);
    }

    void scenarios_data()
    {
        QTest::addColumn<Scenario>("scenario");
        QTest::addColumn<int>("count");
        QTest::newRow("in order") << InOrder << 40;
        QTest::newRow("out of order") << OutOfOrder << 40;
        QTest::newRow("lost indexes re-requested") << LostIndexes << 40;
        QTest::newRow("late index 0") << LateIndexZero << 40;
        QTest::newRow("count change") << CountChange << 40;
        QTest::newRow("duplicate values") << Duplicates << 40;
        QTest::newRow("one parameter") << InOrder << 1;
        QTest::newRow("local write before its value arrives") << LocalWriteMidway << 40;
    }

    void scenarios()
    {
        QFETCH(Scenario, scenario);
        QFETCH(int, count);
        QList<SimVehicle::Param> set = makeParams(count);
        if (scenario == LocalWriteMidway)
            set[5] = {QStringLiteral("FS_VIBE_ENABLE"), 1, MAV_PARAM_TYPE_INT8};
        const QList<SimVehicle::Param> other = makeParams(count / 2, QStringLiteral("Q"));
        m_sim->setParameters(set);
        m_sim->clearReceived();

        QList<float> progress;
        connect(m_link, &MySerialPort::paramUpdated, this,
                [&] { progress.append(m_link->updateProgressBarValue()); });

        m_sim->setHandler(MAVLINK_MSG_ID_PARAM_REQUEST_LIST, [&](const mavlink_message_t &) {
            QList<int> order;
            for (int i = 0; i < set.size(); ++i)
                order.append(i);
            switch (scenario) {
            case OutOfOrder:
                std::reverse(order.begin(), order.end());
                std::swap(order[3], order[17]);
                break;
            case LostIndexes:
                order.removeAll(0);
                order.removeAll(7);
                order.removeAll(count - 1);
                break;
            case LateIndexZero:
                // Index 0 is lost in the burst; the vehicle answers its
                // re-request late, while the other values still arrive.
                order.removeAll(0);
                order.removeAll(9);
                order.insert(20, 0);
                break;
            case LocalWriteMidway: {
                // The upper half arrives first; then strong vibration makes the
                // station write the vibration failsafe, which it has not yet
                // received, into its half-filled table.
                std::reverse(order.begin(), order.end());
                for (int i = 0; i < set.size() / 2; ++i)
                    sendParam(set, order.takeFirst());
                mavlink_vibration_t v {};
                v.vibration_x = 70;
                SIM_SEND(*m_sim, VIBRATION, v);
                break;
            }
            case Duplicates:
                for (int i = 0; i < set.size(); ++i)
                    order.insert(2 * i + 1, i);
                break;
            case CountChange:
                for (int i = 0; i < set.size() / 3; ++i)
                    sendParam(set, i);
                // The vehicle now reports another set (another count).
                set = other;
                m_sim->setParameters(set);
                order.clear();
                for (int i = 0; i < set.size(); ++i)
                    order.append(i);
                break;
            default:
                break;
            }
            for (int i : order)
                sendParam(set, i);
            return true;
        });

        const bool downloaded = download();
        disconnect(m_link, &MySerialPort::paramUpdated, this, nullptr);
        QVERIFY(downloaded);
        verifyTables(set);
        QCOMPARE(m_link->updateProgressBarValue(), 1.0f);
        QCOMPARE(m_link->waitingParamCount(), 0);
        QVERIFY(!MavlinkAdapter::getInstance()->isParamRefreshRequested());

        // Progress only goes up within one download (a count change starts one).
        if (scenario != CountChange) {
            for (int i = 1; i < progress.size(); ++i)
                QVERIFY2(progress.at(i) >= progress.at(i - 1),
                         qPrintable(QStringLiteral("progress fell at %1").arg(i)));
        }
        // Only what was lost is asked for again, and it is.
        QSet<int> lost;
        if (scenario == LostIndexes)
            lost = {0, 7, count - 1};
        if (scenario == LateIndexZero)
            lost = {0, 9};
        const auto rereads = m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_REQUEST_READ);
        for (const auto &r : rereads) {
            mavlink_param_request_read_t read;
            mavlink_msg_param_request_read_decode(&r.msg, &read);
            QVERIFY2(lost.contains(read.param_index), qPrintable(QString::number(read.param_index)));
            QCOMPARE(int(read.target_component), 1);
        }
        if (scenario == InOrder || scenario == Duplicates)
            QCOMPARE(rereads.size(), 0);
        if (scenario == LostIndexes || scenario == LateIndexZero)
            QVERIFY(!rereads.isEmpty());
    }

    void componentCases_data()
    {
        QTest::addColumn<ComponentCase>("which");
        QTest::newRow("gimbal answers the list during the download") << GimbalListDuringDownload;
        QTest::newRow("gimbal value named like an autopilot one") << GimbalValueNamedLikeAutopilots;
        QTest::newRow("gimbal answers after the download") << GimbalListAfterDownload;
        QTest::newRow("gimbal heartbeat with the armed bit") << GimbalArmedHeartbeat;
    }

    // The vehicle's gimbal (component 154) has parameters of its own, another
    // count, and one name the autopilot has too. Whatever it sends, and
    // whenever, the autopilot's table, count and state stay exactly the
    // autopilot's, and the download runs once without a restart.
    void componentCases()
    {
        QFETCH(ComponentCase, which);
        const QList<SimVehicle::Param> autopilot = makeParams(40);
        QList<SimVehicle::Param> gimbal = makeParams(20, QStringLiteral("MNT_"));
        gimbal[3] = {QStringLiteral("P3"), 999, MAV_PARAM_TYPE_INT16};
        m_sim->setParameters(autopilot);
        m_sim->addComponent(kGimbal, gimbal);
        m_sim->clearReceived();
        const int armedBefore = m_link->armedFlag();
        const bool heardBefore = m_link->vehicleHeard();
        QSignalSpy done(m_link, &MySerialPort::paramDownloadSuccessfully);
        QSignalSpy updates(m_link, &MySerialPort::paramUpdated);
        QSignalSpy heartbeats(m_link, &MySerialPort::heartbeatSignal);
        QSignalSpy armed(m_link, &MySerialPort::vehicleArmed);

        switch (which) {
        case GimbalListDuringDownload:
            // A gimbal that answers list requests whatever their target: its
            // values, index 0 and its own count among them, interleave with
            // the autopilot's.
            m_sim->setAnswersEveryRequest(kGimbal, true);
            break;
        case GimbalValueNamedLikeAutopilots:
            m_sim->setHandler(MAVLINK_MSG_ID_PARAM_REQUEST_LIST, [&](const mavlink_message_t &) {
                m_sim->sendParamValueOf(kGimbal, 3);
                for (int i = 0; i < autopilot.size(); ++i)
                    sendParam(autopilot, i);
                m_sim->sendParamValueOf(kGimbal, 3);
                return true;
            });
            break;
        case GimbalArmedHeartbeat:
            m_sim->setHandler(MAVLINK_MSG_ID_PARAM_REQUEST_LIST, [&](const mavlink_message_t &) {
                for (int i = 0; i < autopilot.size(); ++i) {
                    if (i == autopilot.size() / 2)
                        m_sim->sendHeartbeatOf(kGimbal, MAV_MODE_FLAG_SAFETY_ARMED
                                                            | MAV_MODE_FLAG_MANUAL_INPUT_ENABLED
                                                            | MAV_MODE_FLAG_STABILIZE_ENABLED
                                                            | MAV_MODE_FLAG_CUSTOM_MODE_ENABLED);
                    sendParam(autopilot, i);
                }
                return true;
            });
            break;
        case GimbalListAfterDownload:
            break;
        }

        MavlinkAdapter::getInstance()->refreshParameters();
        QVERIFY(done.wait(kWait));
        if (which == GimbalListAfterDownload)
            m_sim->sendParamListOf(kGimbal);
        // Everything the vehicle sent so far has been handled.
        QSignalSpy text(m_link, &MySerialPort::mavlinkStatusText);
        m_sim->sendStatusText(QStringLiteral("sync"));
        QVERIFY(text.wait(kWait));

        QCOMPARE(done.count(), 1);
        verifyTables(autopilot);
        QCOMPARE(m_link->updateProgressBarValue(), 1.0f);
        QCOMPARE(m_link->waitingParamCount(), 0);
        QVERIFY(!MavlinkAdapter::getInstance()->isParamRefreshRequested());
        // No restart: nothing already received was asked for again.
        QVERIFY(m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_REQUEST_READ).isEmpty());
        // Only the autopilot's values reached the pages.
        QCOMPARE(updates.count(), autopilot.size());
        for (const QList<QVariant> &u : qAsConst(updates)) {
            const int index = m_link->paramIndexOf(u.at(0).toString());
            QVERIFY2(index >= 0, qPrintable(u.at(0).toString()));
            QCOMPARE(u.at(1).toFloat(), autopilot.at(index).value);
        }
        QCOMPARE(m_link->getRequestedParam(), double(autopilot.last().value));
        QCOMPARE(heartbeats.count(), 0);
        QCOMPARE(armed.count(), 0);
        QCOMPARE(m_link->armedFlag(), armedBefore);
        QCOMPARE(m_link->vehicleHeard(), heardBefore);
    }

    void realParameterFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<double>("loss");
        QTest::newRow("copter") << QStringLiteral("copter-defaults.param") << 0.0;
        QTest::newRow("copter, 5% lost") << QStringLiteral("copter-defaults.param") << 0.05;
        QTest::newRow("plane, 5% lost") << QStringLiteral("plane-defaults.param") << 0.05;
        QTest::newRow("rover, blank-separated") << QStringLiteral("rover-whitespace.parm") << 0.0;
    }

    void realParameterFiles()
    {
        QFETCH(QString, file);
        QFETCH(double, loss);
        const QString path = QStringLiteral(SKYHOLD_TESTDATA_DIR "/params/") + file;
        if (!QFile::exists(path))
            QSKIP("test data not present");
        QVERIFY(m_sim->loadParamFile(path));
        QVERIFY(m_sim->parameters().size() > 1000);
        m_sim->setRandomLoss(MAVLINK_MSG_ID_PARAM_VALUE, loss, 7);
        QVERIFY(download());
        verifyTables(m_sim->parameters());
        if (loss > 0)
            QVERIFY(m_sim->framesLost() > 0);
    }

    // A radio fade during the list at a 57,600-baud radio's rate (both
    // ways lost, the bytes the vehicle had queued included): every value
    // arrives with its value, the lost ones read back after the fade. The
    // share of the list's wire time at which the fade begins, and its length.
    void fadeDuringList_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("length");
        QTest::newRow("fade in the middle") << 1.0 / 3 << 1.0 / 3;
        QTest::newRow("fade over the list's end") << 2.0 / 3 << 2.0 / 3;
    }
    void fadeDuringList()
    {
        QFETCH(double, from);
        QFETCH(double, length);
        constexpr int kRadioBytesPerSecond = 5760;
        constexpr int kParamValueFrameBytes = 37;
        const QList<SimVehicle::Param> set = makeParams(400);
        const double wireMs = double(set.size()) * kParamValueFrameBytes * 1000 / kRadioBytesPerSecond;
        m_sim->setParameters(set);
        m_sim->setBandwidth(kRadioBytesPerSecond);
        m_sim->clearReceived();
        const int lostBefore = m_sim->fadeBytesLost();
        m_sim->fadeAfter(int(wireMs * from), int(wireMs * length));
        const bool done = download();
        m_sim->setBandwidth(0);
        QVERIFY(done);
        verifyTables(set);
        QVERIFY(m_sim->fadeBytesLost() > lostBefore);
        QVERIFY(!m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_REQUEST_READ).isEmpty());
    }

    // Whatever float the vehicle sends becomes a text that reads back as it.
    void textOfOutsideValues_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << "nan";
        QTest::newRow("infinite") << std::numeric_limits<float>::infinity() << "inf";
        QTest::newRow("minus infinite") << -std::numeric_limits<float>::infinity() << "-inf";
        QTest::newRow("beyond 64 bits") << 1e20f << "1.00000002e+20";
        QTest::newRow("largest float") << std::numeric_limits<float>::max() << "3.402823466e+38";
        QTest::newRow("within 64 bits") << 1e18f << "999999984306749440";
    }

    void textOfOutsideValues()
    {
        QFETCH(float, value);
        QFETCH(QString, text);
        QCOMPARE(MySerialPort::paramValueToText(value), text);
    }

    void requestByNameAsksByName()
    {
        m_sim->setParameters(makeParams(5));
        m_sim->clearReceived();
        QSignalSpy updated(m_link, &MySerialPort::paramUpdated);
        m_link->requestParam(QStringLiteral("P3"));
        QTRY_COMPARE_WITH_TIMEOUT(updated.count(), 1, kWait);
        QCOMPARE(updated.first().at(0).toString(), QStringLiteral("P3"));
        QCOMPARE(m_link->getRequestedParam(), double(1.75f));
        const auto reads = m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_REQUEST_READ);
        QCOMPARE(reads.size(), 1);
        mavlink_param_request_read_t r;
        mavlink_msg_param_request_read_decode(&reads.first().msg, &r);
        QCOMPARE(int(r.param_index), -1);
        QCOMPARE(QByteArray(r.param_id, int(qstrnlen(r.param_id, 16))), QByteArray("P3"));
        QCOMPARE(int(r.target_system), 1);
        QCOMPARE(int(r.target_component), 1);
    }

    void telemetryTimeoutStoredWithinRange_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("used");
        QTest::newRow("1 s") << 1 << 1;
        QTest::newRow("180 s") << 180 << 180;
        QTest::newRow("0 s") << 0 << 10;
        QTest::newRow("5000 s") << 5000 << 10;
        QTest::newRow("negative") << -3 << 10;
    }

    void telemetryTimeoutStoredWithinRange()
    {
        QFETCH(int, asked);
        QFETCH(int, used);
        // A file with its fixed elements, so that the value has its place.
        SettingsHandler::getInstance()->createDefaultGeneralSettingsData();
        m_link->setTelemTimeOut(42);
        m_link->setTelemTimeOut(asked);
        QCOMPARE(m_link->getTelemTimeOut(), used == 10 ? 42 : used);
        QFile::remove(SettingsHandler::settingsFileName());
        QCOMPARE(m_link->getTelemTimeOut(), 10);
    }

    // A connection whose vehicle never sends a parameter is reported once as a
    // link error, even when an earlier connection of the run had its
    // parameters; one that answers is left alone by the watchdog.
    void watchdogAfterOpen_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::newRow("silent vehicle") << false;
        QTest::newRow("answering vehicle") << true;
    }

    void watchdogAfterOpen()
    {
        QFETCH(bool, answers);
        m_sim->setParameters(makeParams(5));
        m_link->closeSerialPort(0);
        QCOMPARE(m_link->getSerialPortParamFlag(), 1); // from the connection before
        if (!answers)
            m_sim->setHandler(MAVLINK_MSG_ID_PARAM_REQUEST_LIST,
                              [](const mavlink_message_t &) { return true; });
        // Shortened link timers. The vehicle beats at the link's second (it
        // is asked nothing before its first heartbeat), so no telemetry
        // timeout takes the link away meanwhile.
        constexpr int unitMs = 100;
        m_link->setTimeUnitMs(unitMs);
        m_sim->startHeartbeats(unitMs);
        QSignalSpy error(m_link, &MySerialPort::commLinkError);
        QSignalSpy done(m_link, &MySerialPort::paramDownloadSuccessfully);
        m_link->openSerialPort();
        QVERIFY(m_link->isSerialPortOpen());
        if (answers) {
            QVERIFY(done.wait(kWait));
            // Several watchdog periods pass without a complaint.
            QVERIFY(!error.wait(12 * unitMs));
        } else {
            QVERIFY(error.wait(kWait));
            QVERIFY(!error.wait(12 * unitMs)); // given up, not repeated
            QCOMPARE(done.count(), 0);
            QCOMPARE(m_link->getSerialPortParamFlag(), 0);
        }
        QCOMPARE(error.count(), answers ? 0 : 1);

        m_link->setTimeUnitMs(dispatchtest::kSlowUnitMs);
        m_sim->stopHeartbeats();
        m_sim->setHandler(MAVLINK_MSG_ID_PARAM_REQUEST_LIST, nullptr);
        if (!answers) {
            QVERIFY(download());
            verifyTables(makeParams(5));
        }
    }

    // The station's own stall (the whole program held up, as on a loaded
    // machine) between the list request and the reading of its first answer
    // is no silence of the vehicle's: the watchdog of the first value runs on
    // by the stall, the list is read whole, and no link error is said. The
    // vehicle answers at once and the stall follows, so its answer waits
    // unread when the watchdog's time is over.
    void stallBeforeFirstValueIsNoBrokenLink()
    {
        const QList<SimVehicle::Param> params = makeParams(5);
        m_sim->setParameters(params);
        m_link->closeSerialPort(0);
        constexpr int unitMs = 100;
        constexpr int stallMs = 12 * unitMs; // past the watchdog's five seconds of the link
        m_link->setTimeUnitMs(unitMs);
        m_sim->startHeartbeats(unitMs);
        SimVehicle *vehicle = m_sim;
        bool stalled = false;
        m_sim->setHandler(MAVLINK_MSG_ID_PARAM_REQUEST_LIST, [&stalled, vehicle, params](const mavlink_message_t &) {
            for (int i = 0; i < params.size(); ++i) {
                mavlink_param_value_t v {};
                const QByteArray name = params.at(i).name.toLatin1();
                memcpy(v.param_id, name.constData(), size_t(qMin(name.size(), 16)));
                v.param_value = params.at(i).value;
                v.param_type = params.at(i).type;
                v.param_count = uint16_t(params.size());
                v.param_index = uint16_t(i);
                SIM_SEND(*vehicle, PARAM_VALUE, v);
            }
            if (!std::exchange(stalled, true))
                QThread::msleep(stallMs);
            return true;
        });
        QSignalSpy error(m_link, &MySerialPort::commLinkError);
        QSignalSpy done(m_link, &MySerialPort::paramDownloadSuccessfully);
        m_link->openSerialPort();
        SK_WAIT_VERIFY(!done.isEmpty(), kWait, QStringLiteral("the list after the stall"),
                       [this] { return waitreport::linkState(m_sim); });
        QVERIFY(stalled);
        QCOMPARE(error.count(), 0);
        QVERIFY(m_link->isSerialPortOpen());
        verifyTables(params);
        // A vehicle that then sends nothing is still judged by the watchdog's
        // whole length: given up on once, as before.
        m_link->closeSerialPort(0);
        m_sim->setHandler(MAVLINK_MSG_ID_PARAM_REQUEST_LIST, [](const mavlink_message_t &) { return true; });
        m_link->openSerialPort();
        QVERIFY(error.wait(kWait));
        QCOMPARE(error.count(), 1);

        m_link->setTimeUnitMs(dispatchtest::kSlowUnitMs);
        m_sim->stopHeartbeats();
        m_sim->setHandler(MAVLINK_MSG_ID_PARAM_REQUEST_LIST, nullptr);
        QVERIFY(download());
        verifyTables(params);
    }
};

QTEST_GUILESS_MAIN(TestParamDownload)
#include "tst_paramdownload.moc"
