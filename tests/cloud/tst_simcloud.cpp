// The simulated cloud itself, as the later cloud suites lean on it: what it
// records of a request (decoded query, headers as sent, multipart parts in
// order, a chunked body), several requests on one kept-alive connection,
// queued replies, and the faults. Peers: Qt's HTTP client and a raw socket.

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>

#include "SimCloud.h"

namespace {
// Upper bound in milliseconds for every wait in this suite, both the polling loops in exchange and
// the QTRY timeouts. A server that never answers makes a test fail after this long instead of
// hanging it.
constexpr int kWait = 10000;

// Sends raw bytes and reads until the expected number of replies came. The
// server shares this thread, so the waits run the event loop.
QByteArray exchange(quint16 port, const QByteArray &bytes, int replies)
{
    // The socket lives on the stack and closes when the function returns, so each call is one
    // connection. Requests concatenated into one write therefore share that connection. Connecting
    // and reading share one clock, so the whole exchange is bounded by kWait, not twice that.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    // qWait runs the event loop, which is what lets the in-thread server accept the connection. If
    // the connect never succeeds, the loop gives up at kWait and the write below goes nowhere.
    while (socket.state() != QAbstractSocket::ConnectedState && clock.elapsed() < kWait)
        QTest::qWait(10);
    socket.write(bytes);
    // Replies are counted by occurrences of the status-line prefix in everything read so far. With
    // replies = 2, the loop ends as soon as a second "HTTP/1.1 " arrives. On timeout the bytes
    // gathered so far are returned, so a missing reply shows up as a failed comparison in the
    // caller.
    while (got.count("HTTP/1.1 ") < replies && clock.elapsed() < kWait) {
        QTest::qWait(10);
        got += socket.readAll();
    }
    return got;
}
} // namespace

// One SimCloud serves every test function. init restarts it and empties its script and its log
// before each one.
class TestSimCloud : public QObject
{
    Q_OBJECT

private:
    SimCloud m_cloud;

private slots:
    // Runs before each test function and each data row. stop then start gives a fresh listener,
    // and the two clears drop scripted replies and recorded requests, so nothing from an earlier
    // test is served or counted. Each test reads port() after this rather than keeping it.
    void init()
    {
        m_cloud.stop();
        QVERIFY(m_cloud.start());
        m_cloud.clearReplies();
        m_cloud.clearRequests();
    }

    // Posts a two-part form and checks that the server records the parts in sending order, with
    // name, file name, content type and exact bytes.
    void multipartPartsInOrder()
    {
        m_cloud.setReply("POST", "/Marovine/oem/trackingFile", SimCloud::Reply::json(200, "{}"));
        // The multipart is on the heap because it must outlive the upload. It is parented to the
        // reply below, so deleting the reply at the end frees it too.
        auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart first;
        first.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"droneId\""));
        first.setBody("D-1");
        QHttpPart file;
        file.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"file\"; filename=\"D-1_DroneParam.json\""));
        file.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        // The file body holds a line starting with two dashes and ends in CRLF, like a boundary
        // line. A parser that split on any dash line, or trimmed line ends, would record different
        // data than was sent.
        file.setBody(QByteArray("{\"a\":1}\r\n--not-a-boundary\r\n", 30));
        multi->append(first);
        multi->append(file);
        QNetworkAccessManager manager;
        QNetworkReply *reply = manager.post(
            QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/Marovine/oem/trackingFile").arg(m_cloud.port()))), multi);
        multi->setParent(reply);
        // QTRY polls while running the event loop. Without that the server, on this same thread,
        // would never see the request.
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), kWait);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        // init cleared the log, so the first recorded request is this post.
        const SimCloud::Request r = m_cloud.requests().first();
        QCOMPARE(r.parts.size(), 2);
        QCOMPARE(r.parts.at(0).name, QByteArray("droneId"));
        QCOMPARE(r.parts.at(0).data, QByteArray("D-1"));
        QCOMPARE(r.parts.at(1).name, QByteArray("file"));
        QCOMPARE(r.parts.at(1).fileName, QByteArray("D-1_DroneParam.json"));
        QCOMPARE(r.parts.at(1).contentType, QByteArray("application/json"));
        QCOMPARE(r.parts.at(1).data, QByteArray("{\"a\":1}\r\n--not-a-boundary\r\n", 30));
        delete reply;
    }

    // Checks two things: a chunked request body is decoded, and a second request on the same
    // kept-alive connection is parsed after it. Two queued replies for one method and path are
    // handed out in order: 400 first, then 200.
    void chunkedRequestAndKeepAlive()
    {
        m_cloud.queueReply("POST", "/verifyOTP", SimCloud::Reply::json(400, "{\"n\":1}"));
        m_cloud.queueReply("POST", "/verifyOTP", SimCloud::Reply::json(200, "{\"n\":2}"));
        // Chunk sizes are hex: 4, 6 (whose ";ext=1" extension must be ignored) and 1. Joined, that
        // is 4 + 6 + 1 = 11 bytes, {"otp":"1"}. The Authorization line has two spaces after the
        // colon, and the test expects one of them and the trailing space kept, so the value is not
        // trimmed.
        const QByteArray chunked = "POST /verifyOTP HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n"
                                   "Authorization:  Bearer \r\n\r\n"
                                   "4\r\n{\"ot\r\n6;ext=1\r\np\":\"1\"\r\n1\r\n}\r\n0\r\n\r\n";
        // The query covers three decoding cases: "%20" becomes a space, "%26" becomes a literal
        // "&" rather than a separator, and "z=" gives an empty value. The path is recorded without
        // the query.
        const QByteArray plain = "POST /verifyOTP?x=a%20b&y=%26&z= HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}";
        // Both requests go out in one write, so the server must consume the chunked body exactly
        // up to its zero-size chunk and empty trailer before the plain request parses.
        const QByteArray replies = exchange(m_cloud.port(), chunked + plain, 2);
        QCOMPARE(replies.count("HTTP/1.1 400"), 1);
        QCOMPARE(replies.count("HTTP/1.1 200"), 1);
        QVERIFY(replies.indexOf("HTTP/1.1 400") < replies.indexOf("HTTP/1.1 200"));
        const QList<SimCloud::Request> seen = m_cloud.requests();
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.at(0).body, QByteArray("{\"otp\":\"1\"}"));
        // Lookup by the lower-case name works against the header sent as "Authorization", so
        // header names match without regard to case.
        QCOMPARE(seen.at(0).header("authorization"), QByteArray(" Bearer "));
        QCOMPARE(seen.at(1).body, QByteArray("{}"));
        QCOMPARE(seen.at(1).queryValue(QStringLiteral("x")), QStringLiteral("a b"));
        QCOMPARE(seen.at(1).queryValue(QStringLiteral("y")), QStringLiteral("&"));
        QCOMPARE(seen.at(1).queryValue(QStringLiteral("z")), QString());
        // After this, a further exchange on a new connection still gets 200, because once the
        // queue is down to its last reply that reply keeps being served.
        QCOMPARE(seen.at(1).path, QByteArray("/verifyOTP"));
        // The last queued reply stays.
        QVERIFY(exchange(m_cloud.port(), plain, 1).startsWith("HTTP/1.1 200"));
    }

    // Fault and error are carried as int columns and cast back to their enums in the test
    // function.
    void chunkedReplyAndFaults_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("error");
        // The reply goes out in chunks, and Qt's client must reassemble all 16 bytes with no
        // error.
        QTest::newRow("chunked reply") << int(SimCloud::Fault::None) << true << QByteArray("0123456789abcdef")
                                       << int(QNetworkReply::NoError);
        // Close makes the server drop the connection without answering. The client reports
        // RemoteHostClosedError and reads an empty body.
        QTest::newRow("closed") << int(SimCloud::Fault::Close) << false << QByteArray()
                                << int(QNetworkReply::RemoteHostClosedError);
    }

    void chunkedReplyAndFaults()
    {
        QFETCH(int, fault);
        QFETCH(bool, chunked);
        QFETCH(QByteArray, body);
        QFETCH(int, error);
        // text() builds the reply, then the chunked and fault fields are overridden per row.
        SimCloud::Reply reply = SimCloud::Reply::text(200, body);
        reply.chunked = chunked;
        reply.fault = SimCloud::Fault(fault);
        m_cloud.setReply("GET", "/timerOTP", reply);
        QNetworkAccessManager manager;
        QNetworkReply *r = manager.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/timerOTP").arg(m_cloud.port()))));
        QTRY_VERIFY_WITH_TIMEOUT(r->isFinished(), kWait);
        QCOMPARE(int(r->error()), error);
        QCOMPARE(r->readAll(), body);
        delete r;
    }

    void silentKeepsTheClientWaiting()
    {
        // Silent records the request but never answers it.
        m_cloud.setReply("GET", "/userOTP", SimCloud::Reply::failing(SimCloud::Fault::Silent));
        QNetworkAccessManager manager;
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/userOTP").arg(m_cloud.port())));
        // Qt aborts the transfer after 300 ms without progress, which the reply reports as
        // OperationCanceledError. The request count of 1 below shows the request did arrive.
        request.setTransferTimeout(300);
        QNetworkReply *r = manager.get(request);
        QTRY_VERIFY_WITH_TIMEOUT(r->isFinished(), kWait);
        QCOMPARE(m_cloud.requests().size(), 1);
        QCOMPARE(r->error(), QNetworkReply::OperationCanceledError);
        delete r;
    }

    void unscriptedIs404()
    {
        // After init cleared the script, a path with no reply gets 404.
        QVERIFY(exchange(m_cloud.port(), "GET /nowhere HTTP/1.1\r\nHost: x\r\n\r\n", 1).startsWith("HTTP/1.1 404"));
    }
};

// Runs under a QCoreApplication without a GUI. The event loop it provides is all the sockets need.
QTEST_GUILESS_MAIN(TestSimCloud)
#include "tst_simcloud.moc"
