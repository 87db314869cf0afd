// The map service's URLs and headers as the loopback tile server receives
// them (server index, signature, "&s=" rule, Referrer, User-Agent), the
// imagery version page read once per run, the endpoints from the settings
// file, and geocoding both ways with its answer files and redacted key.

#include <QtTest>

#include "../app/DebugCapture.h"
#include "../app/WorkingDir.h"
#include "MapTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using core::MapType;
using core::Point;

namespace {

// The geocoder slot puts this key into the endpoints, then checks that it reaches the server in
// the query yet never shows in captured debug output.
const QByteArray kKey = "Test_Key_0123456789";

} // namespace

// init gives each slot a fresh engine bound to the loopback server and cleanup destroys the
// singleton; slots that need other endpoints call CreateInstance themselves and store the result
// in m_engine.
class TestMapUrls : public QObject
{
    Q_OBJECT

private:
    // One server serves all slots, started once in initTestCase; init resets its faults, version
    // page and request log so each slot starts from the same state.
    SimTileServer m_server;
    // Not owned here: it holds whatever freshEngine or CreateInstance returned, and
    // DestroyInstance in cleanup ends it.
    core::OPMaps *m_engine = nullptr;

    // Walks the request log from the newest entry back and returns the first whose target parses
    // as a tile, skipping version page and geocoder requests; a default Received comes back when
    // no tile was asked for.
    SimTileServer::Received lastTileRequest() const
    {
        const auto all = m_server.received();
        for (int i = all.size() - 1; i >= 0; --i) {
            if (SimTileServer::parseTileTarget(all.at(i).target).valid)
                return all.at(i);
        }
        return {};
    }

private slots:
    void initTestCase() { QVERIFY(m_server.start()); }
    void init()
    {
        m_server.clearFaults();
        m_server.setVersionPage(QByteArray());
        m_engine = freshEngine(m_server);
        // ServerOnly makes each GetImageFrom go to the network, so every call leaves a request to
        // inspect.
        m_engine->accessMode = core::AccessMode::ServerOnly;
        // The log is cleared after the engine is built; the version page is still fetched on the
        // first tile, which is why headers sees three requests for two tiles.
        m_server.clearReceived();
    }
    void cleanup() { core::OPMaps::DestroyInstance(); }

    void tileUrls_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<Point>("tile");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("hosts");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("server");
        // Every row fits a signature prefix of (3x + y) mod 8 letters and a server of (x + 2y) mod
        // 4: for (5, 3), 18 mod 8 = 2 gives two letters and 11 mod 4 = 3 gives server 3; for (9,
        // 4), 31 mod 8 = 7 gives the whole word.
        QTest::newRow("street (5, 3) at zoom 3")
            << int(MapType::GoogleMap) << Point(5, 3) << 3 << 4 << QByteArray("/vt/lyrs=m@359&hl=en&x=5&y=3&z=3&s=Ga") << 3;
        QTest::newRow("street (0, 0): server 0, no signature")
            << int(MapType::GoogleMap) << Point(0, 0) << 7 << 4 << QByteArray("/vt/lyrs=m@359&hl=en&x=0&y=0&z=7&s=") << 0;
        QTest::newRow("street (3, 10000): &s= after x, signature G")
            << int(MapType::GoogleMap) << Point(3, 10000) << 15 << 4
            << QByteArray("/vt/lyrs=m@359&hl=en&x=3&s=&y=10000&z=15&s=G") << 3;
        QTest::newRow("street (2, 100000): no &s= from 100000 on")
            << int(MapType::GoogleMap) << Point(2, 100000) << 17 << 4
            << QByteArray("/vt/lyrs=m@359&hl=en&x=2&y=100000&z=17&s=Galile") << 2;
        QTest::newRow("satellite (1, 2) at zoom 4")
            << int(MapType::GoogleSatellite) << Point(1, 2) << 4 << 4 << QByteArray("/kh/v=698&hl=en&x=1&y=2&z=4&s=Galil")
            << 1;
        QTest::newRow("satellite (9, 4): the whole word")
            << int(MapType::GoogleSatellite) << Point(9, 4) << 5 << 4
            << QByteArray("/kh/v=698&hl=en&x=9&y=4&z=5&s=Galileo") << 1;
        // With the street hosts cut to three, the index 3 found for (5, 3) lands on list entry 0.
        QTest::newRow("three hosts: server 3 is entry 0")
            << int(MapType::GoogleMap) << Point(5, 3) << 3 << 3 << QByteArray("/vt/lyrs=m@359&hl=en&x=5&y=3&z=3&s=Ga") << 0;
    }
    void tileUrls()
    {
        QFETCH(int, type);
        QFETCH(Point, tile);
        QFETCH(int, zoom);
        QFETCH(int, hosts);
        QFETCH(QByteArray, target);
        QFETCH(int, server);
        // Only the three-host row rebuilds the engine; the other rows use the four-host engine
        // made in init.
        if (hosts != m_server.serverCount()) {
            core::MapEndpoints e = loopbackEndpoints(m_server);
            e.streetHosts = e.streetHosts.mid(0, hosts);
            m_engine = core::OPMaps::CreateInstance(e);
            m_engine->accessMode = core::AccessMode::ServerOnly;
        }
        const QByteArray png = m_engine->GetImageFrom(MapType::Types(type), tile, zoom);
        // The last tile request is used, not the last request, because the first call of an engine
        // also fetches the version page.
        const SimTileServer::Received r = lastTileRequest();
        // requestLine holds method and target together, so parameter order and each empty &s= must
        // match byte for byte.
        QCOMPARE(r.requestLine(), "GET " + target);
        QCOMPARE(r.server, server);
        // decodeTile reads back the layer, x, y and zoom the server drew into the picture, proving
        // the returned bytes answer this request and no other tile.
        const SimTileServer::TileId id = SimTileServer::decodeTile(png);
        QVERIFY(id.valid);
        QCOMPARE(id.layer, type);
        QCOMPARE(id.x, tile.X);
        QCOMPARE(id.y, tile.Y);
        QCOMPARE(id.zoom, zoom);
    }

    void headers()
    {
        QVERIFY(!m_engine->GetImageFrom(MapType::GoogleMap, Point(1, 1), 2).isEmpty());
        QVERIFY(!m_engine->GetImageFrom(MapType::GoogleSatellite, Point(1, 1), 2).isEmpty());
        // The agent is checked by shape and range only: each captured number must lie in the
        // bounds below and the four-digit year must be one to four years before the current one,
        // so no fixed string is required.
        const QRegularExpression agent(QStringLiteral(
            "^Mozilla/5\\.0 \\(Windows NT 6\\.1; WOW64; rv:(\\d+)\\.0\\) Gecko/(\\d{4})11(\\d{2}) Firefox/(\\d+)\\.0\\.(\\d)$"));
        const int year = QDate::currentDate().year();
        const QList<SimTileServer::Received> all = m_server.received();
        QCOMPARE(all.size(), 3); // the version page, then the two tiles
        QVERIFY(all.at(0).target.startsWith("/maps/api/js?v=3.2&sensor=false"));
        for (const SimTileServer::Received &r : all) {
            const QRegularExpressionMatch m = agent.match(QString::fromLatin1(r.header("User-Agent")));
            QVERIFY2(m.hasMatch(), r.header("User-Agent").constData());
            QVERIFY(m.captured(1).toInt() >= 3 && m.captured(1).toInt() <= 13);
            QVERIFY(m.captured(2).toInt() >= year - 4 && m.captured(2).toInt() <= year - 1);
            QVERIFY(m.captured(3).toInt() >= 10 && m.captured(3).toInt() <= 29);
            QVERIFY(m.captured(4).toInt() >= 3 && m.captured(4).toInt() <= 13);
            QVERIFY(m.captured(5).toInt() >= 1 && m.captured(5).toInt() <= 9);
            // All three requests, the version page included, must carry exactly the string the
            // engine exposes in userAgent.
            QCOMPARE(r.header("User-Agent"), m_engine->userAgent);
        }
        // Accept and Referrer are checked on the two tile requests only; entry 0 is the version
        // page, and Referrer is built from host entry 0 with the http scheme.
        for (int i = 1; i < 3; ++i) {
            QCOMPARE(all.at(i).header("Accept"), QByteArray("*/*"));
            QCOMPARE(all.at(i).header("Referrer"), "http://" + m_server.hosts().at(0).toLatin1() + "/");
        }
    }

    void noUrlSendsNothing_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("withHosts");
        // In every row no URL can be formed: the call must come back empty, count one network
        // error and send no tile request.
        QTest::newRow("Pergo has no layer at the service") << int(MapType::PergoTurkeyMap) << true;
        QTest::newRow("labels have no layer at the service") << int(MapType::GoogleLabels) << true;
        QTest::newRow("no host configured") << int(MapType::GoogleMap) << false;
    }
    void noUrlSendsNothing()
    {
        QFETCH(int, type);
        QFETCH(bool, withHosts);
        if (!withHosts) {
            m_engine = core::OPMaps::CreateInstance(core::MapEndpoints());
            m_engine->accessMode = core::AccessMode::ServerOnly;
        }
        QVERIFY(m_engine->GetImageFrom(MapType::Types(type), Point(2, 2), 3).isEmpty());
        QCOMPARE(m_engine->ReadDiagnostics().networkErrors, 1);
        QCOMPARE(tileRequests(m_server), 0);
        // Without hosts not even the version page may be asked for; with hosts that request may
        // still go out, so only tile requests are counted above.
        if (!withHosts)
            QCOMPARE(m_server.requestCount(), 0); // nor a version probe
    }

    void versionPage_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QByteArray>("version");
        QTest::newRow("https address of a configured satellite host")
            << QByteArray("var a=[\"https://HOST/kh?v=812&hl=en\"];") << false << QByteArray("812");
        QTest::newRow("address of another host")
            << QByteArray("var a=[\"https://other.example/kh?v=999&hl=en\"];") << false << QByteArray("698");
        QTest::newRow("plain http address") << QByteArray("\"http://HOST/kh?v=813\"") << false << QByteArray("698");
        QTest::newRow("the page fails") << QByteArray("\"https://HOST/kh?v=814\"") << true << QByteArray("698");
    }
    void versionPage()
    {
        QFETCH(QByteArray, page);
        QFETCH(bool, fails);
        QFETCH(QByteArray, version);
        // HOST becomes host entry 1, a configured satellite host; only an https address on such a
        // host may change the version, and every other row keeps the built-in value.
        m_server.setVersionPage(page.replace("HOST", m_server.hosts().at(1).toLatin1()));
        // The page is answered with 500, so its contents must be ignored even though they hold a
        // usable address.
        if (fails)
            m_server.setFault(SimTileServer::Fault::Error500, "/maps/api/js");
        for (int x = 0; x < 3; ++x)
            QVERIFY(!m_engine->GetImageFrom(MapType::GoogleSatellite, Point(x, 0), 2).isEmpty());
        // Three satellite tiles were fetched, yet the version page may be asked for just once per
        // engine.
        QCOMPARE(m_server.requestCount("/maps/api/js"), 1);
        QVERIFY(lastTileRequest().target.startsWith("/kh/v=" + version + "&"));
        QCOMPARE(m_engine->VersionGoogleSatellite.toLatin1(), version);
        // Only the satellite version follows the page; the street version keeps its built-in
        // value.
        QCOMPARE(m_engine->VersionGoogleMap, QStringLiteral("m@359"));
    }

    void endpointsFromTheSettingsFile()
    {
        // WorkingDir makes the settings file be read from a temporary folder; keys are taken from
        // whichever object of the array holds them, and an unknown key such as general is ignored.
        WorkingDir dir;
        const QStringList hosts = m_server.hosts();
        const QJsonArray settings{
            QJsonObject{{"general", "x"}},
            QJsonObject{{core::MapEndpoints::kSchemeKey, "http"}},
            QJsonObject{{core::MapEndpoints::kStreetHostsKey,
                         QJsonArray{hosts.at(0), "bad host/x", "h:99999", hosts.at(1)}}},
            QJsonObject{{core::MapEndpoints::kSatelliteHostsKey, QJsonArray{hosts.at(2)}},
                        {core::MapEndpoints::kMainHostKey, hosts.at(3)}},
        };
        WorkingDir::write(QStringLiteral("generalSettings.json"), QJsonDocument(settings).toJson());
        const core::MapEndpoints e = core::MapEndpoints::FromSettings();
        QCOMPARE(e.scheme, QStringLiteral("http"));
        // bad host/x and h:99999 fail host checks and are dropped, and the valid hosts keep their
        // order.
        QCOMPARE(e.streetHosts, (QStringList{hosts.at(0), hosts.at(1)}));
        QCOMPARE(e.satelliteHosts, QStringList{hosts.at(2)});
        QCOMPARE(e.mainHost, hosts.at(3));
        QCOMPARE(e.geocoderHost, QString());
        // With no geocoder key set, kDefaultMapsKey is used, and an unset geocoder host stays
        // empty.
        QCOMPARE(e.geocoderKey, QString::fromLatin1(core::ProviderStrings::kDefaultMapsKey));
        // Referrer joins the scheme and the main host with a trailing slash.
        QCOMPARE(e.Referrer(), "http://" + hosts.at(3) + "/");

        // The engine reads them once, when it is created.
        core::OPMaps::DestroyInstance();
        // Instance builds the engine from the settings file when none exists, which is why the old
        // one is destroyed first.
        core::OPMaps *engine = core::OPMaps::Instance();
        engine->accessMode = core::AccessMode::ServerOnly;
        QVERIFY(!engine->GetImageFrom(MapType::GoogleMap, Point(1, 0), 1).isEmpty());
        QCOMPARE(lastTileRequest().server, 1); // n = 1 of two street hosts
        QCOMPARE(m_server.received().first().server, 3); // version page from the main host
    }

    void settingsDefaults()
    {
        WorkingDir dir;
        const QJsonArray settings{QJsonObject{{core::MapEndpoints::kSchemeKey, "ftp"}},
                                  QJsonObject{{core::MapEndpoints::kMainHostKey, 42}},
                                  QJsonObject{{core::MapEndpoints::kGeocoderKeyKey, "OwnKey"}}};
        WorkingDir::write(QStringLiteral("generalSettings.json"), QJsonDocument(settings).toJson());
        const core::MapEndpoints e = core::MapEndpoints::FromSettings();
        // Bad values fall back one by one: an unknown scheme gives https and a non-string main
        // host gives an empty one, and so an empty Referrer, while the geocoder key is still
        // taken.
        QCOMPARE(e.scheme, QStringLiteral("https"));
        QCOMPARE(e.mainHost, QString());
        QVERIFY(e.streetHosts.isEmpty());
        QCOMPARE(e.geocoderKey, QStringLiteral("OwnKey"));
        QCOMPARE(e.Referrer(), QString());
        // A host with a port passes only when the port is in range; port 0 and a user part before
        // @ are rejected.
        QVERIFY(core::MapEndpoints::IsValidHost(QStringLiteral("tiles-1.example.com:443")));
        QVERIFY(!core::MapEndpoints::IsValidHost(QStringLiteral("example.com:0")));
        QVERIFY(!core::MapEndpoints::IsValidHost(QStringLiteral("a@b")));
    }

    void geocoder_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lng");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("cached");
        // cached tells whether an answer file is kept: a 602 status is not kept, while a
        // three-field answer is kept even though it parses to status -1 and (0, 0).
        QTest::newRow("four fields, 200") << QByteArray("200,8,47.5,19.04") << 47.5 << 19.04 << 200 << true;
        QTest::newRow("four fields, 602") << QByteArray("602,0,0,0") << 0.0 << 0.0 << 602 << false;
        QTest::newRow("three fields") << QByteArray("200,8,47.5") << 0.0 << 0.0 << -1 << true;
    }
    void geocoder()
    {
        QFETCH(QByteArray, answer);
        QFETCH(double, lat);
        QFETCH(double, lng);
        QFETCH(int, status);
        QFETCH(bool, cached);
        WorkingDir dir;
        core::MapEndpoints e = loopbackEndpoints(m_server);
        e.geocoderKey = QString::fromLatin1(kKey);
        m_engine = core::OPMaps::CreateInstance(e);
        m_server.setGeocoderAnswer(answer);
        QString traces;
        {
            DebugCapture capture;
            // got starts at a value no row expects, so a look-up that left it untouched would
            // fail.
            core::GeoCoderStatusCode::Types got = core::GeoCoderStatusCode::G_GEO_BAD_KEY;
            internals::PointLatLng point = m_engine->LookUpLatLng(QStringLiteral("Main St & 5th+"), got);
            QCOMPARE(int(got), status);
            QCOMPARE(point.Lat, lat);
            QCOMPARE(point.Lng, lng);
            // A failed parse still returns (0, 0), which IsEmpty must not report as empty.
            QVERIFY(!point.IsEmpty());
            // The query is form-encoded: spaces become +, & becomes %26 and + becomes %2B; the
            // same encoded text names the answer file.
            QCOMPARE(m_server.requestLines().last(), "GET /maps/geo?q=Main+St+%26+5th%2B&output=csv&key=" + kKey);
            // A second look-up comes from the answer file when the first was kept.
            point = m_engine->LookUpLatLng(QStringLiteral("Main St & 5th+"), got);
            QCOMPARE(int(got), status);
            QCOMPARE(m_server.requestCount("/maps/geo"), cached ? 1 : 2);
            traces = capture.text();
        }
        const QStringList files = QDir(dir.path()).entryList(QDir::Files);
        // The answer file lands in the working folder, named from the encoded query plus .geo.
        QCOMPARE(files, cached ? QStringList{QStringLiteral("Main+St+%26+5th%2B.geo")} : QStringList());
        // DebugCapture collects debug output during both look-ups; the key may appear there only
        // as key=<redacted>.
        QVERIFY(!traces.contains(QString::fromLatin1(kKey)));
        QVERIFY(traces.contains(QStringLiteral("key=<redacted>")));
    }

    void reverseGeocoder()
    {
        WorkingDir dir;
        // The address is quoted UTF-8 with a comma inside, so the parser must not split the answer
        // on that comma.
        m_server.setGeocoderAnswer("200,8,\"V\xc3\xa1" "ci utca 1, Budapest\"");
        const core::PlacemarkRecord place = m_engine->LookUpPlacemark(internals::PointLatLng(47.1234567, 19.0402));
        QCOMPARE(place.address, QStringLiteral("V\u00e1ci utca 1, Budapest"));
        QCOMPARE(place.accuracy, 8);
        // The point goes out with four decimals, so 47.1234567 becomes 47.1235, and the built-in
        // key is sent because this engine was made without one.
        QCOMPARE(m_server.requestLines().last(),
                 "GET /maps/geo?hl=en&ll=47.1235,19.0402&output=csv&key="
                     + QByteArray(core::ProviderStrings::kDefaultMapsKey));
        const QStringList files = QDir(dir.path()).entryList(QDir::Files);
        // The placemark file is named from the query after hl= plus .plc, and the second look-up
        // below must be answered from it.
        QCOMPARE(files, QStringList{QStringLiteral("en&ll=47.1235,19.0402.plc")});
        QCOMPARE(m_engine->LookUpPlacemark(internals::PointLatLng(47.1234567, 19.0402)).address, place.address);
        QCOMPARE(m_server.requestCount("/maps/geo"), 1);
    }

    void geocoderFailures()
    {
        WorkingDir dir;
        // With a 500 from the geocoder, LookUpLatLng reports Unknow with (0, 0), the placemark
        // address is empty and no answer file is written.
        m_server.setFault(SimTileServer::Fault::Error500, "/maps/geo");
        core::GeoCoderStatusCode::Types got = core::GeoCoderStatusCode::G_GEO_SUCCESS;
        const internals::PointLatLng point = m_engine->LookUpLatLng(QStringLiteral("x"), got);
        QCOMPARE(got, core::GeoCoderStatusCode::Unknow);
        QCOMPARE(point, internals::PointLatLng(0, 0));
        QVERIFY(!point.IsEmpty());
        QCOMPARE(m_engine->LookUpPlacemark(internals::PointLatLng(1, 2)).address, QString());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
    }
};

QTEST_MAIN(TestMapUrls)
#include "tst_mapurls.moc"
