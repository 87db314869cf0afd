// Setup wizard state in the settings file: the wizard element found by its
// four keys, restore of odd stored values, the initial-setup flag, and files
// that cannot be read (kept byte for byte beside their copy).
#include "SettingsHandler.h"
#include "WorkingDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <memory>

namespace {
QJsonArray fileArray()
{
    return QJsonDocument::fromJson(WorkingDir::read(SettingsHandler::settingsFileName())).array();
}

void writeArray(const QJsonArray &array)
{
    WorkingDir::write(SettingsHandler::settingsFileName(), QJsonDocument(array).toJson());
}

QVariantMap state(int index, const QVariantList &tasks, bool paused, bool inProgress)
{
    return {{"currentVizardIndex", index},
            {"completedTasks", tasks},
            {"isPaused", paused},
            {"isWizardIsInProgress", inProgress}};
}

QJsonObject element(const QJsonValue &index, const QJsonValue &tasks, const QJsonValue &paused,
                    const QJsonValue &inProgress)
{
    return {{"currentVizardIndex", index},
            {"completedTasks", tasks},
            {"isPaused", paused},
            {"isWizardIsInProgress", inProgress}};
}
} // namespace

class TestWizardState : public QObject
{
    Q_OBJECT

    std::unique_ptr<WorkingDir> m_dir;
    SettingsHandler *settings() { return SettingsHandler::getInstance(); }
    // The default content of six elements.
    void defaults()
    {
        settings()->createDefaultGeneralSettingsData();
        QCOMPARE(fileArray().size(), 6);
    }

private slots:
    void init() { m_dir = std::make_unique<WorkingDir>(); }
    void cleanup() { m_dir.reset(); }

    void firstSaveAppendsSecondUpdates()
    {
        defaults();
        QVERIFY(settings()->saveWizardState(2, {0, 1}, true, true));
        QCOMPARE(settings()->wizardSaveProblem(), QString());
        QCOMPARE(fileArray().size(), 7);
        QCOMPARE(fileArray().at(6).toObject(), element(2, QJsonArray{0, 1}, true, true));
        QVERIFY(settings()->saveWizardState(4, {0, 1, 2, 3}, false, true));
        QCOMPARE(fileArray().size(), 7);
        QCOMPARE(fileArray().at(6).toObject(), element(4, QJsonArray{0, 1, 2, 3}, false, true));
        QCOMPARE(settings()->resumeWizardState(), state(4, {0, 1, 2, 3}, false, true));
    }

    // Other keys of the matched element stay; an element with three of the
    // four keys is not the wizard's.
    void elementFoundByAllFourKeys()
    {
        defaults();
        QJsonArray a = fileArray();
        a.append(QJsonObject{{"currentVizardIndex", 5}, {"completedTasks", QJsonArray{1}}, {"isPaused", true}});
        writeArray(a);
        QCOMPARE(settings()->resumeWizardState(), state(0, {}, false, false));
        QVERIFY(settings()->saveWizardState(1, {0}, true, true));
        QCOMPARE(fileArray().size(), 8);
        QCOMPARE(fileArray().at(6).toObject().value("currentVizardIndex").toInt(), 5);

        QJsonObject withExtra = element(1, QJsonArray{0}, true, true);
        withExtra.insert("note", "kept");
        a = fileArray();
        a.replace(7, withExtra);
        writeArray(a);
        QVERIFY(settings()->saveWizardState(3, {}, false, false));
        QCOMPARE(fileArray().at(7).toObject().value("note").toString(), QString("kept"));
        QCOMPARE(fileArray().at(7).toObject().value("completedTasks").toArray(), QJsonArray{});
        QCOMPARE(settings()->resumeWizardState(), state(3, {}, false, false));
    }

    // A run is one drone's: SIM0001's paused run is not read for SIM0002
    // nor for no drone; SIM0002's own save leaves it as it was.
    void runIsItsDronesOnly()
    {
        defaults();
        QVERIFY(settings()->saveWizardState(2, {0, 1}, true, true, QStringLiteral("SIM0001")));
        QJsonObject own = element(2, QJsonArray{0, 1}, true, true);
        own.insert("droneId", "SIM0001");
        QCOMPARE(fileArray().at(6).toObject(), own);
        QCOMPARE(settings()->resumeWizardState(QStringLiteral("SIM0001")), state(2, {0, 1}, true, true));
        QCOMPARE(settings()->resumeWizardState(QStringLiteral("SIM0002")), state(0, {}, false, false));
        QCOMPARE(settings()->resumeWizardState(), state(0, {}, false, false));
        QVERIFY(settings()->saveWizardState(1, {0}, true, true, QStringLiteral("SIM0002")));
        QCOMPARE(fileArray().size(), 8);
        QCOMPARE(fileArray().at(6).toObject(), own);
        QCOMPARE(settings()->resumeWizardState(QStringLiteral("SIM0002")), state(1, {0}, true, true));
        QCOMPARE(settings()->resumeWizardState(QStringLiteral("SIM0001")), state(2, {0, 1}, true, true));
    }

    // A run kept before runs had a drone (no "droneId") is no drone's: it
    // is read only for no drone, never for a drone, and a drone's save
    // leaves it in the file as it was. A "droneId" that is not a text names
    // no drone at all.
    void runOfNoDrone_data()
    {
        QTest::addColumn<QJsonObject>("stored");
        QTest::addColumn<QVariantMap>("forNoDrone");
        QJsonObject kept = element(3, QJsonArray{0, 1, 2}, true, true);
        QTest::newRow("kept by an earlier build") << kept << state(3, {0, 1, 2}, true, true);
        kept.insert("droneId", 7);
        QTest::newRow("drone id not a text") << kept << state(0, {}, false, false);
    }
    void runOfNoDrone()
    {
        QFETCH(QJsonObject, stored);
        QFETCH(QVariantMap, forNoDrone);
        defaults();
        QJsonArray a = fileArray();
        a.append(stored);
        writeArray(a);
        QCOMPARE(settings()->resumeWizardState(), forNoDrone);
        QCOMPARE(settings()->resumeWizardState(QStringLiteral("SIM0001")), state(0, {}, false, false));
        QCOMPARE(settings()->resumeWizardState(QStringLiteral("7")), state(0, {}, false, false));
        QVERIFY(settings()->saveWizardState(0, {}, false, true, QStringLiteral("SIM0001")));
        QCOMPARE(fileArray().at(6).toObject(), stored);
        QCOMPARE(fileArray().size(), 8);
    }

    void restoreOddValues_data()
    {
        QTest::addColumn<QJsonObject>("stored");
        QTest::addColumn<QVariantMap>("restored");
        QTest::newRow("as saved") << element(4, QJsonArray{0, 1, 2, 3}, true, true)
                                  << state(4, {0, 1, 2, 3}, true, true);
        QTest::newRow("fractional index") << element(2.5, QJsonArray{}, true, false) << state(0, {}, true, false);
        QTest::newRow("number as a flag") << element(1, QJsonArray{}, 1, 1) << state(1, {}, false, false);
        QTest::newRow("tasks not an array") << element(1, "0,1", false, true) << state(1, {}, false, true);
        QTest::newRow("index past the list") << element(9, QJsonArray{0}, true, true) << state(0, {0}, true, true);
        QTest::newRow("negative index") << element(-1, QJsonArray{}, true, true) << state(0, {}, true, true);
        QTest::newRow("tasks outside the list")
            << element(3, QJsonArray{0, 9, -2, 8, 2.5, "1", 1e12}, true, true) << state(3, {0, 8}, true, true);
        QTest::newRow("index as text") << element("4", QJsonArray{}, true, true) << state(0, {}, true, true);
    }
    void restoreOddValues()
    {
        QFETCH(QJsonObject, stored);
        QFETCH(QVariantMap, restored);
        defaults();
        QJsonArray a = fileArray();
        a.append(stored);
        writeArray(a);
        QCOMPARE(settings()->resumeWizardState(), restored);
    }

    void noFile()
    {
        QCOMPARE(settings()->resumeWizardState(), state(0, {}, false, false));
        settings()->setSoftwareInitialSetupFlag(1);
        QVERIFY(!QFile::exists(SettingsHandler::settingsFileName()));
        QCOMPARE(settings()->getSoftwareInitialSetupFlag(), 0);
        // A save with no file creates one holding the wizard element.
        QVERIFY(settings()->saveWizardState(1, {0}, true, true));
        QCOMPARE(fileArray(), (QJsonArray{element(1, QJsonArray{0}, true, true)}));
    }

    void initialSetupFlag()
    {
        defaults();
        QCOMPARE(settings()->getSoftwareInitialSetupFlag(), 0);
        settings()->setSoftwareInitialSetupFlag(1);
        QCOMPARE(settings()->getSoftwareInitialSetupFlag(), 1);
        QCOMPARE(fileArray().at(4).toObject().value("initialSetupFlag").toInt(), 1);
        QJsonArray a = fileArray();
        a.replace(4, QJsonObject{{"initialSetupFlag", 0.5}});
        writeArray(a);
        QCOMPARE(settings()->getSoftwareInitialSetupFlag(), 0);
    }

    // A file that cannot be read is never replaced: the wizard's writes are
    // refused, the file stays byte for byte, and a copy lies beside it.
    void damagedFileKept_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("cut short") << QByteArray("[{\"generalSettings\":{}},{\"themeVa");
        QTest::newRow("an object") << QByteArray("{\"themeValue\": 1}");
    }
    void damagedFileKept()
    {
        QFETCH(QByteArray, content);
        WorkingDir::write(SettingsHandler::settingsFileName(), content);
        QVERIFY(!settings()->saveWizardState(2, {0, 1}, true, true));
        // The page shows why, so it can stay open instead of closing as if kept.
        QVERIFY(settings()->wizardSaveProblem().contains(SettingsHandler::settingsFileName()));
        QVERIFY(settings()->saveWizardState(0, {}, false, false) == false);
        settings()->setSoftwareInitialSetupFlag(1);
        QCOMPARE(WorkingDir::read(SettingsHandler::settingsFileName()), content);
        QCOMPARE(WorkingDir::read(SettingsHandler::damagedBackupFileName()), content);
        QCOMPARE(settings()->resumeWizardState(), QVariantMap());
        QCOMPARE(settings()->getSoftwareInitialSetupFlag(), 0);
    }

    // The flag lives in element 4: an array too short for it is left alone.
    void shortArrayRefusesFlag()
    {
        const QJsonArray shortArray{QJsonObject{{"generalSettings", QJsonObject{}}}, QJsonObject{{"themeValue", 0}}};
        writeArray(shortArray);
        const QByteArray before = WorkingDir::read(SettingsHandler::settingsFileName());
        settings()->setSoftwareInitialSetupFlag(1);
        QCOMPARE(WorkingDir::read(SettingsHandler::settingsFileName()), before);
        QCOMPARE(settings()->getSoftwareInitialSetupFlag(), 0);
    }
};

QTEST_GUILESS_MAIN(TestWizardState)
#include "tst_wizardstate.moc"
