// The one rule for files the operator keeps (KeptFile, writeKeptFile) and
// the station's marked temporaries (writeFileAtomically), on real files in a
// temporary folder; and a scan of the station's source and tools: every
// place that writes a file is in the table below, each either a kept file of
// the operator's or a file of the station's own with the reason, so that a
// new export cannot skip the rule.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <iterator>
#include <memory>

#include "AtomicFile.h"

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// How a place writes: an operator's file goes through KeptFile or
// writeKeptFile; any other writer is one of these.
const char *const kWriters[] = {
    "\\bQSaveFile\\s+\\w+\\s*[\\(;{]", "\\bnew\\s+QSaveFile\\b",        "\\bwriteFileAtomically\\s*\\(",
    "\\bwriteKeptFile\\s*\\(",         "\\bnew\\s+KeptFile\\b",         "\\bKeptFile\\s+\\w+\\s*[\\(;{]",
    "\\.open\\s*\\([^)]*(WriteOnly|Append)", "\\bQFile::copy\\s*\\(", "\\bstd::ofstream\\b",
    "\\bfopen\\s*\\([^)]*\"[wa]",
};
const char *const kKeptWriters[] = {"\\bwriteKeptFile\\s*\\(", "\\bnew\\s+KeptFile\\b", "\\bKeptFile\\s+\\w+\\s*[\\(;{]"};

int countOf(const QString &text, const char *const *patterns, int n)
{
    int count = 0;
    for (int i = 0; i < n; ++i) {
        auto it = QRegularExpression(QString::fromLatin1(patterns[i])).globalMatch(text);
        while (it.hasNext()) {
            it.next();
            ++count;
        }
    }
    return count;
}

// Every file of src/ and tools/ that writes a file: how many writes it
// holds, how many of them are files the operator keeps, and why the others
// are the station's own (replaced whole, never shown as the operator's).
struct Place
{
    const char *file;
    int writes;
    int kept;
    const char *why;
};
const Place kPlaces[] = {
    {"src/app/AtomicFile.cpp", 4, 2, "the rule itself"},
    {"src/app/AtomicFile.h", 2, 1, "the rule itself"},
    {"src/params/AdvanceSetting.cpp", 1, 1, "parameter export"},
    {"src/logs/LogDownloadController.cpp", 3, 3, "log downloads and their signatures"},
    {"src/logs/FlightLogsDownload.cpp", 1, 1, "a flight's record copied out"},
    {"src/operations/NotificationDownload.cpp", 1, 1, "notification CSV export"},
    {"src/firmware/FileManager.cpp", 2, 1, "the boot log is kept; the backup's pieces are working files"},
    {"src/firmware/FileManagerBackup.cpp", 3, 1, "the backup is kept; the FRAM image is a working file"},
    {"tools/log-analysis/main.cpp", 2, 1, "the picture is kept; the other open is an in-memory buffer"},
    {"src/params/DroneParamMonitor.cpp", 1, 0, "the station's tracking record, kept aside when unreadable"},
    {"src/app/RPASearchModel.cpp", 1, 0, "search history of the station"},
    {"src/app/SettingsHandler.cpp", 1, 0, "station settings"},
    {"src/app/SkyholdLogs.cpp", 1, 0, "the station's own message log, appended"},
    {"src/app/StoreFile.cpp", 5, 0, "move records and stamped copies of stores (never onto a name)"},
    {"src/app/startup/main.cpp", 1, 0, "the station's log file, made when missing"},
    {"src/payload/AllSensorListModel.cpp", 1, 0, "station's sensor list"},
    {"src/payload/CameraGimbleController.cpp", 1, 0, "the encoder's command file"},
    {"src/map/core/DiskCache.cpp", 1, 0, "map tile cache"},
    {"src/operations/FlightStatestics.cpp", 1, 0, "the completed mark inside an existing plan file"},
    {"src/firmware/FileDownloads.cpp", 1, 0, "firmware downloads into the station's cache"},
    {"src/firmware/FirmFileDecoder.cpp", 2, 0, "decoded images for flashing"},
    {"src/firmware/FirmwareCatalogue.cpp", 3, 0, "firmware catalogue cache"},
    {"src/firmware/FirmwareUploader.cpp", 4, 0, "FRAM step record and the unpacked firmware"},
    {"src/flightsettings/PumpSettingsStore.cpp", 1, 0, "station settings"},
    {"src/cloud/CheckForUUID.cpp", 1, 0, "station settings"},
    {"src/cloud/DroneDetailsHelper.cpp", 1, 0, "drone registry of the station"},
    {"src/cloud/GCSLogs.cpp", 2, 0, "action log and cloud tracking files of the station"},
    {"src/cloud/InstallerLauncher.cpp", 1, 0, "the installer's signature in the station's download folder"},
    {"src/cloud/SkyholdLogin.cpp", 2, 0, "login record and change log of the station"},
    {"src/cloud/TESK_COMMANDER.cpp", 1, 0, "the vehicle's public key record"},
    {"tools/fwinfo/fwinfo.cpp", 1, 0, "a scratch copy in a temporary folder"},
};

} // namespace

class TestKeptFiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QStringList entries() const
    {
        return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

private slots:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
    }

    void numberedNames_data()
    {
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("name");
        QTest::newRow("first") << "/d/3_LogFile.bin" << 1 << "/d/3_LogFile.bin";
        QTest::newRow("second") << "/d/3_LogFile.bin" << 2 << "/d/3_LogFile (2).bin";
        QTest::newRow("last suffix") << "/d/a.tar.gz" << 3 << "/d/a.tar (3).gz";
        QTest::newRow("no suffix") << "/d/notes" << 2 << "/d/notes (2)";
        QTest::newRow("dot in folder") << "/d.x/notes" << 2 << "/d.x/notes (2)";
        QTest::newRow("hidden") << "/d/.profile" << 2 << "/d/.profile (2)";
    }

    void numberedNames()
    {
        QFETCH(QString, wanted);
        QFETCH(int, n);
        QFETCH(QString, name);
        QCOMPARE(KeptFile::numberedName(wanted, n), name);
    }

    // An earlier file, edited by the operator or left by another vehicle,
    // stays byte for byte; each new file takes the next free name.
    void earlierFileNeverWrittenOver()
    {
        QVERIFY(put(path("FlightNotifications.csv"), "operator's edits"));
        QCOMPARE(writeKeptFile(path("FlightNotifications.csv"), "second"), path("FlightNotifications (2).csv"));
        QCOMPARE(writeKeptFile(path("FlightNotifications.csv"), "third"), path("FlightNotifications (3).csv"));
        QCOMPARE(bytesOf(path("FlightNotifications.csv")), QByteArray("operator's edits"));
        QCOMPARE(bytesOf(path("FlightNotifications (2).csv")), QByteArray("second"));
        QCOMPARE(bytesOf(path("FlightNotifications (3).csv")), QByteArray("third"));
        QCOMPARE(entries().size(), 3);
    }

    // A name is free only with all its companions: a new log never lands
    // beside an earlier log's signature, nor on a dangling link.
    void companionsShareAName_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("taken");
        QTest::newRow("free") << QStringList() << "3_LogFile.bin";
        QTest::newRow("log there") << QStringList {"3_LogFile.bin"} << "3_LogFile (2).bin";
        QTest::newRow("signature there") << QStringList {"3_LogFile.sig"} << "3_LogFile (2).bin";
        QTest::newRow("both, and the second signature")
            << QStringList {"3_LogFile.bin", "3_LogFile.sig", "3_LogFile (2).sig"} << "3_LogFile (3).bin";
        QTest::newRow("a dangling link") << QStringList {"@3_LogFile.bin"} << "3_LogFile (2).bin";
    }

    void companionsShareAName()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, taken);
        for (QString name : present) {
            if (name.startsWith('@'))
                QVERIFY(QFile::link(path("gone"), path(name.mid(1))));
            else
                QVERIFY(put(path(name), name.toUtf8()));
        }
        KeptFile file(path("3_LogFile.bin"), {QStringLiteral(".sig")});
        QVERIFY(file.open());
        QCOMPARE(file.write("log"), qint64(3));
        QVERIFY2(file.commit(), qPrintable(file.errorString()));
        QCOMPARE(file.path(), path(taken));
        QCOMPARE(bytesOf(path(taken)), QByteArray("log"));
        for (QString name : present)
            if (!name.startsWith('@'))
                QCOMPARE(bytesOf(path(name)), name.toUtf8());
    }

    // While written, the bytes sit in a temporary of the station's mark;
    // dropped without commit, it goes and nothing else changes.
    void temporaryCarriesTheMark()
    {
        QVERIFY(put(path("1_LogFile.bin"), "earlier"));
        {
            KeptFile file(path("1_LogFile.bin"));
            QVERIFY(file.open());
            QVERIFY(file.fileName().endsWith(QLatin1String(kTemporaryMark)));
            QVERIFY(file.fileName().startsWith(path("1_LogFile.bin.")));
            QCOMPARE(entries().size(), 2);
            file.write("partial");
        }
        QCOMPARE(entries(), QStringList {"1_LogFile.bin"});
        QCOMPARE(bytesOf(path("1_LogFile.bin")), QByteArray("earlier"));
    }

    // Another program makes the name while the download runs: the file it
    // made stays, and the download takes the next name.
    void nameTakenMeanwhile()
    {
        KeptFile file(path("1_LogFile.bin"), {QStringLiteral(".sig")});
        QVERIFY(file.open());
        file.write("download");
        QVERIFY(put(path("1_LogFile.bin"), "made meanwhile"));
        QVERIFY(file.commit());
        QCOMPARE(file.path(), path("1_LogFile (2).bin"));
        QCOMPARE(bytesOf(path("1_LogFile.bin")), QByteArray("made meanwhile"));
        QCOMPARE(bytesOf(path("1_LogFile (2).bin")), QByteArray("download"));
    }

    // A folder that takes no file (here a file stands where the folder
    // should be): said, and nothing is left.
    void folderThatTakesNoFile()
    {
        QVERIFY(put(path("notAFolder"), "x"));
        QString why;
        QVERIFY(writeKeptFile(path("notAFolder/a.csv"), "x", {}, &why).isEmpty());
        QVERIFY(!why.isEmpty());
        QCOMPARE(entries(), QStringList {"notAFolder"});
    }

    // The station's own files are replaced whole, through a temporary of its
    // mark that does not outlive the write; a link stays a link, and a file
    // readable by its owner only stays so.
    void stationFileReplacedWhole()
    {
        QVERIFY(put(path("real.json"), "old"));
        QVERIFY(QFile::setPermissions(path("real.json"), QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(QFile::link(path("real.json"), path("settings.json")));
        QVERIFY(writeFileAtomically(path("settings.json"), "new"));
        QVERIFY(QFileInfo(path("settings.json")).isSymLink());
        QCOMPARE(bytesOf(path("real.json")), QByteArray("new"));
        const QFile::Permissions kept = QFile::permissions(path("real.json"));
        QVERIFY(kept & QFile::ReadOwner);
        QVERIFY(!(kept & (QFile::ReadGroup | QFile::ReadOther)));
        QCOMPARE(entries(), (QStringList {"real.json", "settings.json"}));
    }

    // Every place of the station and its tools that writes a file is named
    // in kPlaces with how many of its writes are the operator's kept files;
    // a new writer fails here until it is classified (and, when it writes a
    // file the operator sees, made to use the rule).
    void everyWriterClassified()
    {
        QHash<QString, QPair<int, int>> found;
        for (const char *top : {"src", "tools"}) {
            const QString root = QStringLiteral(SKYHOLD_SOURCE_DIR "/") + QLatin1String(top);
            QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString file = it.next();
                QFile in(file);
                QVERIFY(in.open(QIODevice::ReadOnly));
                QStringList code;
                for (const QString &line : QString::fromUtf8(in.readAll()).split(QLatin1Char('\n')))
                    if (!line.trimmed().startsWith(QLatin1String("//")))
                        code << line;
                const QString text = code.join(QLatin1Char('\n'));
                const int writes = countOf(text, kWriters, int(std::size(kWriters)));
                if (writes)
                    found.insert(QDir(QStringLiteral(SKYHOLD_SOURCE_DIR)).relativeFilePath(file),
                                 {writes, countOf(text, kKeptWriters, int(std::size(kKeptWriters)))});
            }
        }
        // The scanner still sees each kind of writer.
        QCOMPARE(countOf(QStringLiteral("QSaveFile out(p); f.open(QIODevice::WriteOnly); writeKeptFile(p, b);"),
                         kWriters, int(std::size(kWriters))),
                 3);
        QStringList problems;
        QSet<QString> listed;
        for (const Place &place : kPlaces) {
            const QString file = QString::fromLatin1(place.file);
            listed.insert(file);
            const auto it = found.constFind(file);
            if (it == found.constEnd())
                problems << file + QStringLiteral(": listed but writes nothing (remove its row)");
            else if (it->first != place.writes || it->second != place.kept)
                problems << QStringLiteral("%1: %2 writes, %3 kept; the table says %4 and %5 (%6)")
                                .arg(file)
                                .arg(it->first)
                                .arg(it->second)
                                .arg(place.writes)
                                .arg(place.kept)
                                .arg(QLatin1String(place.why));
        }
        for (auto it = found.constBegin(); it != found.constEnd(); ++it)
            if (!listed.contains(it.key()))
                problems << it.key() + QStringLiteral(": writes files and is not in the table");
        problems.sort();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestKeptFiles)
#include "tst_keptfiles.moc"
