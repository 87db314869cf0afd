// A scan of the station's own source: every place that sends an HTTP request
// reads its answer through the bounded reader (PlainBody.h): the request is
// asked unpacked, and its reply is bounded (boundReply) or, for a reader that
// streams and counts its own bytes, its head is judged (packedBodyProblem).
// The scanner is first shown a small reader of each kind, so a rule that
// stopped seeing readers would fail here too.
//
// The same scan finds every wait on the outside world that runs a nested
// event loop, and every HTTP request: each is bounded by a time limit in
// its own file, and each nested wait is one the suites walk (no answer, a
// late answer, a refused answer, a signal meanwhile), named in the table
// below with the suite that walks it. A new wait fails here until it is
// bounded and walked.

#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

// How many HTTP requests the text sends through a network access manager.
int requestCount(const QString &text)
{
    // The names a network access manager goes by in this file.
    QStringList managers;
    static const QRegularExpression declared(
        QStringLiteral("QNetworkAccessManager\\s*\\*?\\s*(\\w+)\\s*[;=({]"));
    static const QRegularExpression made(QStringLiteral("(\\w+)\\s*(?:=|\\()\\s*new\\s+QNetworkAccessManager"));
    for (const QRegularExpression *re : {&declared, &made}) {
        auto it = re->globalMatch(text);
        while (it.hasNext())
            managers << it.next().captured(1);
    }
    managers.removeDuplicates();
    managers.removeAll(QStringLiteral("new"));
    int requests = 0;
    for (const QString &name : qAsConst(managers)) {
        const QRegularExpression call(QStringLiteral("\\b%1\\s*(?:->|\\.)\\s*(?:get|post|put|head|sendCustomRequest|"
                                                     "deleteResource)\\s*\\(")
                                          .arg(QRegularExpression::escape(name)));
        requests += int(text.count(call));
    }
    return requests;
}

// Why the text's readers are not all bounded; empty when they are.
QString unboundedReaders(const QString &text)
{
    const int requests = requestCount(text);
    if (requests == 0)
        return QString();
    // A request may be built by one helper of the file (the cloud's): the
    // file asks unpacked and bounds or judges what comes back.
    QStringList why;
    if (!text.contains(QRegularExpression(QStringLiteral("\\baskPlainBody\\s*\\("))))
        why << QStringLiteral("%1 request(s), none asked unpacked (askPlainBody)").arg(requests);
    if (!text.contains(QRegularExpression(QStringLiteral("\\b(?:boundReply|packedBodyProblem)\\s*\\("))))
        why << QStringLiteral("%1 request(s), no answer bounded (boundReply) or judged (packedBodyProblem)")
                   .arg(requests);
    return why.join(QStringLiteral("; "));
}

// Whether the text bounds its waits in time: a timer started for the wait,
// or a transfer limit on the request.
bool boundedInTime(const QString &text)
{
    static const QRegularExpression timer(QStringLiteral("\\bsingleShot\\s*\\(|\\.start\\s*\\([^;]*(?:Ms|[Ll]imit|[Tt]imeout)|"
                                                         "setTransferTimeout\\s*\\("));
    return text.contains(timer);
}

// Every file that sends HTTP requests and the walk of those requests (no
// answer, a late answer, refused, cut; SIGTERM during the wait or none),
// named as "suite: test". A file that sends requests and is not here fails
// the scan: a new way to send a request is walked before it lands.
const QHash<QString, QString> &walkedRequests()
{
    static const QHash<QString, QString> requests {
        {QStringLiteral("app/NetConnectivity.cpp"), QStringLiteral("tst_packedreplies: requestWalk")},
        {QStringLiteral("map/core/HttpFetch.cpp"), QStringLiteral("tst_packedreplies: requestWalk")},
        {QStringLiteral("cloud/CloudRequest.cpp"), QStringLiteral("tst_packedreplies: requestWalk")},
        {QStringLiteral("firmware/FileDownloads.cpp"), QStringLiteral("tst_packedreplies: requestWalk")},
        {QStringLiteral("cloud/InstallerLauncher.cpp"), QStringLiteral("tst_packedreplies: requestWalk")},
        // Its tracking-file download in the walk; its uploads (a nested wait
        // that needs a sign-in) against the simulated cloud in tst_gcslogs.
        {QStringLiteral("cloud/GCSLogs.cpp"), QStringLiteral("tst_packedreplies: requestWalk; tst_gcslogs")},
    };
    return requests;
}

// The nested waits on the outside world and the suite that walks each.
const QHash<QString, QString> &walkedWaits()
{
    static const QHash<QString, QString> waits {
        {QStringLiteral("app/NetConnectivity.cpp"), QStringLiteral("tst_netconnectivity")},
        {QStringLiteral("cloud/GCSLogs.cpp"), QStringLiteral("tst_gcslogs")},
        {QStringLiteral("cloud/SkyholdLoginSecrets.cpp"), QStringLiteral("tst_keyringwait")},
        {QStringLiteral("map/core/HttpFetch.cpp"), QStringLiteral("tst_packedreplies")},
        {QStringLiteral("payload/CameraSource.cpp"), QStringLiteral("tst_videostreaming")},
    };
    return waits;
}

} // namespace

class TestBoundedReaders : public QObject
{
    Q_OBJECT

private slots:
    void scannerSeesReaders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bounded");
        QTest::newRow("plain get, unbounded")
            << "QNetworkAccessManager manager;\nQNetworkReply *r = manager.get(QNetworkRequest(url));" << false;
        QTest::newRow("member post, asked plain only")
            << "m_net = new QNetworkAccessManager(this);\naskPlainBody(req);\nm_reply = m_net->post(req, body);"
            << false;
        QTest::newRow("bounded get")
            << "QNetworkAccessManager manager;\naskPlainBody(request);\nQNetworkReply *reply = manager.get(request);\n"
               "boundReply(reply, kMax, what);"
            << true;
        QTest::newRow("streamed get judged")
            << "QNetworkAccessManager *m_network;\naskPlainBody(request);\nreply = m_network->get(request);\n"
               "const QString packed = packedBodyProblem(reply);"
            << true;
        QTest::newRow("no request") << "QNetworkAccessManager::finished" << true;
    }
    void scannerSeesReaders()
    {
        QFETCH(QString, text);
        QFETCH(bool, bounded);
        QCOMPARE(unboundedReaders(text).isEmpty(), bounded);
    }

    void everyReaderIsBounded()
    {
        const QString root = QStringLiteral(SKYHOLD_SOURCE_DIR "/src");
        QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        QStringList faults;
        int readers = 0;
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            const QString text = QString::fromUtf8(file.readAll());
            if (text.contains(QLatin1String("QNetworkAccessManager")))
                ++readers;
            const QString why = unboundedReaders(text);
            if (!why.isEmpty())
                faults << path.mid(root.size() + 1) + QStringLiteral(": ") + why;
        }
        // The scan found the station's readers at all (cloud, probe, tiles,
        // firmware, installer).
        QVERIFY(!faults.isEmpty() || readers > 0);
        QVERIFY(readers >= 5);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
    // Every nested wait and every request is bounded in time, every nested
    // wait is one the suites walk, and every file that sends requests is one
    // the request walk covers.
    void everyOutsideWaitIsBoundedAndWalked()
    {
        const QString root = QStringLiteral(SKYHOLD_SOURCE_DIR "/src");
        QDirIterator it(root, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
        QStringList faults;
        QSet<QString> found;
        QSet<QString> sending;
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = path.mid(root.size() + 1);
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            const QString text = QString::fromUtf8(file.readAll());
            const bool nestedWait = text.contains(QRegularExpression(QStringLiteral("\\bQEventLoop\\s+\\w+\\s*;")));
            const bool requests = requestCount(text) > 0;
            if (nestedWait) {
                found.insert(name);
                if (!walkedWaits().contains(name))
                    faults << name + QStringLiteral(": a nested wait no suite walks (add it to the table with its suite)");
            }
            if (requests) {
                sending.insert(name);
                if (!walkedRequests().contains(name))
                    faults << name + QStringLiteral(": sends HTTP requests no walk covers (add them to the request walk)");
            }
            if ((nestedWait || requests) && !boundedInTime(text))
                faults << name + QStringLiteral(": a wait without a time limit");
        }
        for (auto w = walkedWaits().begin(); w != walkedWaits().end(); ++w) {
            if (!found.contains(w.key()))
                faults << w.key() + QStringLiteral(": in the table, but no nested wait is there any more");
        }
        for (auto w = walkedRequests().begin(); w != walkedRequests().end(); ++w) {
            if (!sending.contains(w.key()))
                faults << w.key() + QStringLiteral(": in the request walk's table, but it sends no request any more");
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

QTEST_APPLESS_MAIN(TestBoundedReaders)
#include "tst_boundedreaders.moc"
