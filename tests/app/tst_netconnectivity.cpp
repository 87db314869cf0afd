// The internet probe against an HTTP server of our own on 127.0.0.1: a body
// or an error page counts as reachable, silence within the (shortened) limit
// and a refused port do not, the flag follows every probe, the constructor
// probes once, and the probe page comes from the settings file, checked.

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include "RefusingPort.h"
#include "HttpServer.h"
#include "PackedZeros.h"
#include "NetConnectivity.h"
#include "SettingsHandler.h"

namespace {
constexpr int kLimitMs = 400;

enum Answer { Body, ErrorPage, EmptyErrorPage, Silence, Refused, Packed, Bomb, Endless };

void writeProbeSetting(const QJsonValue &value)
{
    QJsonArray array;
    if (!value.isUndefined())
        array.append(QJsonObject {{QString::fromLatin1(NetConnectivity::kProbeUrlKey), value}});
    QVERIFY(SettingsHandler::writeSettingsArray(array));
}

// A port on 127.0.0.1 that nobody listens on.
quint16 closedPort()
{
    return refusingTcpPort();
}
} // namespace

class TestNetConnectivity : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    HttpServer m_server;

    void pointAt(const QString &url) { writeProbeSetting(url); }

    // Leaves the flag at the given value, through a probe of its own.
    void forceFlag(bool value)
    {
        if (value) {
            m_server.setReply("/up", HttpServer::Reply {200, {}, {}, "up"});
            pointAt(m_server.baseUrl() + QStringLiteral("/up"));
        } else {
            pointAt(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort()));
        }
        QCOMPARE(NetConnectivity::getInstance()->checkConnectivity(), value);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QDir::setCurrent(m_dir.path());
        QVERIFY(m_server.start());
        NetConnectivity::setTimeLimitMs(kLimitMs);
        m_server.setReply("/first", HttpServer::Reply {200, {}, {}, "<html>first</html>"});
        pointAt(m_server.baseUrl() + QStringLiteral("/first"));
    }

    // The first use probes at once, from the constructor.
    void constructorProbes()
    {
        NetConnectivity *probe = NetConnectivity::getInstance();
        QVERIFY(probe->getNetworkAvailableFlag());
        QCOMPARE(m_server.requestCount("/first"), 1);
    }

    void answers_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("a body") << int(Body) << true;
        QTest::newRow("an error page") << int(ErrorPage) << true;
        QTest::newRow("an error without a body") << int(EmptyErrorPage) << false;
        QTest::newRow("silence") << int(Silence) << false;
        QTest::newRow("refused port") << int(Refused) << false;
        // Read through the bounded reader: a body it refused is not taken.
        QTest::newRow("packed although asked plain") << int(Packed) << false;
        // A megabyte on the line that inflates to a gibibyte: refused at its
        // head, nothing inflated (bench_packedreplies has its memory).
        QTest::newRow("gzip bomb") << int(Bomb) << false;
        QTest::newRow("endless body") << int(Endless) << false;
    }

    void answers()
    {
        QFETCH(int, answer);
        QFETCH(bool, reachable);
        forceFlag(!reachable);
        HttpServer::Reply reply;
        switch (answer) {
        case Body: reply.body = "<html>hello</html>"; break;
        case ErrorPage: reply.status = 503; reply.body = "<html>Service Unavailable</html>"; break;
        case EmptyErrorPage: reply.status = 500; break;
        case Silence: reply.held = true; reply.body = "late"; break;
        case Packed:
            reply.headers = {{"Content-Encoding", "gzip"}};
            reply.body = packedZeros(64 * 1024 * 1024, 31);
            break;
        case Bomb:
            reply.headers = {{"Content-Encoding", "gzip"}};
            reply.body = packedZeros(1024ll * 1024 * 1024, 31);
            QVERIFY(reply.body.size() < 2 * 1024 * 1024);
            break;
        case Endless: reply.body = QByteArray(64 * 1024, 'x'); reply.endless = true; break;
        default: break;
        }
        m_server.setReply("/probe", reply);
        m_server.clearRequests();
        if (answer == Refused)
            pointAt(QStringLiteral("http://127.0.0.1:%1/probe").arg(closedPort()));
        else
            pointAt(m_server.baseUrl() + QStringLiteral("/probe"));

        NetConnectivity *probe = NetConnectivity::getInstance();
        QCOMPARE(probe->checkConnectivity(), reachable);
        QCOMPARE(probe->getNetworkAvailableFlag(), reachable);
        // A probe that did not count says why.
        QVERIFY2(probe->lastProblem().isEmpty() == reachable, qPrintable(probe->lastProblem()));
        if (answer != Refused) {
            QCOMPARE(m_server.requestCount("/probe"), 1);
            QCOMPARE(m_server.requests().constLast().header("Accept-Encoding"), QByteArray("identity"));
        }
        m_server.releaseHeld();
    }

    void probePage_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<QString>("url");
        const QString fallback = QString::fromLatin1(NetConnectivity::kDefaultProbeUrl);
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << fallback;
        QTest::newRow("https page") << QJsonValue("https://example.org/generate_204")
                                    << "https://example.org/generate_204";
        QTest::newRow("http with port") << QJsonValue("http://127.0.0.1:8080/x") << "http://127.0.0.1:8080/x";
        QTest::newRow("other scheme") << QJsonValue("ftp://example.org/") << fallback;
        QTest::newRow("no host") << QJsonValue("https://") << fallback;
        QTest::newRow("not an address") << QJsonValue("example.org") << fallback;
        QTest::newRow("a number") << QJsonValue(80) << fallback;
    }

    void probePage()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(QString, url);
        writeProbeSetting(stored);
        QCOMPARE(NetConnectivity::probeUrl().toString(), url);
    }

    void defaultIsHttps()
    {
        QCOMPARE(QUrl(QString::fromLatin1(NetConnectivity::kDefaultProbeUrl)).scheme(),
                 QStringLiteral("https"));
        QCOMPARE(NetConnectivity::kDefaultTimeLimitMs, 3000);
    }
};

QTEST_GUILESS_MAIN(TestNetConnectivity)
#include "tst_netconnectivity.moc"
