// Parameter values of both autopilot families against the simulated vehicle
// over TCP: a PX4 vehicle packs integer parameters bytewise (its
// AUTOPILOT_VERSION, or before that its heartbeat, says so), an ArduPilot
// vehicle sends every value as a float. Reading, the list, single edits,
// uploads, export and import, and the bytes of every PARAM_SET; the packing
// itself, and node-mavlink's reading of bytewise frames.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>

#include "AdvanceSetting.h"
#include "ChannelTestSupport.h"
#include "ParamConfirmation.h"
#include "ParamValueCodec.h"
#include "ParamWrite.h"
#include "ReadDatabase.h"
#include "Wiring.h"
#include "WriteEffects.h"

using channeltest::kWait;
using ParamValueCodec::Encoding;

namespace {

QString paramName(const char *id)
{
    return QString::fromLatin1(id, int(strnlen(id, 16)));
}

uint32_t bitsOf(float f)
{
    uint32_t b = 0;
    std::memcpy(&b, &f, sizeof(b));
    return b;
}

float fieldOf(uint32_t b)
{
    float f = 0;
    std::memcpy(&f, &b, sizeof(f));
    return f;
}

struct Row
{
    const char *name;
    double value;
    uint8_t type;
    const char *tableText; // the value text the tables hold
    double next;           // another value of the type (exact as a float)
};

// One parameter of each integer type and a float; INT32 -5 is a NaN as a
// float, 200 and 3000000000 need the unsigned types.
const QList<Row> &px4Rows()
{
    static const QList<Row> rows{
        {"SYS_AUTOSTART", 4001, MAV_PARAM_TYPE_INT32, "4001", 4002},
        {"MAV_SYS_ID", 1, MAV_PARAM_TYPE_INT32, "1", 2},
        {"BAT1_N_CELLS", 200, MAV_PARAM_TYPE_UINT8, "200", 199},
        {"SENS_TEST_I8", -3, MAV_PARAM_TYPE_INT8, "-3", -4},
        {"SENS_TEST_U16", 50000, MAV_PARAM_TYPE_UINT16, "50000", 49999},
        {"CAL_TEST_I16", -5, MAV_PARAM_TYPE_INT16, "-5", -6},
        {"SENS_TEST_U32", 3000000000.0, MAV_PARAM_TYPE_UINT32, "3000000000", 2999999744.0},
        {"SENS_TEST_I32", -5, MAV_PARAM_TYPE_INT32, "-5", -6},
        {"MPC_ACC_HOR", double(0.15f), MAV_PARAM_TYPE_REAL32, "0.150000006", 0.5},
    };
    return rows;
}

QList<SimVehicle::Param> simParams()
{
    QList<SimVehicle::Param> params;
    for (const Row &r : px4Rows())
        params.append({QString::fromLatin1(r.name), float(r.value), r.type});
    return params;
}

int rowOf(const char *name)
{
    for (int i = 0; i < px4Rows().size(); ++i)
        if (qstrcmp(px4Rows().at(i).name, name) == 0)
            return i;
    return -1;
}

} // namespace

class TestPx4Params : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    SimVehicle *m_sim = nullptr;
    AdvanceSetting *m_editor = nullptr;
    MySerialPort *m_link = nullptr;

    // A fresh vehicle of the family, connected, its parameters downloaded.
    bool connectVehicle(bool px4, bool answersVersion = true)
    {
        m_link->closeSerialPort(0);
        delete m_sim;
        m_sim = channeltest::makeVehicle(this, simParams());
        if (!m_sim)
            return false;
        m_sim->setPx4(px4);
        m_sim->setAnswersAutopilotVersion(answersVersion);
        if (px4) {
            // One heartbeat names the autopilot (nothing is asked of a
            // vehicle before it); then only the declaration, answering the
            // version request before the list comes, decides.
            m_sim->stopHeartbeats();
            SimVehicle *sim = m_sim;
            connect(sim, &SimVehicle::peerConnected, sim, [sim] { sim->sendHeartbeat(); });
        }
        return channeltest::openAndDownload();
    }

    QList<mavlink_param_set_t> paramSets() const
    {
        QList<mavlink_param_set_t> sets;
        for (const SimVehicle::Received &r : m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_SET)) {
            mavlink_param_set_t p;
            mavlink_msg_param_set_decode(&r.msg, &p);
            sets.append(p);
        }
        return sets;
    }

    float simValue(const char *name) const
    {
        for (const SimVehicle::Param &p : m_sim->parameters())
            if (p.name == QLatin1String(name))
                return p.value;
        return std::numeric_limits<float>::quiet_NaN();
    }

    QString tableText(const char *name) const
    {
        return m_link->paramValueText(m_link->paramIndexOf(QString::fromLatin1(name)));
    }

    int listRow(const char *name)
    {
        const QStringList rows = m_editor->dataList();
        for (int i = 0; i < rows.size(); ++i)
            if (rows.at(i).section(QLatin1Char(','), 0, 0) == QLatin1String(name))
                return i;
        return -1;
    }

    QString paramFile(const QByteArray &content)
    {
        const QString path = m_dir.filePath(QStringLiteral("upload.param"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
            return QString();
        return path;
    }

    void runUpload(const QString &path)
    {
        m_editor->setTimings({1500, 2}); // the echoes set the pace
        m_editor->uploadParamToDevice(path);
        QCOMPARE(m_editor->paramStatus(), int(AdvanceSetting::Uploading));
        QTRY_COMPARE_WITH_TIMEOUT(m_editor->paramStatus(), int(AdvanceSetting::Finished), 4 * kWait);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
        m_link = MySerialPort::getInstance();
        MavlinkAdapter::getInstance()->setChecksumDelayMs(10000000);
    }

    void init()
    {
        delete AdvanceSetting::instance();
        m_editor = AdvanceSetting::instance();
        QVERIFY(connectVehicle(true));
        m_sim->clearReceived();
    }

    void cleanupTestCase()
    {
        m_link->closeSerialPort(0);
    }

    // ------------------------------------------------------------- packing

    void packing_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<uint>("bits"); // of a bytewise field
        QTest::newRow("UINT8 200") << int(MAV_PARAM_TYPE_UINT8) << 200.0 << true << 0x000000C8u;
        QTest::newRow("UINT8 256") << int(MAV_PARAM_TYPE_UINT8) << 256.0 << false << 0u;
        QTest::newRow("UINT8 -1") << int(MAV_PARAM_TYPE_UINT8) << -1.0 << false << 0u;
        QTest::newRow("INT8 -128") << int(MAV_PARAM_TYPE_INT8) << -128.0 << true << 0x00000080u;
        QTest::newRow("INT8 -129") << int(MAV_PARAM_TYPE_INT8) << -129.0 << false << 0u;
        QTest::newRow("UINT16 65535") << int(MAV_PARAM_TYPE_UINT16) << 65535.0 << true << 0x0000FFFFu;
        QTest::newRow("INT16 -5") << int(MAV_PARAM_TYPE_INT16) << -5.0 << true << 0x0000FFFBu;
        QTest::newRow("INT16 32768") << int(MAV_PARAM_TYPE_INT16) << 32768.0 << false << 0u;
        QTest::newRow("UINT32 4294967295") << int(MAV_PARAM_TYPE_UINT32) << 4294967295.0 << true << 0xFFFFFFFFu;
        QTest::newRow("INT32 4002") << int(MAV_PARAM_TYPE_INT32) << 4002.0 << true << 0x00000FA2u;
        QTest::newRow("INT32 -1") << int(MAV_PARAM_TYPE_INT32) << -1.0 << true << 0xFFFFFFFFu;
        QTest::newRow("INT32 2147483647") << int(MAV_PARAM_TYPE_INT32) << 2147483647.0 << true << 0x7FFFFFFFu;
        QTest::newRow("INT32 -2147483648") << int(MAV_PARAM_TYPE_INT32) << -2147483648.0 << true << 0x80000000u;
        QTest::newRow("INT32 2147483648") << int(MAV_PARAM_TYPE_INT32) << 2147483648.0 << false << 0u;
        QTest::newRow("INT32 4002.5") << int(MAV_PARAM_TYPE_INT32) << 4002.5 << false << 0u;
        QTest::newRow("INT32 nan") << int(MAV_PARAM_TYPE_INT32) << std::nan("") << false << 0u;
        QTest::newRow("REAL32 0.15") << int(MAV_PARAM_TYPE_REAL32) << 0.15 << true << bitsOf(0.15f);
        QTest::newRow("REAL32 4002.5") << int(MAV_PARAM_TYPE_REAL32) << 4002.5 << true << bitsOf(4002.5f);
        QTest::newRow("REAL32 1e39") << int(MAV_PARAM_TYPE_REAL32) << 1e39 << false << 0u;
    }

    void packing()
    {
        QFETCH(int, type);
        QFETCH(double, value);
        QFETCH(bool, accepted);
        QFETCH(uint, bits);
        float field = 1.0f;
        QString why;
        QCOMPARE(ParamValueCodec::encode(value, uint8_t(type), Encoding::Bytewise, &field, &why), accepted);
        if (!accepted) {
            QCOMPARE(field, 1.0f);
            QVERIFY(!why.isEmpty());
        } else {
            QCOMPARE(bitsOf(field), uint32_t(bits));
            QCOMPARE(ParamValueCodec::decode(field, uint8_t(type), Encoding::Bytewise),
                     type == MAV_PARAM_TYPE_REAL32 ? double(float(value)) : value);
        }
        // A C-cast vehicle converts the float into its integer itself: what
        // the integer cannot hold is refused alike, the rest is the float.
        field = 1.0f;
        QCOMPARE(ParamValueCodec::encode(value, uint8_t(type), Encoding::CCast, &field), accepted);
        if (accepted) {
            QCOMPARE(bitsOf(field), bitsOf(float(value)));
            QCOMPARE(ParamValueCodec::decode(field, uint8_t(type), Encoding::CCast), double(float(value)));
        } else {
            QCOMPARE(field, 1.0f);
        }
    }

    // --------------------------------------------------------- PX4 vehicle

    void px4TablesAndListShowTrueValues()
    {
        QCOMPARE(m_link->paramEncoding(), Encoding::Bytewise);
        ReadDatabase db;
        for (const Row &r : px4Rows()) {
            const QString name = QString::fromLatin1(r.name);
            QCOMPARE(tableText(r.name), QString::fromLatin1(r.tableText));
            QCOMPARE(m_link->paramTypeText(m_link->paramIndexOf(name)), QString::number(r.type));
            db.readFromDatabase(name);
            QCOMPARE(db.getParamValue(), float(r.value));
            QCOMPARE(db.getParamType(), int(r.type));
            const int row = listRow(r.name);
            QVERIFY(row >= 0);
            QCOMPARE(m_editor->dataList().at(row).section(QLatin1Char(','), 3, 3),
                     AdvanceSetting::numberText(r.value));
        }
        QCOMPARE(m_editor->dataList().at(listRow("SYS_AUTOSTART")).section(QLatin1Char(','), 3, 3),
                 QStringLiteral("4001"));
    }

    void px4Edit_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("tableAfter");
        QTest::newRow("INT32 4002") << "SYS_AUTOSTART" << "4002" << true << "4002";
        QTest::newRow("INT32 4002.5") << "SYS_AUTOSTART" << "4002.5" << false << "4001";
        QTest::newRow("INT32 -7") << "SENS_TEST_I32" << "-7" << true << "-7";
        QTest::newRow("INT32 2147483648") << "SENS_TEST_I32" << "2147483648" << false << "-5";
        QTest::newRow("UINT8 255") << "BAT1_N_CELLS" << "255" << true << "255";
        QTest::newRow("UINT8 256") << "BAT1_N_CELLS" << "256" << false << "200";
        QTest::newRow("INT16 -300") << "CAL_TEST_I16" << "-300" << true << "-300";
        QTest::newRow("REAL32 0.25") << "MPC_ACC_HOR" << "0.25" << true << "0.25";
    }

    void px4Edit()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(bool, sent);
        QFETCH(QString, tableAfter);
        const QByteArray id = name.toLatin1();
        const Row &r = px4Rows().at(rowOf(id.constData()));
        const int row = listRow(id.constData());
        QVERIFY(row >= 0);
        // The page's check answers "out of range" for what the type cannot carry.
        if (!sent)
            QVERIFY(!m_editor->validateParamValue(name, text));
        // Another airframe asks (SYS_AUTOSTART): the operator's yes first, for
        // a value that can be sent; a value its type cannot carry is refused
        // whatever the answer.
        WriteEffectsModel::instance()->consent(name, text.toDouble());
        QCOMPARE(m_editor->updateValue(row, text), sent);
        channeltest::settle(m_sim);
        if (!sent) {
            QVERIFY(paramSets().isEmpty());
            QCOMPARE(tableText(id.constData()), tableAfter);
            QCOMPARE(simValue(id.constData()), float(r.value));
            return;
        }
        QCOMPARE(paramSets().size(), 1);
        const mavlink_param_set_t p = paramSets().first();
        QCOMPARE(paramName(p.param_id), name);
        QCOMPARE(p.param_type, r.type);
        float expected = 0;
        QVERIFY(ParamValueCodec::encode(text.toDouble(), r.type, Encoding::Bytewise, &expected));
        QCOMPARE(bitsOf(p.param_value), bitsOf(expected));
        // The vehicle read it by its type and echoed it so.
        QCOMPARE(simValue(id.constData()), text.toFloat());
        QTRY_COMPARE_WITH_TIMEOUT(tableText(id.constData()), tableAfter, kWait);
    }

    // A page's writes count as done only when echoed: every type of the
    // PX4 vehicle, its integers echoed as their bytes, confirms; a name it
    // never reported is refused where the write leaves, nothing is sent, and
    // the outcome says the vehicle does not have it.
    void px4PageWritesConfirmed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("sent");
        for (const Row &r : px4Rows())
            QTest::newRow(r.name) << QString::fromLatin1(r.name) << r.next << "done" << true;
        QTest::newRow("a copter name: refused") << "ATC_INPUT_TC" << 0.15
                                                << "This vehicle does not have: ATC_INPUT_TC" << false;
    }

    void px4PageWritesConfirmed()
    {
        QFETCH(QString, name);
        QFETCH(double, value);
        QFETCH(QString, said);
        QFETCH(bool, sent);
        ReadDatabase db;
        ParamConfirmation page;
        page.setTimeouts({500});
        QSignalSpy reported(&page, &ParamConfirmation::reported);
        m_sim->clearReceived();
        // The system id changes who the vehicle is, the airframe its frame:
        // the operator's yes first.
        if (name == QLatin1String("MAV_SYS_ID") || name == QLatin1String("SYS_AUTOSTART"))
            WriteEffectsModel::instance()->consent(name, value);
        page.begin();
        QCOMPARE(ParamWrite::write(db, name, value), sent);
        page.finish(QStringLiteral("done"));
        QTRY_COMPARE_WITH_TIMEOUT(reported.count(), 1, kWait);
        QCOMPARE(reported.first().at(0).toString(), said);
        if (!sent)
            QVERIFY(paramSets().isEmpty());
    }

    void px4UploadConfirmsEveryRow()
    {
        QByteArray file = "# PX4 set\n";
        for (const Row &r : px4Rows())
            file += QByteArray(r.name) + ',' + AdvanceSetting::numberText(r.next).toLatin1() + '\n';
        // The system id's row changes who the vehicle is, the airframe's its
        // frame: the operator's yes first.
        WriteEffectsModel::instance()->consent(QStringLiteral("MAV_SYS_ID"), 2);
        WriteEffectsModel::instance()->consent(QStringLiteral("SYS_AUTOSTART"), 4002);
        runUpload(paramFile(file));
        QCOMPARE(m_editor->notConfirmedParams(), QStringList());
        QCOMPARE(m_editor->skippedParams(), QStringList());
        const QList<mavlink_param_set_t> sets = paramSets();
        QCOMPARE(sets.size(), px4Rows().size());
        for (int i = 0; i < px4Rows().size(); ++i) {
            const Row &r = px4Rows().at(i);
            const double next = r.next;
            QCOMPARE(paramName(sets.at(i).param_id), QString::fromLatin1(r.name));
            QCOMPARE(sets.at(i).param_type, r.type);
            QCOMPARE(simValue(r.name), float(next));
            QCOMPARE(tableText(r.name), AdvanceSetting::numberText(next));
        }
    }

    void px4FractionInUploadIsSkipped()
    {
        WriteEffectsModel::instance()->consent(QStringLiteral("MAV_SYS_ID"), 2);
        runUpload(paramFile("SYS_AUTOSTART,4001.5\nMAV_SYS_ID,2\n"));
        QCOMPARE(m_editor->skippedParams(), QStringList{"SYS_AUTOSTART,4001.5"});
        QCOMPARE(m_editor->notConfirmedParams(), QStringList());
        QCOMPARE(paramSets().size(), 1);
        QCOMPARE(paramName(paramSets().first().param_id), QStringLiteral("MAV_SYS_ID"));
        QCOMPARE(simValue("SYS_AUTOSTART"), 4001.0f);
        QCOMPARE(simValue("MAV_SYS_ID"), 2.0f);
    }

    void px4ExportThenImportGivesTheSameSet()
    {
        QVERIFY(QDir().mkpath(m_editor->getSavedFilePath()));
        QVERIFY(m_editor->exportParameters());
        QFile f(m_editor->lastExportPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        for (const Row &r : px4Rows())
            QVERIFY2(lines.contains(QByteArray(r.name) + ',' + AdvanceSetting::numberText(r.value).toLatin1()), r.name);
        QVERIFY(lines.contains("SYS_AUTOSTART,4001"));
        QVERIFY(lines.contains("SENS_TEST_U32,3000000000"));
        QVERIFY(lines.contains("CAL_TEST_I16,-5"));

        // Sent back, every row reads as the very value the vehicle holds (as
        // it packs it), so none goes out: only changes leave the station.
        m_sim->clearReceived();
        runUpload(f.fileName());
        QCOMPARE(m_editor->notConfirmedParams(), QStringList());
        QCOMPARE(m_editor->skippedParams(), QStringList());
        QCOMPARE(m_editor->confirmedParamCount(), 0);
        QCOMPARE(paramSets().size(), 0);
        for (const Row &r : px4Rows())
            QCOMPARE(simValue(r.name), float(r.value));
    }

    void wholeInt32KeepsAllDigits()
    {
        // More digits than a float holds: the echo of a vehicle's value is
        // listed and exported as the vehicle's number.
        mavlink_param_value_t v {};
        std::memcpy(v.param_id, "LND_FLIGHT_T_LO", 15);
        v.param_value = fieldOf(uint32_t(2147483647));
        v.param_type = MAV_PARAM_TYPE_INT32;
        v.param_count = uint16_t(px4Rows().size());
        v.param_index = 65535; // unasked: no download counts it
        QSignalSpy updated(m_link, &MySerialPort::paramUpdated);
        SIM_SEND(*m_sim, PARAM_VALUE, v);
        QVERIFY(updated.wait(kWait));
        QCOMPARE(tableText("LND_FLIGHT_T_LO"), QStringLiteral("2147483647"));
        QCOMPARE(m_link->getRequestedParam(), 2147483647.0);
        QCOMPARE(m_editor->dataList().at(listRow("LND_FLIGHT_T_LO")).section(QLatin1Char(','), 3, 3),
                 QStringLiteral("2147483647"));
        QVERIFY(QDir().mkpath(m_editor->getSavedFilePath()));
        QVERIFY(m_editor->exportParameters());
        QFile f(m_editor->lastExportPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().split('\n').contains("LND_FLIGHT_T_LO,2147483647"));
        // And it goes back as the same four bytes.
        QVERIFY(m_editor->updateValue(listRow("LND_FLIGHT_T_LO"), QStringLiteral("2147483647")));
        channeltest::settle(m_sim);
        QCOMPARE(bitsOf(paramSets().last().param_value), 0x7FFFFFFFu);
    }

    void uploadEchoOfBigIntegerMustMatchExactly()
    {
        // A vehicle that holds 2147483647 whatever it is sent: a float would
        // take 2147483600 for the same number.
        mavlink_param_value_t v {};
        std::memcpy(v.param_id, "LND_FLIGHT_T_LO", 15);
        v.param_value = fieldOf(uint32_t(2147483647));
        v.param_type = MAV_PARAM_TYPE_INT32;
        v.param_count = uint16_t(px4Rows().size());
        v.param_index = 65535;
        QSignalSpy updated(m_link, &MySerialPort::paramUpdated);
        SIM_SEND(*m_sim, PARAM_VALUE, v);
        QVERIFY(updated.wait(kWait));
        m_sim->setHandler(MAVLINK_MSG_ID_PARAM_SET, [this, v](const mavlink_message_t &msg) {
            mavlink_param_set_t s;
            mavlink_msg_param_set_decode(&msg, &s);
            if (paramName(s.param_id) != QLatin1String("LND_FLIGHT_T_LO"))
                return false;
            SIM_SEND(*m_sim, PARAM_VALUE, v);
            return true;
        });
        m_editor->setTimings({100, 0});
        m_editor->uploadParamToDevice(paramFile("LND_FLIGHT_T_LO,2147483600\n"));
        QTRY_COMPARE_WITH_TIMEOUT(m_editor->paramStatus(), int(AdvanceSetting::Finished), 4 * kWait);
        QCOMPARE(m_editor->notConfirmedParams(), QStringList{"LND_FLIGHT_T_LO,2147483600"});
        QCOMPARE(bitsOf(paramSets().last().param_value), uint32_t(2147483600));
        runUpload(paramFile("LND_FLIGHT_T_LO,2147483647\n"));
        QCOMPARE(m_editor->notConfirmedParams(), QStringList());
        m_sim->setHandler(MAVLINK_MSG_ID_PARAM_SET, nullptr);
    }

    // ------------------------------------------------------------ encoding

    void heartbeatSaysPx4WithoutAnyDeclaration()
    {
        // Nothing is asked before the heartbeat that names PX4: a vehicle
        // that never declares its encoding is read bytewise from the first.
        QVERIFY(connectVehicle(true, false));
        QCOMPARE(m_link->paramEncoding(), Encoding::Bytewise);
        for (const Row &r : px4Rows())
            QCOMPARE(tableText(r.name), QString::fromLatin1(r.tableText));
        QSignalSpy done(m_link, &MySerialPort::paramDownloadSuccessfully);
        MavlinkAdapter::getInstance()->refreshParameters();
        QVERIFY(done.wait(kWait));
        for (const Row &r : px4Rows())
            QCOMPARE(tableText(r.name), QString::fromLatin1(r.tableText));
    }

    void declarationDecidesAndEveryOpenForgetsIt()
    {
        QCOMPARE(m_link->paramEncoding(), Encoding::Bytewise);
        QSignalSpy version(m_link, &MySerialPort::firmwareVersionSignal);
        // A camera's declaration is about the camera.
        m_sim->setIds(1, MAV_COMP_ID_CAMERA);
        m_sim->sendAutopilotVersion(MAV_PROTOCOL_CAPABILITY_PARAM_ENCODE_C_CAST);
        m_sim->setIds(1, 1);
        QVERIFY(version.wait(kWait));
        QCOMPARE(m_link->paramEncoding(), Encoding::Bytewise);
        // Both at once say nothing.
        m_sim->sendAutopilotVersion(MAV_PROTOCOL_CAPABILITY_PARAM_ENCODE_C_CAST
                                    | MAV_PROTOCOL_CAPABILITY_PARAM_ENCODE_BYTEWISE);
        QVERIFY(version.wait(kWait));
        QCOMPARE(m_link->paramEncoding(), Encoding::Bytewise);
        // The autopilot's word beats its heartbeat.
        QSignalSpy heartbeat(m_link, &MySerialPort::heartbeatSignal);
        m_sim->sendHeartbeat();
        QVERIFY(heartbeat.wait(kWait));
        m_sim->sendAutopilotVersion(MAV_PROTOCOL_CAPABILITY_PARAM_ENCODE_C_CAST);
        QVERIFY(version.wait(kWait));
        QCOMPARE(m_link->paramEncoding(), Encoding::CCast);
        // Another vehicle on the next link starts with the C cast.
        QVERIFY(connectVehicle(false));
        QCOMPARE(m_link->paramEncoding(), Encoding::CCast);
    }

    // ---------------------------------------------------- ArduPilot vehicle

    void arduPilotWritesAsEverButTheTypeByte()
    {
        QVERIFY(connectVehicle(false));
        m_sim->clearReceived();
        QCOMPARE(m_link->paramEncoding(), Encoding::CCast);
        const QStringList texts{"4002", "2", "6", "-3", "50000", "-300", "3000000000", "4002.5", "0.25"};
        // A fraction for a parameter the vehicle reported as an integer is
        // refused by the list's edit, whatever way the vehicle packs values.
        QList<int> written;
        for (int i = 0; i < px4Rows().size(); ++i) {
            const double v = texts.at(i).toDouble();
            const bool whole = px4Rows().at(i).type == MAV_PARAM_TYPE_REAL32 || v == std::trunc(v);
            // The system id changes who the vehicle is: the operator's yes first.
            WriteEffectsModel::instance()->consent(QString::fromLatin1(px4Rows().at(i).name), v);
            QCOMPARE(m_editor->updateValue(listRow(px4Rows().at(i).name), texts.at(i)), whole);
            if (whole)
                written << i;
        }
        channeltest::settle(m_sim);
        const QList<mavlink_param_set_t> sets = paramSets();
        QCOMPARE(sets.size(), written.size());
        for (int k = 0; k < sets.size(); ++k) {
            const int i = written.at(k);
            const Row &r = px4Rows().at(i);
            // What the station sent before types were looked up, addressed
            // to the vehicle's autopilot.
            mavlink_param_set_t before {};
            before.target_system = 1;
            before.target_component = 1;
            before.param_value = texts.at(i).toFloat();
            std::memcpy(before.param_id, r.name, strnlen(r.name, 16));
            before.param_type = 0;
            mavlink_param_set_t now = sets.at(k);
            QCOMPARE(now.param_type, r.type);
            now.param_type = 0;
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(&now), sizeof(now)).toHex(),
                     QByteArray(reinterpret_cast<const char *>(&before), sizeof(before)).toHex());
        }
        // The vehicle took the floats as they are.
        QCOMPARE(simValue("SYS_AUTOSTART"), 4002.0f);
        QCOMPARE(simValue("SENS_TEST_I32"), -5.0f);
    }

    // ------------------------------------------------ independent decoder

    void nodeMavlinkReadsTheSameIntegers()
    {
#ifndef CROSSCHECK_SCRIPT
        QSKIP("built without the node-mavlink cross-check");
#else
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        if (node.isEmpty())
            QSKIP("node is not installed");
        if (!QFile::exists(QStringLiteral(NODE_MODULES_DIR "/node-mavlink/package.json")))
            QSKIP("node-mavlink is not installed (scripts/setup.d/node-mavlink.sh)");
        // Integers whose bytes are no NaN as a float: node reads the field as
        // a JavaScript number, which keeps no NaN's bits.
        const QList<QPair<uint8_t, double>> values{
            {MAV_PARAM_TYPE_UINT8, 200}, {MAV_PARAM_TYPE_INT8, -3}, {MAV_PARAM_TYPE_UINT16, 50000},
            {MAV_PARAM_TYPE_INT16, -5}, {MAV_PARAM_TYPE_UINT32, 3000000000.0},
            {MAV_PARAM_TYPE_INT32, 4001}};
        QJsonArray frames;
        QList<double> stationReads;
        for (const auto &v : values) {
            mavlink_param_value_t p {};
            std::memcpy(p.param_id, "TEST_PARAM", 10);
            float field = 0;
            QVERIFY(ParamValueCodec::encode(v.second, v.first, Encoding::Bytewise, &field));
            p.param_value = field;
            p.param_type = v.first;
            p.param_count = uint16_t(px4Rows().size());
            p.param_index = 65535;
            const QByteArray frame = SIM_FRAME(*m_sim, PARAM_VALUE, p);
            frames.append(QString::fromLatin1(frame.toHex()));
            // The station's reading of the same bytes, through its parser.
            QSignalSpy updated(m_link, &MySerialPort::paramUpdated);
            m_sim->sendRaw(frame);
            QVERIFY(updated.wait(kWait));
            stationReads << m_link->getRequestedParam();
        }
        const QString list = m_dir.filePath(QStringLiteral("bytewise.json"));
        QFile f(list);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(frames).toJson());
        f.close();
        QProcess p;
        p.start(node, {QStringLiteral(CROSSCHECK_SCRIPT), QStringLiteral("param-bytewise"), list});
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        const QJsonArray decoded = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
        QCOMPARE(decoded.size(), values.size());
        for (int i = 0; i < values.size(); ++i) {
            const QJsonObject o = decoded.at(i).toObject();
            QVERIFY(o.value(QStringLiteral("crcOk")).toBool());
            QCOMPARE(o.value(QStringLiteral("paramType")).toInt(), int(values.at(i).first));
            QCOMPARE(o.value(QStringLiteral("value")).toDouble(), values.at(i).second);
            QCOMPARE(stationReads.at(i), values.at(i).second);
        }
#endif
    }
};

QTEST_MAIN(TestPx4Params)
#include "tst_px4params.moc"
