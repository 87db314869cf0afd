// The metadata converter (tools/pdef2meta) run as the build runs it, on a
// small excerpt of the autopilot's documentation and on the real copter file,
// and the shipped document read back from its separate resource file.

#include <QFile>
#include <QProcess>
#include <QResource>
#include <QTemporaryDir>
#include <QTest>

#include "ParamMetaData.h"

namespace {
const QString kData = QStringLiteral(SKYHOLD_SOURCE_DIR "/tests/params/data/");
const QString kConverter = QStringLiteral(SKYHOLD_SOURCE_DIR "/tools/pdef2meta/pdef2meta.py");
const QString kShipped = QStringLiteral(SKYHOLD_BINARY_DIR "/ParameterMetaData.rcc");
} // namespace

class TestPdef2Meta : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Runs the converter; its printed summary goes to *out.
    bool convert(const QStringList &inputs, const QString &output, QString *out = nullptr)
    {
        QProcess p;
        p.start(QStringLiteral(SKYHOLD_PYTHON), QStringList{kConverter, QStringLiteral("--output"), output} + inputs);
        if (!p.waitForFinished(60000))
            return false;
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    static QByteArray contents(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void excerptConvertsToTheExpectedDocument()
    {
        // A read-only entry, a value list with a bitmask, units and a reboot
        // mark, a library entry, and the same library name a second time.
        const QString out = m_dir.filePath(QStringLiteral("excerpt.xml"));
        QString summary;
        QVERIFY(convert({QStringLiteral("QuadCopter=") + kData + QStringLiteral("excerpt.pdef.xml")}, out, &summary));
        QCOMPARE(contents(out), contents(kData + QStringLiteral("excerpt.meta.xml")));
        QVERIFY2(summary.contains(QStringLiteral("1 duplicate names dropped")), qPrintable(summary));

        ParamMetaData meta;
        QVERIFY(meta.load(out, QStringLiteral("QuadCopter")));
        QCOMPARE(meta.size(), 4);
        QVERIFY(meta.record(QStringLiteral("FORMAT_VERSION")).readOnly);
        QCOMPARE(meta.record(QStringLiteral("PILOT_THR_BHV")).values, QStringLiteral("0:None,1:Feedback from mid stick"));
        QCOMPARE(meta.record(QStringLiteral("PILOT_THR_BHV")).description, QStringLiteral("Bitmask, with \"quotes\" & more"));
        QCOMPARE(meta.record(QStringLiteral("ATC_RAT_RLL_P")).description, QStringLiteral("Multicopter gain"));
    }

    void oneSectionPerInputNamedByItsType()
    {
        const QString out = m_dir.filePath(QStringLiteral("two.xml"));
        const QString in = kData + QStringLiteral("excerpt.pdef.xml");
        QVERIFY(convert({QStringLiteral("QuadCopter=") + in, QStringLiteral("QuadPlane=") + in}, out));
        ParamMetaData meta;
        QVERIFY(meta.load(out, QStringLiteral("QuadPlane")));
        QCOMPARE(meta.size(), 4);
        QVERIFY(!meta.load(out, QStringLiteral("Plane")));
    }

    void badInputsFailWithoutWritingAnything_data()
    {
        QTest::addColumn<QStringList>("inputs");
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
        QFile::remove(out);
        QVERIFY(!convert(inputs, out));
        QVERIFY(!QFile::exists(out));
    }

    void realCopterDocumentation()
    {
        const QString pdef = QStringLiteral(SKYHOLD_SOURCE_DIR "/third_party/ardupilot-params/copter-4.6-apm.pdef.xml");
        const QString out = m_dir.filePath(QStringLiteral("copter.xml"));
        QString summary;
        QVERIFY(convert({QStringLiteral("QuadCopter=") + pdef}, out, &summary));
        QVERIFY2(summary.contains(QStringLiteral("4420 parameters, 77 duplicate names dropped")), qPrintable(summary));
        ParamMetaData meta;
        QVERIFY(meta.load(out, QStringLiteral("QuadCopter")));
        QCOMPARE(meta.size(), 4420);
        QVERIFY(meta.record(QStringLiteral("BARO1_DEVID")).readOnly);
        QCOMPARE(meta.record(QStringLiteral("NTF_BUZZ_PIN")).values, QStringLiteral("-1:Disabled"));
        // The multicopter gain comes first; the helicopter's is dropped.
        QCOMPARE(meta.record(QStringLiteral("ATC_RAT_RLL_P")).range, QStringLiteral("0.01 0.5"));
        QCOMPARE(meta.record(QStringLiteral("FORMAT_VERSION")).displayName, QStringLiteral("Eeprom format version number"));
    }

    void shippedResourceFileHoldsTheCopterSection()
    {
        if (!QFile::exists(kShipped))
            QSKIP("the metadata resource file is not built");
        QVERIFY(!QFile::exists(ParamMetaData::resourcePath()));
        QVERIFY(QResource::registerResource(kShipped));
        ParamMetaData meta;
        QVERIFY(meta.load(ParamMetaData::resourcePath(), QStringLiteral("QuadCopter")));
        QCOMPARE(meta.size(), 4420);
        QVERIFY(meta.record(QStringLiteral("BARO1_DEVID")).readOnly);
        // No documentation of the other firmwares is shipped.
        QVERIFY(!meta.load(ParamMetaData::resourcePath(), QStringLiteral("QuadPlane")));
        QVERIFY(QResource::unregisterResource(kShipped));
        QVERIFY(!meta.load(ParamMetaData::resourcePath(), QStringLiteral("QuadCopter")));
        QCOMPARE(meta.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestPdef2Meta)
#include "tst_pdef2meta.moc"
