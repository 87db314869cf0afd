// The station's message file: the message handler writing into a buffer
// (debug lines, repeats, the session's limit, any thread) and the run
// scripts' keeper of SkyholdMessages.txt run by bash on a temporary folder.

#include "StationMessages.h"

#include <QBuffer>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

QStringList lines(const QBuffer &buffer)
{
    return QString::fromLocal8Bit(buffer.data()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Runs keep_station_messages on the folder, writing one line to standard
// error after it; false when bash failed.
bool startStation(const QString &folder, qint64 maxBytes)
{
    QProcess bash;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SKYHOLD_MESSAGES_MAX_BYTES"), QString::number(maxBytes));
    bash.setProcessEnvironment(env);
    // The terminal the messages are still shown on; it outlives bash, as
    // the operator's does.
    bash.setStandardErrorFile(folder + QStringLiteral("/terminal.txt"));
    bash.start(QStringLiteral("bash"),
               {QStringLiteral("-c"),
                QStringLiteral(". \"$0\"; keep_station_messages \"$1\"; echo 'new session line' >&2"),
                QStringLiteral(SKYHOLD_SOURCE_DIR "/scripts/station-messages.sh"), folder});
    return bash.waitForFinished(60000) && bash.exitStatus() == QProcess::NormalExit && bash.exitCode() == 0;
}

} // namespace

class TestStationMessages : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        qSetMessagePattern(QStringLiteral("%{type}: %{message}"));
        // The suites run with debug switched off by the environment; the
        // handler is what drops it here.
        QLoggingCategory::defaultCategory()->setEnabled(QtDebugMsg, true);
    }
    void cleanup()
    {
        StationMessages::uninstall();
        qSetMessagePattern(QString());
    }

    void debugLines_data()
    {
        QTest::addColumn<bool>("debugLines");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("debug dropped by default")
            << false << QStringList {"info: a fact", "warning: a warning", "critical: a fault"};
        QTest::newRow("debug kept when asked")
            << true << QStringList {"debug: per frame 1", "info: a fact", "warning: a warning", "critical: a fault"};
    }
    void debugLines()
    {
        QFETCH(bool, debugLines);
        QFETCH(QStringList, kept);
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        StationMessages messages(&sink, debugLines);
        StationMessages::install(&messages);
        qDebug() << "per frame" << 1;
        qInfo() << "a fact";
        qWarning() << "a warning";
        qCritical() << "a fault";
        QCOMPARE(lines(sink), kept);
    }

    // A text repeated per frame shows its first copies and says it stops.
    void repeatsEnd()
    {
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        StationMessages messages(&sink);
        StationMessages::install(&messages);
        for (int i = 0; i < 1000; ++i) {
            qWarning("qrc:/Page.qml:12: TypeError: Cannot read property 'x' of null");
            if (i == 2)
                qWarning("another");
        }
        QStringList expected;
        for (int i = 1; i < StationMessages::kMaxRepeats; ++i) {
            expected << "warning: qrc:/Page.qml:12: TypeError: Cannot read property 'x' of null";
            if (i == 3)
                expected << "warning: another";
        }
        expected << QStringLiteral("warning: qrc:/Page.qml:12: TypeError: Cannot read property 'x' of null "
                                   "[repeated %1 times; not written again]").arg(StationMessages::kMaxRepeats);
        QCOMPARE(lines(sink), expected);
    }

    // Distinct texts without end stop at the session's limit, said once.
    void sessionLimit()
    {
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        StationMessages messages(&sink);
        StationMessages::install(&messages);
        const QString filler(200, QLatin1Char('x'));
        const int needed = int(StationMessages::kMaxSessionBytes / 200) + 10;
        for (int i = 0; i < needed; ++i)
            qWarning("%d %s", i, qPrintable(filler));
        QVERIFY(sink.size() <= StationMessages::kMaxSessionBytes + 200);
        const QStringList written = lines(sink);
        QCOMPARE(written.last(),
                 QStringLiteral("[message limit of this session reached; later messages are dropped]"));
        QVERIFY(written.at(written.size() - 2).startsWith(QStringLiteral("warning: ")));
        qCritical("after the limit");
        QCOMPARE(lines(sink).size(), written.size());
    }

    // Lines from several threads stay whole.
    void threads()
    {
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        StationMessages messages(&sink);
        StationMessages::install(&messages);
        QList<QThread *> threads;
        for (int t = 0; t < 4; ++t)
            threads << QThread::create([t] {
                for (int i = 0; i < 200; ++i)
                    qWarning("thread %d line %d", t, i);
            });
        for (QThread *thread : threads)
            thread->start();
        for (QThread *thread : threads) {
            QVERIFY(thread->wait(60000));
            delete thread;
        }
        const QStringList written = lines(sink);
        QCOMPARE(written.size(), 800);
        for (const QString &line : written)
            QVERIFY2(QRegularExpression(QStringLiteral("^warning: thread \\d line \\d+$")).match(line).hasMatch(),
                     qPrintable(line));
    }

    // Gone, the handler hands back to the one before it.
    void uninstalledWhenGone()
    {
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        {
            StationMessages messages(&sink);
            StationMessages::install(&messages);
            qWarning("kept");
        }
        qWarning("not for the buffer");
        QCOMPARE(lines(sink), QStringList {"warning: kept"});
    }

    // The file kept by the run scripts stays bounded across starts.
    void scriptKeepsFileBounded_data()
    {
        QTest::addColumn<int>("before"); // bytes of old lines
        QTest::addColumn<bool>("trimmed");
        QTest::newRow("small file: appended") << 5000 << false;
        QTest::newRow("beyond the limit: newest half kept") << 300000 << true;
    }
    void scriptKeepsFileBounded()
    {
        QFETCH(int, before);
        QFETCH(bool, trimmed);
        const qint64 max = 100000;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("SkyholdMessages.txt"));
        QByteArray old;
        for (int i = 0; old.size() < before; ++i)
            old += "old line " + QByteArray::number(i) + '\n';
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(old), qint64(old.size()));
        }
        QVERIFY(startStation(dir.path(), max));
        const auto read = [&path] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        // tee may write the last line after bash ended.
        QTRY_VERIFY2_WITH_TIMEOUT(read().endsWith("new session line\n"), read().right(300).constData(), 10000);
        const QByteArray now = read();
        const QList<QByteArray> got = now.split('\n');
        QVERIFY(got.at(got.size() - 3).startsWith("=== station started "));
        if (!trimmed) {
            QVERIFY(now.startsWith(old));
            return;
        }
        QVERIFY(now.size() <= max);
        QVERIFY(got.first().startsWith("=== older messages removed "));
        // Whole lines only, the newest ones, up to the old file's end.
        QVERIFY(got.at(1).startsWith("old line "));
        QVERIFY(old.endsWith(now.mid(now.indexOf('\n') + 1, now.indexOf("=== station started") - now.indexOf('\n') - 1)));
        QVERIFY(old.contains('\n' + got.at(1) + '\n'));
    }
};

QTEST_GUILESS_MAIN(TestStationMessages)
#include "tst_stationmessages.moc"
