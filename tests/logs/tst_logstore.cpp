// The parsed-log store against what it answered when it kept every row as a
// list of variants: the real logs compared with fixtures captured from that store.

#include "BinLogParser.h"
#include "LogdataStorage.h"
#include "StoreDump.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

struct Quiet : IParserCallback
{
    void onProgress(qint64, qint64) override {}
    void onError(const QString &) override {}
};

QString testdata(const QString &name)
{
    return QStringLiteral(SKYHOLD_TESTDATA_DIR "/dataflash/") + name;
}

QString fixturePath(const QString &log)
{
    return QStringLiteral(SKYHOLD_SOURCE_DIR "/tests/logs/fixtures/") + log + QStringLiteral(".store.txt");
}

const QString fixtureNote = QStringLiteral(
    "# What the parsed-log store answered for this log when it kept every row as a\n"
    "# list of variants. Lines starting with # are notes. Written by tst_logstore\n"
    "# with SKYHOLD_WRITE_STORE_FIXTURES=<folder>; see tests/logs/StoreDump.h.\n");

QStringList parseAndDump(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    auto store = QSharedPointer<LogdataStorage>::create();
    Quiet quiet;
    LogDataStatus status;
    {
        BinLogParser parser(store, &quiet);
        status = parser.parse(buffer);
    }
    return StoreDump::statusLines(status) + StoreDump::lines(*store);
}

} // namespace

class TestLogStore : public QObject
{
    Q_OBJECT
private slots:
    void realLogsMatchRowStoreFixtures_data();
    void realLogsMatchRowStoreFixtures();
};

void TestLogStore::realLogsMatchRowStoreFixtures_data()
{
    QTest::addColumn<QString>("log");
    // Units, multipliers and instances; a clock of milliseconds put in front of
    // parameters and fixed scaling without unit records; a third vehicle class.
    for (const char *log : {"plane-4.2.3.bin", "copter-3.1.3-oldformat.bin", "sub-4.1.0.bin"})
        QTest::newRow(log) << QString::fromLatin1(log);
}

// Every type of each log: fetchRow, the table model's cells and headers,
// fieldSeries and fetchPlotSeries of every field, the field tree, rowAtSeconds
// and the message records, as the row store answered them.
void TestLogStore::realLogsMatchRowStoreFixtures()
{
    QFETCH(QString, log);
    QFile file(testdata(log));
    if (!file.exists())
        QSKIP("real DataFlash logs not available (../shared/testdata)");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList actual = parseAndDump(file.readAll());

    // Writing fixtures is for a store whose answers are known to be right.
    const QString writeTo = qEnvironmentVariable("SKYHOLD_WRITE_STORE_FIXTURES");
    if (!writeTo.isEmpty()) {
        QFile out(QDir(writeTo).filePath(log + QStringLiteral(".store.txt")));
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write((fixtureNote + actual.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        QSKIP("fixture written");
    }

    QFile fixture(fixturePath(log));
    QVERIFY2(fixture.open(QIODevice::ReadOnly), qPrintable(fixture.fileName()));
    QStringList expected;
    for (const QString &line : QString::fromUtf8(fixture.readAll()).split(QLatin1Char('\n'))) {
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            expected << line;
    }
    for (int i = 0; i < std::min(actual.size(), expected.size()); ++i) {
        if (actual.at(i) != expected.at(i)) {
            QFAIL(qPrintable(QStringLiteral("line %1 differs\n   actual: %2\n expected: %3")
                                 .arg(i + 1)
                                 .arg(actual.at(i), expected.at(i))));
        }
    }
    QCOMPARE(actual.size(), expected.size());
}

QTEST_GUILESS_MAIN(TestLogStore)
#include "tst_logstore.moc"
