// Settings-page search: the model over the embedded page index, parameter
// names as a vehicle reports them, and the history file in a temporary
// working folder (matching, history order and length, atomic history
// writes, a tampered history).
#include "RPASearchModel.h"
#include "WorkingDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

#include <algorithm>
#include <memory>

namespace {
// Collects every row's SearchLbl in row order, so each comparison checks both content and order.
QStringList names(const RPASearchModel *m)
{
    QStringList out;
    for (int i = 0; i < m->rowCount(); ++i)
        out << m->data(m->index(i), RPASearchModel::SearchLbl).toString();
    return out;
}

QStringList paths(const RPASearchModel *m)
{
    QStringList out;
    for (int i = 0; i < m->rowCount(); ++i)
        out << m->data(m->index(i), RPASearchModel::SearchLblPath).toString();
    return out;
}

// Parses the history file straight from disk. A missing or unparsable file gives an empty array,
// whose size is 0.
QJsonArray history()
{
    return QJsonDocument::fromJson(WorkingDir::read(RPASearchModel::historyFileName())).array();
}

// Builds one record in the name and path shape that the history file holds.
QJsonObject entry(const QString &name, const QString &path)
{
    return {{"name", name}, {"path", path}};
}
} // namespace

class TestRPASearch : public QObject
{
    Q_OBJECT

    std::unique_ptr<WorkingDir> m_dir;
    RPASearchModel *model() { return RPASearchModel::getInstance(); }

private slots:
    // The page index is read once for the whole run. Its 18 pages are exactly the rows an empty
    // search lists.
    void initTestCase()
    {
        model()->readJsonData();
        QCOMPARE(model()->pageIndex().size(), 18);
    }

    // The model is a singleton that keeps its rows between tests, so every test gets a new working
    // folder and an emptied model.
    void init()
    {
        m_dir = std::make_unique<WorkingDir>();
        model()->clearSearchLbl();
    }
    void cleanup() { m_dir.reset(); }

    // Matching runs against page keywords, ignoring case, and not against page names: analyzer
    // finds nothing, while analyser finds Log Analyzer.
    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("GPS, any case") << "GPS" << QStringList{"Hardware", "Other Parameter", "Dashboard"};
        QTest::newRow("gps, lower case") << "gps" << QStringList{"Hardware", "Other Parameter", "Dashboard"};
        QTest::newRow("page names are not keywords") << "analyzer" << QStringList{};
        QTest::newRow("keyword spelling") << "analyser" << QStringList{"Log Analyzer"};
        QTest::newRow("many keywords, one row") << "roll" << QStringList{"Tuning", "Dashboard", "RC", "ESC Calibration"};
        // Empty text lists all 18 pages in index order.
        QTest::newRow("empty text: every page")
            << "" << QStringList{"Frame", "Hardware", "Motor Calibration", "Tuning", "Other Parameter",
                                 "Protect", "Pump", "Geofence", "External", "Dashboard", "Firmware",
                                 "Bootloader", "Sensors", "RC", "Drone Details", "Help", "Log Analyzer",
                                 "ESC Calibration"};
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        // A stale row is added first, so the exact expected lists prove that searchRPALbl replaces
        // the rows rather than appending to them.
        model()->addSearchedLbl("stale", "stale.qml");
        model()->searchRPALbl(text);
        QCOMPARE(names(model()), expected);
        for (int i = 0; i < model()->rowCount(); ++i)
            QCOMPARE(paths(model()).at(i), model()->indexPathOf(expected.at(i)));
    }

    // The vehicle's parameters by name: pages first, then the name typed,
    // then the others alphabetically, bounded.
    void parameterResults_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("vehicle");
        QTest::addColumn<QStringList>("expected"); // the parameter rows
        // The vehicle list is unsorted on purpose, so the order must come from the model. For
        // example, SPEED gives RTL_SPEED before WPNAV_SPEED alphabetically, and RTL_ALT puts the
        // exact name before RTL_ALT_FINAL.
        const QStringList names {"WPNAV_SPEED", "RTL_ALT_FINAL", "RTL_ALT", "RTL_SPEED", "FS_THR_ENABLE"};
        QTest::newRow("exact name first") << "RTL_ALT" << names << QStringList {"RTL_ALT", "RTL_ALT_FINAL"};
        QTest::newRow("any case, blanks around") << " rtl_alt " << names << QStringList {"RTL_ALT", "RTL_ALT_FINAL"};
        QTest::newRow("part of names") << "SPEED" << names << QStringList {"RTL_SPEED", "WPNAV_SPEED"};
        // RTL_ALTX is longer than every name here, so it matches none of them as a substring.
        QTest::newRow("no such parameter") << "RTL_ALTX" << names << QStringList {};
        QTest::newRow("no vehicle") << "RTL_ALT" << QStringList {} << QStringList {};
        QTest::newRow("empty text adds none") << "" << names << QStringList {};
        QStringList many;
        QStringList firstOnes;
        // Zero-padded names from SERVO00_MIN to SERVO49_MIN sort by text in the same order as by
        // number. They are passed reversed, so the model must sort them back and keep only the
        // first kMaxParameterResults.
        for (int i = 0; i < 50; ++i)
            many << QStringLiteral("SERVO%1_MIN").arg(i, 2, 10, QLatin1Char('0'));
        firstOnes = many.mid(0, RPASearchModel::kMaxParameterResults);
        std::reverse(many.begin(), many.end());
        QTest::newRow("many: the first ones in order, bounded") << "servo" << many << firstOnes;
    }
    void parameterResults()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, vehicle);
        QFETCH(QStringList, expected);
        // Pages are searched with the trimmed text while addParameterResults gets the raw text, so
        // the row with blanks checks that the model trims for itself.
        model()->searchRPALbl(text.trimmed());
        const QStringList pages = names(model());
        model()->addParameterResults(text, vehicle);
        QCOMPARE(names(model()), pages + expected);
        for (int i = 0; i < model()->rowCount(); ++i) {
            const bool parameter = i >= pages.size();
            // SearchParam is true only for the appended rows, and each of them opens
            // parameterPagePath.
            QCOMPARE(model()->data(model()->index(i), RPASearchModel::SearchParam).toBool(), parameter);
            if (parameter)
                QCOMPARE(paths(model()).at(i), RPASearchModel::parameterPagePath());
        }
    }

    void modelInterface()
    {
        // The roles start at 257, which is Qt::UserRole + 1.
        QCOMPARE(model()->roleNames(),
                 (QHash<int, QByteArray>{{257, "SearchLbl"}, {258, "SearchLblPath"}, {259, "SearchParam"}}));
        QVERIFY(model()->addSearchedLbl("Frame", "a.qml"));
        QVERIFY(model()->addSearchedLbl("Frame", "b.qml")); // the row keeps its path
        QCOMPARE(paths(model()), QStringList{"a.qml"});
        // A list model has no children: rowCount under a valid index is 0.
        QCOMPARE(model()->rowCount(model()->index(0)), 0);
        // Row 1 lies past the single row and DisplayRole is not served, so both give an invalid
        // QVariant.
        QVERIFY(!model()->data(model()->index(1), 257).isValid());
        QVERIFY(!model()->data(model()->index(0), Qt::DisplayRole).isValid());

        // Only the two accepted setData calls emit dataChanged. An out-of-range row, an invalid
        // value and an unknown role each return false without a signal.
        QSignalSpy changed(model(), &QAbstractItemModel::dataChanged);
        QVERIFY(model()->setData(model()->index(0), "c.qml", 258));
        QVERIFY(model()->setData(model()->index(0), "Renamed", 257));
        QCOMPARE(names(model()), QStringList{"Renamed"});
        QCOMPARE(paths(model()), QStringList{"c.qml"});
        QVERIFY(!model()->setData(model()->index(3), "x", 257));
        QVERIFY(!model()->setData(model()->index(0), QVariant(), 257));
        QVERIFY(!model()->setData(model()->index(0), "x", Qt::DisplayRole));
        QCOMPARE(changed.count(), 2);

        QSignalSpy reset(model(), &QAbstractItemModel::modelReset);
        // Clearing emits exactly one modelReset.
        model()->clearSearchLbl();
        QCOMPARE(model()->rowCount(), 0);
        QCOMPARE(reset.count(), 1);
    }

    void historyOrderAndLength()
    {
        QVERIFY(model()->storeSearchHistory("Frame", "Base/AirFrame/AirFrameTabbar.qml"));
        QVERIFY(model()->storeSearchHistory("Frame", "Base/AirFrame/AirFrameTabbar.qml"));
        QCOMPARE(history().size(), 2); // the same choice twice is kept twice
        // Stores are kept newest first and the length is capped at 3. Frame, Frame, RC, Help would
        // give Help, RC, Frame, Frame, and the cap drops the older Frame.
        QVERIFY(model()->storeSearchHistory("RC", "Base/RcCalibration/RcCalibrationSetup.qml"));
        QVERIFY(model()->storeSearchHistory("Help", "qrc:/HelpSession/HelpTabbar.qml"));
        const QJsonArray h = history();
        QCOMPARE(h.size(), 3);
        QCOMPARE(h.at(0).toObject().value("name").toString(), QString("Help"));
        QCOMPARE(h.at(1).toObject().value("name").toString(), QString("RC"));
        QCOMPARE(h.at(2).toObject().value("name").toString(), QString("Frame"));
        // The file bytes must equal QJsonDocument's default indented output of the same array.
        QCOMPARE(WorkingDir::read(RPASearchModel::historyFileName()), QJsonDocument(h).toJson());
    }

    // Loading twice adds the rows once; after a search the history comes behind.
    void historyLoadedTwiceAddedOnce()
    {
        model()->storeSearchHistory("RC", "Base/RcCalibration/RcCalibrationSetup.qml");
        model()->storeSearchHistory("Help", "qrc:/HelpSession/HelpTabbar.qml");
        model()->loadLastSearches();
        model()->loadLastSearches();
        // Rows loaded from history come newest first.
        QCOMPARE(names(model()), (QStringList{"Help", "RC"}));
        model()->searchRPALbl("geofence");
        model()->loadLastSearches();
        // The search row Geofence stays first and the history rows follow it.
        QCOMPARE(names(model()), (QStringList{"Geofence", "Help", "RC"}));
    }

    void historyMissingOrDamaged_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not json") << QByteArray("{{{");
        QTest::newRow("an object") << QByteArray("{\"name\":\"Frame\"}");
    }
    void historyMissingOrDamaged()
    {
        QFETCH(QByteArray, content);
        // An empty content row writes nothing, so the history file is absent.
        if (!content.isEmpty())
            WorkingDir::write(RPASearchModel::historyFileName(), content);
        model()->loadLastSearches();
        QCOMPARE(model()->rowCount(), 0);
        // A damaged file gives no rows, and the next store overwrites it with a history of one
        // entry.
        QVERIFY(model()->storeSearchHistory("RC", "Base/RcCalibration/RcCalibrationSetup.qml"));
        QCOMPARE(history().size(), 1);
    }

    // The history file is outside the program: what it names is only ever
    // opened as the index's own page.
    void tamperedHistory_data()
    {
        QTest::addColumn<QJsonArray>("stored");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("paths");
        // An entry whose name is not in the page index is dropped.
        QTest::newRow("unknown name")
            << QJsonArray{entry("Evil", "file:///tmp/evil.qml"), entry("RC", "Base/RcCalibration/RcCalibrationSetup.qml")}
            << QStringList{"RC"} << QStringList{"Base/RcCalibration/RcCalibrationSetup.qml"};
        // A known name gets the index's path, and the stored path is ignored.
        QTest::newRow("known name, foreign path")
            << QJsonArray{entry("Help", "file:///tmp/evil.qml"), entry("Frame", "http://127.0.0.1/x.qml")}
            << QStringList{"Help", "Frame"}
            << QStringList{"qrc:/HelpSession/HelpTabbar.qml", "Base/AirFrame/AirFrameTabbar.qml"};
        // Fields that are not strings and entries that are not objects are skipped.
        QTest::newRow("not texts") << QJsonArray{QJsonObject{{"name", 3}, {"path", true}}, QJsonValue(7)}
                                   << QStringList{} << QStringList{};
    }
    void tamperedHistory()
    {
        QFETCH(QJsonArray, stored);
        QFETCH(QStringList, names);
        QFETCH(QStringList, paths);
        WorkingDir::write(RPASearchModel::historyFileName(), QJsonDocument(stored).toJson());
        model()->loadLastSearches();
        // The :: prefix is needed because the local QStringList names hides the helper.
        QCOMPARE(::names(model()), names);
        QCOMPARE(::paths(model()), paths);
    }

    // A write cut short (here by the file size limit) leaves the old history.
    void failedWriteKeepsHistory()
    {
        model()->storeSearchHistory("RC", "Base/RcCalibration/RcCalibrationSetup.qml");
        model()->storeSearchHistory("Help", "qrc:/HelpSession/HelpTabbar.qml");
        const QByteArray before = WorkingDir::read(RPASearchModel::historyFileName());
        // Over 80 bytes are already on disk, so the 40-byte limit below must make the next rewrite
        // fail.
        QVERIFY(before.size() > 80);

        // With SIGXFSZ ignored, exceeding the file size limit makes the write return an error
        // instead of terminating the test process.
        auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        // Only the soft limit is lowered, so the saved value can be set back afterwards.
        small.rlim_cur = 40;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool written = model()->storeSearchHistory("Frame", "Base/AirFrame/AirFrameTabbar.qml");
        // The limit and the handler are restored before any check, because a failing QVERIFY
        // returns from the function and would leave them in force.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previousHandler);

        QVERIFY(!written);
        QCOMPARE(WorkingDir::read(RPASearchModel::historyFileName()), before);
        // The folder holds only the history file, so the failed write left no temporary file
        // behind.
        QCOMPARE(m_dir->entries(), QStringList{RPASearchModel::historyFileName()});
    }
};

QTEST_GUILESS_MAIN(TestRPASearch)
#include "tst_rpasearch.moc"
