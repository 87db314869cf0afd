// The map kit's vocabulary: layers of each map type, language codes (also out
// of range), enumeration names found at run time, and the provider texts.

#include <QtTest>

#include "AccessMode.h"
#include "AllLayersOfType.h"
#include "GeoCoderStatusCode.h"
#include "LanguageType.h"
#include "MapType.h"
#include "MouseWheelZoomType.h"
#include "ProviderStrings.h"

using core::MapType;

// Each slot checks one table or lookup of the map kit against fixed expected values; the slots
// share no state, so they can run in any order.
class TestMapTypes : public QObject
{
    Q_OBJECT

private slots:
    // Map types are carried as plain ints so a value outside MapType::Types, such as 12345, can be
    // fed in; layers are compared as an ordered list, so hybrid must give its two layers in
    // exactly that order.
    void layers_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<int>>("layers");
        QTest::newRow("hybrid: satellite, then labels") << int(MapType::GoogleHybrid) << QList<int>{4, 8};
        QTest::newRow("street map") << int(MapType::GoogleMap) << QList<int>{1};
        QTest::newRow("labels") << int(MapType::GoogleLabels) << QList<int>{8};
        QTest::newRow("Pergo") << int(MapType::PergoTurkeyMap) << QList<int>{2001};
        // A value with no enumerator must come back as a single layer of itself, not as an empty
        // list.
        QTest::newRow("outside the enumeration") << 12345 << QList<int>{12345};
    }
    void layers()
    {
        QFETCH(int, type);
        QFETCH(QList<int>, layers);
        QList<int> got;
        // Each returned type is turned back into an int so QCOMPARE can print both lists when they
        // differ.
        for (MapType::Types t : core::AllLayersOfType().LayersOf(MapType::Types(type)))
            got.append(int(t));
        QCOMPARE(got, layers);
    }

    void languageCodes_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("code");
        QTest::newRow("first") << int(core::LanguageType::Arabic) << "ar";
        QTest::newRow("English") << int(core::LanguageType::English) << "en";
        QTest::newRow("EnglishGreatBritain") << int(core::LanguageType::EnglishGreatBritain) << "en-GB";
        QTest::newRow("Filipino") << int(core::LanguageType::Filipino) << "fil";
        // The expected code is iw, not he.
        QTest::newRow("Hebrew is iw") << int(core::LanguageType::Hebrew) << "iw";
        QTest::newRow("last") << int(core::LanguageType::ChineseTraditional) << "zh-TW";
        // keyCount in enumerationSizes is 54, so this row and the negative one probe just past
        // each end of the table; both must give an empty code rather than reading outside it.
        QTest::newRow("one past the last") << 54 << "";
        QTest::newRow("negative") << -1 << "";
    }
    void languageCodes()
    {
        QFETCH(int, language);
        QFETCH(QString, code);
        QCOMPARE(core::LanguageType().CodeOf(core::LanguageType::Types(language)), code);
    }

    void namesAtRunTime_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // The generic lambda takes the enum type from its argument, so one helper serves every
        // Q_ENUM here; valueToKey gives null for an unknown value, which would turn into an empty
        // string.
        auto nameOf = [](auto value) {
            return QString::fromLatin1(QMetaEnum::fromType<decltype(value)>().valueToKey(int(value)));
        };
        QTest::newRow("map type 20") << nameOf(MapType::Types(20)) << "GoogleHybrid";
        QTest::newRow("map type 2001") << nameOf(MapType::Types(2001)) << "PergoTurkeyMap";
        // The expected name is spelled Unknow, as the enumerator is written.
        QTest::newRow("geocoder -1") << nameOf(core::GeoCoderStatusCode::Types(-1)) << "Unknow";
        QTest::newRow("geocoder 602") << nameOf(core::GeoCoderStatusCode::Types(602)) << "G_GEO_UNKNOWN_ADDRESS";
        QTest::newRow("access mode 2") << nameOf(core::AccessMode::Types(2)) << "CacheOnly";
        QTest::newRow("language 23") << nameOf(core::LanguageType::Types(23)) << "Hebrew";
        QTest::newRow("wheel zoom 1") << nameOf(internals::MouseWheelZoomType::Types(1))
                                      << "MousePositionWithoutCenter";
    }
    void namesAtRunTime()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(name, expected);
    }

    void enumerationSizes()
    {
        // keyCount counts names, not distinct values, so shared values below do not lower it.
        QCOMPARE(QMetaEnum::fromType<core::LanguageType::Types>().keyCount(), 54);
        // Two names share 601.
        const QMetaEnum status = QMetaEnum::fromType<core::GeoCoderStatusCode::Types>();
        // Since two keys hold 601, a lookup from 601 back to a name can return only one of them;
        // checking from name to value finds both.
        QCOMPARE(status.keyToValue("G_GEO_MISSING_QUERY"), 601);
        QCOMPARE(status.keyToValue("G_GEO_MISSING_ADDRESS"), 601);
    }

    void providerStrings()
    {
        const core::ProviderStrings s;
        QCOMPARE(s.VersionGoogleMap, QStringLiteral("m@359"));
        QCOMPARE(s.VersionGoogleSatellite, QStringLiteral("698"));
        QCOMPARE(s.VersionGoogleLabels, QStringLiteral("h@359"));
        QCOMPARE(s.VersionGoogleTerrain, QStringLiteral("t@359,r@359"));
        QCOMPARE(s.SignatureWord, QStringLiteral("Galileo"));
        // Only the length and character set of the built-in key are checked, so no key value is
        // written into the test.
        QCOMPARE(s.GoogleMapsKey.size(), 39);
        // The anchored pattern rejects spaces, dashes or padding anywhere in the key.
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9_]+$")).match(s.GoogleMapsKey).hasMatch());
    }
};

// The slots only compare values, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestMapTypes)
#include "tst_maptypes.moc"
