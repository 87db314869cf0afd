// The external sensors' back end against the simulated vehicle over TCP (with
// the run's link mask and command offset), a drone id from the simulated
// command channel and a temporary working folder: the radar and rangefinder
// setters as the vehicle decoded them, the pages' keys in the settings file,
// the two sensor files, and the sensor list built from downloaded parameters.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <csignal>
#include <functional>

#include "WriteEffects.h"
#include "AllSensorListItem.h"
#include "AllSensorListModel.h"
#include "MR72Sensor.h"
#include "PayloadTestSupport.h"
#include "R21BackSensor.h"
#include "R21FrontSensor.h"
#include "ReadDatabase.h"
#include "SettingsHandler.h"
#include "SimCommander.h"
#include "Wiring.h"

using payloadtest::kWait;
using payloadtest::ParamSet;

namespace {

// The id the simulated command channel announces; useVehicle waits until the link reports it, and
// the radar file's entries for the current drone are keyed by it.
const QString kDrone = QStringLiteral("SENSORS_01");
using Operation = std::function<void()>;
using Params = QList<SimVehicle::Param>;
using Rows = QList<QStringList>;

// Builds a parameter list for the simulated vehicle: each given name becomes a REAL32 parameter
// after FRAME_CLASS. So even vehicle({}) offers one parameter to download.
Params vehicle(std::initializer_list<std::pair<const char *, float>> values)
{
    // FRAME_CLASS always comes first, as INT8 with value 1, whatever the caller passes.
    Params out {{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8}};
    // The order of the initializer list is kept, so duplicate names are appended twice rather than
    // merged.
    for (const auto &v : values)
        out.append({QLatin1String(v.first), v.second, MAV_PARAM_TYPE_REAL32});
    return out;
}

// A vehicle that has every name the sensor setters write, with its own
// types (an enumeration as a small integer, a baud or bit rate as INT32,
// distances and margins as floats) and values none of the cases writes.
Params setterVehicle()
{
    Params out {{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8}};
    // Name, value and MAVLink type for each parameter the setter cases write; the type is the one
    // the expected PARAM_SETs must carry.
    const struct
    {
        const char *name;
        float value;
        uint8_t type;
    } names[] = {
        {"SERIAL0_PROTOCOL", 2, MAV_PARAM_TYPE_INT8}, {"SERIAL1_PROTOCOL", 2, MAV_PARAM_TYPE_INT8},
        {"SERIAL0_BAUD", 115, MAV_PARAM_TYPE_INT32}, {"SERIAL6_BAUD", 57, MAV_PARAM_TYPE_INT32},
        {"PRX1_TYPE", 0, MAV_PARAM_TYPE_INT8}, {"PRX1_MIN", 0, MAV_PARAM_TYPE_REAL32},
        {"PRX1_MAX", 0, MAV_PARAM_TYPE_REAL32}, {"AVOID_ENABLE", 0, MAV_PARAM_TYPE_INT8},
        {"AVOID_BEHAVE", 0, MAV_PARAM_TYPE_INT8}, {"AVOID_MARGIN", 2, MAV_PARAM_TYPE_REAL32},
        {"AVOID_ANGLE_MAX", 3000, MAV_PARAM_TYPE_REAL32}, {"OA_TYPE", 0, MAV_PARAM_TYPE_INT8},
        {"OA_MARGIN_MAX", 5, MAV_PARAM_TYPE_REAL32}, {"CAN_P1_DRIVER", 0, MAV_PARAM_TYPE_INT8},
        {"CAN_D2_PROTOCOL", 1, MAV_PARAM_TYPE_INT8}, {"CAN_P1_BITRATE", 1000000, MAV_PARAM_TYPE_INT32},
        {"CAN_P2_BITRATE", 1000000, MAV_PARAM_TYPE_INT32}, {"RNGFND2_TYPE", 0, MAV_PARAM_TYPE_INT8},
        {"RNGFND3_TYPE", 0, MAV_PARAM_TYPE_INT8}, {"RNGFND2_ORIENT", 0, MAV_PARAM_TYPE_INT8},
        {"RNGFND3_ORIENT", 0, MAV_PARAM_TYPE_INT8}, {"RNGFND2_MSGID", 0, MAV_PARAM_TYPE_REAL32},
        {"RNGFND3_MSGBYTE", 0, MAV_PARAM_TYPE_REAL32}, {"RNGFND2_GNDCLEAR", 0, MAV_PARAM_TYPE_INT8},
        {"RNGFND2_MAX_CM", 0, MAV_PARAM_TYPE_INT16},
    };
    // The table's order is kept after FRAME_CLASS.
    for (const auto &n : names)
        out.append({QLatin1String(n.name), n.value, n.type});
    return out;
}

// Fresh singletons: no last choices.
void freshSensors()
{
    // Deleting the three sensor singletons makes each case start with no kept choice. Rows such as
    // "first call out of the table sends nothing" depend on that.
    delete MR72Sensor::instance();
    delete R21FrontSensor::instance();
    delete R21BackSensor::instance();
}

// True only when the file opened, was truncated and took every byte. A short write counts as
// failure.
bool writeAll(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    // Truncate drops whatever a longer earlier file left behind, so the file holds exactly these
    // bytes.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Reads a file as a JSON object. A missing, damaged or array file gives an empty object.
QJsonObject objectOf(const QString &name)
{
    return QJsonDocument::fromJson(linktest::readFile(name)).object();
}

// Flattens each list item into seven strings in the order the Rows columns use: sensor, specific
// name, then labels 1 to 5.
Rows rowsOf(const QList<QObject *> &list)
{
    Rows out;
    for (QObject *o : list) {
        // Every entry is expected to be an AllSensorListItem.
        auto *r = qobject_cast<AllSensorListItem *>(o);
        out.append({r->sensorName(), r->specificSenName(), r->label1(), r->label2(), r->label3(), r->label4(),
                    r->label5()});
    }
    return out;
}

} // namespace

// QTest's addColumn and QFETCH need these custom column types registered as metatypes.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Params)
Q_DECLARE_METATYPE(QList<ParamSet>)
Q_DECLARE_METATYPE(Rows)

class TestExternalSensors : public QObject
{
    Q_OBJECT

private:
    // The working folder every case runs in; the settings file and both sensor files are created
    // inside it.
    QTemporaryDir m_dir;
    // The settings file as the first vehicle's download left it. init restores it before every
    // case, and sensorList splices keyed elements into it.
    QByteArray m_baseSettings;
    // Rebuilt by useVehicle for each vehicle; null if the last build failed.
    SimVehicle *m_sim = nullptr;
    // Built on m_sim and deleted before it, so it never outlives the vehicle it drives.
    SimCommander *m_commander = nullptr;
    // The link singleton, taken once in initTestCase and shared by every case.
    MySerialPort *m_link = nullptr;

    // Swaps in a new simulated vehicle: closes the link, replaces vehicle and commander, reopens,
    // downloads the parameters and waits for the drone id. Any failing step returns false, so
    // callers can wrap it in QVERIFY.
    bool useVehicle(const Params &params)
    {
        // The link must be closed before its vehicle is deleted; if closing fails, the old vehicle
        // stays in place.
        if (!channeltest::closeLink())
            return false;
        // The commander goes first because it was built on m_sim.
        delete m_commander;
        m_commander = nullptr;
        delete m_sim;
        // Clearing the id matters because every vehicle announces the same kDrone. Without it, the
        // wait below could pass on the previous vehicle's id before the new one arrives.
        m_link->setDroneIdProperty(QString());
        m_sim = channeltest::makeVehicle(this, params);
        if (!m_sim)
            return false;
        // The commander announces kDrone once the link is open, so it is set up before
        // openAndDownload.
        m_commander = new SimCommander(m_sim);
        m_commander->setDroneId(kDrone.toUtf8());
        // Succeeds only after the download and the drone id both arrive within kWait.
        return channeltest::openAndDownload()
               && QTest::qWaitFor([this] { return m_link->droneIdProperty() == kDrone; }, kWait);
    }

    // Runs an operation and returns the parameter writes the vehicle received while it ran, in
    // order.
    QList<ParamSet> writes(const Operation &operation)
    {
        // Settles the vehicle before recording starts, so the recording begins from a quiet link.
        channeltest::settle(m_sim);
        // The sent messages are reduced to ParamSet entries: name, value and type.
        return payloadtest::paramSets(payloadtest::sent(m_sim, operation));
    }

private slots:
    // Runs once. Everything later depends on the working folder, the link singleton and a first
    // downloaded vehicle set up here.
    void initTestCase()
    {
        // Entering the temporary folder first keeps the settings and sensor files of all cases out
        // of the real working folder.
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
        m_link = MySerialPort::getInstance();
        // Set before the first vehicle is opened, so every download in the run uses it.
        MavlinkAdapter::getInstance()->setChecksumDelayMs(50);
        QVERIFY(useVehicle(vehicle({})));
        // Read after the first download, so the copy holds the keys the link itself writes.
        m_baseSettings = linktest::readFile(SettingsHandler::settingsFileName());
        // Must be non-empty: sensorList removes its final character to splice in elements.
        QVERIFY(!m_baseSettings.isEmpty());
    }

    // Every case starts from the link's settings and no sensor files.
    void init()
    {
        // Restoring the base file undoes any keys a previous case stored.
        QVERIFY(writeAll(SettingsHandler::settingsFileName(), m_baseSettings));
        // The .damaged copies are removed too, so cases that check for a copy never see one left
        // by an earlier case.
        for (const QString &name : {AllSensorListModel::sensorFileName(), AllSensorListModel::radarFileName(),
                                    SettingsHandler::damagedBackupFileName(),
                                    AllSensorListModel::sensorFileName() + QStringLiteral(".damaged"),
                                    AllSensorListModel::radarFileName() + QStringLiteral(".damaged")})
            QFile::remove(name);
        freshSensors();
    }

    // The link is closed first; the singletons and the model go afterwards.
    void cleanupTestCase()
    {
        m_link->closeSerialPort(0);
        freshSensors();
        delete AllSensorListModel::instance();
    }

    // ---- setters ----

    void setters_data()
    {
        // Each row is a call sequence on the sensor singletons plus the PARAM_SETs it must send,
        // in order.
        QTest::addColumn<Operation>("operation");
        // The expected list's order is the send order. Repeated sends of the same name are listed
        // each time.
        QTest::addColumn<QList<ParamSet>>("expected");

        // The lambdas fetch the instance at call time, after init has deleted the previous one.
        const auto m = [] { return MR72Sensor::instance(); };
        const auto f = [] { return R21FrontSensor::instance(); };
        const auto b = [] { return R21BackSensor::instance(); };
        // The type byte (0 here) is the one the vehicle reported for the
        // name, every time: setters() takes it from the vehicle's list.

        QTest::newRow("radar: serial 1 protocol 0 sends -1") << Operation([=] { m()->setMR72SerialOneProtocol(0); })
            << QList<ParamSet> {{"SERIAL1_PROTOCOL", -1, 0}};
        // The console port's choice 0 maps to a different code than serial 1's choice 0, so the
        // ports use separate tables.
        QTest::newRow("radar: console protocol 0 sends 1") << Operation([=] { m()->setMR72SerialZeroProtocol(0); })
            << QList<ParamSet> {{"SERIAL0_PROTOCOL", 1, 0}};
        // Two setters in one operation, so the recording must hold both writes in call order.
        QTest::newRow("radar: baud 9 sends 256, 12 sends 1500")
            << Operation([=] { m()->setMR72SerialZeroBaudRate(9); m()->setMR72SerialSixBaudRate(12); })
            << QList<ParamSet> {{"SERIAL0_BAUD", 256, 0}, {"SERIAL6_BAUD", 1500, 0}};
        // Two in-table choices on the same name both send; nothing collapses repeated writes of
        // one parameter.
        QTest::newRow("radar: proximity 1 sends 7, 11 sends 14")
            << Operation([=] { m()->setMR72PRX1Type(1); m()->setMR72PRX1Type(11); })
            << QList<ParamSet> {{"PRX1_TYPE", 7, 0}, {"PRX1_TYPE", 14, 0}};
        // Choices 3 and 4 map crosswise, so a setter that sent its input unchanged would fail this
        // row.
        QTest::newRow("radar: avoid enable 3 sends 4, 4 sends 3")
            << Operation([=] { m()->setMR72AvoidEnable(3); m()->setMR72AvoidEnable(4); })
            << QList<ParamSet> {{"AVOID_ENABLE", 4, 0}, {"AVOID_ENABLE", 3, 0}};
        QTest::newRow("radar: CAN 2 protocol 7 sends 10") << Operation([=] { m()->setCan2ProtocolValue(7); })
            << QList<ParamSet> {{"CAN_D2_PROTOCOL", 10, 0}};
        // Choice 2 is in the table and becomes the kept choice. 4 and -1 are not in it, so each
        // resends the kept 2, giving three identical writes.
        QTest::newRow("radar: CAN 1 driver 2, then 4 and -1 resend 2")
            << Operation([=] { m()->setCan1Value(2); m()->setCan1Value(4); m()->setCan1Value(-1); })
            << QList<ParamSet> {{"CAN_P1_DRIVER", 2, 0}, {"CAN_P1_DRIVER", 2, 0}, {"CAN_P1_DRIVER", 2, 0}};
        // After freshSensors there is no kept choice, so both out-of-table calls send nothing and
        // the expected list is empty.
        QTest::newRow("radar: first call out of the table sends nothing")
            << Operation([=] { m()->setCan1Value(4); m()->setMR72AvoidBehave(2); }) << QList<ParamSet> {};
        // OA type 3 passes through as 3. Behaviour 5 is out of its table and nothing was kept for
        // it, so it sends nothing. Each setter keeps its own choice.
        QTest::newRow("radar: OA type 3, no choice kept")
            << Operation([=] { m()->setMR72OAType(3); m()->setMR72AvoidBehave(5); })
            << QList<ParamSet> {{"OA_TYPE", 3, 0}};
        // Plain numeric setters send their float argument as is; 1234.5 and 2.25 are exact in a
        // float, so equality holds.
        QTest::newRow("radar: numbers unchanged")
            << Operation([=] { m()->setMR72AvoidanceAngle(1234.5f); m()->setMR72OAMargin(2.25f); })
            << QList<ParamSet> {{"AVOID_ANGLE_MAX", 1234.5f, 0}, {"OA_MARGIN_MAX", 2.25f, 0}};
        // Three calls on one setter, three writes. Choice 3 maps to 0, which is also the vehicle's
        // value; setterVehicle's rule holds for the other writes here.
        QTest::newRow("front: type 1 sends 38, 3 sends 0, 4 sends 37")
            << Operation([=] { f()->setR21FType(1); f()->setR21FType(3); f()->setR21FType(4); })
            << QList<ParamSet> {{"RNGFND2_TYPE", 38, 0}, {"RNGFND2_TYPE", 0, 0}, {"RNGFND2_TYPE", 37, 0}};
        // The rear table differs from the front one: choice 1 gives 39 here against 38 at the
        // front.
        QTest::newRow("rear: type 1 sends 39") << Operation([=] { b()->setR21BType(1); })
            << QList<ParamSet> {{"RNGFND3_TYPE", 39, 0}};
        // Choice 2 has no type of its own, so it resends the 37 kept from choice 3.
        QTest::newRow("rear: 3 sends 37, then 2 (no type) resends it")
            << Operation([=] { b()->setR21BType(3); b()->setR21BType(2); })
            << QList<ParamSet> {{"RNGFND3_TYPE", 37, 0}, {"RNGFND3_TYPE", 37, 0}};
        // Same choice 2 with nothing kept yet: nothing is sent.
        QTest::newRow("rear: 2 first sends nothing") << Operation([=] { b()->setR21BType(2); }) << QList<ParamSet> {};
        // Front and rear orientations share the mapping but keep separate choices. Front 10
        // resends front 24, not the rear's 25.
        QTest::newRow("orientations: 8 sends 24, 9 sends 25, 10 resends")
            << Operation([=] { f()->setR21FOrient(8); b()->setR21BOrient(9); f()->setR21FOrient(10); })
            << QList<ParamSet> {{"RNGFND2_ORIENT", 24, 0}, {"RNGFND3_ORIENT", 25, 0}, {"RNGFND2_ORIENT", 24, 0}};
        // Both objects write PRX1_TYPE but each keeps its own code. Front 1 gives 7, rear 4 gives
        // 4, and each 99 resends its own object's kept value.
        QTest::newRow("front and rear keep their codes apart")
            << Operation([=] { f()->setR21FPRX1Type(1); b()->setR21BPRX1Type(4); f()->setR21FPRX1Type(99); b()->setR21BPRX1Type(99); })
            << QList<ParamSet> {{"PRX1_TYPE", 7, 0}, {"PRX1_TYPE", 4, 0}, {"PRX1_TYPE", 7, 0}, {"PRX1_TYPE", 4, 0}};
        // Bit rates go out as given: 500000 and 250000 are sent as the integers passed.
        QTest::newRow("bit rates on either object")
            << Operation([=] { f()->setCANP1BITRATE(500000); b()->setCANP2BITRATE(250000); })
            << QList<ParamSet> {{"CAN_P1_BITRATE", 500000, 0}, {"CAN_P2_BITRATE", 250000, 0}};
        // The fractional part survives because the setter takes a float and the value is sent as
        // given.
        QTest::newRow("message id keeps its fraction")
            << Operation([=] { f()->setRNGFND2MSGID(1.5f); b()->setRNGFND3MSGBYTE(2); })
            << QList<ParamSet> {{"RNGFND2_MSGID", 1.5f, 0}, {"RNGFND3_MSGBYTE", 2, 0}};
        // Four distance setters, each sent unchanged under its own name, in call order.
        QTest::newRow("front: proximity distances and rangefinder")
            << Operation([=] { f()->setPRXMinDist(20); f()->setPRXMaxDist(400); f()->setR21FGroundClearDist(10); f()->setR21FMaxDist(700); })
            << QList<ParamSet> {{"PRX1_MIN", 20, 0}, {"PRX1_MAX", 400, 0}, {"RNGFND2_GNDCLEAR", 10, 0}, {"RNGFND2_MAX_CM", 700, 0}};
        // Protocol 8 maps to 11 and 9 resends 11. The avoidance values go out unchanged.
        QTest::newRow("rear: CAN drivers, protocol table C, avoidance")
            << Operation([=] { b()->setR21BCan1Value(1); b()->setR21BCan2ProtocolValue(8); b()->setR21BCan2ProtocolValue(9);
                               b()->setR21BAvoidEnable(7); b()->setR21BAvoidBehave(1); b()->setR21BAvoidanceMargin(3); })
            << QList<ParamSet> {{"CAN_P1_DRIVER", 1, 0}, {"CAN_D2_PROTOCOL", 11, 0}, {"CAN_D2_PROTOCOL", 11, 0},
                                {"AVOID_ENABLE", 7, 0}, {"AVOID_BEHAVE", 1, 0}, {"AVOID_MARGIN", 3, 0}};
    }

    // Each case runs against a fresh setterVehicle, so the values the setters send differ from the
    // ones the vehicle holds.
    void setters()
    {
        QFETCH(Operation, operation);
        QFETCH(QList<ParamSet>, expected);
        const Params params = setterVehicle();
        // Fills each expected row's type from the vehicle's list, so the comparison also checks
        // that setters send the type the vehicle reported.
        expected = payloadtest::withVehicleTypes(expected, params);
        // The vehicle is rebuilt per row, after init has reset the singletons, so kept choices and
        // vehicle state both start clean.
        QVERIFY(useVehicle(params));
        // A setter's case is its value: a write that asks (a serial port's
        // protocol changed) has the operator's Yes for that value first.
        for (const ParamSet &s : expected)
            WriteEffectsModel::instance()->consent(s.name, s.value);
        // The check inside the lambda runs before writes returns, while the vehicle has not yet
        // answered.
        QList<ParamSet> got = writes([&] {
            operation();
            // The tables hold the last value before any echo can arrive.
            if (!expected.isEmpty())
                QCOMPARE(ReadDatabase().readFromDatabaseSt(expected.last().name).paramValue, expected.last().value);
        });
        // ParamSet equality covers name, value and type, in order. Any extra, missing or reordered
        // write fails.
        QCOMPARE(got, expected);
    }

    // ---- keys in the settings file ----

    void settingsKeys_data()
    {
        // An empty value means the settings file is removed and not recreated before the
        // operation.
        QTest::addColumn<QByteArray>("before"); // empty: no file
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QByteArray>("after");  // the file afterwards, compact; empty: unchanged

        // Fetched at call time, after settingsKeys has replaced the file.
        const auto m = [] { return MR72Sensor::instance(); };
        // A missing key reads -1, and a store creates the file as an array holding one object with
        // just that key.
        QTest::newRow("no file: -1, a store makes it") << QByteArray()
            << Operation([=] { QCOMPARE(m()->getMR72CANIndex(), -1); m()->storeMR72CANIndex(1); QCOMPARE(m()->getMR72CANIndex(), 1); })
            << QByteArray(R"([{"MR72CAN_Index":1}])");
        // A store rewrites only the key's value in the object that holds it. The other objects and
        // keys stay in their order.
        QTest::newRow("stored among other keys: order and keys kept")
            << QByteArray(R"([{"a":1},{"MR72CAN_Index":0,"x":2}])")
            << Operation([=] { QCOMPARE(m()->getMR72CANIndex(), 0); m()->storeMR72CANIndex(1); })
            << QByteArray(R"([{"a":1},{"MR72CAN_Index":1,"x":2}])");
        // The getter reads the first object with the key (3), and the store changes that object
        // only; the second keeps 5.
        QTest::newRow("key in two objects: the first only")
            << QByteArray(R"([{"MR72Serial_Index":3},{"MR72Serial_Index":5}])")
            << Operation([=] { QCOMPARE(m()->getMR72SerialIndex(), 3); m()->storeMR72SerialIndex(4); })
            << QByteArray(R"([{"MR72Serial_Index":4},{"MR72Serial_Index":5}])");
        // A non-integer number reads 0, not -1 and not a rounded value. The file is not touched.
        QTest::newRow("1.5 reads 0") << QByteArray(R"([{"MR72Interface_Index":1.5}])")
            << Operation([=] { QCOMPARE(m()->getMR72InterfaceIndex(), 0); }) << QByteArray();
        // A number written as a string also reads 0.
        QTest::newRow("\"1\" reads 0") << QByteArray(R"([{"R21FRONTCAN_Index":"1"}])")
            << Operation([] { QCOMPARE(R21FrontSensor::instance()->getR21FCANIndex(), 0); }) << QByteArray();
        // Storing the rear index adds one object and leaves the front key absent, so the front
        // getter still reads -1.
        QTest::newRow("front and rear keys apart") << QByteArray("[]")
            << Operation([] {
                   R21BackSensor::instance()->storeR21BCANIndex(1);
                   QCOMPARE(R21FrontSensor::instance()->getR21FCANIndex(), -1);
                   QCOMPARE(R21BackSensor::instance()->getR21BCANIndex(), 1);
               })
            << QByteArray(R"([{"R21BACKCAN_Index":1}])");
        // Unparsable content is never overwritten: the store is refused, the getter reads -1 and
        // the bytes are copied to the backup file.
        QTest::newRow("damaged file: kept, copy beside, -1") << QByteArray("{\"not\": an array")
            << Operation([=] {
                   m()->storeMR72CANIndex(1);
                   QCOMPARE(m()->getMR72CANIndex(), -1);
                   QCOMPARE(linktest::readFile(SettingsHandler::damagedBackupFileName()), QByteArray("{\"not\": an array"));
               })
            << QByteArray();
        // A valid JSON object is still damaged here, because the file must hold an array; the
        // store is refused and a backup is written.
        QTest::newRow("an object, not an array: kept") << QByteArray(R"({"MR72CAN_Index":1})")
            << Operation([=] { m()->storeMR72CANIndex(0); QVERIFY(QFile::exists(SettingsHandler::damagedBackupFileName())); })
            << QByteArray();
    }

    // Sets up the file from before, runs the operation, then checks the file bytes or their
    // compact JSON form.
    void settingsKeys()
    {
        QFETCH(QByteArray, before);
        QFETCH(Operation, operation);
        QFETCH(QByteArray, after);
        // init wrote the base settings, so the file is removed here for the rows that start with
        // no file.
        QFile::remove(SettingsHandler::settingsFileName());
        if (!before.isEmpty())
            QVERIFY(writeAll(SettingsHandler::settingsFileName(), before));
        operation();
        const QByteArray now = linktest::readFile(SettingsHandler::settingsFileName());
        // For unchanged rows the bytes must match exactly: a read, or a refused store, must not
        // rewrite the file.
        if (after.isEmpty())
            QCOMPARE(now, before);
        else
            QCOMPARE(QJsonDocument::fromJson(now).toJson(QJsonDocument::Compact), after);
    }

    // ---- the sensor files ----

    void sensorFiles_data()
    {
        // Each row is a self-checking operation on the model and the two sensor files; sensorFiles
        // just runs it.
        QTest::addColumn<Operation>("operation");
        // The model singleton survives across rows; only the files are reset by init.
        auto *model = AllSensorListModel::instance();
        // Saves an altimeter entry with fixed values; only the kind string and the sensor name
        // change between calls.
        const auto altimeter = [model](const QString &kind, const QString &name) {
            model->saveAllSensorDataToJsonFile(kind, name, QStringLiteral("CAN 1"), QStringLiteral("Down"),
                                               QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("700"),
                                               QStringLiteral(" "), QStringLiteral(" "), QStringLiteral("1000000"),
                                               QStringLiteral("500000"), QString());
        };
        // Saves an obstacle-avoidance entry; the kind, name and interface vary so rows can test
        // matching on them.
        const auto oa = [model](const QString &kind, const QString &name, const QString &iface) {
            model->saveOASensorDataToJsonFile(kind, name, iface, QStringLiteral("Forward"), QStringLiteral("4:Rangefinder"),
                                              QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("700"),
                                              QStringLiteral(" "), QStringLiteral(" "), QStringLiteral("1000000"), QString());
        };
        const QString file = AllSensorListModel::sensorFileName();

        // A first save creates the file with an "altimeter" array of one ten-key entry. The " "
        // values are stored as given, not trimmed, and the file is written indented.
        QTest::newRow("altimeter: one entry of ten keys") << Operation([=] {
            altimeter(QStringLiteral("Altimeter"), QStringLiteral("NEW_ALTIMETER"));
            const QJsonArray a = objectOf(file).value(QStringLiteral("altimeter")).toArray();
            QCOMPARE(a.size(), 1);
            QCOMPARE(a.at(0).toObject().size(), 10);
            QCOMPARE(a.at(0).toObject().value(QStringLiteral("Rangefinder1MSGID")).toString(), QStringLiteral(" "));
            QCOMPARE(model->getAllSensorParameter(QStringLiteral("altimeter"), QStringLiteral("interface")), QStringLiteral("CAN 1"));
            QVERIFY(linktest::readFile(file).contains("\n    ")); // indented
        });
        // Every existing entry takes the new name, and keys the save does not write, such as
        // "extra", stay.
        QTest::newRow("altimeter: a second save updates every entry") << Operation([=] {
            QVERIFY(writeAll(file, R"({"altimeter":[{"name":"a","extra":"x"},{"name":"b"}]})"));
            altimeter(QStringLiteral("Altimeter"), QStringLiteral("USD1_Serial"));
            const QJsonArray a = objectOf(file).value(QStringLiteral("altimeter")).toArray();
            QCOMPARE(a.size(), 2);
            QCOMPARE(a.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("USD1_Serial"));
            QCOMPARE(a.at(0).toObject().value(QStringLiteral("extra")).toString(), QStringLiteral("x"));
            QCOMPARE(a.at(1).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("USD1_Serial"));
        });
        // The lowercase kind does not match "Altimeter": it leaves a single empty object, and a
        // second call adds nothing.
        QTest::newRow("kind in lower case: an empty entry, then nothing") << Operation([=] {
            altimeter(QStringLiteral("altimeter"), QStringLiteral("x"));
            QCOMPARE(objectOf(file).value(QStringLiteral("altimeter")).toArray(), QJsonArray {QJsonObject {}});
            altimeter(QStringLiteral("altimeter"), QStringLiteral("y"));
            QCOMPARE(objectOf(file).value(QStringLiteral("altimeter")).toArray(), QJsonArray {QJsonObject {}});
        });
        // Saving matches the kind whatever its case and matches by name, so the second R21 Front
        // save updates the first entry. A new name appends a second entry, eleven keys each.
        QTest::newRow("oa: saved twice stays one, another appends") << Operation([=] {
            oa(QStringLiteral("oa"), QStringLiteral("R21 Front"), QStringLiteral("CAN1"));
            oa(QStringLiteral("OA"), QStringLiteral("R21 Front"), QStringLiteral("CAN2"));
            oa(QStringLiteral("oa"), QStringLiteral("R21 Back"), QStringLiteral("CAN1"));
            const QJsonArray a = objectOf(file).value(QStringLiteral("oa")).toArray();
            QCOMPARE(a.size(), 2);
            QCOMPARE(a.at(0).toObject().size(), 11);
            // Reading matches the kind exactly: "oa" finds CAN2, while "OA" finds nothing.
            QCOMPARE(model->getOASensorParameter(QStringLiteral("oa"), QStringLiteral("R21 Front"), QStringLiteral("interface")), QStringLiteral("CAN2"));
            QCOMPARE(model->getOASensorParameter(QStringLiteral("OA"), QStringLiteral("R21 Front"), QStringLiteral("interface")), QString());
            QCOMPARE(a.at(1).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("R21 Back"));
        });
        // The lookup skips a matching entry that lacks the key and takes the next one with the
        // same name.
        QTest::newRow("oa: the walk passes an entry without the key") << Operation([=] {
            QVERIFY(writeAll(file, R"({"oa":[{"name":"R21 Back"},{"name":"R21 Back","interface":"CAN2"}]})"));
            QCOMPARE(model->getOASensorParameter(QStringLiteral("oa"), QStringLiteral("R21 Back"), QStringLiteral("interface")), QStringLiteral("CAN2"));
        });
        // With no file, both readers return an empty string instead of failing.
        QTest::newRow("no file reads empty") << Operation([=] {
            QCOMPARE(model->getAllSensorParameter(QStringLiteral("altimeter"), QStringLiteral("interface")), QString());
            QCOMPARE(model->getMR72Sensor(kDrone), QString());
        });
        // Builds the rows first, then checks that adding a sensor writes only to the file: the row
        // list and the change signal stay untouched.
        QTest::newRow("addSensorParamIntoList: the file, not the rows") << Operation([=] {
            model->addDroneSensorParamIntoList();
            QSignalSpy changed(model, &AllSensorListModel::dataListPropertyChanged);
            const QList<QObject *> rows = model->modelDataList();
            model->addSensorParamIntoList(QStringLiteral("Altimeter"), QStringLiteral("Radar_H30"), QStringLiteral("CAN 2"),
                                          QStringLiteral("Down"), QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("2"),
                                          QStringLiteral(" "), QStringLiteral(" "), QString(), QString(), QString());
            QCOMPARE(model->modelDataList(), rows);
            QCOMPARE(changed.count(), 0);
            QCOMPARE(model->getAllSensorParameter(QStringLiteral("altimeter"), QStringLiteral("name")), QStringLiteral("Radar_H30"));
        });
        // Unparsable content is copied beside the file unchanged, then the save rewrites the file
        // with one oa entry.
        QTest::newRow("damaged sensor file: copied beside, then replaced") << Operation([=] {
            QVERIFY(writeAll(file, "[1, 2"));
            oa(QStringLiteral("oa"), QStringLiteral("R21 Front"), QStringLiteral("CAN1"));
            QCOMPARE(linktest::readFile(file + QStringLiteral(".damaged")), QByteArray("[1, 2"));
            QCOMPARE(objectOf(file).value(QStringLiteral("oa")).toArray().size(), 1);
        });
        // The radar file must hold an object: an array reads as empty, and the next store backs it
        // up, then writes the drone's entry.
        QTest::newRow("a file holding an array is damaged too") << Operation([=] {
            QVERIFY(writeAll(AllSensorListModel::radarFileName(), "[\"SENSORS_01\"]"));
            QCOMPARE(model->getMR72Sensor(kDrone), QString());
            model->storeMR72Sensor(kDrone, QStringLiteral("MR72 Back"));
            QCOMPARE(linktest::readFile(AllSensorListModel::radarFileName() + QStringLiteral(".damaged")), QByteArray("[\"SENSORS_01\"]"));
            QCOMPARE(model->getMR72Sensor(kDrone), QStringLiteral("MR72 Back"));
        });
        // Entries are keyed by drone id, so storing A again replaces its value and B's entry
        // stays.
        QTest::newRow("radar: two drones, one replaced") << Operation([=] {
            model->storeMR72Sensor(QStringLiteral("A"), QStringLiteral("MR72 Front"));
            model->storeMR72Sensor(QStringLiteral("B"), QStringLiteral("MR72 Back"));
            model->storeMR72Sensor(QStringLiteral("A"), QStringLiteral("MR72 Back"));
            QCOMPARE(objectOf(AllSensorListModel::radarFileName()),
                     (QJsonObject {{QStringLiteral("A"), QStringLiteral("MR72 Back")}, {QStringLiteral("B"), QStringLiteral("MR72 Back")}}));
        });
        // The removal targets the entry for the link's current drone id (kDrone) and leaves other
        // drones' entries.
        QTest::newRow("radar: removing the drone's entry keeps the other's") << Operation([=] {
            model->storeMR72Sensor(kDrone, QStringLiteral("MR72 Front"));
            model->storeMR72Sensor(QStringLiteral("OTHER"), QStringLiteral("MR72 Back"));
            model->removeMR72FileIfInvalid();
            QCOMPARE(objectOf(AllSensorListModel::radarFileName()), (QJsonObject {{QStringLiteral("OTHER"), QStringLiteral("MR72 Back")}}));
            model->storeMR72Sensor(kDrone, QStringLiteral("MR72 Front"));
            QFile::remove(AllSensorListModel::radarFileName());
            // With no file present, the removal does not create one.
            model->removeMR72FileIfInvalid(); // no file: nothing
            QVERIFY(!QFile::exists(AllSensorListModel::radarFileName()));
        });
        // When the removed entry was the only one, the whole file is deleted rather than left as
        // an empty object.
        QTest::newRow("radar: the last entry takes the file with it") << Operation([=] {
            model->storeMR72Sensor(kDrone, QStringLiteral("MR72 Front"));
            model->removeMR72FileIfInvalid();
            QVERIFY(!QFile::exists(AllSensorListModel::radarFileName()));
        });
        // With an empty drone id, the removal skips the file; the id is put back so later rows
        // still see kDrone.
        QTest::newRow("radar: no drone id changes nothing") << Operation([=] {
            model->storeMR72Sensor(kDrone, QStringLiteral("MR72 Front"));
            const QString id = MySerialPort::getInstance()->droneIdProperty();
            MySerialPort::getInstance()->setDroneIdProperty(QString());
            model->removeMR72FileIfInvalid();
            MySerialPort::getInstance()->setDroneIdProperty(id);
            QCOMPARE(model->getMR72Sensor(kDrone), QStringLiteral("MR72 Front"));
        });
    }

    // All checks live in each row's operation.
    void sensorFiles()
    {
        QFETCH(Operation, operation);
        operation();
    }

    // A store that cannot be written whole (a file-size limit) keeps the old file.
    void sensorFileWriteFails()
    {
        AllSensorListModel *model = AllSensorListModel::instance();
        model->storeMR72Sensor(kDrone, QStringLiteral("MR72 Front"));
        const QByteArray old = linktest::readFile(AllSensorListModel::radarFileName());
        // The current limits are saved so both the limit and the signal handler can be restored
        // afterwards.
        struct rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        struct rlimit small = saved;
        small.rlim_cur = 16;
        // Writing past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process.
        // Ignoring it makes the write fail with an error instead.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Set only after the first store and the read of its bytes, so only the long-id store
        // meets the limit.
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        model->storeMR72Sensor(QStringLiteral("A_LONGER_DRONE_ID_THAN_SIXTEEN_BYTES"), QStringLiteral("MR72 Back"));
        // Both are restored before any further file access, so the comparison's read and later
        // cases run without the limit.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        QCOMPARE(linktest::readFile(AllSensorListModel::radarFileName()), old);
    }

    // ---- the sensor list ----

    void sensorList_data()
    {
        // The vehicle the list is built from, downloaded per row.
        QTest::addColumn<Params>("params");
        QTest::addColumn<QByteArray>("settings"); // keyed elements added to the file
        QTest::addColumn<QString>("radar");       // position stored for the drone, "" none
        // Expected rows as rowsOf gives them: sensor, specific name, then labels 1 to 5, "" where
        // empty.
        QTest::addColumn<Rows>("rows");

        // Unused by the rows below; an empty Rows marks a row with no list entries.
        const QStringList noRow;
        QTest::newRow("battery monitor 0: no row") << vehicle({{"BATT2_MONITOR", 0}}) << QByteArray() << QString() << Rows {};
        // The card shows the vehicle's pin, scale and threshold, or nothing.
        QTest::newRow("battery monitor 4, only amps per volt") << vehicle({{"BATT2_MONITOR", 4}, {"BATT2_AMP_PERVLT", 17}})
            << QByteArray() << QString() << Rows {{"Flow", "Analog V & I", "Battery 2", "", "", "17", ""}};
        // Pin 14, scale 36.5 and threshold 10.5 go to labels 2, 4 and 5; label 3 stays empty.
        QTest::newRow("battery monitor 4, all values") << vehicle({{"BATT2_MONITOR", 4}, {"BATT2_CURR_PIN", 14},
                {"BATT2_AMP_PERVLT", 36.5}, {"BATT2_LOW_VOLT", 10.5}})
            << QByteArray() << QString() << Rows {{"Flow", "Analog V & I", "Battery 2", "14", "", "36.5", "10.5"}};
        // A monitor number without a name is shown as "Vehicle: " followed by the number.
        QTest::newRow("battery monitor 31: listed by its number") << vehicle({{"BATT2_MONITOR", 31}})
            << QByteArray() << QString() << Rows {{"Flow", "Vehicle: 31", "Battery 2", "", "", "", ""}};
        // A receiver type the station has no name for is still the vehicle's
        // receiver: listed with the vehicle's number.
        QTest::newRow("GPS type 12: listed by its number") << vehicle({{"GPS_TYPE", 12}, {"NTF_LED_TYPES", 199}})
            << QByteArray() << QString() << Rows {{"GPS1", "Vehicle: 12", "Serial", "199", "", "", ""}};
        // Type 0 adds no GPS row.
        QTest::newRow("GPS type 0: no row") << vehicle({{"GPS_TYPE", 0}}) << QByteArray() << QString() << Rows {};
        // Without a stored interface index, the interface reads "Serial" and label 2 shows
        // NTF_LED_TYPES.
        QTest::newRow("GPS type 2, no interface stored") << vehicle({{"GPS_TYPE", 2}, {"NTF_LED_TYPES", 199}}) << QByteArray() << QString()
            << Rows {{"GPS1", "2:uBlox", "Serial", "199", "", "", ""}};
        // Interface index 0 shows "CAN" for both receivers; with NTF_LED_TYPES absent, label 2 is
        // empty.
        QTest::newRow("GPS 1 and 2 on CAN, LED types missing")
            << vehicle({{"GPS_TYPE", 9}, {"GPS_TYPE2", 23}}) << QByteArray(R"({"GPS1Interface_Index":0},{"GPS2Interface_Index":0})") << QString()
            << Rows {{"GPS1", "9:DroneCAN", "CAN", "", "", "", ""}, {"GPS2", "23:DroneCAN-MovingBaseline-Rover", "CAN", "", "", "", ""}};
        // Both naming schemes are read: GPS1_TYPE and GPS2_TYPE give two rows just like GPS_TYPE
        // and GPS_TYPE2.
        QTest::newRow("newer names GPS1_TYPE and GPS2_TYPE") << vehicle({{"GPS1_TYPE", 1}, {"GPS2_TYPE", 5}, {"NTF_LED_TYPES", 0}})
            << QByteArray() << QString()
            << Rows {{"GPS1", "1:Auto", "Serial", "0", "", "", ""}, {"GPS2", "5:NMEA", "Serial", "0", "", "", ""}};
        // Serial_Index 3 shows as "Serial 3" with no offset. 1234567 prints as 1.23457e+06, six
        // significant digits, and 0.5 as 0.5.
        QTest::newRow("altimeter 19 on serial 3") << vehicle({{"RNGFND1_TYPE", 19}, {"RNGFND1_ORIENT", 25},
                {"RNGFND1_GNDCLEAR", 10}, {"RNGFND1_MIN_CM", 0.5}, {"RNGFND1_MAX_CM", 1234567}})
            << QByteArray(R"({"Serial_Index":3})") << QString()
            << Rows {{"Altimeter", "BenewakeTF02", "Serial 3", "Down", "10", "0.5", "1.23457e+06"}};
        // An orientation without a name shows as "Vehicle: 8", and missing values leave their
        // labels empty.
        QTest::newRow("altimeter 19, no serial stored; orientation 8, values missing") << vehicle({{"RNGFND1_TYPE", 19}, {"RNGFND1_ORIENT", 8}})
            << QByteArray() << QString() << Rows {{"Altimeter", "BenewakeTF02", "", "Vehicle: 8", "", "", ""}};
        // CAN_Index 2 has no label, so the interface stays empty. Compare the next row, where
        // index 1 gives "CAN 2".
        QTest::newRow("altimeter 36 on CAN index 2") << vehicle({{"RNGFND1_TYPE", 36}})
            << QByteArray(R"({"CAN_Index":2})") << QString() << Rows {{"Altimeter", "Radar_H30", "", "", "", "", ""}};
        // CAN indexes are shown one higher: index 1 reads "CAN 2". The ground clearance 12 goes to
        // label 2.
        QTest::newRow("altimeter 50 on CAN 2") << vehicle({{"RNGFND1_TYPE", 50}, {"RNGFND1_GNDCLEAR", 12}})
            << QByteArray(R"({"CAN_Index":1})") << QString() << Rows {{"Altimeter", "IoTech Altimeter", "CAN 2", "", "12", "", ""}};
        // Label 1 is the ground clearance (10 and 15) and label 4 comes from PRX1_TYPE 4. Only the
        // front has a stored CAN index (0, shown "CAN 1"), and the rear orientation 4 shows as
        // "Back".
        QTest::newRow("R21 front and back") << vehicle({{"PRX1_TYPE", 4}, {"RNGFND2_TYPE", 38}, {"RNGFND3_TYPE", 39},
                {"RNGFND2_GNDCLEAR", 10}, {"RNGFND3_ORIENT", 4}, {"RNGFND3_GNDCLEAR", 15}})
            << QByteArray(R"({"R21FRONTCAN_Index":0})") << QString()
            << Rows {{"OA", "R21 Front", "10", "CAN 1", "", "4:Rangefinder", ""},
                     {"OA", "R21 Back", "15", "", "Back", "4:Rangefinder", ""}};
        // Type 37 at front and rear gives "CAN Sensor1" and "CAN Sensor2". The rear's stored index
        // 0 puts "CAN 1" on the second row only.
        QTest::newRow("CAN sensors front and back") << vehicle({{"PRX1_TYPE", 4}, {"RNGFND2_TYPE", 37}, {"RNGFND3_TYPE", 37}})
            << QByteArray(R"({"R21BACKCAN_Index":0})") << QString()
            << Rows {{"OA", "CAN Sensor1", "", "", "", "4:Rangefinder", ""},
                     {"OA", "CAN Sensor2", "", "CAN 1", "", "4:Rangefinder", ""}};
        // A radar row needs a stored position for the drone. The serial index 2 shows as "Serial
        // 2", and the position fills label 3.
        QTest::newRow("radar serial at the front") << vehicle({{"PRX1_TYPE", 6}})
            << QByteArray(R"({"MR72Serial_Index":2})") << QStringLiteral("MR72 Front")
            << Rows {{"OA", "MR72 Front", "", "Serial 2", "Front", "6:TeraRangerTowerEvo", ""}};
        QTest::newRow("radar serial at the back") << vehicle({{"PRX1_TYPE", 6}}) << QByteArray() << QStringLiteral("MR72 Back")
            << Rows {{"OA", "MR72 Back", "", "", "Back", "6:TeraRangerTowerEvo", ""}};
        // PRX1_TYPE 6 with no position stored for the drone gives no row at all.
        QTest::newRow("radar without a position: no row") << vehicle({{"PRX1_TYPE", 6}}) << QByteArray() << QString() << Rows {};
        // A CAN radar row appears here because RNGFND2_TYPE is set; the stored CAN index 0 shows
        // as "CAN 1".
        QTest::newRow("radar on CAN, front rangefinder typed") << vehicle({{"PRX1_TYPE", 17}, {"RNGFND2_TYPE", 38}})
            << QByteArray(R"({"MR72CAN_Index":0})") << QStringLiteral("MR72 Front")
            << Rows {{"OA", "MR72 Front", "", "CAN 1", "Front", "17:MR72_CAN", ""}};
        // The same radar with both rangefinder types 0 gives no row, although a position is
        // stored.
        QTest::newRow("radar on CAN, no rangefinder types: no row") << vehicle({{"PRX1_TYPE", 17}, {"RNGFND2_TYPE", 0}, {"RNGFND3_TYPE", 0}})
            << QByteArray() << QStringLiteral("MR72 Front") << Rows {};
        // Type 15 yields one front row even with RNGFND2_TYPE 0, and RNGFND3_TYPE 39 adds no back
        // row.
        QTest::newRow("IoTech: a front row whatever the type, none at the back")
            << vehicle({{"PRX1_TYPE", 15}, {"RNGFND2_TYPE", 0}, {"RNGFND3_TYPE", 39}}) << QByteArray() << QString()
            << Rows {{"OA", "IoTech Proximity", "", "", "", "15:IoTech Proximity", ""}};
        // FRAME_CLASS alone produces an empty list.
        QTest::newRow("nothing but the frame: no rows") << vehicle({}) << QByteArray() << QString() << Rows {};
        // A rangefinder type without PRX1_TYPE is not enough for an OA row.
        QTest::newRow("proximity missing: rangefinder typed but no proximity type") << vehicle({{"RNGFND2_TYPE", 38}})
            << QByteArray() << QString() << Rows {};
    }

    // Builds the list from the downloaded vehicle, the stored keys and the radar position, twice,
    // checking the rows and one change signal per build.
    void sensorList()
    {
        QFETCH(Params, params);
        QFETCH(QByteArray, settings);
        QFETCH(QString, radar);
        QFETCH(Rows, rows);
        // The vehicle is rebuilt per row, so the list reflects only this row's parameters.
        QVERIFY(useVehicle(params));
        if (!settings.isEmpty()) {
            // Removing the trailing "]" lets the row's elements be appended inside the base array.
            // Trimming first keeps a trailing newline from being chopped instead.
            QByteArray file = m_baseSettings.trimmed();
            file.chop(1); // "]"
            QVERIFY(writeAll(SettingsHandler::settingsFileName(), file + "," + settings + "]"));
        }
        AllSensorListModel *model = AllSensorListModel::instance();
        // The position is stored before the list is built, because the radar rows read it from the
        // radar file.
        if (!radar.isEmpty())
            model->storeMR72Sensor(kDrone, radar);
        // The spy is created after the store, so it counts only the list builds.
        QSignalSpy changed(model, &AllSensorListModel::dataListPropertyChanged);
        model->addDroneSensorParamIntoList();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(rowsOf(model->modelDataList()), rows);
        // A second call gives an equal list and signals again.
        model->addDroneSensorParamIntoList();
        QCOMPARE(changed.count(), 2);
        QCOMPARE(rowsOf(model->modelDataList()), rows);
    }

    // The old rows stay readable until the event loop runs.
    void oldRowsOutliveTheSignal()
    {
        QVERIFY(useVehicle(vehicle({{"BATT2_MONITOR", 4}})));
        AllSensorListModel *model = AllSensorListModel::instance();
        model->addDroneSensorParamIntoList();
        // QPointer becomes null when the row is deleted, which is how the last check sees it
        // freed.
        QPointer<QObject> old = model->modelDataList().value(0);
        QVERIFY(old);
        QString seen;
        // The lambda reads the old row during the signal, or records "freed" if it is already
        // gone.
        auto c = connect(model, &AllSensorListModel::dataListPropertyChanged, this,
                         [&] { seen = old ? old->property("getSpecificSenName").toString() : QStringLiteral("freed"); });
        model->addDroneSensorParamIntoList();
        // Disconnected before the lambda's captured locals go out of scope.
        disconnect(c);
        QCOMPARE(seen, QStringLiteral("Analog V & I"));
        // Still alive right after the rebuild returns, since no events have run yet.
        QVERIFY(old);
        QVERIFY(!model->modelDataList().contains(old.data()));
        // QTRY_VERIFY processes events until the row is deleted or the timeout passes.
        QTRY_VERIFY(!old);
    }
};

// Runs the tests under a core application without a GUI.
QTEST_GUILESS_MAIN(TestExternalSensors)
#include "tst_externalsensors.moc"
