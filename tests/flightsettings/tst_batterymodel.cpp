// The smart battery list (BatteryModel) under QAbstractItemModelTester: its
// rows, roles, inserts and change signals, fed directly and through the
// simulated vehicle's BATTERY_STATUS and SMART_BATTERY_INFO over TCP; the
// voltage samples of BatterySafeRTL.

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "BatteryModel.h"
#include "BatterySafeRTL.h"
#include "ChannelTestSupport.h"
#include "Wiring.h"

using channeltest::kWait;

namespace {

// Builds the fourteen cell fields of one BATTERY_STATUS the way the message marks absent cells:
// four real cells counting up from first, then six 65535s, then four 0s. For example,
// fourteen(4000) gives 4000, 4001, 4002, 4003, six 65535s and four 0s, and those four real cells
// sum to 16006.
QList<uint> fourteen(uint first)
{
    QList<uint> cells;
    for (uint i = 0; i < 14; ++i)
        cells << (i < 4 ? first + i : (i < 10 ? 65535u : 0u));
    return cells;
}

} // namespace

// Every case works on the one shared BatteryModel instance. A single QAbstractItemModelTester
// watches that instance for the whole run, so any insert or change a case causes, directly or from
// the link, is also checked for model consistency.
class TestBatteryModel : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Made once in initTestCase with BATT_MONITOR 4 (INT8), and linked for the whole run; only
    // fromTheVehicle sends from it.
    SimVehicle *m_sim = nullptr;
    BatteryModel *m_model = nullptr;
    // Parented to the test object, so it keeps watching the model until the test ends.
    QAbstractItemModelTester *m_tester = nullptr;

    // Reads one role of one row through the public data() path, so the checks go through index()
    // as a view would; a row past the end gives an invalid QVariant (see invalidAsks).
    QVariant value(int row, int role) const { return m_model->data(m_model->index(row), role); }

private slots:
    void initTestCase()
    {
        // The working directory is entered before anything else runs, so files the station writes
        // land in the temporary directory.
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
        m_model = BatteryModel::instance();
        // The tester is attached before the link opens, so rows the vehicle's messages add are
        // checked too.
        m_tester = new QAbstractItemModelTester(m_model, QAbstractItemModelTester::FailureReportingMode::QtTest,
                                                this);
        m_sim = channeltest::makeVehicle(this, {{"BATT_MONITOR", 4, MAV_PARAM_TYPE_INT8}});
        QVERIFY(m_sim);
        // Opens the link and waits for the parameter download; if either fails, the whole run
        // stops here.
        QVERIFY(channeltest::openAndDownload());
    }

    // The model is a singleton, so without this reset, rows left by a previous case (or by the
    // vehicle) would shift the row numbers every case relies on.
    void init() { m_model->resetModel(); }

    void roles()
    {
        const QHash<int, QByteArray> names = m_model->roleNames();
        // Eleven roles, numbered one after another from 257 (Qt::UserRole + 1) in the order listed
        // below.
        QCOMPARE(names.size(), 11);
        const QList<QByteArray> expected {"batteryId", "cycleCount", "soc", "soh", "chargingMinVolt", "dod",
                                          "cellCount", "battTemp", "voltage", "curr", "voltages"};
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(names.value(257 + i), expected.at(i));
    }

    void statusInsertsARow()
    {
        QSignalSpy inserted(m_model, &QAbstractItemModel::rowsInserted);
        // Arguments are id, cells, voltage, current and temperature. The voltage 16006 is the sum
        // of fourteen(4000)'s four real cells, and the role hands it back unchanged.
        m_model->updateBatteryStatus(0, fourteen(4000), 16006, 12.5, 25.5);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(m_model->rowCount(), 1);
        // Fourteen cell fields are no cell count: only SMART_BATTERY_INFO says one.
        QVERIFY(!value(0, BatteryModel::CellCountRole).isValid());
        // All fourteen fields are kept, absent markers included; only the first is checked for its
        // value.
        QCOMPARE(value(0, BatteryModel::VoltagesRole).toList().size(), 14);
        QCOMPARE(value(0, BatteryModel::VoltagesRole).toList().first().toInt(), 4000);
        QCOMPARE(value(0, BatteryModel::VoltageRole).toDouble(), 16006.0);
        QCOMPARE(value(0, BatteryModel::CurrentRole).toDouble(), 12.5);
        QCOMPARE(value(0, BatteryModel::BattTempRole).toDouble(), 25.5);
        QVERIFY(!value(0, BatteryModel::SocRole).isValid());
    }

    // One dataChanged for a changed message, none for the same one or a
    // fuzzy-equal current; the cell count of a row stays unknown (no
    // SMART_BATTERY_INFO).
    void statusChanges_data()
    {
        QTest::addColumn<QList<uint>>("cells");
        QTest::addColumn<double>("current");
        QTest::addColumn<double>("temperature");
        QTest::addColumn<int>("changes");
        // The baseline update uses fourteen(4000), current 12.5 and temperature 25.5, so each row
        // differs from it in at most one field.
        QTest::newRow("the same") << fourteen(4000) << 12.5 << 25.5 << 0;
        // 12.5 × (1 + 1e-14) differs from 12.5 only in the last digits, well within
        // qFuzzyCompare's relative tolerance, so the model must treat it as unchanged.
        QTest::newRow("fuzzy-equal current") << fourteen(4000) << 12.5 * (1 + 1e-14) << 25.5 << 0;
        QTest::newRow("another temperature") << fourteen(4000) << 12.5 << 26.0 << 1;
        QTest::newRow("another cell") << fourteen(4001) << 12.5 << 25.5 << 1;
        // A two-cell list differs from the baseline's fourteen entries in length, which alone must
        // count as a change.
        QTest::newRow("fewer cells") << QList<uint>{4000, 4001} << 12.5 << 25.5 << 1;
    }

    void statusChanges()
    {
        QFETCH(QList<uint>, cells);
        QFETCH(double, current);
        QFETCH(double, temperature);
        QFETCH(int, changes);
        // Battery 3 is inserted first, so battery 0 lands in row 1. A change reported for row 1
        // therefore proves the update finds the row by id, not by position.
        m_model->updateBatteryStatus(3, {1}, 0, 0, 0);
        m_model->updateBatteryStatus(0, fourteen(4000), 16006, 12.5, 25.5);
        // The spy starts after both setup updates, so only the third call is counted.
        QSignalSpy changed(m_model, &QAbstractItemModel::dataChanged);
        m_model->updateBatteryStatus(0, cells, 16006, current, temperature);
        QCOMPARE(changed.count(), changes);
        if (changes) {
            // Both topLeft and bottomRight name row 1: one signal covers exactly the one changed
            // row.
            QCOMPARE(changed.first().at(0).toModelIndex(), m_model->index(1));
            QCOMPARE(changed.first().at(1).toModelIndex(), m_model->index(1));
        }
        QVERIFY(!value(1, BatteryModel::CellCountRole).isValid());
    }

    void infoAlwaysSignals()
    {
        QSignalSpy inserted(m_model, &QAbstractItemModel::rowsInserted);
        // Arguments are id, cycle count, SOC, SOH, charging minimum voltage, DOD and cell count,
        // as the role checks below show. A row made only from info has no voltages and no voltage.
        m_model->updateBattery(2, 33, 80, 90, 3300, 20, 4);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(value(0, BatteryModel::VoltagesRole).toList().size(), 0);
        QVERIFY(!value(0, BatteryModel::VoltageRole).isValid());
        QSignalSpy changed(m_model, &QAbstractItemModel::dataChanged);
        // The identical info is sent again and still gives one dataChanged, unlike an identical
        // BATTERY_STATUS (see the "the same" row of statusChanges_data).
        m_model->updateBattery(2, 33, 80, 90, 3300, 20, 4);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(value(0, BatteryModel::SocRole).toInt(), 80);
        QCOMPARE(value(0, BatteryModel::SohRole).toInt(), 90);
        QCOMPARE(value(0, BatteryModel::DodRole).toInt(), 20);
        QCOMPARE(value(0, BatteryModel::ChargingMinVoltRole).toInt(), 3300);
        QCOMPARE(value(0, BatteryModel::CycleCountRole).toInt(), 33);
        QCOMPARE(value(0, BatteryModel::CellCountRole).toInt(), 4);
    }

    void orderAndReset()
    {
        // Battery 5 arrives first and battery 1 second, so rows follow arrival order, not the id
        // order.
        m_model->updateBatteryStatus(5, {1}, 0, 0, 0);
        m_model->updateBattery(1, 1, 50, 60, 0, 50, 2);
        QCOMPARE(m_model->rowCount(), 2);
        QCOMPARE(value(0, BatteryModel::BatteryIdRole).toInt(), 5);
        QCOMPARE(value(1, BatteryModel::BatteryIdRole).toInt(), 1);
        m_model->resetModel();
        QCOMPARE(m_model->rowCount(), 0);
        // After the reset, battery 1 arrives first and takes row 0.
        m_model->updateBattery(1, 1, 50, 60, 0, 50, 2);
        QCOMPARE(m_model->rowCount(), 1);
        QCOMPARE(value(0, BatteryModel::BatteryIdRole).toInt(), 1);
    }

    void invalidAsks()
    {
        m_model->updateBatteryStatus(0, {1}, 0, 0, 0);
        // 300 is past the last role (257 + 10 = 267).
        QVERIFY(!m_model->data(m_model->index(0), 300).isValid());
        // Only row 0 exists, so row 1 is out of range; the line after asks with the invalid root
        // index.
        QVERIFY(!m_model->data(m_model->index(1), BatteryModel::SocRole).isValid());
        QVERIFY(!m_model->data(QModelIndex(), BatteryModel::SocRole).isValid());
    }

    // Three samples from the start, then a new start with one.
    void safeRtlSamples()
    {
        // Deleting the singleton and asking again gives a new object, so the sample count starts
        // at zero whatever earlier cases did.
        delete BatterySafeRTL::instance();
        BatterySafeRTL *rtl = BatterySafeRTL::instance();
        for (int n = 1; n <= 3; ++n) {
            // A flag of 0 adds one sample per call, so the count goes 1, 2, 3.
            rtl->getCurrentBatteryVoltageData(0);
            QCOMPARE(rtl->samples().size(), n);
        }
        // Flag 1 drops the earlier samples and starts over with this one, and is remembered as the
        // last flag.
        rtl->getCurrentBatteryVoltageData(1);
        QCOMPARE(rtl->samples().size(), 1);
        QCOMPARE(rtl->lastFlag(), 1);
    }

    // From the vehicle: SMART_BATTERY_INFO (4 cells, weight 0x5A50: SOC 80,
    // SOH 90) and BATTERY_STATUS for ids 0 and 1 give two rows.
    void fromTheVehicle()
    {
        // For each id, the info is sent before the status, so both rows exist with their cell
        // count before their voltages arrive.
        for (uint8_t id : {uint8_t(0), uint8_t(1)}) {
            mavlink_smart_battery_info_t s {};
            s.id = id;
            s.cells_in_series = 4;
            s.weight = 0x5A50;
            s.cycle_count = 12;
            s.charging_minimum_voltage = 3300;
            SIM_SEND(*m_sim, SMART_BATTERY_INFO, s);
            // The arguments are id, cells, 550, 80 and 3150. The checks below read 550 as 5.5 A
            // and 3150 as 31.5 °C, and the voltage as the four cells' sum, 4100 + 4110 + 4120 +
            // 4130 = 16460.
            m_sim->sendBatteryStatus(id, {4100, 4110, 4120, 4130}, 550, 80, 3150);
        }
        // Messages arrive over TCP after the send returns, so the test polls for up to kWait.
        QTRY_COMPARE_WITH_TIMEOUT(m_model->rowCount(), 2, kWait);
        // Row 1's current comes from the last message sent, so once it reads 5.5, every message
        // has been handled and the loop below can compare without waiting.
        QTRY_COMPARE_WITH_TIMEOUT(value(1, BatteryModel::CurrentRole).toDouble(), 5.5, kWait);
        for (int row = 0; row < 2; ++row) {
            // Ids 0 and 1 land in rows 0 and 1 because id 0's messages were sent first.
            QCOMPARE(value(row, BatteryModel::BatteryIdRole).toInt(), row);
            QCOMPARE(value(row, BatteryModel::SocRole).toInt(), 80);
            QCOMPARE(value(row, BatteryModel::SohRole).toInt(), 90);
            QCOMPARE(value(row, BatteryModel::CellCountRole).toInt(), 4);
            QCOMPARE(value(row, BatteryModel::VoltageRole).toDouble(), 16460.0);
            QCOMPARE(value(row, BatteryModel::BattTempRole).toDouble(), 31.5);
        }
        // The model's row accessor must give a non-null result for the second row the vehicle
        // created.
        QVERIFY(BatteryModel::instance()->row(1));
    }
};

QTEST_MAIN(TestBatteryModel)
#include "tst_batterymodel.moc"
