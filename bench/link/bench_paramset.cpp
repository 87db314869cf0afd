// Cost of one parameter write: PARAM_SET packed by MavlinkAdapter, masked and
// written by the link manager, with no link open and over TCP to a local sink.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "MavlinkAdapter.h"
#include "MySerialPort.h"

namespace {

// Closes the link manager's port before the loop, so each sendParamSet call runs with no link
// open. The value grows by 0.001 on each pass, so no two writes in a row carry the same value.
void BM_ParamSetNoLink(benchmark::State &state)
{
    MavlinkAdapter *adapter = MavlinkAdapter::getInstance();
    MySerialPort::getInstance()->closeSerialPort(0);
    const QString name = QStringLiteral("RATE_RLL_P");
    float v = 0.1f;
    for (auto _ : state) {
        adapter->sendParamSet(name, v, 9);
        v += 0.001f;
    }
    // One PARAM_SET per iteration, so the items-processed rate is reported as writes per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParamSetNoLink);

void BM_ParamSetOverTcp(benchmark::State &state)
{
    // Port 0 lets the system pick a free loopback port, which is then passed to the link. The
    // connection handler keeps the accepted socket and counts every byte it reads.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    QTcpSocket *peer = nullptr;
    qint64 received = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        peer = server.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, [&] { received += peer->readAll().size(); });
    });
    MySerialPort *link = MySerialPort::getInstance();
    link->setTimeUnitMs(1000000);
    link->setInterFace(MySerialPort::TcpKind);
    link->setHostAddr(QStringLiteral("127.0.0.1"));
    link->setHostPort(server.serverPort());
    link->openSerialPort();
    QElapsedTimer t;
    t.start();
    // Events are processed in 10 ms slices for up to 5 s until the server has accepted the link's
    // connection. Without a peer, the run is skipped.
    while (!peer && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!peer) {
        state.SkipWithError("no connection");
        return;
    }
    MavlinkAdapter *adapter = MavlinkAdapter::getInstance();
    const QString name = QStringLiteral("RATE_RLL_P");
    float v = 0.1f;
    int n = 0;
    for (auto _ : state) {
        adapter->sendParamSet(name, v, 9);
        v += 0.001f;
        // Every 256 writes, pending events are processed so the bytes written so far can move over
        // the loopback and the server's readyRead handler can drain them.
        if (++n % 256 == 0)
            QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations());
    link->closeSerialPort(0);
}
BENCHMARK(BM_ParamSetOverTcp);

} // namespace

int main(int argc, char **argv)
{
    // The application object is needed for the sockets and for event processing. The current
    // folder is moved to a temporary one, so any file written relative to it is removed when the
    // folder goes.
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
