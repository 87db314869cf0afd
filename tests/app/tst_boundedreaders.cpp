// A scan of the station's own source: every place that sends an HTTP request
// reads its answer through the bounded reader (PlainBody.h): the request is
// asked unpacked, and its reply is bounded (boundReply) or, for a reader that
// streams and counts its own bytes, its head is judged (packedBodyProblem).
// The scanner is first shown a small reader of each kind, so a rule that
// stopped seeing readers would fail here too.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

// Why the text's readers are not all bounded; empty when they are.
QString unboundedReaders(const QString &text)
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
        QVERIFY(readers >= 5);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

QTEST_APPLESS_MAIN(TestBoundedReaders)
#include "tst_boundedreaders.moc"
