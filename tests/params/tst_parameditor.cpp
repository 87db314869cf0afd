// The parameter editor without a peer: metadata loading and validation over a
// small document in the station's layout, row texts, search, edits into the
// tables, the number text, parameter-file import (fixtures and the real
// files) and export. Uploads against a vehicle are in tst_paramupload.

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
    // receive path), in this order.
    static void fill(const QList<Row> &rows)
    {
        for (const Row &r : rows)
            MySerialPort::getInstance()->readData(linktest::vehicleParamValue(QString::fromLatin1(r.name), r.value));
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

    // Every case: empty tables, a fresh editor on the fixture document, a
    // copter, the metadata of the first listing loaded.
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

    void validation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("range: lower bound") << "RANGE_0_3" << "0" << true;
        QTest::newRow("range: upper bound") << "RANGE_0_3" << "3" << true;
        QTest::newRow("range: above") << "RANGE_0_3" << "3.5" << false;
        QTest::newRow("range: below") << "RANGE_0_3" << "-0.1" << false;
        QTest::newRow("range: not a number") << "RANGE_0_3" << "abc" << false;
        QTest::newRow("range: number with a tail") << "RANGE_0_3" << "1.5x" << false;
        QTest::newRow("range: blanks around") << "RANGE_0_3" << " 2 " << true;
        QTest::newRow("values: listed") << "FINE_STEPS" << "0.1" << true;
        QTest::newRow("values: between") << "FINE_STEPS" << "0.15" << false;
        QTest::newRow("values: first") << "FINE_STEPS" << "0" << true;
        QTest::newRow("single value") << "SINGLE_VALUE" << "0" << false;
        QTest::newRow("both: range decides") << "BOTH" << "5" << true;
        QTest::newRow("both: outside range") << "BOTH" << "11" << false;
        QTest::newRow("neither: any number") << "NEITHER" << "-12345.5" << true;
        QTest::newRow("neither: not a number") << "NEITHER" << "abc" << false;
        QTest::newRow("neither: empty") << "NEITHER" << "" << false;
        QTest::newRow("one-piece range") << "HALF_RANGE" << "5" << false;
        // The metadata knows no range of the name: any number is taken,
        // nothing else.
        QTest::newRow("absent") << "NOT_THERE" << "1" << true;
        QTest::newRow("absent: not a number") << "NOT_THERE" << "abc" << false;
    }

    void validation()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        // The vehicle has the name (the edited row is one it listed): what is
        // judged here is the text against the metadata alone.
        fill({{name.toLatin1().constData(), 0}});
        QCOMPARE(m_editor->validateParamValue(name, text), accepted);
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
        const QString missing = QStringLiteral("This vehicle does not have: RANGE_0_3");
        QTest::newRow("reported, in range") << true << "2" << QString();
        QTest::newRow("reported, out of range: asked, not refused") << true << "3.5" << QString();
        QTest::newRow("never reported, in range") << false << "2" << missing;
        QTest::newRow("never reported, out of range") << false << "3.5" << missing;
        QTest::newRow("never reported, blanks around") << false << " 1 " << missing;
        QTest::newRow("never reported, not a number: the edit's own words") << false << "abc" << QString();
    }

    void writeRefusal()
    {
        QFETCH(bool, reported);
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        fill({{"NEITHER", 0}});
        if (reported)
            fill({{"RANGE_0_3", 1}});
        m_editor->dataList();
        QCOMPARE(m_editor->writeRefusal(QStringLiteral("RANGE_0_3"), text), refusal);
        // Refused: nothing is written, and the tables keep what they had.
        if (!refusal.isEmpty()) {
            QVERIFY(!m_editor->writeValue(QStringLiteral("RANGE_0_3"), text));
            QVERIFY(!m_editor->dataList().join(QLatin1Char('\n')).contains(QStringLiteral("RANGE_0_3")));
        }
    }

    void readOnlyMark_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("True") << "BARO1_DEVID" << true;
        QTest::newRow("true is not the mark") << "LOWER_TRUE" << false;
        QTest::newRow("no mark") << "NEITHER" << false;
        QTest::newRow("absent") << "NOT_THERE" << false;
    }

    void readOnlyMark()
    {
        QFETCH(QString, name);
        QFETCH(bool, readOnly);
        QCOMPARE(m_editor->isParamReadOnly(name), readOnly);
    }

    void nothingIsKnownBeforeTheFirstListing()
    {
        delete AdvanceSetting::instance();
        m_editor = AdvanceSetting::instance();
        m_editor->setMetaDataPath(kFixture);
        fill({{"RANGE_0_3", 1}, {"NEITHER", 0}});
        // No range known yet: nothing is called out of range.
        QVERIFY(m_editor->validateParamValue(QStringLiteral("RANGE_0_3"), QStringLiteral("3.5")));
        QVERIFY(!m_editor->isParamReadOnly(QStringLiteral("BARO1_DEVID")));
        m_editor->dataList();
        QVERIFY(!m_editor->validateParamValue(QStringLiteral("RANGE_0_3"), QStringLiteral("3.5")));
        QVERIFY(m_editor->validateParamValue(QStringLiteral("NEITHER"), QStringLiteral("1")));
    }

    void rowTexts()
    {
        fill({{"GAIN_NARROW", 0.25f}, {"ENABLE_FLAG", 1}, {"NO_META", 2}, {"RANGE_0_3", 1.15f},
              {"HALF_RANGE", -1.5f}, {"FINE_STEPS", 0.1f}});
        const QStringList rows = m_editor->dataList();
        QCOMPARE(rows, (QStringList{
            "GAIN_NARROW,0,0,0.25,NA,Min 0.000 - Max 0.400,Narrow gain,true",
            "ENABLE_FLAG,1,0,1,0:Disabled\n1:Enabled,NA,Enables it,true",
            "NO_META,2,0,2,,,,true",
            "RANGE_0_3,3,0,1.14999997615814208984,NA,Min 0 - Max 3,A gain, with commas, in its text,true",
            "HALF_RANGE,4,0,-1.5,NA,NA,,true",
            "FINE_STEPS,5,0,0.1,0:Disabled\n0.1:Very Low\n0.2:Low,NA,Fine steps,true"}));
        QCOMPARE(m_editor->getParamId(3), QStringLiteral("RANGE_0_3"));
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

    void metadataFollowsTheVehicleType()
    {
        fill({{"RTL_ALT", 1500}});
        QCOMPARE(m_editor->dataList().first(), QStringLiteral("RTL_ALT,0,0,1500,,,,true"));
        setType(QStringLiteral("QuadPlane"));
        QCOMPARE(m_editor->dataList().first(), QStringLiteral("RTL_ALT,0,0,1500,NA,Min 0 - Max 100,Plane return altitude,true"));
        QVERIFY(!m_editor->isParamReadOnly(QStringLiteral("BARO1_DEVID")));
        setType(QStringLiteral("QuadCopter"));
        m_editor->dataList();
        QVERIFY(m_editor->isParamReadOnly(QStringLiteral("BARO1_DEVID")));
    }

    void aTypeWithoutSectionIsReadOncePerChange()
    {
        // A copy of the document that the case changes under the editor.
        const QString path = m_dir.filePath(QStringLiteral("changing.xml"));
        QFile::remove(path);
        QVERIFY(QFile::copy(kFixture, path));
        m_editor->setMetaDataPath(path);
        setType(QStringLiteral("Plane"));
        fill({{"RTL_ALT", 1500}});
        QCOMPARE(m_editor->dataList().first(), QStringLiteral("RTL_ALT,0,0,1500,,,,true"));
        QFile::remove(path);
        QVERIFY(!writeFile(QStringLiteral("changing.xml"),
                           "<Params><Plane><RTL_ALT><Range>1 2</Range></RTL_ALT></Plane></Params>").isEmpty());
        // Same type: the document is not read again at every listing.
        QCOMPARE(m_editor->dataList().first(), QStringLiteral("RTL_ALT,0,0,1500,,,,true"));
        setType(QStringLiteral("QuadCopter"));
        m_editor->dataList();
        setType(QStringLiteral("Plane"));
        QCOMPARE(m_editor->dataList().first(), QStringLiteral("RTL_ALT,0,0,1500,NA,Min 1 - Max 2,,true"));
    }

    void missingDocumentMeansNoMetadata()
    {
        m_editor->setMetaDataPath(m_dir.filePath(QStringLiteral("absent.xml")));
        fill({{"RANGE_0_3", 1}});
        QCOMPARE(m_editor->dataList().first(), QStringLiteral("RANGE_0_3,0,0,1,,,,true"));
        QVERIFY(m_editor->validateParamValue(QStringLiteral("RANGE_0_3"), QStringLiteral("7")));
        QVERIFY(!m_editor->isParamReadOnly(QStringLiteral("BARO1_DEVID")));
    }

    void import_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("skipped");
        const QByteArray plain("# saved by hand\nRTL_ALT,1500\nWPNAV_SPEED,500 # faster\n\nFS_THR_ENABLE,1\n");
        QTest::newRow("comments and an empty line") << plain << "QuadCopter"
            << QStringList{"RTL_ALT,1500", "FS_THR_ENABLE,1"} << QStringList();
        QTest::newRow("CRLF") << QByteArray(plain).replace("\n", "\r\n") << "QuadCopter"
            << QStringList{"RTL_ALT,1500", "FS_THR_ENABLE,1"} << QStringList();
        QTest::newRow("blank in a name") << QByteArray("RTL_ALT ,1500\nFS_THR_ENABLE,1\nA B,2\n") << "QuadCopter"
            << QStringList{"FS_THR_ENABLE,1"} << QStringList{"RTL_ALT ,1500", "A B,2"};
        QTest::newRow("name longer than 16 bytes") << QByteArray("SERVO10_FUNCTIONX,33\nSERVO10_FUNCTION,33\n") << "QuadCopter"
            << QStringList{"SERVO10_FUNCTION,33"} << QStringList{"SERVO10_FUNCTIONX,33"};
        QTest::newRow("malformed values") << QByteArray("FS_THR_ENABLE,on\nRTL_ALT,1500\nWPNAV_SPEED,1.5x\nX,\n,5\n") << "QuadCopter"
            << QStringList{"RTL_ALT,1500"} << QStringList{"FS_THR_ENABLE,on", "WPNAV_SPEED,1.5x", "X,", ",5"};
        QTest::newRow("read-only with metadata") << QByteArray("BARO1_DEVID,5\nRTL_ALT,1500\n") << "QuadCopter"
            << QStringList{"RTL_ALT,1500"} << QStringList();
        QTest::newRow("read-only without metadata") << QByteArray("BARO1_DEVID,5\nRTL_ALT,1500\n") << "Plane"
            << QStringList{"BARO1_DEVID,5", "RTL_ALT,1500"} << QStringList();
        QTest::newRow("whitespace form") << QByteArray("RTL_ALT   1500.000000\nFS_THR_ENABLE\t1\nLONELY\n") << "QuadCopter"
            << QStringList{"RTL_ALT,1500", "FS_THR_ENABLE,1"} << QStringList{"LONELY"};
        // A word alone has no value: refused in the open, never dropped unseen;
        // a line of blanks only is no row at all.
        QTest::newRow("one word on a line") << QByteArray("ONEWORDLINE\nRTL_ALT,1500\n \t \n") << "QuadCopter"
            << QStringList{"RTL_ALT,1500"} << QStringList{"ONEWORDLINE"};
        QTest::newRow("further fields and blanks around the value") << QByteArray("RTL_ALT, 1500 ,x\n") << "QuadCopter"
            << QStringList{"RTL_ALT,1500"} << QStringList();
        QTest::newRow("text ends at a zero byte") << QByteArray("RTL_ALT,1500\n\0FS_THR_ENABLE,1\n", 30) << "QuadCopter"
            << QStringList{"RTL_ALT,1500"} << QStringList();
        QTest::newRow("nothing usable") << QByteArray("# only a comment\n\n") << "QuadCopter"
            << QStringList() << QStringList();
        // Refused lines are quoted as they stand in the file.
        QTest::newRow("refused lines quoted whole") << QByteArray("THIS LINE IS MALFORMED\nRTL_ALT,1500\nX,abc,more\n")
            << "QuadCopter" << QStringList{"RTL_ALT,1500"} << QStringList{"THIS LINE IS MALFORMED", "X,abc,more"};
    }

    void import()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, type);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, skipped);
        setType(type);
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
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("readOnly");
        QTest::newRow("copter, copter metadata") << "copter-defaults.param" << "QuadCopter" << 1484 - 27 << 27;
        QTest::newRow("copter, no metadata") << "copter-defaults.param" << "Plane" << 1484 << 0;
        QTest::newRow("plane") << "plane-defaults.param" << "Plane" << 1136 << 0;
        QTest::newRow("rover, whitespace form") << "rover-whitespace.parm" << "Plane" << 1252 << 0;
    }

    void realFiles()
    {
        QFETCH(QString, file);
        QFETCH(QString, type);
        QFETCH(int, rows);
        QFETCH(int, readOnly);
        const QString path = kTestData + QStringLiteral("/params/") + file;
        if (!QFile::exists(path))
            QSKIP("the shared test data is not present");
        if (!QFile::exists(kShipped))
            QSKIP("the metadata resource file is not built");
        QVERIFY(QResource::registerResource(kShipped));
        m_editor->setMetaDataPath(ParamMetaData::resourcePath());
        if (type == QLatin1String("QuadCopter"))
            VehicleTypeManager::instance()->setVehicleTypeFromUI(0);
        else
            setType(type);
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
        setType(QStringLiteral("Plane"));
        import(path);
        const QList<ParamFileRow> rows = m_editor->uploadRows();
        QCOMPARE(rows.size(), 1484);
        ReadDatabase db;
        for (const ParamFileRow &r : rows)
            MySerialPort::getInstance()->readData(linktest::vehicleParamValue(r.name, float(r.value)));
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
