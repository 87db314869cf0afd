// The parameter editor without a peer: ranges, options and read-only marks
// from the connected kind's shipped facts, descriptions from a small copter
// document in the station's layout (a copter's only), validation, row
// texts, search, edits into the tables, the number text, parameter-file
// import (fixtures and the real files) and export. Uploads against a vehicle
// are in tst_paramupload.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QResource>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cmath>

#include "AdvanceSetting.h"
#include "LinkTestSupport.h"
#include "MySerialPort.h"
#include "ReadDatabase.h"
#include "VehicleTypeManager.h"

namespace {
const QString kData = QStringLiteral(SKYHOLD_SOURCE_DIR "/tests/params/data/");
const QString kFixture = kData + QStringLiteral("metadata-fixture.xml");
const QString kShipped = QStringLiteral(SKYHOLD_BINARY_DIR "/ParameterMetaData.rcc");
const QString kTestData = QStringLiteral(SKYHOLD_TESTDATA_DIR);

struct Row
{
    const char *name;
    float value;
};
} // namespace

class TestParamEditor : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    AdvanceSetting *m_editor = nullptr;

    // The vehicle reports these parameters (PARAM_VALUE through the link's
    // receive path), in this order; an ArduPilot quadrotor unless said.
    static void fill(const QList<Row> &rows, uint8_t type = MAV_TYPE_QUADROTOR,
                     uint8_t autopilot = MAV_AUTOPILOT_ARDUPILOTMEGA)
    {
        for (const Row &r : rows)
            MySerialPort::getInstance()->readData(
                linktest::vehicleParamValue(QString::fromLatin1(r.name), r.value, type, autopilot));
    }

    // The vehicle's heartbeat alone: its kind is known, no parameter yet.
    static void heartbeat(uint8_t type)
    {
        MySerialPort::getInstance()->readData(
            linktest::masked(linktest::autopilotHeartbeat(type), LinkConstants::linkByteMask()));
    }

    static void setType(const QString &type) { VehicleTypeManager::instance()->setCurrentVehicleType(type); }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            return QString();
        return path;
    }

    // Imports a file and stops the upload it starts before anything is sent.
    void import(const QString &path)
    {
        m_editor->uploadParamToDevice(path);
        m_editor->cancelParamProcess();
    }

    QStringList uploadRowTexts() const
    {
        QStringList texts;
        for (const ParamFileRow &r : m_editor->uploadRows())
            texts << r.name + QLatin1Char(',') + AdvanceSetting::numberText(r.value);
        return texts;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        qputenv("HOME", m_dir.path().toLocal8Bit());
    }

    // Every case: empty tables, no vehicle heard yet (a case's first report
    // names its kind: a copter unless said), a fresh editor with the fixture
    // as its document of descriptions, the banner's type a copter's.
    void init()
    {
        delete MySerialPort::getInstance();
        delete AdvanceSetting::instance();
        m_editor = AdvanceSetting::instance();
        m_editor->setTimings({1000000, 2});
        m_editor->setMetaDataPath(kFixture);
        setType(QStringLiteral("QuadCopter"));
        QVERIFY(m_editor->dataList().isEmpty());
    }

    // The copter's facts judge (the vehicle of these cases is a copter).
    void validation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("range: lower bound") << "RTL_ALT" << "30" << true;
        QTest::newRow("range: upper bound") << "RTL_ALT" << "300000" << true;
        QTest::newRow("range: above") << "RTL_ALT" << "300001" << false;
        QTest::newRow("range: below") << "RTL_ALT" << "29.5" << false;
        QTest::newRow("range: not a number") << "RTL_ALT" << "abc" << false;
        QTest::newRow("range: number with a tail") << "RTL_ALT" << "1500x" << false;
        QTest::newRow("range: blanks around") << "RTL_ALT" << " 1500 " << true;
        // Not the description document's range (0 1): the facts' (0 3).
        QTest::newRow("range: the facts', not the words' document") << "ACRO_BAL_ROLL" << "2.5" << true;
        QTest::newRow("values: listed") << "FS_EKF_THRESH" << "0.8" << true;
        QTest::newRow("values: between") << "FS_EKF_THRESH" << "0.7" << false;
        QTest::newRow("values: first") << "FS_EKF_THRESH" << "0.6" << true;
        QTest::newRow("neither: any number") << "BATT_LOW_VOLT" << "-12345.5" << true;
        QTest::newRow("neither: not a number") << "BATT_LOW_VOLT" << "abc" << false;
        QTest::newRow("neither: empty") << "BATT_LOW_VOLT" << "" << false;
        // The kind documents no such name: any number is taken, nothing
        // else.
        QTest::newRow("absent") << "NOT_THERE" << "1" << true;
        QTest::newRow("absent: not a number") << "NOT_THERE" << "abc" << false;
    }

    void validation()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        // The vehicle has the name (the edited row is one it listed): what is
        // judged here is the text against the kind's facts alone.
        fill({{name.toLatin1().constData(), 0}});
        QCOMPARE(m_editor->validateParamValue(name, text), accepted);
    }

    // The one judgement's rules over a record: a range decides alone, a
    // list of values (two at least) without one, neither: any number.
    void recordJudgement_data()
    {
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("values");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("values: listed") << "" << "0:Disabled,0.1:Very Low,0.2:Low" << "0.1" << true;
        QTest::newRow("values: between") << "" << "0:Disabled,0.1:Very Low,0.2:Low" << "0.15" << false;
        QTest::newRow("single value") << "" << "0:Disabled" << "0" << false;
        QTest::newRow("both: range decides") << "0 10" << "0:Off,1:On" << "5" << true;
        QTest::newRow("both: outside range") << "0 10" << "0:Off,1:On" << "11" << false;
        QTest::newRow("neither") << "" << "" << "-12345.5" << true;
        QTest::newRow("one-piece range") << "5" << "" << "5" << false;
    }

    void recordJudgement()
    {
        QFETCH(QString, range);
        QFETCH(QString, values);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        ParamMetaRecord record;
        record.name = QStringLiteral("JUDGED");
        record.range = range;
        record.values = values;
        QCOMPARE(ParamMetaData::accepts(record, text), accepted);
    }

    // The range as every place states it is the range the one judgement
    // enforces: its words come from the same two numbers, and a range whose
    // ends are no numbers is stated nowhere (the judgement refuses every
    // value against it).
    void rangeStatedAsJudged_data()
    {
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("inside");
        QTest::addColumn<QString>("outside");
        QTest::newRow("whole ends") << "30 300000" << "Min 30 - Max 300000" << "30" << "29.99";
        QTest::newRow("fractions as written") << "0.01 0.5" << "Min 0.01 - Max 0.5" << "0.01" << "0.0099";
        QTest::newRow("signed") << "-1.0 1.0" << "Min -1.0 - Max 1.0" << "-1" << "1.001";
        QTest::newRow("two blanks between") << "30  300000" << "Min 30 - Max 300000" << "300000" << "300001";
        QTest::newRow("one end") << "5" << "" << "" << "5";
        QTest::newRow("no numbers") << "low high" << "" << "" << "1";
    }

    void rangeStatedAsJudged()
    {
        QFETCH(QString, range);
        QFETCH(QString, words);
        QFETCH(QString, inside);
        QFETCH(QString, outside);
        ParamMetaRecord record;
        record.name = QStringLiteral("RANGED");
        record.range = range;
        QCOMPARE(ParamMetaData::rangeText(record), words);
        double min = 0;
        double max = 0;
        QCOMPARE(ParamMetaData::rangeOf(record, &min, &max), !words.isEmpty());
        if (!inside.isEmpty())
            QVERIFY(ParamMetaData::accepts(record, inside));
        QVERIFY(!ParamMetaData::accepts(record, outside));
    }

    // What the edit says before anything is asked or sent: a name the
    // vehicle never reported is refused in words, whether or not the value
    // is in the metadata's range; for a name it has, the range is a
    // question, not a refusal.
    void writeRefusal_data()
    {
        QTest::addColumn<bool>("reported");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refusal");
        const QString missing = QStringLiteral("This vehicle does not have: RTL_ALT");
        QTest::newRow("reported, in range") << true << "1500" << QString();
        QTest::newRow("reported, out of range: asked, not refused") << true << "29" << QString();
        QTest::newRow("never reported, in range") << false << "1500" << missing;
        QTest::newRow("never reported, out of range") << false << "29" << missing;
        QTest::newRow("never reported, blanks around") << false << " 1500 " << missing;
        QTest::newRow("never reported, not a number: the edit's own words") << false << "abc" << QString();
    }

    void writeRefusal()
    {
        QFETCH(bool, reported);
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        fill({{"BATT_LOW_VOLT", 0}});
        if (reported)
            fill({{"RTL_ALT", 1500}});
        m_editor->dataList();
        QCOMPARE(m_editor->writeRefusal(QStringLiteral("RTL_ALT"), text), refusal);
        // Refused: nothing is written, and the tables keep what they had.
        if (!refusal.isEmpty()) {
            QVERIFY(!m_editor->writeValue(QStringLiteral("RTL_ALT"), text));
            QVERIFY(!m_editor->dataList().join(QLatin1Char('\n')).contains(QStringLiteral("RTL_ALT")));
        }
    }

    // The kind's facts mark a name read-only, whatever the description
    // document says (its BARO1_DEVID says False).
    void readOnlyMark_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("True") << "BARO1_DEVID" << true;
        QTest::newRow("no mark") << "RTL_ALT" << false;
        QTest::newRow("absent") << "NOT_THERE" << false;
    }

    void readOnlyMark()
    {
        QFETCH(QString, name);
        QFETCH(bool, readOnly);
        heartbeat(MAV_TYPE_QUADROTOR);
        QCOMPARE(m_editor->isParamReadOnly(name), readOnly);
    }

    // The mark is exactly "True".
    void readOnlyMarkIsExact()
    {
        ParamMetaData document;
        QVERIFY(document.load(kFixture, QStringLiteral("QuadCopter")));
        QVERIFY(!document.record(QStringLiteral("LOWER_TRUE")).readOnly);
        QVERIFY(!document.record(QStringLiteral("LOWER_TRUE")).name.isEmpty());
    }

    // The kind's facts judge from the vehicle's first word, before any
    // listing.
    void factsNeedNoListing()
    {
        delete AdvanceSetting::instance();
        m_editor = AdvanceSetting::instance();
        m_editor->setMetaDataPath(kFixture);
        fill({{"RTL_ALT", 1500}, {"BATT_LOW_VOLT", 0}});
        QVERIFY(!m_editor->validateParamValue(QStringLiteral("RTL_ALT"), QStringLiteral("29")));
        QVERIFY(m_editor->isParamReadOnly(QStringLiteral("BARO1_DEVID")));
        QCOMPARE(m_editor->dataList().first(),
                 QStringLiteral("RTL_ALT,0,0,1500,NA,Min 30 - Max 300000,Copter return altitude,true"));
        QVERIFY(m_editor->validateParamValue(QStringLiteral("BATT_LOW_VOLT"), QStringLiteral("1")));
    }

    void rowTexts()
    {
        fill({{"RTL_ALT", 1500}, {"FS_EKF_THRESH", 1}, {"NO_META", 2}, {"ACRO_BAL_ROLL", 1.15f},
              {"BATT_LOW_VOLT", -1.5f}, {"FS_VIBE_ENABLE", 1}});
        const QStringList rows = m_editor->dataList();
        QCOMPARE(rows, (QStringList{
            "RTL_ALT,0,0,1500,NA,Min 30 - Max 300000,Copter return altitude,true",
            "FS_EKF_THRESH,1,0,1,0.6:Strict\n0.8:Default\n1.0:Relaxed,NA,Allows setting the maximum acceptable "
            "compass, velocity, position and height variances. Used in arming check and EKF failsafe.,true",
            "NO_META,2,0,2,,,,true",
            "ACRO_BAL_ROLL,3,0,1.14999997615814208984,NA,Min 0 - Max 3,A gain, with commas, in its text,true",
            "BATT_LOW_VOLT,4,0,-1.5,NA,NA,,true",
            "FS_VIBE_ENABLE,5,0,1,0:Disabled\n1:Enabled,NA,Enables it,true"}));
        QCOMPARE(m_editor->getParamId(3), QStringLiteral("ACRO_BAL_ROLL"));
        QCOMPARE(m_editor->getValue(3), 1.15f);
        QCOMPARE(m_editor->getParamId(6), QString());
    }

    // What the list shows of the table's number text: the shortest decimal
    // that reads back as the same float; whole numbers with every digit.
    void shownValues_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("PX4 gain") << 4.05f << "4.05";
        QTest::newRow("PX4 rate") << 2.8f << "2.8";
        QTest::newRow("fraction") << 0.135f << "0.135";
        QTest::newRow("negative fraction") << -1.15f << "-1.15";
        QTest::newRow("small") << 0.00001f << "1e-05";
        QTest::newRow("whole") << 1100.0f << "1100";
        QTest::newRow("half") << 0.5f << "0.5";
    }

    void shownValues()
    {
        QFETCH(float, value);
        QFETCH(QString, shown);
        const QString tableText = AdvanceSetting::numberText(value);
        QCOMPARE(AdvanceSetting::shownValue(tableText), shown);
        QCOMPARE(shown.toFloat(), value);
    }

    void shownValuesKeepWholeNumbersAndText()
    {
        // An INT32 parameter is not the float it would round to.
        QCOMPARE(AdvanceSetting::shownValue(QStringLiteral("2147483647")), QStringLiteral("2147483647"));
        QCOMPARE(AdvanceSetting::shownValue(QStringLiteral("-16777217")), QStringLiteral("-16777217"));
        QCOMPARE(AdvanceSetting::shownValue(QStringLiteral("NA")), QStringLiteral("NA"));
        QCOMPARE(AdvanceSetting::shownValue(QString()), QString());
    }

    void search()
    {
        fill({{"THR_MIN", 130}, {"RTL_ALT", 1500}, {"MOT_THR_MAX", 0.95f}, {"GAIN_NARROW", 0.2f}});
        QCOMPARE(m_editor->dataList().size(), 4);
        const QStringList found = m_editor->loadParameters(QStringLiteral("thr"));
        QCOMPARE(found, (QStringList{"THR_MIN,0,0,130,,,,false", "MOT_THR_MAX,2,0,0.95,,,,false"}));
        QCOMPARE(m_editor->loadParameters(QString()).size(), 4);
        QCOMPARE(m_editor->loadParameters(QStringLiteral("nothing")), QStringList());
        // The search sees the last listing, not what arrived after it.
        fill({{"THR_DZ", 100}});
        QCOMPARE(m_editor->loadParameters(QStringLiteral("THR")).size(), 2);
        QCOMPARE(m_editor->dataList().size(), 5);
        QCOMPARE(m_editor->loadParameters(QStringLiteral("THR")).size(), 3);
        QVERIFY(m_editor->validateParamValue(QStringLiteral("THR_MIN"), QStringLiteral("1")));
    }

    void editWritesTheTableOnlyForNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("tableText");
        QTest::newRow("number") << "1.5" << true << "1.5";
        QTest::newRow("signed") << "-0.25" << true << "-0.25";
        QTest::newRow("letters") << "abc" << false << "7";
        QTest::newRow("number with a tail") << "1.5x" << false << "7";
        QTest::newRow("empty") << "" << false << "7";
        QTest::newRow("not a number") << "nan" << false << "7";
    }

    void editWritesTheTableOnlyForNumbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, written);
        QFETCH(QString, tableText);
        fill({{"A", 1}, {"B", 2}, {"C", 3}, {"D", 7}});
        m_editor->dataList();
        QCOMPARE(m_editor->updateValue(3, text), written);
        QCOMPARE(MySerialPort::getInstance()->paramValueText(3), tableText);
        QVERIFY(!m_editor->updateValue(4, QStringLiteral("1")));
        QVERIFY(!m_editor->updateValue(-1, QStringLiteral("1")));
        QCOMPARE(MySerialPort::getInstance()->paramTableSize(), 4);
    }

    void editPatternEndsWithTheNumber()
    {
        const QRegularExpression pattern(m_editor->valuePattern());
        QVERIFY(pattern.match(QStringLiteral("1.5")).hasMatch());
        QVERIFY(pattern.match(QStringLiteral("-.5")).hasMatch());
        QVERIFY(!pattern.match(QStringLiteral("1.5x")).hasMatch());
        QVERIFY(!pattern.match(QStringLiteral("abc")).hasMatch());
    }

    void numberText_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("1.15") << 1.15f << "1.14999997615814208984";
        QTest::newRow("0.00001") << 0.00001f << "0.00000999999904632568";
        QTest::newRow("-1.5") << -1.5f << "-1.5";
        QTest::newRow("-0.25") << -0.25f << "-0.25";
        QTest::newRow("1100") << 1100.0f << "1100";
        QTest::newRow("0.5") << 0.5f << "0.5";
        QTest::newRow("0.1") << 0.1f << "0.1";
        QTest::newRow("2^31") << 2147483648.0f << "2147483648";
        QTest::newRow("-2^31") << -2147483648.0f << "-2147483648";
        QTest::newRow("3e9") << 3.0e9f << "3000000000";
        QTest::newRow("2^40 + fraction lost") << 1099511627776.5f << "1099511627776";
        QTest::newRow("1e20") << 1.0e20f << "1.00000002e+20";
    }

    void numberText()
    {
        QFETCH(float, value);
        QFETCH(QString, text);
        QCOMPARE(AdvanceSetting::numberText(value), text);
    }

    // What a row states and the edit judges is the connected kind's: its
    // facts' range and options (the copter's and the rover's RTL_SPEED
    // differ, PX4 documents its own names, a plane and a sub none), and the
    // copter document's description on a copter only, whatever type the
    // banner named. Each kind on a link of its own.
    void rowFollowsTheKind_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("autopilot");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("inside");
        QTest::addColumn<QString>("outside");
        const int ardupilot = MAV_AUTOPILOT_ARDUPILOTMEGA;
        QTest::newRow("copter") << int(MAV_TYPE_QUADROTOR) << ardupilot << "RTL_SPEED"
                                << "RTL_SPEED,0,0,5,NA,Min 0 - Max 2000,Copter return speed,true" << "1500" << "2001";
        QTest::newRow("rover") << int(MAV_TYPE_GROUND_ROVER) << ardupilot << "RTL_SPEED"
                               << "RTL_SPEED,0,0,5,NA,Min 0 - Max 100,,true" << "50" << "150";
        QTest::newRow("rover: a copter's name") << int(MAV_TYPE_GROUND_ROVER) << ardupilot << "RTL_ALT"
                                                << "RTL_ALT,0,0,5,,,,true" << "29" << "";
        QTest::newRow("PX4") << int(MAV_TYPE_QUADROTOR) << int(MAV_AUTOPILOT_PX4) << "MPC_XY_CRUISE"
                             << "MPC_XY_CRUISE,0,0,5,NA,Min 3 - Max 20,,true" << "12" << "25";
        QTest::newRow("plane") << int(MAV_TYPE_FIXED_WING) << ardupilot << "RTL_SPEED"
                               << "RTL_SPEED,0,0,5,,,,true" << "150000" << "";
        QTest::newRow("sub") << int(MAV_TYPE_SUBMARINE) << ardupilot << "RTL_SPEED"
                             << "RTL_SPEED,0,0,5,,,,true" << "150000" << "";
    }

    void rowFollowsTheKind()
    {
        QFETCH(int, type);
        QFETCH(int, autopilot);
        QFETCH(QString, name);
        QFETCH(QString, row);
        QFETCH(QString, inside);
        QFETCH(QString, outside);
        // The banner's type is no kind: a copter's words stay a copter's.
        setType(QStringLiteral("QuadCopter"));
        fill({{name.toLatin1().constData(), 5}}, uint8_t(type), uint8_t(autopilot));
        QCOMPARE(m_editor->dataList(), QStringList{row});
        QVERIFY(m_editor->validateParamValue(name, inside));
        if (!outside.isEmpty())
            QVERIFY(!m_editor->validateParamValue(name, outside));
    }

    // One editor while the link closes and another kind comes: nothing of
    // the kind before stays.
    void rowFollowsTheNextVehicle()
    {
        const QString copterRow = QStringLiteral("RTL_SPEED,0,0,5,NA,Min 0 - Max 2000,Copter return speed,true");
        fill({{"RTL_SPEED", 5}});
        QCOMPARE(m_editor->dataList(), QStringList{copterRow});
        QVERIFY(m_editor->validateParamValue(QStringLiteral("RTL_SPEED"), QStringLiteral("150")));
        delete MySerialPort::getInstance();
        fill({{"RTL_SPEED", 5}}, MAV_TYPE_GROUND_ROVER);
        QCOMPARE(m_editor->dataList(), QStringList{QStringLiteral("RTL_SPEED,0,0,5,NA,Min 0 - Max 100,,true")});
        QVERIFY(!m_editor->validateParamValue(QStringLiteral("RTL_SPEED"), QStringLiteral("150")));
        delete MySerialPort::getInstance();
        fill({{"RTL_SPEED", 5}});
        QCOMPARE(m_editor->dataList(), QStringList{copterRow});
    }

    void aDocumentWithoutTheSectionIsReadOncePerKind()
    {
        // A copy of the document that the case changes under the editor.
        const QString path = m_dir.filePath(QStringLiteral("changing.xml"));
        QFile::remove(path);
        QVERIFY(!writeFile(QStringLiteral("changing.xml"),
                           "<Params><QuadPlane><RTL_ALT><Description>Plane</Description></RTL_ALT></QuadPlane></Params>")
                     .isEmpty());
        m_editor->setMetaDataPath(path);
        fill({{"RTL_ALT", 1500}});
        QCOMPARE(m_editor->dataList().first(), QStringLiteral("RTL_ALT,0,0,1500,NA,Min 30 - Max 300000,,true"));
        QFile::remove(path);
        QVERIFY(!writeFile(QStringLiteral("changing.xml"),
                           "<Params><QuadCopter><RTL_ALT><Description>Copter</Description></RTL_ALT></QuadCopter></Params>")
                     .isEmpty());
        // Same kind: the document is not read again at every listing.
        QCOMPARE(m_editor->dataList().first(), QStringLiteral("RTL_ALT,0,0,1500,NA,Min 30 - Max 300000,,true"));
        delete MySerialPort::getInstance();
        fill({{"RTL_ALT", 1500}}, MAV_TYPE_GROUND_ROVER);
        QCOMPARE(m_editor->dataList().first(), QStringLiteral("RTL_ALT,0,0,1500,,,,true"));
        delete MySerialPort::getInstance();
        fill({{"RTL_ALT", 1500}});
        QCOMPARE(m_editor->dataList().first(), QStringLiteral("RTL_ALT,0,0,1500,NA,Min 30 - Max 300000,Copter,true"));
    }

    void missingDocumentMeansNoDescriptions()
    {
        m_editor->setMetaDataPath(m_dir.filePath(QStringLiteral("absent.xml")));
        fill({{"RTL_ALT", 1500}});
        QCOMPARE(m_editor->dataList().first(), QStringLiteral("RTL_ALT,0,0,1500,NA,Min 30 - Max 300000,,true"));
        QVERIFY(!m_editor->validateParamValue(QStringLiteral("RTL_ALT"), QStringLiteral("7")));
        QVERIFY(m_editor->isParamReadOnly(QStringLiteral("BARO1_DEVID")));
    }

    void import_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("type"); // the vehicle's MAV_TYPE
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("skipped");
        const int copter = MAV_TYPE_QUADROTOR;
        const int plane = MAV_TYPE_FIXED_WING;
        const QByteArray plain("# saved by hand\nRTL_ALT,1500\nWPNAV_SPEED,500 # faster\n\nFS_THR_ENABLE,1\n");
        QTest::newRow("comments and an empty line") << plain << copter
            << QStringList{"RTL_ALT,1500", "FS_THR_ENABLE,1"} << QStringList();
        QTest::newRow("CRLF") << QByteArray(plain).replace("\n", "\r\n") << copter
            << QStringList{"RTL_ALT,1500", "FS_THR_ENABLE,1"} << QStringList();
        QTest::newRow("blank in a name") << QByteArray("RTL_ALT ,1500\nFS_THR_ENABLE,1\nA B,2\n") << copter
            << QStringList{"FS_THR_ENABLE,1"} << QStringList{"RTL_ALT ,1500", "A B,2"};
        QTest::newRow("name longer than 16 bytes") << QByteArray("SERVO10_FUNCTIONX,33\nSERVO10_FUNCTION,33\n") << copter
            << QStringList{"SERVO10_FUNCTION,33"} << QStringList{"SERVO10_FUNCTIONX,33"};
        QTest::newRow("malformed values") << QByteArray("FS_THR_ENABLE,on\nRTL_ALT,1500\nWPNAV_SPEED,1.5x\nX,\n,5\n") << copter
            << QStringList{"RTL_ALT,1500"} << QStringList{"FS_THR_ENABLE,on", "WPNAV_SPEED,1.5x", "X,", ",5"};
        QTest::newRow("read-only in the kind's facts") << QByteArray("BARO1_DEVID,5\nRTL_ALT,1500\n") << copter
            << QStringList{"RTL_ALT,1500"} << QStringList();
        QTest::newRow("read-only not in the kind's facts") << QByteArray("BARO1_DEVID,5\nRTL_ALT,1500\n") << plane
            << QStringList{"BARO1_DEVID,5", "RTL_ALT,1500"} << QStringList();
        QTest::newRow("whitespace form") << QByteArray("RTL_ALT   1500.000000\nFS_THR_ENABLE\t1\nLONELY\n") << copter
            << QStringList{"RTL_ALT,1500", "FS_THR_ENABLE,1"} << QStringList{"LONELY"};
        // A word alone has no value: refused in the open, never dropped unseen;
        // a line of blanks only is no row at all.
        QTest::newRow("one word on a line") << QByteArray("ONEWORDLINE\nRTL_ALT,1500\n \t \n") << copter
            << QStringList{"RTL_ALT,1500"} << QStringList{"ONEWORDLINE"};
        QTest::newRow("further fields and blanks around the value") << QByteArray("RTL_ALT, 1500 ,x\n") << copter
            << QStringList{"RTL_ALT,1500"} << QStringList();
        QTest::newRow("text ends at a zero byte") << QByteArray("RTL_ALT,1500\n\0FS_THR_ENABLE,1\n", 30) << copter
            << QStringList{"RTL_ALT,1500"} << QStringList();
        QTest::newRow("nothing usable") << QByteArray("# only a comment\n\n") << copter
            << QStringList() << QStringList();
        // Refused lines are quoted as they stand in the file.
        QTest::newRow("refused lines quoted whole") << QByteArray("THIS LINE IS MALFORMED\nRTL_ALT,1500\nX,abc,more\n")
            << copter << QStringList{"RTL_ALT,1500"} << QStringList{"THIS LINE IS MALFORMED", "X,abc,more"};
    }

    void import()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, type);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, skipped);
        heartbeat(uint8_t(type));
        const QString path = writeFile(QStringLiteral("fixture.param"), content);
        QVERIFY(!path.isEmpty());
        for (const QString &given : {path, QUrl::fromLocalFile(path).toString()}) {
            import(given);
            QCOMPARE(uploadRowTexts(), rows);
            QCOMPARE(m_editor->skippedParams(), skipped);
            QCOMPARE(m_editor->uploadTotal(), rows.size());
        }
    }

    void importStates()
    {
        QSignalSpy status(m_editor, &AdvanceSetting::paramStatusChanged);
        m_editor->uploadParamToDevice(m_dir.filePath(QStringLiteral("absent.param")));
        QCOMPARE(m_editor->paramStatus(), int(AdvanceSetting::FileMissing));
        QCOMPARE(status.count(), 1);
        m_editor->uploadParamToDevice(writeFile(QStringLiteral("empty.param"), "# nothing\n"));
        QCOMPARE(m_editor->paramStatus(), int(AdvanceSetting::Idle));
        m_editor->uploadParamToDevice(writeFile(QStringLiteral("one.param"), "RTL_ALT,1500\n"));
        QCOMPARE(m_editor->paramStatus(), int(AdvanceSetting::Uploading));
        QCOMPARE(m_editor->progress(), 0);
        QCOMPARE(status.count(), 3);
        m_editor->cancelParamProcess();
        QCOMPARE(m_editor->paramStatus(), int(AdvanceSetting::Finished));
    }

    void realFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("type"); // the vehicle's MAV_TYPE
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("readOnly");
        QTest::newRow("copter") << "copter-defaults.param" << int(MAV_TYPE_QUADROTOR) << 1484 - 27 << 27;
        QTest::newRow("copter file, plane: no read-only marks") << "copter-defaults.param" << int(MAV_TYPE_FIXED_WING) << 1484 << 0;
        QTest::newRow("plane") << "plane-defaults.param" << int(MAV_TYPE_FIXED_WING) << 1136 << 0;
        QTest::newRow("rover, whitespace form") << "rover-whitespace.parm" << int(MAV_TYPE_FIXED_WING) << 1252 << 0;
    }

    void realFiles()
    {
        QFETCH(QString, file);
        QFETCH(int, type);
        QFETCH(int, rows);
        QFETCH(int, readOnly);
        const QString path = kTestData + QStringLiteral("/params/") + file;
        if (!QFile::exists(path))
            QSKIP("the shared test data is not present");
        if (!QFile::exists(kShipped))
            QSKIP("the metadata resource file is not built");
        QVERIFY(QResource::registerResource(kShipped));
        m_editor->setMetaDataPath(ParamMetaData::resourcePath());
        heartbeat(uint8_t(type));
        import(path);
        QVERIFY(QResource::unregisterResource(kShipped));
        QCOMPARE(m_editor->uploadTotal(), rows);
        QCOMPARE(m_editor->readOnlyDropped(), readOnly);
        QCOMPARE(m_editor->skippedParams(), QStringList());
    }

    // An earlier export, edited by the operator, is never replaced: the
    // next export takes a new name, which the page then says.
    void exportNeverReplacesAFile()
    {
        const QString downloads = m_editor->getSavedFilePath();
        const bool hadDownloads = QFileInfo::exists(downloads);
        QVERIFY(QDir().mkpath(downloads));
        fill({{"RTL_ALT", 1500}});
        const QString first = downloads + QStringLiteral("/ParamFile.param");
        QFile::remove(first);
        QFile::remove(downloads + QStringLiteral("/ParamFile (2).param"));
        QVERIFY(m_editor->exportParameters());
        QCOMPARE(m_editor->lastExportPath(), first);
        QFile edited(first);
        QVERIFY(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
        edited.write("RTL_ALT,2000\n");
        edited.close();
        QVERIFY(m_editor->exportParameters());
        QCOMPARE(m_editor->lastExportPath(), downloads + QStringLiteral("/ParamFile (2).param"));
        QVERIFY(edited.open(QIODevice::ReadOnly));
        QCOMPARE(edited.readAll(), QByteArray("RTL_ALT,2000\n"));
        QFile::remove(first);
        QFile::remove(m_editor->lastExportPath());
        if (!hadDownloads)
            QDir(downloads).removeRecursively();
    }

    void exportThenImportGivesTheSameSet()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("Downloads"));
        fill({{"RTL_ALT", 1500}, {"ATC_RAT_RLL_P", 1.15f}, {"NEG", -0.25f}, {"TINY", 0.00001f},
              {"BIG", 2147483648.0f}, {"HUGE", 1.0e20f}});
        QVERIFY(m_editor->exportParameters());
        const QString path = m_editor->lastExportPath();
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray written = f.readAll();
        // The shortest decimal that reads back as the same float, never
        // the float's full expansion (1.14999997615814208984).
        QVERIFY2(written.startsWith("RTL_ALT,1500\nATC_RAT_RLL_P,1.15\nNEG,-0.25\n"), written.constData());
        QVERIFY2(written.contains("\nTINY,0.00001\n"), written.constData());
        import(path);
        ReadDatabase db;
        QCOMPARE(m_editor->uploadTotal(), 6);
        QCOMPARE(AdvanceSetting::differingRows(m_editor->uploadRows(), db.readAllParametersFromDatabase()),
                 QStringList());
        // The check tells a changed or missing parameter.
        fill({{"NEG", -0.5f}});
        QList<valueFromDB> changed = db.readAllParametersFromDatabase();
        changed.removeLast();
        QCOMPARE(AdvanceSetting::differingRows(m_editor->uploadRows(), changed),
                 (QStringList{"NEG", "HUGE"}));
    }

    void realFileSurvivesExportAndImport()
    {
        const QString path = kTestData + QStringLiteral("/params/copter-defaults.param");
        if (!QFile::exists(path))
            QSKIP("the shared test data is not present");
        QDir(m_dir.path()).mkpath(QStringLiteral("Downloads"));
        // A plane: no read-only mark of its kind drops a copter's row.
        heartbeat(MAV_TYPE_FIXED_WING);
        import(path);
        const QList<ParamFileRow> rows = m_editor->uploadRows();
        QCOMPARE(rows.size(), 1484);
        ReadDatabase db;
        for (const ParamFileRow &r : rows)
            MySerialPort::getInstance()->readData(
                linktest::vehicleParamValue(r.name, float(r.value), MAV_TYPE_FIXED_WING));
        QVERIFY(m_editor->exportParameters());
        import(m_editor->lastExportPath());
        QCOMPARE(m_editor->uploadTotal(), 1484);
        QCOMPARE(AdvanceSetting::differingRows(rows, db.readAllParametersFromDatabase()), QStringList());
        QCOMPARE(AdvanceSetting::differingRows(m_editor->uploadRows(), db.readAllParametersFromDatabase()),
                 QStringList());
    }

    // A fresh account has no Downloads folder: the export makes it; only a
    // folder that cannot be made (a file of that name) fails the export.
    void exportMakesTheDownloadsFolder()
    {
        // Earlier exports of the suite (never replaced, so several) go too.
        QDir(m_dir.filePath(QStringLiteral("Downloads"))).removeRecursively();
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("Downloads"))));
        fill({{"RTL_ALT", 1500}});
        QVERIFY(m_editor->exportParameters());
        QFile written(m_dir.filePath(QStringLiteral("Downloads/ParamFile.param")));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().startsWith("RTL_ALT,1500\n"));
        written.close();

        QVERIFY(written.remove());
        QVERIFY(QDir(m_dir.path()).rmdir(QStringLiteral("Downloads")));
        QFile blocker(m_dir.filePath(QStringLiteral("Downloads")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!m_editor->exportParameters());
        QVERIFY(blocker.remove());
    }
};

QTEST_GUILESS_MAIN(TestParamEditor)
#include "tst_parameditor.moc"
