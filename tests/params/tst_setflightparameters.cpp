// The per-parameter setters against the simulated vehicle over TCP (each call
// a PARAM_SET as received, and the table entry), and the page positions kept
// in the settings file through the settings owner's keyed integers.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <unistd.h>

#include "WriteEffects.h"
#include "ChannelTestSupport.h"
#include "ReadDatabase.h"
#include "SetFlightParameters.h"
#include "SettingsHandler.h"
#include "Wiring.h"

using channeltest::kWait;

namespace {
// One PARAM_SET as the vehicle decoded it; equality compares floats exactly, so every expected
// value must be representable in float (655, 0.5f and -1.5f are).
struct Sent
{
    QString name;
    float value;
    bool operator==(const Sent &o) const { return name == o.name && value == o.value; }
};

// Lets QCOMPARE print a differing list entry as name=value.
char *toString(const Sent &s)
{
    return QTest::toString(QStringLiteral("%1=%2").arg(s.name).arg(double(s.value)));
}

using Calls = std::function<void(SetFlightParameters &)>;
// One row: what the page is asked to do, and the PARAM_SETs expected in order. The same list also
// tells initTestCase which names the vehicle must report and tells setters() which values to
// consent to.
struct SetterCase
{
    const char *name;
    Calls calls;
    QList<Sent> sent;
};

// Built once and returned by reference, so setters_data() and setters() see the same order and a
// row's index always picks the same case.
const QList<SetterCase> &setterCases()
{
    using P = SetFlightParameters;
    // Setters turn a page choice into a vehicle value through their tables, e.g. setGPSType(3)
    // sends 5. A choice outside the table resends the page's earlier choice, or sends nothing if
    // there was none. The six LED flags give bits 1, 2, 4, 32, 64 and 128, so
    // true,false,false,true,false,true is 1+32+128 = 161 and all six give 231. In the identity
    // case setOAType(4) is expected to send nothing, leaving three sets for four calls.
    static const QList<SetterCase> cases {
        {"serial 1 protocol, first entry", [](P &p) { p.setSerialOneProtocol(0); }, {{"SERIAL1_PROTOCOL", -1}}},
        {"console protocol, first entry", [](P &p) { p.setSerialZeroProtocol(0); }, {{"SERIAL0_PROTOCOL", 1}}},
        {"GPS type 3", [](P &p) { p.setGPSType(3); }, {{"GPS_TYPE", 5}}},
        {"second GPS type 20", [](P &p) { p.gps2Type(20); }, {{"GPS_TYPE2", 23}}},
        {"baud 9 and 12", [](P &p) { p.setSerialTwoBaudRate(9); p.setSerialTwoBaudRate(12); },
         {{"SERIAL2_BAUD", 256}, {"SERIAL2_BAUD", 1500}}},
        {"proximity: outside keeps the choice", [](P &p) { p.setPRX1Type(4); p.setPRX1Type(13); },
         {{"PRX1_TYPE", 4}, {"PRX1_TYPE", 4}}},
        {"proximity 1 and 7", [](P &p) { p.setPRX1Type(1); p.setPRX1Type(7); }, {{"PRX1_TYPE", 7}, {"PRX1_TYPE", 8}}},
        {"rangefinder type shared by two setters", [](P &p) { p.setRFType(2); p.setRNGFND1Type(99); },
         {{"RNGFND1_TYPE", 19}, {"RNGFND1_TYPE", 19}}},
        {"no selection after a choice", [](P &p) { p.setGPSType(5); p.setGPSType(-1); },
         {{"GPS_TYPE", 7}, {"GPS_TYPE", 7}}},
        {"outside before any choice sends nothing", [](P &p) { p.setGPSType(-1); p.setSerialSixBaudRate(13); p.setCan1Value(4); }, {}},
        {"LED types a, d, f", [](P &p) { p.sendGpsCheckMsg(true, false, false, true, false, true); }, {{"NTF_LED_TYPES", 161}}},
        {"LED types none", [](P &p) { p.sendGpsCheckMsg(false, false, false, false, false, false); }, {{"NTF_LED_TYPES", 0}}},
        {"LED types all", [](P &p) { p.sendGpsCheckMsg(true, true, true, true, true, true); }, {{"NTF_LED_TYPES", 231}}},
        {"lidar: type, then orientation", [](P &p) { p.setLidarSettings(2, 0); }, {{"PRX_TYPE", 2}, {"PRX_ORIENT", 0}}},
        {"value unchanged", [](P &p) { p.angleMax(-1.5f); }, {{"ANGLE_MAX", -1.5f}}},
        {"orientation 8", [](P &p) { p.setRFOrient(8); }, {{"RNGFND1_ORIENT", 24}}},
        {"CAN protocol 9", [](P &p) { p.setCan2ProtocolValue(9); }, {{"CAN_D2_PROTOCOL", 13}}},
        {"identity tables", [](P &p) { p.setCan2Value(3); p.setAvoidBehave(1); p.setAvoidEnable(2); p.setOAType(4); },
         {{"CAN_P2_DRIVER", 3}, {"AVOID_BEHAVE", 1}, {"AVOID_ENABLE", 2}}},
        {"int arguments", [](P &p) { p.setFenceEnableDisable(1); p.pilotYawRate(200); p.setTerrainEnable(0); },
         {{"FENCE_ENABLE", 1}, {"PILOT_Y_RATE", 200}, {"TERRAIN_ENABLE", 0}}},
        {"float arguments", [](P &p) { p.wpSpeedUp(250); p.setTrottleMixingInManualMode(0.5f); p.setRNGFND1MSGID(0x28f); },
         {{"WPNAV_SPEED_UP", 250}, {"ATC_THR_MIX_MAN", 0.5f}, {"RNGFND1_MSGID", 655}}},
    };
    return cases;
}
} // namespace

// One simulated vehicle serves the whole run and is opened and downloaded once; the settings-file
// cases work on the file directly and need no vehicle traffic.
class TestSetFlightParameters : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    SimVehicle *m_sim = nullptr;

    // Decodes the PARAM_SETs received since the last clear, in arrival order. param_id is a
    // 16-byte field with no terminator when full, hence strnlen capped at 16.
    QList<Sent> paramSets() const
    {
        QList<Sent> sets;
        for (const SimVehicle::Received &r : m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_SET)) {
            mavlink_param_set_t p;
            mavlink_msg_param_set_decode(&r.msg, &p);
            sets.append({QString::fromLatin1(p.param_id, int(strnlen(p.param_id, 16))), p.param_value});
        }
        return sets;
    }

    // Gives empty bytes when the file is missing or cannot be opened.
    static QByteArray fileBytes()
    {
        QFile f(SettingsHandler::settingsFileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Truncates first and writes raw bytes, so a case can plant a damaged or non-array file.
    static void writeFile(const QByteArray &bytes)
    {
        QFile f(SettingsHandler::settingsFileName());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // Unparsable or non-array content yields an empty array.
    static QJsonArray fileArray() { return QJsonDocument::fromJson(fileBytes()).array(); }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
        // The vehicle has every name the setters write: a name it never
        // reported would not be sent at all.
        QList<SimVehicle::Param> params {{"GPS_TYPE", 1}, {"SERIAL1_PROTOCOL", 2}};
        // Seeded with the two base names so they are not added twice; every other expected name is
        // added once with value 0.
        QStringList names {"GPS_TYPE", "SERIAL1_PROTOCOL"};
        for (const SetterCase &c : setterCases()) {
            for (const Sent &s : c.sent) {
                if (!names.contains(s.name)) {
                    names.append(s.name);
                    params.append({s.name, 0});
                }
            }
        }
        m_sim = channeltest::makeVehicle(this, params);
        QVERIFY(m_sim);
        QVERIFY(channeltest::openAndDownload());
    }

    void setters_data()
    {
        QTest::addColumn<int>("index");
        // One row per case, named after it; only the index is passed, and setters() looks the case
        // up again.
        for (int i = 0; i < setterCases().size(); ++i)
            QTest::newRow(setterCases().at(i).name) << i;
    }

    void setters()
    {
        QFETCH(int, index);
        const SetterCase &c = setterCases().at(index);
        // Settling before clearing keeps traffic from earlier cases out of this case's count.
        channeltest::settle(m_sim);
        m_sim->clearReceived();
        // A setter's case is its value: a write that asks (a serial port's
        // protocol changed) has the operator's Yes for that value first.
        for (const Sent &s : c.sent)
            WriteEffectsModel::instance()->consent(s.name, s.value);
        // A fresh page per case, so no earlier choice can be resent; the "outside before any
        // choice" row depends on that.
        SetFlightParameters page;
        c.calls(page);
        channeltest::settle(m_sim);
        QCOMPARE(paramSets(), c.sent);
        // Each value is in the tables at once, the last one of each name.
        ReadDatabase db;
        for (const Sent &s : c.sent) {
            // For a name sent more than once, the table holds the last value, e.g. SERIAL2_BAUD
            // ends at 1500 after 256.
            Sent last = s;
            for (const Sent &t : c.sent)
                if (t.name == s.name)
                    last = t;
            db.readFromDatabase(s.name);
            QCOMPARE(db.getParamValue(), last.value);
        }
    }

    void tablesAreExact()
    {
        QCOMPARE(SetFlightParameters::kBaudRates.size(), 13);
        QCOMPARE(SetFlightParameters::kSerialProtocols.size(), 19);
        QCOMPARE(SetFlightParameters::kProximityTypes.size(), 13);
        QCOMPARE(SetFlightParameters::kRangefinderTypes.size(), 7);
        QCOMPARE(SetFlightParameters::kOrientations.size(), 10);
        QCOMPARE(SetFlightParameters::kCanProtocols.size(), 10);
        QCOMPARE(SetFlightParameters::kGpsTypes.size(), 21);
        // These are values, not positions: the GPS table never holds 3, 4 or 12.
        for (int skipped : {3, 4, 12})
            QVERIFY(!SetFlightParameters::kGpsTypes.contains(skipped));
    }

    void pagesKeepTheirOwnChoices()
    {
        channeltest::settle(m_sim);
        m_sim->clearReceived();
        SetFlightParameters first;
        SetFlightParameters second;
        first.setGPSType(2);
        second.setGPSType(4);
        first.setGPSType(-1);
        channeltest::settle(m_sim);
        // Each page resends its own earlier choice: the first page's -1 repeats its 2, not the
        // second page's 6.
        QCOMPARE(paramSets(), (QList<Sent>{{"GPS_TYPE", 2}, {"GPS_TYPE", 6}, {"GPS_TYPE", 2}}));
    }

    void pageIndexesInTheDefaultFile()
    {
        // Starts from the default file, so the counts below are relative to its entries.
        SettingsHandler::getInstance()->createDefaultGeneralSettingsData();
        const int defaults = fileArray().size();
        QVERIFY(defaults > 0);
        SetFlightParameters page;
        // A key the defaults lack is appended as a new one-key object at the end of the array.
        page.storeCANIndex(1);
        QCOMPARE(fileArray().size(), defaults + 1);
        QCOMPARE(fileArray().last().toObject(), (QJsonObject{{"CAN_Index", 1}}));
        QCOMPARE(page.getCANIndex(), 1);
        // A key that is not in the file reads as -1.
        QCOMPARE(page.getSerialIndex(), -1);
        page.storeSerialIndex(3);
        // Storing the same key again replaces it in place, so two serial stores add one object,
        // not two.
        page.storeSerialIndex(5);
        QCOMPARE(fileArray().size(), defaults + 2);
        // A new page reads 5, so the value lives in the file, not in the page.
        QCOMPARE(SetFlightParameters().getSerialIndex(), 5);
    }

    // Through the meta-object, as the pages call them.
    void everyKeyIsItsOwn_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("CAN") << "CAN_Index" << QByteArray("CANIndex");
        QTest::newRow("serial") << "Serial_Index" << QByteArray("SerialIndex");
        QTest::newRow("CAN GPS") << "CAN_GPSIndex" << QByteArray("CANGPSIndex");
        QTest::newRow("GPS type") << "GPSTypeIndex" << QByteArray("GPSTypeIndex");
        QTest::newRow("interface") << "GPSInterface_Index" << QByteArray("GPSInterfaceIndex");
        QTest::newRow("GPS serial") << "GPSSerial_Index" << QByteArray("GPSSerialIndex");
        QTest::newRow("GPS 1 interface") << "GPS1Interface_Index" << QByteArray("GPSInterfaceIndexGPS1");
        QTest::newRow("GPS 2 interface") << "GPS2Interface_Index" << QByteArray("GPSInterfaceIndexGPS2");
    }

    void everyKeyIsItsOwn()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, name);
        // Without a file every getter reads -1, and one store creates a file holding only that
        // key.
        QFile::remove(SettingsHandler::settingsFileName());
        SetFlightParameters page;
        const QByteArray store = "store" + name;
        const QByteArray get = "get" + name;
        int value = 0;
        // Called by name, so this fails if the getter or setter is not invokable through the
        // meta-object.
        QVERIFY(QMetaObject::invokeMethod(&page, get.constData(), Q_RETURN_ARG(int, value)));
        QCOMPARE(value, -1);
        QVERIFY(QMetaObject::invokeMethod(&page, store.constData(), Q_ARG(int, 2)));
        QCOMPARE(fileArray(), (QJsonArray{QJsonObject{{key, 2}}}));
        QVERIFY(QMetaObject::invokeMethod(&page, get.constData(), Q_RETURN_ARG(int, value)));
        QCOMPARE(value, 2);
    }

    void storedValuesAsRead_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("value");
        QTest::newRow("whole number") << QByteArray(R"([{"CAN_Index": 4}])") << 4;
        // Only integral JSON numbers count; text, fractions, booleans and null read as 0, a
        // missing key or a non-array file as -1, and the first object holding the key wins over
        // later ones.
        QTest::newRow("text") << QByteArray(R"([{"CAN_Index": "1"}])") << 0;
        QTest::newRow("fraction") << QByteArray(R"([{"CAN_Index": 1.5}])") << 0;
        QTest::newRow("true") << QByteArray(R"([{"CAN_Index": true}])") << 0;
        QTest::newRow("null") << QByteArray(R"([{"CAN_Index": null}])") << 0;
        QTest::newRow("missing") << QByteArray(R"([{"Other": 1}])") << -1;
        QTest::newRow("first of two") << QByteArray(R"([{"X": 1}, {"CAN_Index": 7}, {"CAN_Index": 8}])") << 7;
        QTest::newRow("not an array") << QByteArray(R"({"CAN_Index": 3})") << -1;
    }

    void storedValuesAsRead()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, value);
        writeFile(content);
        QCOMPARE(SetFlightParameters().getCANIndex(), value);
    }

    void storeUsesTheFirstObjectHoldingTheKey()
    {
        writeFile(R"([{"X": 1}, {"CAN_Index": 7}, {"CAN_Index": 8}])");
        // Only the first object holding the key changes; the later duplicate keeps its 8.
        SetFlightParameters().storeCANIndex(0);
        QCOMPARE(fileArray(), (QJsonArray{QJsonObject{{"X", 1}}, QJsonObject{{"CAN_Index", 0}},
                                          QJsonObject{{"CAN_Index", 8}}}));
    }

    void damagedFileIsNeverOverwritten()
    {
        // Truncated JSON: stores must not rewrite it, and reads treat it as holding no key.
        const QByteArray damaged("[{\"CAN_Index\": 3}, {\"Serial_");
        writeFile(damaged);
        SetFlightParameters page;
        page.storeCANIndex(1);
        page.storeGPSTypeIndex(2);
        QCOMPARE(fileBytes(), damaged);
        QCOMPARE(page.getCANIndex(), -1);
    }

    void unwritableFileIsLeftAlone()
    {
        // The superuser ignores the permission bits, so the store would succeed.
        if (::geteuid() == 0)
            QSKIP("file permissions do not bind the superuser");
        writeFile(R"([{"CAN_Index": 3}])");
        QFile::setPermissions(SettingsHandler::settingsFileName(), QFile::ReadOwner);
        // The folder is made read-only too, so the file cannot be replaced by writing a new one
        // beside it.
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        SetFlightParameters page;
        page.storeCANIndex(1);
        // Permissions are restored before the check so the temporary folder can be removed even if
        // the comparison fails.
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(SettingsHandler::settingsFileName(), QFile::ReadOwner | QFile::WriteOwner);
        // The store failed, so the earlier 3 is still read.
        QCOMPARE(page.getCANIndex(), 3);
    }
};

QTEST_MAIN(TestSetFlightParameters)
#include "tst_setflightparameters.moc"
