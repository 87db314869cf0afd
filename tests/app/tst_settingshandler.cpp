#include "MainWindowGlobalContext.h"
#include "SettingsHandler.h"
#include "FileSizeLimit.h"
#include "WorkingDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <sys/stat.h>
#include <memory>
#include <tuple>

namespace {

QJsonArray fileArray()
{
    return QJsonDocument::fromJson(WorkingDir::read(SettingsHandler::settingsFileName())).array();
}

void writeArray(const QJsonArray &array)
{
    WorkingDir::write(SettingsHandler::settingsFileName(), QJsonDocument(array).toJson());
}

// A file as an older build left it: the six fixed elements, the two-factor
// element and a few keyed elements of other classes.
QJsonArray olderBuildFile(const QString &version)
{
    return QJsonArray{
        QJsonObject{{"generalSettings", QJsonObject{{"Distance", "Feets"}, {"Speed", "Knots"}}}},
        QJsonObject{{"themeValue", 0}},
        QJsonObject{{"defaultTeam", "red"}},
        QJsonObject{{"disconnectTime", 30}},
        QJsonObject{{"initialSetupFlag", 1}},
        QJsonObject{{"versionNumber", version}},
        QJsonObject{{"twoFactorAuth", 0}},
        QJsonObject{{"DroneID", "SKY123"}},
        QJsonObject{{"CAN_Index", 2}},
        QJsonObject{{"Battery_Index", 1}},
    };
}

const QByteArray kDamaged = "[ {\"themeValue\": 1}, {\"defaultTeam\": ";

} // namespace

class TestSettingsHandler : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<WorkingDir> m_dir;
    SettingsHandler *settings() { return SettingsHandler::getInstance(); }

private slots:
    void init()
    {
        m_dir.reset(new WorkingDir);
        // The two-factor store must not touch the real user's settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir->path() + "/qsettings");
    }
    void cleanup()
    {
        delete SettingsHandler::getInstance();
        m_dir.reset();
    }

    void firstStartWritesSevenDefaults()
    {
        QVERIFY(!QFile::exists("generalSettings.json"));
        settings();
        const QJsonArray a = fileArray();
        QCOMPARE(a.size(), 7);
        const QJsonObject units = a.at(0).toObject().value("generalSettings").toObject();
        QCOMPARE(units.value("Distance").toString(), QString("Meters"));
        QCOMPARE(units.value("Speed").toString(), QString("Meters/Seconds"));
        QCOMPARE(units.value("SkyholdPassword").toString(),
                 QString::fromLatin1(SettingsHandler::kDefaultPasswordHashPlaceholder));
        QCOMPARE(units.keys().size(), 8);
        QCOMPARE(a.at(1).toObject().value("themeValue").toInt(), 1);
        QCOMPARE(a.at(2).toObject().value("defaultTeam").toString(), QString());
        QCOMPARE(a.at(3).toObject().value("disconnectTime").toInt(), SettingsHandler::kDefaultDisconnectTimeS);
        QCOMPARE(a.at(4).toObject().value("initialSetupFlag").toInt(), 0);
        QCOMPARE(a.at(5).toObject().value("versionNumber").toString(), QString("2026"));
        QCOMPARE(a.at(6).toObject().value("twoFactorAuth").toInt(), 0);
        QCOMPARE(settings()->getSoftwareVersionFlag(), QString("2026"));
        QVERIFY(WorkingDir::read("generalSettings.json").contains("\n    ")); // indented form
    }

    void sameBuildLeavesFileUntouched()
    {
        writeArray(olderBuildFile("2026"));
        const QByteArray before = WorkingDir::read("generalSettings.json");
        QCOMPARE(settings()->getSoftwareVersionFlag(), QString("2026"));
        QCOMPARE(WorkingDir::read("generalSettings.json"), before);
    }

    void newBuildWritesDefaultsAndKeepsOldFile()
    {
        writeArray(olderBuildFile("2025"));
        const QByteArray before = WorkingDir::read("generalSettings.json");
        QCOMPARE(settings()->getSoftwareVersionFlag(), QString("2025"));
        settings()->createDefaultGeneralSettingsData();

        const QJsonArray a = fileArray();
        QCOMPARE(a.size(), 6);
        QCOMPARE(a.at(5).toObject().value("versionNumber").toString(), QString("2026"));
        QCOMPARE(a.at(1).toObject().value("themeValue").toInt(), 1);
        QCOMPARE(settings()->getDroneID(), QString());
        QCOMPARE(WorkingDir::read(SettingsHandler::upgradeBackupFileName()), before);
    }

    // Only a readable file that names no build is completed; a versioned or
    // damaged one is left exactly as it is.
    void completingLeavesOtherFilesAlone_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("another build") << QJsonDocument(olderBuildFile("2025")).toJson();
        QTest::newRow("this build") << QJsonDocument(olderBuildFile("2026")).toJson();
        QTest::newRow("version further down")
            << QJsonDocument(QJsonArray{QJsonObject{{"cloudHost", "h"}}, QJsonObject{{"versionNumber", "2026"}}}).toJson();
        QTest::newRow("damaged") << QByteArray("[{\"cloudHost\": ");
        QTest::newRow("not an array") << QByteArray("{\"cloudHost\": \"h\"}");
        // An array of another shape is no file of the operator's to complete:
        // merged, its elements would be rewritten with no copy and no word.
        QTest::newRow("array of numbers") << QByteArray("[1, 2, 3]");
        QTest::newRow("array of arrays") << QByteArray("[[{\"cloudHost\": \"h\"}], [5001]]");
        QTest::newRow("objects and a number")
            << QByteArray("[7, {\"cloudPort\": 5001, \"initialSetupFlag\": 1}, [1]]");
    }
    void completingLeavesOtherFilesAlone()
    {
        QFETCH(QByteArray, content);
        WorkingDir::write(SettingsHandler::settingsFileName(), content);
        QVERIFY(!settings()->completeHandWrittenSettings());
        QCOMPARE(WorkingDir::read(SettingsHandler::settingsFileName()), content);
    }

    // Every key of an element stays, in its order after the fixed ones.
    void completingKeepsEveryElement()
    {
        writeArray(QJsonArray{QJsonObject{{"cloudPort", 5001}, {"initialSetupFlag", 1}},
                              QJsonObject{{"cloudHost", "h"}}});
        QVERIFY(settings()->completeHandWrittenSettings());
        const QJsonArray a = fileArray();
        QCOMPARE(a.size(), 8);
        QCOMPARE(a.at(SettingsHandler::InitialSetupFlagElement).toObject().value("initialSetupFlag").toInt(), 1);
        QCOMPARE(a.at(SettingsHandler::VersionNumberElement).toObject().value("versionNumber").toString(),
                 QString("2026"));
        QCOMPARE(a.at(6).toObject(), (QJsonObject{{"cloudPort", 5001}}));
        QCOMPARE(a.at(7).toObject(), (QJsonObject{{"cloudHost", "h"}}));
        QVERIFY(!QFile::exists(SettingsHandler::upgradeBackupFileName()));
        QCOMPARE(settings()->getSoftwareVersionFlag(), QString("2026"));
    }

    // The start-up sequence on a file of another shape: left alone by the
    // completion, renewed by the build check, the old file kept and named.
    void arrayOfAnotherShapeKeptAndNamed_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("numbers") << QByteArray("[1, 2, 3]");
        QTest::newRow("arrays") << QByteArray("[[{\"cloudHost\": \"h\"}], [5001]]");
        QTest::newRow("objects and a number") << QByteArray("[{\"cloudHost\": \"h\"}, 7]");
    }
    void arrayOfAnotherShapeKeptAndNamed()
    {
        QFETCH(QByteArray, content);
        WorkingDir::write(SettingsHandler::settingsFileName(), content);
        QVERIFY(!settings()->completeHandWrittenSettings());
        QCOMPARE(settings()->getSoftwareVersionFlag(), QString());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is not the expected JSON array of one-key objects.*"
                                                              "the old file is kept as .*generalSettings.json.bak$"));
        settings()->createDefaultGeneralSettingsData();
        QCOMPARE(WorkingDir::read(SettingsHandler::upgradeBackupFileName()), content);
        QCOMPARE(fileArray().size(), 6);
    }

    // A file that does not parse, an empty one and a cut one, through what
    // the station does at start-up (many readers, the completion, the build
    // check and its renewal): one warning, naming the file and its copy.
    void unreadableFileSaidOnce_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("garbage") << QByteArray("\x01\x02 not json at all \xff\xfe");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut") << QJsonDocument(olderBuildFile("2025")).toJson().left(150);
    }
    void unreadableFileSaidOnce()
    {
        QFETCH(QByteArray, content);
        WorkingDir::write(SettingsHandler::settingsFileName(), content);
        QStringList warnings;
        static QStringList *sink = nullptr;
        sink = &warnings;
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type == QtWarningMsg)
                *sink << text;
        });
        settings()->completeHandWrittenSettings();
        for (int i = 0; i < 10; ++i)
            SettingsHandler::keyedValue(QStringLiteral("cloudHost"));
        SettingsHandler::telemetryTimeoutSeconds();
        if (settings()->getSoftwareVersionFlag() != QStringLiteral("2026"))
            settings()->createDefaultGeneralSettingsData();
        settings()->readGeneralSettingsData();
        qInstallMessageHandler(previous);
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().contains(QFileInfo(SettingsHandler::settingsFileName()).absoluteFilePath())
                     && warnings.first().contains(QStringLiteral("generalSettings.json.bak")),
                 qPrintable(warnings.first()));
        QCOMPARE(WorkingDir::read(SettingsHandler::upgradeBackupFileName()), content);
        QCOMPARE(fileArray().size(), 6);
    }

    // Each renewal keeps its own copy: a second file of another shape does
    // not replace the first one's copy.
    void everyRenewalKeepsItsOwnCopy()
    {
        const QList<QByteArray> files {QJsonDocument(olderBuildFile("2024")).toJson(), QByteArray("[1, 2]"),
                                       QByteArray("{\"linkByteMask\":165}")};
        for (const QByteArray &content : files) {
            WorkingDir::write(SettingsHandler::settingsFileName(), content);
            settings()->createDefaultGeneralSettingsData();
            QCOMPARE(fileArray().size(), 6);
        }
        QCOMPARE(WorkingDir::read(SettingsHandler::upgradeBackupFileName()), files.first());
        const QStringList copies = QDir().entryList({"generalSettings.json.bak*"}, QDir::Files);
        QCOMPARE(copies.size(), files.size());
        QList<QByteArray> kept;
        for (const QString &name : copies)
            kept << WorkingDir::read(name);
        for (const QByteArray &content : files)
            QVERIFY2(kept.contains(content), content.constData());
    }

    // A damaged file met by many writes is copied aside once and said once.
    void damagedFileCopiedOnceForManyWrites()
    {
        settings();
        WorkingDir::write("generalSettings.json", kDamaged);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be read \\(.+\\); kept as"));
        for (int i = 0; i < 5; ++i)
            QVERIFY(!SettingsHandler::storeKeyedInt("CAN_Index", i));
        QCOMPARE(QDir().entryList({"generalSettings.json.damaged*"}, QDir::Files),
                 QStringList{SettingsHandler::damagedBackupFileName()});
        QCOMPARE(WorkingDir::read("generalSettings.json"), kDamaged);
    }

    // No copy, no reset: the operator's settings must survive somewhere, and
    // an earlier copy is neither deleted nor replaced by a failed one. The
    // copy fails here on the file size limit, which holds for root too.
    void upgradeWithoutBackupKeepsFile()
    {
        WorkingDir::write(SettingsHandler::upgradeBackupFileName(), "earlier copy");
        writeArray(olderBuildFile("2025"));
        const QByteArray before = WorkingDir::read("generalSettings.json");
        QVERIFY(before.size() > 200);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("settings left unchanged"));
        QVERIFY(withFileSizeLimit(64, [&] { settings()->createDefaultGeneralSettingsData(); }));
        QCOMPARE(WorkingDir::read("generalSettings.json"), before);
        QCOMPARE(WorkingDir::read(SettingsHandler::upgradeBackupFileName()), QByteArray("earlier copy"));
        // Beside them only the writers' lock: nothing half-made.
        QCOMPARE(m_dir->entries(), (QStringList{"generalSettings.json", "generalSettings.json.bak", "generalSettings.json.lock"}));
        QCOMPARE(settings()->getSoftwareVersionFlag(), QString("2025"));
    }

    // A folder where the first copy would go is left as it is; the copy is
    // kept beside it under a name of its own.
    void folderInTheCopysPlaceStays()
    {
        writeArray(olderBuildFile("2025"));
        const QByteArray before = WorkingDir::read("generalSettings.json");
        QVERIFY(QDir().mkdir(SettingsHandler::upgradeBackupFileName()));
        settings()->createDefaultGeneralSettingsData();
        QVERIFY(QFileInfo(SettingsHandler::upgradeBackupFileName()).isDir());
        const QStringList copies = QDir().entryList({"generalSettings.json.bak-*"}, QDir::Files);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(WorkingDir::read(copies.first()), before);
        QCOMPARE(fileArray().size(), 6);
    }

    void damagedFileIsReplacedAtUpgradeButKept()
    {
        WorkingDir::write("generalSettings.json", kDamaged);
        QCOMPARE(settings()->getSoftwareVersionFlag(), QString());
        settings()->createDefaultGeneralSettingsData();
        QCOMPARE(fileArray().size(), 6);
        QCOMPARE(WorkingDir::read(SettingsHandler::upgradeBackupFileName()), kDamaged);
    }

    // A file of another shape is named, with where the old one was kept.
    void wrongShapeIsNamedAtUpgrade_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("flat object") << QByteArray("{\"linkByteMask\":165}");
        QTest::newRow("damaged") << kDamaged;
        QTest::newRow("numbers") << QByteArray("[1, 2]");
        QTest::newRow("two keys in one element") << QByteArray("[{\"themeValue\": 1, \"defaultTeam\": \"a\"}]");
    }
    void wrongShapeIsNamedAtUpgrade()
    {
        QFETCH(QByteArray, content);
        WorkingDir::write("generalSettings.json", content);
        const QString kept = QRegularExpression::escape(QFileInfo(SettingsHandler::upgradeBackupFileName()).absoluteFilePath());
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("is not the expected JSON array of one-key objects;.* kept as " + kept + "$"));
        settings()->createDefaultGeneralSettingsData();
        QCOMPARE(fileArray().size(), 6);
        QCOMPARE(WorkingDir::read(SettingsHandler::upgradeBackupFileName()), content);
    }

    void versionFlag_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no file") << QByteArray() << "0";
        QTest::newRow("three elements") << QByteArray("[{\"a\":1},{\"themeValue\":1},{\"b\":2}]") << "";
        QTest::newRow("not an array") << QByteArray("{\"versionNumber\":\"2026\"}") << "";
        QTest::newRow("stored") << QByteArray("[{},{},{},{},{},{\"versionNumber\":\"2024\"}]") << "2024";
    }
    void versionFlag()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        settings(); // creates the default file in the empty folder
        if (content.isEmpty())
            QFile::remove("generalSettings.json");
        else
            WorkingDir::write("generalSettings.json", content);
        QCOMPARE(settings()->getSoftwareVersionFlag(), expected);
    }

    // Every writer refuses a file it could not read and keeps a copy aside.
    // The start-up rule holds for every writer of a run: a file that cannot
    // be read, or an array of another shape, is kept aside and said, never
    // merged into.
    void writersLeaveDamagedFileUntouched_data()
    {
        QTest::addColumn<int>("writer");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("said");
        const QList<std::tuple<const char *, QByteArray, QString>> contents {
            {"damaged", kDamaged, QStringLiteral("could not be read \\(.+\\); kept as")},
            {"numbers", QByteArray("[1, 2, 3]"),
             QStringLiteral("is not the station's JSON array of objects \\(element 0 is no object\\); kept as")},
            {"a text after the objects", QByteArray("[{\"themeValue\": 1}, \"x\"]"),
             QStringLiteral("is not the station's JSON array of objects \\(element 1 is no object\\); kept as")},
        };
        const QList<std::pair<const char *, int>> writers {
            {"drone id", 0}, {"keyed int", 1}, {"fixed element", 2}, {"theme", 3}, {"telemetry timeout", 4}};
        for (const auto &content : contents) {
            for (const auto &writer : writers)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(std::get<0>(content)),
                                                                     QLatin1String(writer.first))))
                    << writer.second << std::get<1>(content) << std::get<2>(content);
        }
    }
    void writersLeaveDamagedFileUntouched()
    {
        QFETCH(int, writer);
        QFETCH(QByteArray, content);
        QFETCH(QString, said);
        const QByteArray kDamaged = content;
        settings();
        WorkingDir::write("generalSettings.json", kDamaged);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(said));
        switch (writer) {
        case 0: settings()->setDroneID("SKY9"); break;
        case 1: QVERIFY(!SettingsHandler::storeKeyedInt("CAN_Index", 3)); break;
        case 2: QVERIFY(!SettingsHandler::writeFixedValue(4, "initialSetupFlag", 1)); break;
        case 3: MainWindowGlobalContext::getInstance()->setGCSTheme(0); break;
        case 4: QVERIFY(!SettingsHandler::storeTelemetryTimeoutSeconds(20)); break;
        }
        QCOMPARE(WorkingDir::read("generalSettings.json"), kDamaged);
        QCOMPARE(WorkingDir::read(SettingsHandler::damagedBackupFileName()), kDamaged);
    }

    void droneIdKeyedElement()
    {
        settings();
        QCOMPARE(settings()->getDroneID(), QString());
        settings()->setDroneID("SKY1");
        settings()->setDroneID("SKY2");
        QJsonArray a = fileArray();
        QCOMPARE(a.size(), 8);
        QCOMPARE(a.at(7).toObject(), (QJsonObject{{"DroneID", "SKY2"}}));
        QCOMPARE(settings()->getDroneID(), QString("SKY2"));

        // An element holding the key beside another is updated in place.
        a.replace(7, QJsonObject{{"other", 5}});
        a.insert(2, QJsonObject{{"keep", true}, {"DroneID", "OLD"}});
        writeArray(a);
        settings()->setDroneID("NEW");
        a = fileArray();
        QCOMPARE(a.size(), 9);
        QCOMPARE(a.at(2).toObject(), (QJsonObject{{"keep", true}, {"DroneID", "NEW"}}));
        QCOMPARE(a.at(8).toObject(), (QJsonObject{{"other", 5}}));
    }

    void droneIdWithoutFile()
    {
        settings();
        QFile::remove("generalSettings.json");
        QCOMPARE(settings()->getDroneID(), QString());
        settings()->setDroneID("SKY1");
        QVERIFY(!QFile::exists("generalSettings.json"));
    }

    void keyedIntegers()
    {
        settings();
        QCOMPARE(SettingsHandler::keyedInt("CAN_Index"), -1);
        QVERIFY(SettingsHandler::storeKeyedInt("CAN_Index", 4));
        QVERIFY(SettingsHandler::storeKeyedInt("GPSTypeIndex", 0));
        QVERIFY(SettingsHandler::storeKeyedInt("CAN_Index", 5));
        QCOMPARE(SettingsHandler::keyedInt("CAN_Index"), 5);
        QCOMPARE(SettingsHandler::keyedInt("GPSTypeIndex"), 0);
        const QJsonArray a = fileArray();
        QCOMPARE(a.size(), 9);
        QCOMPARE(a.at(7).toObject(), (QJsonObject{{"CAN_Index", 5}}));
        // Keyed writes never disturb the fixed elements.
        QCOMPARE(a.at(5).toObject().value("versionNumber").toString(), QString("2026"));

        // A key holding something other than a whole number reads 0; only a
        // missing key reads as the fallback.
        QVERIFY(settings()->writeKeyedValue("Battery_Index", QString("x")));
        QCOMPARE(SettingsHandler::keyedInt("Battery_Index"), 0);

        // The store creates a missing file; the getter without a file gives -1.
        QFile::remove("generalSettings.json");
        QCOMPARE(SettingsHandler::keyedInt("CAN_Index"), -1);
        QVERIFY(SettingsHandler::storeKeyedInt("Serial_Index", 2));
        QCOMPARE(fileArray(), (QJsonArray{QJsonObject{{"Serial_Index", 2}}}));
    }

    void fixedElementsAreAddressedByIndex()
    {
        settings();
        QJsonArray a = fileArray();
        // A keyed element that happens to hold a fixed key must not be taken for it.
        a.append(QJsonObject{{"themeValue", 7}, {"initialSetupFlag", 9}});
        a.replace(1, QJsonObject{});
        writeArray(a);
        QCOMPARE(MainWindowGlobalContext::getInstance()->getGCSTheme(), 0);

        QVERIFY(SettingsHandler::writeFixedValue(SettingsHandler::InitialSetupFlagElement, "initialSetupFlag", 1));
        const QJsonArray b = fileArray();
        QCOMPARE(b.at(4).toObject().value("initialSetupFlag").toInt(), 1);
        for (int i = 0; i < b.size(); ++i) {
            if (i != 4)
                QCOMPARE(b.at(i), a.at(i));
        }
    }

    void fixedWriteNeedsItsElement()
    {
        settings();
        writeArray(QJsonArray{QJsonObject{}, QJsonObject{{"themeValue", 1}}});
        const QByteArray before = WorkingDir::read("generalSettings.json");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no element 4"));
        QVERIFY(!SettingsHandler::writeFixedValue(4, "initialSetupFlag", 1));
        QCOMPARE(WorkingDir::read("generalSettings.json"), before);
        QFile::remove("generalSettings.json");
        QVERIFY(!SettingsHandler::writeFixedValue(1, "themeValue", 0));
        QVERIFY(!QFile::exists("generalSettings.json"));
    }

    void theme()
    {
        MainWindowGlobalContext *context = MainWindowGlobalContext::getInstance();
        QCOMPARE(context->getGCSTheme(), 1);
        context->setGCSTheme(0); // no file: memory only
        QVERIFY(!QFile::exists("generalSettings.json"));

        settings();
        QJsonArray before = fileArray();
        context->setGCSTheme(0);
        QCOMPARE(context->getGCSTheme(), 0);
        QJsonArray after = fileArray();
        before.replace(1, QJsonObject{{"themeValue", 0}});
        QCOMPARE(after, before);
        QCOMPARE(context->getNPNTFlagStatus(), 0);
        QCOMPARE(context->getAndroidFlagStatus(), 0);

        // A file that does not parse reads as the dark theme; it is named
        // where it is renewed or written, not at each read.
        WorkingDir::write("generalSettings.json", kDamaged);
        QCOMPARE(context->getGCSTheme(), 0);
    }

    void telemetryTimeout_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("lowest") << QJsonValue(1) << 1;
        QTest::newRow("highest") << QJsonValue(180) << 180;
        QTest::newRow("zero") << QJsonValue(0) << 10;
        QTest::newRow("above range") << QJsonValue(181) << 10;
        QTest::newRow("old default") << QJsonValue(5000) << 10;
        QTest::newRow("negative") << QJsonValue(-3) << 10;
        QTest::newRow("fraction") << QJsonValue(2.5) << 10;
        QTest::newRow("text") << QJsonValue("30") << 10;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << 10;
    }
    void telemetryTimeout()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(int, expected);
        settings();
        QJsonArray a = fileArray();
        QJsonObject o;
        if (!stored.isUndefined())
            o.insert("disconnectTime", stored);
        a.replace(3, o);
        writeArray(a);
        QCOMPARE(SettingsHandler::telemetryTimeoutSeconds(), expected);
    }

    void telemetryTimeoutStore()
    {
        QCOMPARE(SettingsHandler::telemetryTimeoutSeconds(), 10); // no file
        settings();
        QVERIFY(SettingsHandler::storeTelemetryTimeoutSeconds(45));
        QCOMPARE(SettingsHandler::telemetryTimeoutSeconds(), 45);
        QVERIFY(!SettingsHandler::storeTelemetryTimeoutSeconds(0));
        QVERIFY(!SettingsHandler::storeTelemetryTimeoutSeconds(181));
        QCOMPARE(fileArray().at(3).toObject().value("disconnectTime").toInt(), 45);
    }

    // A write that fails half-way (here: the file size limit) must leave the
    // previous file whole; truncating and rewriting in place would not.
    void failedWriteKeepsPreviousFile()
    {
        settings();
        const QByteArray before = WorkingDir::read("generalSettings.json");
        QVERIFY(before.size() > 200);

        bool written = true;
        QVERIFY(withFileSizeLimit(64, [&] {
            written = SettingsHandler::storeKeyedInt("CAN_Index", 1);
            settings()->setDroneID("SKY1");
        }));

        QVERIFY(!written);
        QCOMPARE(WorkingDir::read("generalSettings.json"), before);
        QCOMPARE(m_dir->entries(), (QStringList{"generalSettings.json", "generalSettings.json.lock"}));
    }

    void units_data()
    {
        QTest::addColumn<QString>("distance");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<int>("distanceIndex");
        QTest::addColumn<int>("speedIndex");
        QTest::addColumn<QString>("altLabel");
        QTest::addColumn<QString>("speedLabel");
        QTest::newRow("defaults") << "Meters" << "Meters/Seconds" << 0 << 0 << "m" << "m/s";
        QTest::newRow("feet, knots") << "Feets" << "Knots" << 1 << 4 << "fts" << "kn";
        QTest::newRow("feet/s") << "Meters" << "Feet/Seconds" << 0 << 1 << "m" << "ft/s";
        QTest::newRow("mph") << "Meters" << "Miles/Hour" << 0 << 2 << "m" << "mph";
        QTest::newRow("km/h") << "Meters" << "Kilometers/Hour" << 0 << 3 << "m" << "km/h";
        // Unknown texts keep what the previous derivation left (feet, knots).
        QTest::newRow("Feet without s") << "Feet" << "" << 1 << 4 << "fts" << "kn";
    }
    void units()
    {
        QFETCH(QString, distance);
        QFETCH(QString, speed);
        settings();
        // Start every row from feet and knots so that unknown texts show what they keep.
        for (const auto &pair : {qMakePair(QString("Feets"), QString("Knots")), qMakePair(distance, speed)}) {
            QJsonArray a = fileArray();
            QJsonObject units{{"Distance", pair.first}};
            if (!pair.second.isEmpty())
                units.insert("Speed", pair.second);
            a.replace(0, QJsonObject{{"generalSettings", units}});
            writeArray(a);
            settings()->readGeneralSettingsData();
        }
        QSignalSpy spy(settings(), &SettingsHandler::speedUnitChanged);
        settings()->updateUnits();
        QVERIFY(spy.count() >= 1);
        QTEST(settings()->getDistanceUnit(), "distanceIndex");
        QTEST(settings()->getSpeedUnit(), "speedIndex");
        QTEST(settings()->property("currentAltUnit").toString(), "altLabel");
        QTEST(settings()->property("currentSpeedUnit").toString(), "speedLabel");
        QCOMPARE(settings()->unitSettings(), SettingsHandler::SPEED);
    }

    void unitsWithoutFile()
    {
        settings();
        QFile::remove("generalSettings.json");
        settings()->readGeneralSettingsData();
        QCOMPARE(settings()->getUnitDistance(), QString("m"));
        QCOMPARE(settings()->getUnitSpeed(), QString("m/s"));
        QVERIFY(!QFile::exists("generalSettings.json"));
        // A property write goes to the kind derived last.
        settings()->setProperty("currentAltUnit", "xx");
        QCOMPARE(settings()->getUnitSpeed(), QString("xx"));
        QCOMPARE(settings()->getUnitDistance(), QString("m"));
    }

    void convertMetersIntoFeets_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("expected");
        QTest::newRow("fts") << "fts" << 328.1;
        QTest::newRow("metres") << "m" << 100.0;
        QTest::newRow("capitals") << "FTS" << 100.0;
    }
    void convertMetersIntoFeets()
    {
        QFETCH(QString, unit);
        QFETCH(double, expected);
        QCOMPARE(settings()->convertMetersIntoFeets(unit, 100.0), expected);
    }

    void homePosition()
    {
        QSignalSpy spy(settings(), &SettingsHandler::homeCoordChanged);
        settings()->setHomeLatLongAlt(473977418 / 1e7, 85455939 / 1e7, 488000 / 1000.0);
        settings()->setHomeLatLongAlt(473977418 / 1e7, 85455939 / 1e7, 488000 / 1000.0);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(settings()->property("homeLatitude").toDouble(), 47.3977418);
        QCOMPARE(settings()->property("homeLongitude").toDouble(), 8.5455939);
        QCOMPARE(settings()->property("homeAltitude").toDouble(), 488.0);

        settings()->setProperty("homeLatitude", 47.3977418);
        QCOMPARE(spy.count(), 2);
        settings()->setProperty("homeLatitude", qQNaN());
        settings()->setProperty("homeLatitude", qQNaN()); // NaN never equals
        QCOMPARE(spy.count(), 4);
    }

    void runTimeFlags()
    {
        SettingsHandler *s = settings();
        QCOMPARE(s->getSerialCloseFlag(), false);
        s->setSerialCloseFlag(true);
        QCOMPARE(s->getSerialCloseFlag(), true);
        QCOMPARE(s->getMapZoomLevel(), 17);
        QCOMPARE(s->isAndroid(), false);
    }

    void twoFactorFlagSurvivesRestart()
    {
        QCOMPARE(settings()->getTwoFAFlag(), 0);
        settings()->setTwoFAFlag(1);
        delete settings();
        QCOMPARE(settings()->getTwoFAFlag(), 1);
        // It lives outside the settings file, so an upgrade does not reset it.
        settings()->createDefaultGeneralSettingsData();
        QCOMPARE(settings()->getTwoFAFlag(), 1);
    }

    // The two-factor store as the station writes it, then cut or damaged at
    // each place: only a whole 0 or 1 is a choice; anything else keeps the
    // one-time password and says so, naming the file. No store is the
    // default (no second step).
    void twoFactorSettingFailsClosed_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("flag");
        QTest::addColumn<bool>("said");
        const QByteArray on("[Security]\nTwoFactorAuth=1\n");
        const QByteArray off("[Security]\nTwoFactorAuth=0\n");
        QTest::newRow("on") << on << 1 << false;
        QTest::newRow("off") << off << 0 << false;
        // Every cut of the file that stores "off", inside a line or at a
        // line's end, but the whole file.
        for (int at = 0; at < off.size(); ++at)
            QTest::addRow("off cut at %d", at) << off.left(at) << 1 << true;
        QTest::newRow("value not 0 or 1") << QByteArray("[Security]\nTwoFactorAuth=false\n") << 1 << true;
        QTest::newRow("binary bytes") << QByteArray("[Security]\nTwoFactorAuth=0\n\0\x01\n", 30) << 1 << true;
        QTest::newRow("key of another name") << QByteArray("[Security]\nTwoFactor=0\n") << 1 << true;
    }

    void twoFactorSettingFailsClosed()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, flag);
        QFETCH(bool, said);
        const QString file = m_dir->path() + "/qsettings/Skyhold/KwelConfig.conf";
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        WorkingDir::write(file, bytes);
        QCOMPARE(settings()->getTwoFAFlag(), flag);
        const QString problem = settings()->twoFactorProblem();
        QCOMPARE(!problem.isEmpty(), said);
        if (said) {
            QVERIFY2(problem.contains(file) && problem.contains("one-time password"), qPrintable(problem));
            // Nothing is written over by the reading.
            QCOMPARE(WorkingDir::read(file), bytes);
        }
    }

    void twoFactorSettingAbsentOrNoFile()
    {
        const QString file = m_dir->path() + "/qsettings/Skyhold/KwelConfig.conf";
        QCOMPARE(settings()->getTwoFAFlag(), 0);
        QCOMPARE(settings()->twoFactorProblem(), QString());
        // A FIFO in its place is judged from its status, never opened (an
        // open would wait for a writer for good).
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        QVERIFY(::mkfifo(QFile::encodeName(file).constData(), 0600) == 0);
        QCOMPARE(settings()->getTwoFAFlag(), 1);
        QVERIFY2(settings()->twoFactorProblem().contains("FIFO"), qPrintable(settings()->twoFactorProblem()));
        QVERIFY(QFile::remove(file));
        // A cut store is kept aside when the flag is written, and the value
        // written is the one read.
        WorkingDir::write(file, "[Security]\nTwoFactorAuth=");
        settings()->setTwoFAFlag(0);
        QCOMPARE(settings()->getTwoFAFlag(), 0);
        QCOMPARE(settings()->twoFactorProblem(), QString());
        const QStringList kept = QDir(QFileInfo(file).absolutePath()).entryList({"KwelConfig.conf.unreadable-*"});
        QCOMPARE(kept.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSettingsHandler)
#include "tst_settingshandler.moc"
