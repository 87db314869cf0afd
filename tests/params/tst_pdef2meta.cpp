// The metadata converter (tools/pdef2meta) run as the build runs it, on a
// small excerpt of the autopilot's documentation and on the real copter file,
// and the shipped document read back from its separate resource file.

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QResource>
#include <QTemporaryDir>
#include <QTest>

#include "AdvanceSetting.h"
#include "ParamMetaData.h"

namespace {
// Directory of the converter's test inputs and expected outputs; it ends in a slash, so a file
// name is appended to it directly.
const QString kData = QStringLiteral(SKYHOLD_SOURCE_DIR "/tests/params/data/");
// The converter script, run through SKYHOLD_PYTHON. The bad-input rows also pass it as an input
// file that is not XML.
const QString kConverter = QStringLiteral(SKYHOLD_SOURCE_DIR "/tools/pdef2meta/pdef2meta.py");
// The resource file the build produces. The tests that need it skip when it is absent.
const QString kShipped = QStringLiteral(SKYHOLD_BINARY_DIR "/ParameterMetaData.rcc");
} // namespace

// Runs the converter as a separate process and compares its output byte for byte with stored
// documents. It also loads converted output through ParamMetaData and registers the shipped
// resource file through AdvanceSetting.
class TestPdef2Meta : public QObject
{
    Q_OBJECT

private:
    // Shared by every slot and kept for the whole run. convertedRecords relies on this: a file
    // converted for one data row is still there for the next.
    QTemporaryDir m_dir;

    // Runs the converter; its printed summary goes to *out.
    bool convert(const QStringList &inputs, const QString &output, QString *out = nullptr)
    {
        QProcess p;
        // Arguments go in this order: script, --output and its path, then the inputs. Inputs are
        // "Type=path" pairs, or flags such as --facts-only passed the same way.
        p.start(QStringLiteral(SKYHOLD_PYTHON), QStringList{kConverter, QStringLiteral("--output"), output} + inputs);
        // Allows 60 seconds. On a timeout the function returns false before reading any output, so
        // *out is left unchanged.
        if (!p.waitForFinished(60000))
            return false;
        // Standard output and standard error are joined, so a summary check finds its text
        // whichever stream printed it.
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        // A crash counts as failure even if the exit code happens to be 0.
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    static QByteArray contents(const QString &path)
    {
        QFile f(path);
        // An unopenable file reads as an empty array.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void excerptConvertsToTheExpectedDocument()
    {
        // A read-only entry, a value list with a bitmask, units and a reboot
        // mark, a library entry, and the same library name a second time.
        const QString out = m_dir.filePath(QStringLiteral("excerpt.xml"));
        QString summary;
        // The type before '=' names the section the input's parameters go into.
        QVERIFY(convert({QStringLiteral("QuadCopter=") + kData + QStringLiteral("excerpt.pdef.xml")}, out, &summary));
        // Any change to the converter's formatting or order of elements fails this comparison
        // until the stored document is updated.
        QCOMPARE(contents(out), contents(kData + QStringLiteral("excerpt.meta.xml")));
        // The excerpt keeps 4 parameters once the second copy of a repeated library name is
        // dropped.
        QVERIFY2(summary.contains(QStringLiteral("4 parameters, 1 duplicate names dropped")), qPrintable(summary));
    }

    // PX4's documentation, facts only: ranges from min and max, a boolean's
    // two labels, bits, the restart mark and the group; none of its prose.
    void px4FactsConvertToTheExpectedDocument()
    {
        const QString out = m_dir.filePath(QStringLiteral("px4.xml"));
        QVERIFY(convert({QStringLiteral("--facts-only"), QStringLiteral("PX4=") + kData + QStringLiteral("excerpt.px4.xml")},
                        out));
        QCOMPARE(contents(out), contents(kData + QStringLiteral("excerpt.px4.facts.xml")));
    }

    // Facts only: the documentation's titles and descriptions are left out.
    void factsOnlyLeavesTheProseOut()
    {
        const QString out = m_dir.filePath(QStringLiteral("facts.xml"));
        QVERIFY(convert({QStringLiteral("--facts-only"), QStringLiteral("QuadCopter=") + kData + QStringLiteral("excerpt.pdef.xml")},
                        out));
        const QByteArray facts = contents(out);
        // The group and bitmask facts survive the --facts-only flag while the prose tags go.
        QVERIFY(facts.contains("<Group>ATC_</Group>"));
        QVERIFY(facts.contains("<Bitmask>"));
        QVERIFY(!facts.contains("<Description>"));
        QVERIFY(!facts.contains("<DisplayName>"));
    }

    // What the loader reads from converted documents.
    void convertedRecords_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        const QString excerpt = kData + QStringLiteral("excerpt.pdef.xml");
        const QString copter = QStringLiteral(SKYHOLD_SOURCE_DIR "/third_party/ardupilot-params/copter-4.6-apm.pdef.xml");
        // The sizes match the converter's summaries: 4 for the excerpt and 4420 for the copter
        // file.
        QTest::newRow("excerpt: read-only") << excerpt << 4 << "FORMAT_VERSION" << "readOnly" << "true";
        QTest::newRow("excerpt: values") << excerpt << 4 << "PILOT_THR_BHV" << "values" << "0:None,1:Feedback from mid stick";
        QTest::newRow("excerpt: entities") << excerpt << 4 << "PILOT_THR_BHV" << "description" << "Bitmask, with \"quotes\" & more";
        // With a name given twice, the description loaded is that of the first entry.
        QTest::newRow("excerpt: first of two") << excerpt << 4 << "ATC_RAT_RLL_P" << "description" << "Multicopter gain";
        QTest::newRow("copter: read-only") << copter << 4420 << "BARO1_DEVID" << "readOnly" << "true";
        QTest::newRow("copter: one value") << copter << 4420 << "NTF_BUZZ_PIN" << "values" << "-1:Disabled";
        QTest::newRow("copter: multicopter gain kept") << copter << 4420 << "ATC_RAT_RLL_P" << "range" << "0.01 0.5";
        QTest::newRow("copter: prefix dropped") << copter << 4420 << "FORMAT_VERSION" << "displayName" << "Eeprom format version number";
    }

    void convertedRecords()
    {
        QFETCH(QString, input);
        QFETCH(int, size);
        QFETCH(QString, name);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        // completeBaseName strips only the last suffix, so "excerpt.pdef.xml" becomes
        // "excerpt.pdef.meta". Rows with the same input therefore share a single conversion.
        const QString out = m_dir.filePath(QFileInfo(input).completeBaseName() + QStringLiteral(".meta"));
        if (!QFile::exists(out))
            QVERIFY(convert({QStringLiteral("QuadCopter=") + input}, out));
        ParamMetaData meta;
        // The section name must match the type given at conversion, which here is always
        // QuadCopter.
        QVERIFY(meta.load(out, QStringLiteral("QuadCopter")));
        QCOMPARE(meta.size(), size);
        const ParamMetaRecord r = meta.record(name);
        // Turns the record's fields into strings so each data row can name one of them; readOnly
        // becomes "true" or "false".
        const QHash<QString, QString> fields {
            {"readOnly", r.readOnly ? "true" : "false"}, {"values", r.values}, {"description", r.description},
            {"range", r.range}, {"displayName", r.displayName}};
        // A field name missing from the map compares as an empty string.
        QCOMPARE(fields.value(field), expected);
    }

    void oneSectionPerInputNamedByItsType()
    {
        const QString out = m_dir.filePath(QStringLiteral("two.xml"));
        const QString in = kData + QStringLiteral("excerpt.pdef.xml");
        // The same file under two types yields two sections, each holding all 4 parameters.
        QVERIFY(convert({QStringLiteral("QuadCopter=") + in, QStringLiteral("QuadPlane=") + in}, out));
        ParamMetaData meta;
        QVERIFY(meta.load(out, QStringLiteral("QuadPlane")));
        QCOMPARE(meta.size(), 4);
        // A type never given at conversion has no section, so load fails.
        QVERIFY(!meta.load(out, QStringLiteral("Plane")));
    }

    void badInputsFailWithoutWritingAnything_data()
    {
        QTest::addColumn<QStringList>("inputs");
        // The rows are: a path with no "Type=", a file that does not exist, a file that is not
        // XML, and one type used twice.
        QTest::newRow("no type") << QStringList{kData + QStringLiteral("excerpt.pdef.xml")};
        QTest::newRow("missing file") << QStringList{QStringLiteral("QuadCopter=") + kData + QStringLiteral("none.xml")};
        QTest::newRow("not XML") << QStringList{QStringLiteral("QuadCopter=") + kConverter};
        QTest::newRow("type twice") << QStringList{QStringLiteral("A=") + kData + QStringLiteral("excerpt.pdef.xml"),
                                                   QStringLiteral("A=") + kData + QStringLiteral("excerpt.pdef.xml")};
    }

    void badInputsFailWithoutWritingAnything()
    {
        QFETCH(QStringList, inputs);
        const QString out = m_dir.filePath(QStringLiteral("bad.xml"));
        // The file is removed first, so the final check reflects only this run.
        QFile::remove(out);
        QVERIFY(!convert(inputs, out));
        QVERIFY(!QFile::exists(out));
    }

    void realCopterDocumentationSummary()
    {
        const QString pdef = QStringLiteral(SKYHOLD_SOURCE_DIR "/third_party/ardupilot-params/copter-4.6-apm.pdef.xml");
        QString summary;
        QVERIFY(convert({QStringLiteral("QuadCopter=") + pdef}, m_dir.filePath(QStringLiteral("copter.xml")), &summary));
        // 77 repeated names in the copter documentation are dropped, leaving 4420.
        QVERIFY2(summary.contains(QStringLiteral("4420 parameters, 77 duplicate names dropped")), qPrintable(summary));
    }

    void registrationNeedsTheFile()
    {
        QTemporaryDir empty;
        // A directory without the resource file is refused, and nothing is registered at the
        // resource path.
        QVERIFY(!AdvanceSetting::registerMetaDataFile(empty.path()));
        QVERIFY(!QFile::exists(ParamMetaData::resourcePath()));
        if (!QFile::exists(kShipped))
            QSKIP("the metadata resource file is not built");
        QVERIFY(AdvanceSetting::registerMetaDataFile(QStringLiteral(SKYHOLD_BINARY_DIR)));
        QVERIFY(QFile::exists(ParamMetaData::resourcePath()));
        // Unregistered again so that the next slot starts with the resource path absent, which it
        // checks.
        QVERIFY(QResource::unregisterResource(kShipped));
    }

    void shippedResourceFileHoldsTheCopterSection()
    {
        if (!QFile::exists(kShipped))
            QSKIP("the metadata resource file is not built");
        QVERIFY(!QFile::exists(ParamMetaData::resourcePath()));
        // Registering the file makes the document readable at ParamMetaData::resourcePath().
        QVERIFY(QResource::registerResource(kShipped));
        ParamMetaData meta;
        QVERIFY(meta.load(ParamMetaData::resourcePath(), QStringLiteral("QuadCopter")));
        QCOMPARE(meta.size(), 4420);
        QVERIFY(meta.record(QStringLiteral("BARO1_DEVID")).readOnly);
        // No documentation of the other firmwares is shipped.
        QVERIFY(!meta.load(ParamMetaData::resourcePath(), QStringLiteral("QuadPlane")));
        QVERIFY(QResource::unregisterResource(kShipped));
        // Once the file is unregistered, loading fails and leaves the object empty, with size 0.
        QVERIFY(!meta.load(ParamMetaData::resourcePath(), QStringLiteral("QuadCopter")));
        QCOMPARE(meta.size(), 0);
    }
};

// No GUI application object is created; the tests need only processes, files and resources.
QTEST_GUILESS_MAIN(TestPdef2Meta)
#include "tst_pdef2meta.moc"
