// The port the suites point the station at when a server must not be there:
// every connection is refused, and no server of this or another process can
// take it while the suite runs (a simulated vehicle that did would take the
// station's upload or probe as its new peer and drop its own link).

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

#include "RefusingPort.h"

class TestRefusingPort : public QObject
{
    Q_OBJECT

private slots:
    void connectionsAreRefused()
    {
        const quint16 port = refusingTcpPort();
        QVERIFY(port != 0);
        QCOMPARE(refusingTcpPort(), port);
        for (int i = 0; i < 3; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            QVERIFY(!socket.waitForConnected(10000));
            QCOMPARE(socket.error(), QAbstractSocket::ConnectionRefusedError);
        }
    }

    void noServerTakesIt()
    {
        const quint16 port = refusingTcpPort();
        QVERIFY(port != 0);
        QTcpServer named;
        QVERIFY(!named.listen(QHostAddress::LocalHost, port));
        // Servers asking for any free port, as the simulated vehicles do:
        // none is given this one.
        std::vector<std::unique_ptr<QTcpServer>> servers;
        for (int i = 0; i < 300; ++i) {
            servers.push_back(std::make_unique<QTcpServer>());
            QVERIFY(servers.back()->listen(QHostAddress::LocalHost, 0));
            QVERIFY(servers.back()->serverPort() != port);
            // Given back at once, as a closed server's port is.
            if (i % 2 == 1)
                servers.back()->close();
        }
    }
};

QTEST_GUILESS_MAIN(TestRefusingPort)
#include "tst_refusingport.moc"
