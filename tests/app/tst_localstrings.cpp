/*
 * Checks the singleton text table and theme loader against the shipped files and against damaged
 * files written into a temporary working folder. Text lookups go through getLocalTextValue, which
 * returns an empty string for unknown keys, non-text values and unreadable tables. The theme tests
 * first load a theme into the strings object, then call setThemeData with an empty name, which
 * copies the values into the style singleton, and then compare that singleton's getters. Both
 * singletons are deleted after every test, so the next getInstance builds a fresh pair.
 */
#include "LocalStrings.h"
#include "StyleGlobalConsts.h"
#include "WorkingDir.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

class TestLocalStrings : public QObject
{
    Q_OBJECT

private:
    // Each access calls getInstance again instead of keeping a pointer, because restart deletes
    // the instances between tests and a stored pointer would then dangle.
    LocalStrings *strings() { return LocalStrings::getInstance(); }
    StyleGlobalConsts *style() { return StyleGlobalConsts::getInstance(); }

    // A fresh object reads the shipped table and the light theme again.
    void restart()
    {
        delete LocalStrings::getInstance();
        delete StyleGlobalConsts::getInstance();
    }

private slots:
    // QtTest runs this after every test function and after each of its data rows, so nothing left
    // by loadTextTable, loadTheme or setThemeData carries into the next one.
    void cleanup() { restart(); }

    // Texts are compared verbatim, so whitespace, HTML markup and non-ASCII characters built with
    // fromUtf8 must survive loading unchanged.
    void shippedTexts_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("build number") << "versionNo" << "2026";
        QTest::newRow("build text") << "buildNumber" << "Build 1.0.20260730.01";
        QTest::newRow("vehicle type") << "quadPlane" << "QuadPlane";
        QTest::newRow("copter") << "quadCopter" << "QuadCopter";
        QTest::newRow("plane") << "plane" << "Plane";
        QTest::newRow("firmware kind") << "tillwin" << "Tillwin";
        QTest::newRow("ardu plane") << "arduPlane" << "ArduPlane";
        // Lookup matches case exactly: the table has quadPlane, so QuadPlane finds nothing and
        // yields an empty string.
        QTest::newRow("keys are case-sensitive") << "QuadPlane" << "";
        // The expected text is that of the later occurrence in the table, the same rule the
        // duplicate-key row in damagedTables checks.
        QTest::newRow("later occurrence") << "none" << "No Action";
        QTest::newRow("trailing tab") << "missingBody" << "Missing body parameters.\t";
        QTest::newRow("markup") << "allResetMsg" << "All parameters will be reset to default.<br>Do you want to reset parameters?";
        QTest::newRow("leading blank") << "serialPortStatus" << " - Connected";
        QTest::newRow("hyphen key") << "sMBUS-SUI3" << "SMBUS-SUI3";
        QTest::newRow("ampersand key") << "syntheticI&AnalogV" << "Synthetic I & Anlg V";
        QTest::newRow("sensor model") << "usdSer" << "USD1_Serial";
        QTest::newRow("battery monitors") << "sumOfSelectedMonitors" << "SumofSelected Monitors";
        QTest::newRow("link lost") << "deviceIsDisconnected" << "Communication link is not established.";
        QTest::newRow("link up") << "portConnected" << "Communication link established.";
        QTest::newRow("port error") << "unableToConnectPort" << "Unable to connect serial port.";
        QTest::newRow("timeout range") << "telemTimeOutRangeMessage" << "Please enter time in between 1 to 180 sec.";
        QTest::newRow("theme page") << "restartApplicationToApplyThemeChanges"
                                    << "Please restart the application to apply theme changes.";
        QTest::newRow("dark theme") << "skyholdDark" << "Skyhold Dark";
        // The four leading blanks and the trailing colon and blank belong to the stored text, so
        // any trimming during loading or lookup would fail this row.
        QTest::newRow("dashboard firmware") << "firmVersion" << "    Firmware Version : ";
        QTest::newRow("message title") << "gcs_title" << "Skyhold CONFIG";
        QTest::newRow("bullet") << "noteBull" << QString::fromUtf8("\u25cf");
        QTest::newRow("wizard") << "vizardkeyStepsMsg3" << QString::fromUtf8("you don\u2019t miss any critical configurations");
        QTest::newRow("rate entry 25") << "twentyfive" << "25";
        QTest::newRow("rate entry -1") << "minusOne" << "-1";
        // An unknown key gives an empty QString, not the key itself, and the other tests rely on
        // this to detect missing entries.
        QTest::newRow("unknown") << "noSuchKey" << "";
    }
    void shippedTexts()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QCOMPARE(strings()->getLocalTextValue(key), text);
    }

    // Every entry of the table the sensor list names must be present.
    void sensorListNames()
    {
        const QStringList keys{"usdSer", "beneWk2", "beneWk3", "radarH30", "nwAlti", "ioTech", "none", "forward",
                               "forRght", "right", "backRight", "back", "backLeft", "left", "forwdleft", "up", "down",
                               "disabled", "analogVoltageOnly", "analogVandI", "solo", "bebop", "sMBusGeneric",
                               "droneCANBatteryInfo", "eSC", "sumOfSelectedMonitors", "fuelFlow", "fuelLevelPWM",
                               "sMBUS-SUI3", "sMBUS-SUI6", "neoDesign", "sMBus-Maxell", "generator-Elec",
                               "generator-Fuel", "rotoye", "mPPT", "iNA2XX", "lTC2946", "torqeedo", "fuelLevelAnalog",
                               "syntheticI&AnalogV", "iNA239_SPI", "eFI", "aD7091R5", "scripting"};
        // The size check guards the list itself: if a name is added or dropped without changing
        // 45, the test fails before any lookup.
        QCOMPARE(keys.size(), 45);
        for (const QString &key : keys)
            QVERIFY2(!strings()->getLocalTextValue(key).isEmpty(), qPrintable(key));
    }

    // Each row writes its own table. The warns column marks content that cannot parse and is
    // expected to log a warning beginning with Error loading JSON.
    void damagedTables_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("warns");
        // A number under StringData reads back as empty, not as 5, and the object in the next row
        // does too, so only string values produce text.
        QTest::newRow("number value") << QByteArray("{\"StringData\":{\"n\":5,\"t\":\"x\"}}") << "n" << "" << false;
        QTest::newRow("object value") << QByteArray("{\"StringData\":{\"o\":{\"a\":\"b\"}}}") << "o" << "" << false;
        QTest::newRow("duplicate key") << QByteArray("{\"StringData\":{\"none\":\"None\",\"none\":\"No Action\"}}")
                                       << "none" << "No Action" << false;
        // After a parse failure versionNo reads empty. A parse failure therefore drops the table
        // the constructor loaded, while a file that is missing keeps it.
        QTest::newRow("not JSON") << QByteArray("{\"StringData\":{\"versionNo\":") << "versionNo" << "" << true;
        // An array root parses without a warning but still yields no text, so the loader reads
        // only an object root that holds StringData.
        QTest::newRow("array root") << QByteArray("[{\"StringData\":{\"versionNo\":\"1\"}}]") << "versionNo" << ""
                                    << false;
    }
    void damagedTables()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, key);
        QFETCH(bool, warns);
        WorkingDir dir;
        WorkingDir::write("table.json", content);
        // ignoreMessage must be registered before the load that logs. An expected message that
        // never arrives fails the test, so it is set only for rows that expect a parse error.
        if (warns)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error loading JSON:"));
        strings()->loadTextTable("table.json");
        // QTEST compares against the text column of the current row without a QFETCH for it.
        QTEST(strings()->getLocalTextValue(key), "text");
    }

    void missingTableKeepsTheLoadedOne()
    {
        // A path that cannot be opened leaves the constructor's table in place, so versionNo still
        // reads 2026.
        strings()->loadTextTable("/nonexistent/table.json");
        QCOMPARE(strings()->getLocalTextValue("versionNo"), QString("2026"));
    }

    void lightThemeApplied()
    {
        strings()->readGCSThemeFile();
        strings()->setThemeData(QString());
        QCOMPARE(style()->getBackgroundPrimaryColor(), QString("#FAFAFA"));
        QCOMPARE(style()->getThemeAssetPath(), QString("/assets/GCSDarkTheme/"));
        QCOMPARE(style()->getsensorNotCalibrateBorderColor(), QString("#FF0606"));
        QCOMPARE(style()->sensorRowTextColor(), QString("#666666"));
        QCOMPARE(style()->getTransparentColor(), QString("transparent"));
        QCOMPARE(style()->gradientLightBlueColor(), QString("#9dcaf5"));
        // Offsets 3 and 5 and radius 10 differ from the style object's start values of 2, 2 and 5
        // seen in beforeThemeCopy, so these checks prove the copy happened.
        QCOMPARE(style()->getDropshadowHorizontalOffset(), 3);
        QCOMPARE(style()->getDropshadowVerticalOffset(), 5);
        QCOMPARE(style()->getDropshadowRadius(), 10);
        QCOMPARE(style()->getDropshadowSamples(), 10);
        // Every applied value and the three carried ones are in the file.
        for (const QString &key : StyleGlobalConsts::appliedThemeKeys())
            QVERIFY2(!strings()->getThemeData("GCSTheme", key).isEmpty(), qPrintable(key));
        // These three keys are checked apart from appliedThemeKeys and only need to be present in
        // the file.
        for (const char *key : {"disableColour", "compassSeperatorColor", "backGradientColor"})
            QVERIFY(!strings()->getThemeData("GCSTheme", key).isEmpty());
    }

    void darkThemeApplied()
    {
        strings()->readMirokGCSThemeFile();
        strings()->setThemeData(QString());
        QCOMPARE(style()->getBackgroundPrimaryColor(), QString("#272727"));
        QCOMPARE(style()->getThemeAssetPath(), QString("/assets/MirokGCSTheme/"));
        QCOMPARE(style()->getThemeColor(), QString("#238E28"));
        QCOMPARE(style()->getsensorNotCalibrateBorderColor(), QString()); // the dark file lacks it
        // Its state rows are dark tints: their text is light.
        QCOMPARE(style()->sensorRowTextColor(), QString("#ECECEC"));
        // Both drop-shadow values read 0 after this copy, not the 5 and 10 the style object starts
        // with.
        QCOMPARE(style()->getDropshadowRadius(), 0);
        QCOMPARE(style()->getDropshadowSamples(), 0);
        // getThemeData is asked for the GCSTheme section even for the dark file. The expected
        // count of 1 fixes the dark file's gaps, so any key that newly goes missing fails here.
        int missing = 0;
        for (const QString &key : StyleGlobalConsts::appliedThemeKeys())
            missing += strings()->getThemeData("GCSTheme", key).isEmpty();
        QCOMPARE(missing, 1);
    }

    // This test calls no loader and no setThemeData, so it sees the start values of a freshly
    // built style object: an empty colour and asset path, offsets of 2, radius 5 and 10 samples.
    void beforeThemeCopy()
    {
        QCOMPARE(style()->getThemeColor(), QString());
        QCOMPARE(style()->getThemeAssetPath(), QString());
        QCOMPARE(style()->getDropshadowHorizontalOffset(), 2);
        QCOMPARE(style()->getDropshadowVerticalOffset(), 2);
        QCOMPARE(style()->getDropshadowRadius(), 5);
        QCOMPARE(style()->getDropshadowSamples(), 10);
    }

    // A theme file must be an array. An object root and an empty array are read without a warning
    // but supply no values.
    void unusableThemes_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("warns");
        QTest::newRow("object root") << QByteArray("{\"GCSTheme\":{\"themeColor\":\"#111111\"}}") << false;
        QTest::newRow("empty array") << QByteArray("[]") << false;
        QTest::newRow("not JSON") << QByteArray("[{\"GCSTheme\":") << true;
    }
    void unusableThemes()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, warns);
        WorkingDir dir;
        WorkingDir::write("theme.json", content);
        if (warns)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error loading JSON:"));
        strings()->loadTheme("theme.json");
        strings()->setThemeData(QString());
        QCOMPARE(style()->getThemeColor(), QString());
        QCOMPARE(style()->getThemeAssetPath(), QString());
        // The radius is 0, not the light theme's 10 and not the start value of 5. The unusable
        // file therefore replaced the theme the constructor read, and setThemeData set 0 where it
        // found nothing.
        QCOMPARE(style()->getDropshadowRadius(), 0);
    }

    void numberInsteadOfText()
    {
        WorkingDir dir;
        WorkingDir::write("theme.json", "[{\"GCSTheme\":{\"dropshadowRadius\":10,\"dropshadowSamples\":\"12\",\"themeColor\":\"#123456\"}}]");
        strings()->loadTheme("theme.json");
        strings()->setThemeData(QString());
        // The JSON number 10 gives radius 0, while the string "12" gives 12, so integer settings
        // are read from text and a bare number counts as absent.
        QCOMPARE(style()->getDropshadowRadius(), 0);
        QCOMPARE(style()->getDropshadowSamples(), 12);
        QCOMPARE(style()->getThemeColor(), QString("#123456"));
        // A section name that is not in the file still returns themeColor.
        QCOMPARE(strings()->getThemeData("anything", "themeColor"), QString("#123456"));
    }
};

QTEST_MAIN(TestLocalStrings)
#include "tst_localstrings.moc"
