// The receive dispatcher's handlers against the simulated vehicle over TCP:
// status-text rules on real-looking texts, battery conversions, the vibration
// failsafe, compass progress, sensors, and the sender filter on every handler
// that changes state (another system never, the vehicle's other components for
// their own telemetry, only the autopilot for the autopilot's parameters).

#include <QSignalSpy>
#include <QTest>

#include <cstring>
#include <limits>

#include "BatteryModel.h"
#include "GCSLogs.h"
#include "HandleMavlinkResponse.h"
#include "DispatchTestSupport.h"
#include "FlightModesController.h"
#include "MavlinkAdapter.h"
#include "MySerialPort.h"
#include "RCCalibrationController.h"
#include "StoredNotifications.h"
#include "SettingsHandler.h"
#include "SimVehicle.h"
#include "TESK_COMMANDER.h"
#include "UIUpdater.h"
#include "Wiring.h"

namespace {
// The bound in milliseconds on every wait in this suite; each wait ends as soon as its condition
// holds, so the bound only matters when the station never answers.
constexpr int kWait = 5000;

// The handlers the sender filter drives; each kind has its own message in sendFrom, its own
// starting value in reset and its own check in changed, so a new kind needs a case in all three
// switches.
enum Kind { BoardLine, ParamValue, BatteryStatus, Distance, RcChannels, SysStatus, NodeInfo };
} // namespace

// Lets QTest::addColumn<Kind> and QFETCH carry the enum in senderFilter's data rows.
Q_DECLARE_METATYPE(Kind)

class TestDispatch : public QObject
{
    Q_OBJECT

private:
    // The working folder enterWorkdir moves the station into; as a member it lasts as long as the
    // test object, so the station's files stay inside it until every case has run.
    QTemporaryDir m_dir;
    // Owned by this object, as it is passed as parent to connectToVehicle; initTestCase stops the
    // run when it comes back null.
    SimVehicle *m_sim = nullptr;
    MySerialPort *m_link = nullptr;

    // Waits until everything the vehicle sent before has been handled.
    void sync()
    {
        // The spy exists before the text goes out so its arrival cannot be missed; the messages
        // come in order over the one TCP link, so the "sync" text being handled means every
        // earlier message was handled before it.
        QSignalSpy text(m_link, &MySerialPort::mavlinkStatusText);
        const uint8_t sys = 1;
        // Sent as system 1, component 1, whatever ids an earlier step left set, so the text comes
        // from the vehicle's autopilot.
        m_sim->setIds(sys, 1);
        m_sim->sendStatusText(QStringLiteral("sync"));
        // QVERIFY returns from sync alone when the text never arrives; the calling case runs on
        // with QTest already holding the failure.
        QVERIFY(text.wait(kWait));
    }

    // Sends one message of the kind from the given system and component, each carrying a value
    // that differs from what reset left, so changed can tell whether the station took it.
    void sendFrom(uint8_t sys, uint8_t comp, Kind kind)
    {
        m_sim->setIds(sys, comp);
        switch (kind) {
        case BoardLine:
            // A board name followed by three hex groups, the form statusTexts shows becoming a
            // drone id and serial number.
            m_sim->sendStatusText(QStringLiteral("CubeOrange 00AA0011 22BB3344 55CC6677"));
            break;
        case ParamValue: {
            mavlink_param_value_t v {};
            // Eight bytes with no terminator; the zeroed struct leaves the rest of the
            // sixteen-byte name field at zero.
            std::memcpy(v.param_id, "FILTER_X", 8);
            v.param_value = 7;
            v.param_count = 1;
            // The same index the announce helper in channelMapsFromParameters uses for a value the
            // vehicle reports on its own.
            v.param_index = 65535;
            SIM_SEND(*m_sim, PARAM_VALUE, v);
            break;
        }
        case BatteryStatus:
            // Battery 0 with two cells; 3100 hundredths of a degree is the 31.0 that changed looks
            // for, as -1050 becomes -10.5 in batteries.
            m_sim->sendBatteryStatus(0, {3900, 3900}, 500, 50, 3100);
            break;
        case Distance: {
            mavlink_distance_sensor_t d {};
            // 700 centimetres, which the station shows as 7.0 metres.
            d.current_distance = 700;
            d.orientation = MAV_SENSOR_ROTATION_NONE;
            SIM_SEND(*m_sim, DISTANCE_SENSOR, d);
            break;
        }
        case RcChannels: {
            mavlink_rc_channels_t rc {};
            rc.chan1_raw = 1999;
            rc.chancount = 8;
            // 255 is MAVLink's value for an unknown signal strength, so only channel 1's 1999 is
            // checked.
            rc.rssi = 255;
            SIM_SEND(*m_sim, RC_CHANNELS, rc);
            break;
        }
        case SysStatus: {
            mavlink_sys_status_t s {};
            // Millivolts: 12600 is the 12.6 volts changed compares against.
            s.voltage_battery = 12600;
            s.battery_remaining = 80;
            SIM_SEND(*m_sim, SYS_STATUS, s);
            break;
        }
        case NodeInfo: {
            mavlink_uavcan_node_info_t n {};
            std::memcpy(n.name, "gps", 3);
            // Copied without terminators into the zeroed struct; with the name "gps" the id is
            // kept as "777" with no prefix.
            std::memcpy(n.node_id, "777", 3);
            SIM_SEND(*m_sim, UAVCAN_NODE_INFO, n);
            break;
        }
        }
        // Later sends, sync's among them, come from the autopilot again.
        m_sim->setIds(1, 1);
    }

    // Puts each kind's target back to a value its message does not carry, so changed is false
    // until the station takes a message.
    void reset(Kind kind)
    {
        switch (kind) {
        case BoardLine: m_link->setDroneIdProperty(QStringLiteral("BEFORE")); break;
        case ParamValue: m_link->updateParamValue(QStringLiteral("FILTER_X"), 1); break;
        case BatteryStatus: m_link->vehicle().figures().setBatteryTemp(0); break;
        case Distance: m_link->vehicle().figures().setObsDist(0); break;
        // Clears all eighteen channels from a temporary array, which lives until the end of this
        // statement.
        case RcChannels: UIUpdater::getInstance()->setRCPWMChannelData(std::array<uint16_t, 18>{}.data()); break;
        case SysStatus: m_link->vehicle().figures().setBatteryVoltage(0); break;
        // Empties both GPS ids, as propertyWrites checks.
        case NodeInfo: m_link->resetGps(); break;
        }
    }

    // Compares with exactly what sendFrom sent after the station's conversions: 3100 becomes 31.0,
    // 700 becomes 7.0 and 12600 becomes 12.6.
    bool changed(Kind kind)
    {
        switch (kind) {
        case BoardLine: return m_link->droneIdProperty() != QLatin1String("BEFORE");
        case ParamValue:
            // The value is read back as the station's text for it, so the 7 sent must show as "7".
            return m_link->paramValueText(m_link->paramIndexOf(QStringLiteral("FILTER_X")))
                   == QLatin1String("7");
        case BatteryStatus: return m_link->batteryTemp() == 31.0;
        case Distance: return m_link->obsDist() == 7.0f;
        case RcChannels: return UIUpdater::getInstance()->getRCPWMChanDataToUpdater()[0] == 1999;
        case SysStatus: return m_link->batteryVoltage() == 12.6;
        case NodeInfo: return m_link->gps1Id() == QLatin1String("777");
        }
        // Reached only for a value outside the enum, as every kind returns from the switch above.
        return false;
    }

private slots:

    // Runs once before the cases: the working folder first, so nothing the station writes lands
    // elsewhere, then the hooks, then the connection that every case shares.
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
        GCSLogs::instance()->setOEMFlag(0);
        m_link = MySerialPort::getInstance();
        m_sim = dispatchtest::connectToVehicle(
            this, {{QStringLiteral("FS_VIBE_ENABLE"), 0, MAV_PARAM_TYPE_INT8}}, kWait);
        QVERIFY(m_sim);
        // What the list's arrival sends (the clock) waits for the vehicle's
        // proof: its question answered before the cases begin.
        QVERIFY(dispatchtest::drain(m_sim, kWait));
    }

    // A status text from the vehicle becomes one "Warnings" notification.
    void statusTextStoredAsWarning()
    {
        // Counts only the stored rows whose text is "Hello", so notifications left by other cases
        // do not count.
        const auto hellos = [] {
            QList<FlightNotificationRow> found;
            for (const FlightNotificationRow &r : storedNotifications())
                if (r.text == QLatin1String("Hello"))
                    found.append(r);
            return found;
        };
        // A "Hello" stored before the text is sent would make the count of one below meaningless.
        QVERIFY(hellos().isEmpty());
        HandleMavlinkResponse::getInstance(); // the warnings' receiver, as the station makes it
        m_sim->sendStatusText(QStringLiteral("Hello"));
        // QTRY_COMPARE polls for up to five seconds while the event loop runs, which is long
        // enough for the text to cross the link and be stored.
        QTRY_COMPARE(hellos().size(), 1);
        QCOMPARE(hellos().first().flightType, QStringLiteral("Warnings"));
        // Its drone once the vehicle's answers prove who said it.
        QTRY_COMPARE(hellos().first().droneId, m_link->droneIdProperty());
    }

    // Each row is one status text and what it should leave; "BEFORE", "SN0" and "NA" are the
    // values statusTexts sets first, so a row naming them expects that field left untouched.
    void statusTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("droneId");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("fmuv");
        QTest::addColumn<int>("backup");
        QTest::addColumn<QString>("signal");
        // The drone id the vehicle's reply gave on this link before the text;
        // empty: nothing learned (the id was set outright).
        QTest::addColumn<QString>("vehicleIdFirst");
        const QString none = QStringLiteral("BEFORE");
        const QString sn = QStringLiteral("SN0");
        const QString na = QStringLiteral("NA");
        // The backup percentage changes only with a backup progress text.
        const int kUnchanged = -1;
        // The three groups joined make the 24-character drone id and serial number.
        QTest::newRow("board line") << "CubeOrange 004E0031 3137510A 39393638"
                                    << "004E00313137510A39393638" << "004E00313137510A39393638" << na << kUnchanged << "droneIdReceived" << "";
        // One group gives the serial number but an empty drone id, while droneIdReceived is still
        // sent.
        QTest::newRow("board line, one group") << "fmuv3 0123ABCD" << "" << "0123ABCD" << na << kUnchanged << "droneIdReceived" << "";
        QTest::newRow("ordinary text with a board name") << "Hitting the edge of the fence" << none << sn << na << kUnchanged << "" << "";
        QTest::newRow("ordinary text with a short name") << "Global position ok" << none << sn << na << kUnchanged << "" << "";
        QTest::newRow("board name, then words") << "CubeOrange booting now" << none << sn << na << kUnchanged << "" << "";
        QTest::newRow("prearm failure") << "PreArm: Compass not calibrated" << none << sn << na << kUnchanged << "" << "";
        QTest::newRow("calibration text") << "Mag(0) good orientation: 0 ROTATION_NONE" << none << sn << na << kUnchanged << "" << "";
        // Starts like a board line but is expected to change nothing.
        QTest::newRow("desk line refused") << "Dk 12 34" << none << sn << na << kUnchanged << "" << "";
        QTest::newRow("firmware version") << "Tillwin v2.3.1_beta" << none << sn << "2.3.1" << kUnchanged << "" << "";
        QTest::newRow("stock banner's version") << "ArduCopter V4.5.7 (2a3dc4b7)" << none << sn << "4.5.7" << kUnchanged << "" << "";
        QTest::newRow("stock banner without a version") << "Frame: QUAD/X" << none << sn << na << kUnchanged << "" << "";
        // 45.9 is cut to 45.
        QTest::newRow("backup progress") << "backup finished : 45.9" << none << sn << na << 45 << "" << "";
        // 100.0 sets 100 and also sends backupComplete.
        QTest::newRow("backup complete") << "backup finished :100.0" << none << sn << na << 100 << "backupComplete" << "";
        QTest::newRow("backup not a number") << "backup finished : abc" << none << sn << na << kUnchanged << "" << "";
        // A number too large for an int, like nan below, leaves the percentage as it was.
        QTest::newRow("backup beyond an int") << "backup finished : 1e300" << none << sn << na << kUnchanged << "" << "";
        QTest::newRow("backup not a finite number") << "backup finished : nan" << none << sn << na << kUnchanged << "" << "";
        QTest::newRow("backup failed") << "backup failed at block 3" << none << sn << na << kUnchanged << "backUpFailed" << "";
        // Matching is case-sensitive here: "Backup failed" sends no signal.
        QTest::newRow("capital Backup") << "Backup failed" << none << sn << na << kUnchanged << "" << "";
        QTest::newRow("fram") << "FRAM write finished" << none << sn << na << kUnchanged << "framFinish" << "";
        // The vehicle named the drone: a banner after it names no second one
        // (its serial number is still the board's).
        QTest::newRow("board line after the vehicle's id") << "CubeOrange 004E0031 3137510A 39393638"
            << "VEH-1" << "004E00313137510A39393638" << na << kUnchanged << "" << "VEH-1";
        QTest::newRow("board line, one group, after the vehicle's id") << "fmuv3 0123ABCD"
            << "VEH-1" << "0123ABCD" << na << kUnchanged << "" << "VEH-1";
        // Fills MAVLink's fifty-character text field with no terminator; the text must still come
        // back whole.
        QTest::newRow("fifty characters") << QString(50, QLatin1Char('x')) << none << sn << na << kUnchanged << "" << "";
    }

    // Sets known starting values, optionally lets the vehicle name the drone first, sends one
    // text, then checks each field and counts each signal against the row.
    void statusTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, droneId);
        QFETCH(QString, serial);
        QFETCH(QString, fmuv);
        QFETCH(int, backup);
        QFETCH(QString, signal);
        QFETCH(QString, vehicleIdFirst);
        // Every row starts from the same drone id, since an earlier row may have changed it.
        m_link->setDroneIdProperty(QStringLiteral("BEFORE"));
        if (!vehicleIdFirst.isEmpty()) {
            TESK_COMMANDER::instance(); // the channel's reader, as the station makes it
            mavlink_commander_command_t reply {};
            // The reply a drone id question gets on the command channel, sent here unasked.
            reply.command = TESK_COMMANDER::kCmdDroneId;
            const QByteArray id = vehicleIdFirst.toLatin1();
            // The zeroed struct ends the id with a terminator, as the ids used are shorter than
            // the field.
            std::memcpy(reply.data, id.constData(), size_t(id.size()));
            SIM_SEND(*m_sim, COMMANDER_COMMAND, reply);
            // The text is sent only after the station has taken the vehicle's id, so the row
            // checks what a banner does after it.
            QTRY_COMPARE_WITH_TIMEOUT(m_link->droneIdProperty(), vehicleIdFirst, kWait);
        }
        // Read before the text, to check that a text naming no drone leaves the stored drone id as
        // it was.
        const QString settingBefore = SettingsHandler::getInstance()->getDroneID();
        m_link->setSerialNumProperty(QStringLiteral("SN0"));
        m_link->setFmuvProperty(QStringLiteral("NA"));
        QSignalSpy texts(m_link, &MySerialPort::mavlinkStatusText);
        QSignalSpy droneIds(m_link, &MySerialPort::droneIdReceived);
        QSignalSpy commanderIds(TESK_COMMANDER::instance(), &TESK_COMMANDER::droneIdReceived);
        QSignalSpy complete(m_link, &MySerialPort::backupComplete);
        QSignalSpy failed(m_link, &MySerialPort::backUpFailed);
        QSignalSpy fram(m_link, &MySerialPort::framFinish);
        QSignalSpy progress(m_link, &MySerialPort::progressChanged);
        // Read before the text: a row expecting no change compares with this.
        const int backupBefore = m_link->backupPercentage();

        m_sim->sendStatusText(text);
        QVERIFY(texts.wait(kWait));
        // The signal carries severity 6, MAVLink's INFO, and the text exactly as sent.
        QCOMPARE(texts.first().at(0).toInt(), 6);
        QCOMPARE(texts.first().at(1).toString(), text);
        QCOMPARE(m_link->droneIdProperty(), droneId);
        QCOMPARE(m_link->serialNumProperty(), serial);
        QCOMPARE(m_link->fmuvProperty(), fmuv);
        // For example, -1 expects backupBefore unchanged, and 45 expects 45.
        const int backupAfter = backup < 0 ? backupBefore : backup;
        QCOMPARE(m_link->backupPercentage(), backupAfter);
        // progressChanged comes once, and only when the percentage really moved, so a row ending
        // on the value already held expects none.
        QCOMPARE(progress.count(), backupAfter != backupBefore ? 1 : 0);
        QCOMPARE(droneIds.count(), signal == QLatin1String("droneIdReceived") ? 1 : 0);
        // A drone id named by a status text is announced by the link and by the command channel's
        // reader alike.
        QCOMPARE(commanderIds.count(), droneIds.count());
        QCOMPARE(complete.count(), signal == QLatin1String("backupComplete") ? 1 : 0);
        QCOMPARE(failed.count(), signal == QLatin1String("backUpFailed") ? 1 : 0);
        QCOMPARE(fram.count(), signal == QLatin1String("framFinish") ? 1 : 0);
        // Only a non-empty id is stored in the settings: the one-group line announces an empty id
        // and is not checked here.
        if (droneIds.count() == 1 && !droneId.isEmpty())
            QCOMPARE(SettingsHandler::getInstance()->getDroneID(), droneId);
        if (droneIds.count() == 0)
            QCOMPARE(SettingsHandler::getInstance()->getDroneID(), settingBefore);
    }

    // versionFromStatusText reads the version from a text that begins with the "Tillwin" word.
    void versionFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("version");
        QTest::newRow("beta") << "Tillwin v1.2.3_beta" << "1.2.3";
        // Two blanks before the "v" still yield the version.
        QTest::newRow("two blanks") << "Tillwin  v2" << "2";
        // A stock banner lacks that word and gives "", although versionFromStockBanner reads such
        // a banner.
        QTest::newRow("no product word") << "ArduCopter V4.5.1" << "";
    }

    // The maker's own text wins over a stock banner that comes after it; a
    // version-less AUTOPILOT_VERSION leaves the banner's version standing.
    void stockBannerFillsInOnly()
    {
        // Starts from "NA" so the version seen afterwards can only come from the two texts.
        m_link->setFmuvProperty(QStringLiteral("NA"));
        QSignalSpy texts(m_link, &MySerialPort::mavlinkStatusText);
        m_sim->sendStatusText(QStringLiteral("Tillwin v2.3.1_beta"));
        m_sim->sendStatusText(QStringLiteral("ArduCopter V4.5.7 (2a3dc4b7)"));
        QTRY_COMPARE_WITH_TIMEOUT(texts.count(), 2, kWait);
        // The stock banner arrived second, yet the maker's 2.3.1 stays.
        QCOMPARE(m_link->fmuvProperty(), QStringLiteral("2.3.1"));
        // The banner parser by itself still reads the version, so the banner was left out by rule,
        // not because it could not be read.
        QCOMPARE(MySerialPort::versionFromStockBanner(QStringLiteral("ArduPlane V4.4.0 (x)")), QStringLiteral("4.4.0"));
    }

    // A vehicle that names its firmware only in AUTOPILOT_VERSION (PX4 sends
    // no banner) shows that version; a banner's own text wins over it.
    void autopilotVersionFillsInOnly()
    {
        // Starts from "NA" so the version seen can only come from AUTOPILOT_VERSION.
        m_link->setFmuvProperty(QStringLiteral("NA"));
        QSignalSpy versions(m_link, &MySerialPort::firmwareVersionReceived);
        m_sim->sendAutopilotVersion(MAV_PROTOCOL_CAPABILITY_MAVLINK2);
        // The simulated vehicle's AUTOPILOT_VERSION names 1.14.0.
        QTRY_COMPARE_WITH_TIMEOUT(m_link->fmuvProperty(), QStringLiteral("1.14.0"), kWait);
        QSignalSpy texts(m_link, &MySerialPort::mavlinkStatusText);
        m_sim->sendStatusText(QStringLiteral("ArduCopter V4.5.7 (2a3dc4b7)"));
        QVERIFY(texts.wait(kWait));
        // A banner replaces the version that AUTOPILOT_VERSION gave.
        QCOMPARE(m_link->fmuvProperty(), QStringLiteral("4.5.7"));
        const int before = versions.count();
        m_sim->sendAutopilotVersion(MAV_PROTOCOL_CAPABILITY_MAVLINK2);
        // Sent after the second AUTOPILOT_VERSION, so once this text is handled the earlier
        // message has been handled too.
        m_sim->sendStatusText(QStringLiteral("ping"));
        QVERIFY(texts.wait(kWait));
        QCOMPARE(m_link->fmuvProperty(), QStringLiteral("4.5.7"));
        // No new firmwareVersionReceived: the banner's 4.5.7 stands.
        QCOMPARE(versions.count(), before);
    }

    void versionFromText()
    {
        QFETCH(QString, text);
        QFETCH(QString, version);
        QCOMPARE(MySerialPort::versionFromStatusText(text), version);
    }

    // Writes through Qt's property system with each property's current value, to see which writes
    // announce themselves.
    void propertyWrites()
    {
        QSignalSpy fmuv(m_link, &MySerialPort::firmwareVersionReceived);
        QSignalSpy open(m_link, &MySerialPort::connectionPropertyChanged);
        QVERIFY(m_link->setProperty("fmuvProperty", m_link->fmuvProperty()));
        QCOMPARE(fmuv.count(), 1); // the text values always announce a write
        // setProperty returning true means the write was accepted; writing the port's current
        // state sends no connectionPropertyChanged.
        QVERIFY(m_link->setProperty("isPortOpen", m_link->isSerialPortOpen()));
        QCOMPARE(open.count(), 0);
        QSignalSpy gps(m_link, &MySerialPort::gpsChanged);
        // resetGps sends gpsChanged once and leaves both ids empty.
        m_link->resetGps();
        QCOMPARE(gps.count(), 1);
        QVERIFY(m_link->gps1Id().isEmpty() && m_link->gps2Id().isEmpty());
    }

    // Accepted ids are letters, digits, "_" and "-" only, up to 100 characters; blanks, path parts
    // and query signs are refused.
    void droneIdPattern_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("hex") << "004E00313137510A39393638" << true;
        QTest::newRow("letters, digits, _ and -") << "OX000SIM_DESK-1" << true;
        QTest::newRow("blank") << "a b" << false;
        QTest::newRow("path") << "../etc" << false;
        QTest::newRow("query") << "x?y=1" << false;
        // Bounded by the command channel's 100-byte field.
        QTest::newRow("100") << QString(100, QLatin1Char('A')) << true;
        QTest::newRow("101") << QString(101, QLatin1Char('A')) << false;
    }

    void droneIdPattern()
    {
        QFETCH(QString, id);
        QFETCH(bool, accepted);
        QCOMPARE(MySerialPort::isAcceptableDroneId(id), accepted);
    }

    // SMART_BATTERY_INFO and BATTERY_STATUS for battery 0, then BATTERY_STATUS for battery 1 and
    // an info with a charge of 0.
    void batteries()
    {
        QSignalSpy info(m_link, &MySerialPort::batteryInfoSignal);
        QSignalSpy cells(m_link, &MySerialPort::batteryCellSignal);
        QSignalSpy temp(m_link, &MySerialPort::battTempchanged);
        mavlink_smart_battery_info_t s {};
        s.id = 0;
        // The low byte 0x50, that is 80, is the state of charge: the battery list's soc is 80, and
        // 0x5A00 gives all zeros below.
        s.weight = 0x5A50;
        s.cells_in_series = 12;
        s.cycle_count = 33;
        s.charging_minimum_voltage = 3300;
        SIM_SEND(*m_sim, SMART_BATTERY_INFO, s);
        QVERIFY(info.wait(kWait));
        QCOMPARE(info.first(), (QList<QVariant> {0, 33, 80, 90, 3300.0, 20}));
        QCOMPARE(m_link->cellSeriesCount(), 12);

        // Twelve cells in series: the ten voltages and two extended ones.
        QList<uint16_t> volts;
        // Fourteen voltages, 4000 to 4013, reach the station; only the twelve cells in series
        // count toward the sum.
        for (int i = 0; i < 14; ++i)
            volts.append(uint16_t(4000 + i));
        // 1234 centiamperes, a charge of -1 (unknown) and -1050 hundredths of a degree, that is
        // -10.5.
        m_sim->sendBatteryStatus(0, volts, 1234, -1, -1050);
        QVERIFY(cells.wait(kWait));
        // The signal's arguments after the first are the fourteen voltages in order, followed by
        // the current.
        QCOMPARE(cells.first().at(1).toInt(), 4000);
        QCOMPARE(cells.first().at(14).toInt(), 4013);
        QCOMPARE(cells.first().at(15).toDouble(), 12.34); // amperes from centiamperes
        QCOMPARE(m_link->batteryTemp(), -10.5);
        UIUpdater *ui = UIUpdater::getInstance();
        QCOMPARE(ui->batteryCurrent(), 12.34);
        QCOMPARE(ui->batteryPercentage(), -1); // unknown stays unknown
        QVERIFY(!ui->isBatteryPercentageKnown());
        const BatteryModel::Row *row = BatteryModel::instance()->row(0);
        QVERIFY(row);
        double sum = 0;
        for (int i = 0; i < 12; ++i)
            sum += 4000 + i;
        // The first twelve voltages: 12 × 4000 + 66 = 48066.
        QCOMPARE(row->voltageSum, sum);
        QCOMPARE(row->current, 12.34);
        // The charge comes from SMART_BATTERY_INFO's 80, not from the status message's unknown -1.
        QCOMPARE(row->soc, 80);

        // Battery 1 reaches the list and the telemetry, not the battery-0 signals.
        cells.clear();
        temp.clear();
        // Battery 1 with one cell and a charge of 40.
        m_sim->sendBatteryStatus(1, {3800}, 250, 40);
        // The spies were cleared before the send, so after sync any battery-0 signal from battery
        // 1 would show in their counts.
        sync();
        QCOMPARE(cells.count(), 0);
        QCOMPARE(temp.count(), 0);
        QVERIFY(BatteryModel::instance()->row(1));
        // Battery 1's 40 reaches the telemetry's percentage.
        QCOMPARE(ui->batteryPercentage(), 40);

        // SOC 0: zeros for everything but the id.
        info.clear();
        // The state of charge byte becomes 0 while the high byte stays.
        s.weight = 0x5A00;
        SIM_SEND(*m_sim, SMART_BATTERY_INFO, s);
        QVERIFY(info.wait(kWait));
        QCOMPARE(info.first(), (QList<QVariant> {0, 0, 0, 0, 0.0, 0}));
    }

    // One CAN_BMS_STATUS fills the battery figures and the cell list.
    void canBms()
    {
        QSignalSpy voltages(m_link, &MySerialPort::bmsCellVoltagesChanged);
        mavlink_can_bms_status_t b {};
        b.remaining_capacity = 4200;
        b.voltage = 14.8f;
        b.version = 23;
        std::memcpy(b.uid, "17", 2);
        b.cell_voltages[0] = 3700;
        b.cell_voltages[1] = 3710;
        // A cell reading 0 is listed as "--".
        b.cell_voltages[2] = 0;
        b.cell_voltages[3] = 3690;
        // 0xF6 as a signed byte is -10, the battery temperature expected below.
        b.max_temp = int8_t(0xF6);
        b.cell_count_series = 4;
        SIM_SEND(*m_sim, CAN_BMS_STATUS, b);
        QVERIFY(voltages.wait(kWait));
        QCOMPARE(m_link->bmsCellVoltages(),
                 (QVariantList {3700u, 3710u, QStringLiteral("--"), 3690u}));
        QCOMPARE(m_link->cellSeriesCount(), 4);
        QCOMPARE(m_link->batteryTemp(), -10.0);
        // Compared with the float widened to double, since 14.8f is not exactly 14.8.
        QCOMPARE(m_link->batteryVoltage(), double(14.8f));
        QCOMPARE(m_link->remainCapacity(), 4200.0);
        QCOMPARE(m_link->swVersion(), 23.0);
        // The uid text "17" is read as the hardware version.
        QCOMPARE(m_link->hwVersion(), 17.0);
    }

    // A high vibration reading makes the station turn on FS_VIBE_ENABLE, with one write however
    // many readings follow.
    void vibrationFailsafeSentOnce()
    {
        // The station's table holds FS_VIBE_ENABLE at 0 whatever an earlier case left.
        m_link->updateParamValue(QStringLiteral("FS_VIBE_ENABLE"), 0);
        // Only this case's writes to the vehicle are counted.
        m_sim->clearReceived();
        mavlink_vibration_t v {};
        // One reading at 59.99 and three at 65; a single PARAM_SET is expected over all four.
        v.vibration_z = 59.99f;
        SIM_SEND(*m_sim, VIBRATION, v);
        v.vibration_z = 65;
        for (int i = 0; i < 3; ++i)
            SIM_SEND(*m_sim, VIBRATION, v);
        sync();
        // The write waits for the vehicle's proof of who it is: it may come
        // after a heartbeat written later.
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_SET).size(), 1, kWait);
        // Once this later heartbeat has arrived, any second PARAM_SET written before it would have
        // arrived too.
        m_link->writeHeartbeat();
        QTRY_VERIFY_WITH_TIMEOUT(m_sim->receivedIds().contains(MAVLINK_MSG_ID_HEARTBEAT), kWait);
        const auto sets = m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_SET);
        // Still one: the readings after the first sent no second write.
        QCOMPARE(sets.size(), 1);
        mavlink_param_set_t p;
        mavlink_msg_param_set_decode(&sets.first().msg, &p);
        QCOMPARE(QByteArray(p.param_id), QByteArray("FS_VIBE_ENABLE"));
        // The write sets FS_VIBE_ENABLE to 1.
        QCOMPARE(p.param_value, 1.0f);
        // The last reading shown is 65.
        QCOMPARE(UIUpdater::getInstance()->vibe_z(), 65.0f);
    }

    // The calibration percentage shown over several compasses, and its start over when a new
    // calibration begins.
    void compassProgressStartsOver()
    {
        auto progress = [this](int compass, int status, int pct) {
            mavlink_mag_cal_progress_t p {};
            p.compass_id = uint8_t(compass);
            p.cal_status = uint8_t(status);
            p.completion_pct = uint8_t(pct);
            SIM_SEND(*m_sim, MAG_CAL_PROGRESS, p);
        };
        // An earlier calibration left compass 1 unfinished at 40 %.
        progress(0, MAG_CAL_RUNNING_STEP_ONE, 70);
        progress(1, MAG_CAL_RUNNING_STEP_ONE, 40);
        sync();
        // With two compasses running the lower figure is shown: 70 and 40 give 40.
        QCOMPARE(UIUpdater::getInstance()->getMagCalPercentage(), 40);
        // A new calibration of compass 0 alone is not capped by it.
        progress(0, MAG_CAL_WAITING_TO_START, 0);
        progress(0, MAG_CAL_RUNNING_STEP_TWO, 90);
        sync();
        QCOMPARE(UIUpdater::getInstance()->getMagCalPercentage(), 90);
    }

    // Distance, rangefinder, spray servo and signal strength conversions, then the GPS node ids.
    void sensors()
    {
        QSignalSpy spraying(m_link, &MySerialPort::addSprayingMarker);
        QSignalSpy rssi(m_link, &MySerialPort::rssiStrength);
        mavlink_distance_sensor_t d {};
        d.orientation = MAV_SENSOR_ROTATION_NONE;
        // Centimetres become whole metres: 1099 gives 10.0, not 10.99.
        d.current_distance = 1099;
        SIM_SEND(*m_sim, DISTANCE_SENSOR, d);
        sync();
        QCOMPARE(m_link->obsDist(), 10.0f);
        QCOMPARE(m_link->obsR21FrontDist(), 10.0f);
        // 1100 gives 11.0 for obsDist, while obsR21FrontDist is expected to read 0 at this value.
        d.current_distance = 1100;
        SIM_SEND(*m_sim, DISTANCE_SENSOR, d);
        mavlink_rangefinder_t r {};
        // 1.234 metres gives obsAlt 123, whole centimetres.
        r.distance = 1.234f;
        SIM_SEND(*m_sim, RANGEFINDER, r);
        // Servo 9 at 1100 and 1900 gives marker 2, and at 1101 and 1899 gives marker 1.
        for (uint16_t pwm : {1100, 1101, 1899, 1900}) {
            mavlink_servo_output_raw_t s {};
            s.servo9_raw = pwm;
            SIM_SEND(*m_sim, SERVO_OUTPUT_RAW, s);
        }
        mavlink_rc_channels_t rc {};
        rc.rssi = 128;
        // 128 of 255 gives a strength of 50.
        SIM_SEND(*m_sim, RC_CHANNELS, rc);
        sync();
        QCOMPARE(m_link->obsDist(), 11.0f);
        QCOMPARE(m_link->obsR21FrontDist(), 0.0f);
        QCOMPARE(m_link->obsAlt(), 123.0f);
        r.distance = 3e7f; // beyond what an int holds once in centimetres
        SIM_SEND(*m_sim, RANGEFINDER, r);
        sync();
        // 3e7 metres stays 3e9 as a float, not cut to what an int holds.
        QCOMPARE(m_link->obsAlt(), 3e9f);
        QCOMPARE(spraying.count(), 4);
        QCOMPARE(spraying.at(0).at(0).toInt(), 2);
        QCOMPARE(spraying.at(1).at(0).toInt(), 1);
        QCOMPARE(spraying.at(2).at(0).toInt(), 1);
        QCOMPARE(spraying.at(3).at(0).toInt(), 2);
        QCOMPARE(rssi.last().at(0).toInt(), 50);

        // GPS nodes: the first two distinct ids, the maker's GPS prefixed.
        m_link->resetGps();
        auto node = [this](const char *name, const char *id) {
            mavlink_uavcan_node_info_t n {};
            // Copies without terminators into the zeroed struct, as the names and ids fit their
            // fields.
            std::memcpy(n.name, name, strlen(name));
            std::memcpy(n.node_id, id, strlen(id));
            SIM_SEND(*m_sim, UAVCAN_NODE_INFO, n);
        };
        node("org.ardupilot.KwelGPS", "123");
        // Sent twice: a repeated id takes no second place.
        node("org.ardupilot.KwelGPS", "123");
        node("other", "456");
        // A third distinct id takes no place, as the first two are held.
        node("other", "789");
        sync();
        // The KwelGPS name gets the "NMA" prefix on its id; the other node's id stays bare.
        QCOMPARE(m_link->gps1Id(), QStringLiteral("NMA123"));
        QCOMPARE(m_link->gps2Id(), QStringLiteral("456"));
    }

    // The radio channels go to the channels that the mapping parameters name;
    // a stick mapping whose value names no channel (beyond an int, not a
    // number) maps that stick to none (0); a flight-mode mapping that names
    // no channel leaves the channel as it was.
    void channelMapsFromParameters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<float>("value");
        QTest::addColumn<int>("rollChannel");
        QTest::addColumn<int>("modeValue");
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // Channels arrive as 2000 + n, so roll on 3 reads 3 and the mode channel 5 reads 2005.
        QTest::newRow("roll on 3") << "RCMAP_ROLL" << 3.0f << 3 << 2005;
        // 1e30 and nan name no channel, so roll maps to 0.
        QTest::newRow("roll beyond an int") << "RCMAP_ROLL" << 1e30f << 0 << 2005;
        QTest::newRow("roll not a number") << "RCMAP_ROLL" << nan << 0 << 2005;
        QTest::newRow("mode on 7") << "FLTMODE_CH" << 7.0f << 1 << 2007;
        // 8.9 is cut to channel 8, reading 2008.
        QTest::newRow("mode on 8.9") << "FLTMODE_CH" << 8.9f << 1 << 2008;
        // 9 names no channel of the eight sent: the mode value stays at 1005 from the first send.
        QTest::newRow("mode on 9") << "FLTMODE_CH" << 9.0f << 1 << 1005;
        QTest::newRow("mode beyond an int") << "FLTMODE_CH" << -3e9f << 1 << 1005;
        QTest::newRow("mode not a number") << "FLTMODE_CH" << nan << 1 << 1005;
    }

    void channelMapsFromParameters()
    {
        QFETCH(QString, name);
        QFETCH(float, value);
        QFETCH(int, rollChannel);
        QFETCH(int, modeValue);
        // Channel n gets base + n: with base 1000, channels 1 to 8 read 1001 to 1008.
        auto sendChannels = [this](int base) {
            mavlink_rc_channels_t rc {};
            uint16_t *chan[] = {&rc.chan1_raw, &rc.chan2_raw, &rc.chan3_raw, &rc.chan4_raw,
                                &rc.chan5_raw, &rc.chan6_raw, &rc.chan7_raw, &rc.chan8_raw};
            for (int i = 0; i < 8; ++i)
                *chan[i] = uint16_t(base + i + 1);
            rc.chancount = 8;
            SIM_SEND(*m_sim, RC_CHANNELS, rc);
        };
        // As the vehicle announces a value.
        auto announce = [this](const QString &param, float v) {
            mavlink_param_value_t p {};
            // Copies the name's Latin-1 bytes without a terminator into the zeroed sixteen-byte
            // field.
            std::memcpy(p.param_id, param.toLatin1().constData(), size_t(param.size()));
            p.param_value = v;
            p.param_count = 1;
            p.param_index = 65535;
            SIM_SEND(*m_sim, PARAM_VALUE, p);
        };
        // Known state: roll on channel 1 (the vehicle's word: the sticks
        // follow no map the vehicle did not report), flight mode on channel 5.
        announce(QStringLiteral("RCMAP_ROLL"), 1);
        // Set in the station's table directly, unlike roll, which must come from the vehicle.
        m_link->updateParamValue(QStringLiteral("FLTMODE_CH"), 5);
        sendChannels(1000);
        sync();
        QCOMPARE(RCCalibrationController::instance()->getRCRollChannel(), 1);
        // Channel 5 of the base-1000 send reads 1005.
        QCOMPARE(FlightModesController::instance()->flightModeChannelValue(), 1005);

        announce(name, value);
        sendChannels(2000);
        sync();
        QCOMPARE(RCCalibrationController::instance()->getRCRollChannel(), rollChannel);
        QCOMPARE(FlightModesController::instance()->flightModeChannelValue(), modeValue);
    }

    // Onboard log listings and data reach the log download, and only the
    // autopilot's: another system, or another component of the vehicle,
    // cannot feed it entries.
    void logMessagesReachLogDownload()
    {
        MySerialPort *link = MySerialPort::getInstance();
        QSignalSpy entries(link, &MySerialPort::logRequestList);
        QSignalSpy data(link, &MySerialPort::logDataResponce);
        mavlink_log_entry_t e {};
        e.id = 1;
        e.num_logs = 1;
        e.last_log_num = 1;
        e.size = 4096;
        mavlink_log_data_t d {};
        d.id = 1;
        d.count = 90;
        // One sender of each kind: another system, the vehicle's gimbal, the autopilot; each sends
        // one entry and one data message.
        const QList<QPair<uint8_t, uint8_t>> senders {{2, 1}, {1, MAV_COMP_ID_GIMBAL}, {1, 1}};
        for (const auto &sender : senders) {
            m_sim->setIds(sender.first, sender.second);
            SIM_SEND(*m_sim, LOG_ENTRY, e);
            SIM_SEND(*m_sim, LOG_DATA, d);
        }
        // sync and any later sends come from the autopilot again.
        m_sim->setIds(1, 1);
        sync();
        QCOMPARE(entries.count(), 1);
        // Only the autopilot's pair reached the log download.
        QCOMPARE(data.count(), 1);
    }

    void senderFilter_data()
    {
        QTest::addColumn<Kind>("kind");
        // Whether a message of this kind from the vehicle's gimbal changes the station; another
        // system's never does, and the autopilot's always does.
        QTest::addColumn<bool>("fromGimbal");
        // A board line names the vehicle: only its autopilot's counts.
        QTest::newRow("status text") << BoardLine << false;
        QTest::newRow("parameter value") << ParamValue << false;
        // The vehicle's other components may report their own battery, distance and node figures.
        QTest::newRow("battery status") << BatteryStatus << true;
        QTest::newRow("distance sensor") << Distance << true;
        // The vehicle's figures are its autopilot's: a companion's or a
        // gimbal's own would flip the cards between two machines.
        QTest::newRow("radio channels") << RcChannels << false;
        QTest::newRow("system status") << SysStatus << false;
        QTest::newRow("node information") << NodeInfo << true;
    }

    // Sends in this order because once the state has changed, a later sender could no longer be
    // told apart.
    void senderFilter()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, fromGimbal);
        // Clearing first lets changed start false, whatever the previous row left.
        reset(kind);
        sendFrom(2, 1, kind); // another system on the same link
        sync();
        QVERIFY(!changed(kind));
        // Component 154, MAVLink's gimbal id, on the vehicle's own system.
        sendFrom(1, 154, kind); // the vehicle's gimbal
        sync();
        QCOMPARE(changed(kind), fromGimbal);
        sendFrom(1, 1, kind); // the autopilot
        sync();
        QVERIFY(changed(kind));
    }
};

// Runs the cases with a QCoreApplication and no GUI; the spies and waits need its event loop.
QTEST_GUILESS_MAIN(TestDispatch)
#include "tst_dispatch.moc"
