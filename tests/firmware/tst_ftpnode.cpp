// FILE_TRANSFER_PROTOCOL against node-mavlink, an independent MAVLink
// implementation: the FTP client's frames, as they left the station over TCP
// (masked), decode there with the right fields, and vehicle replies packed
// there are taken by the station's receive path and the FTP client.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "FileManager.h"
#include "LinkConstants.h"
#include "LinkTestSupport.h"
#include "MySerialPort.h"
#include "SimFtpServer.h"
#include "SimVehicle.h"
#include "Wiring.h"
#include "../dispatch/DispatchTestSupport.h"

namespace {
// Bound in milliseconds on every wait in this suite: for a signal, a reply, the FTP client going
// idle or a heartbeat round trip.
constexpr int kWait = 10000;
}

// Both tests share one vehicle and link that initTestCase opens, and each leaves the FTP client
// idle with a one-second ack timeout for the next.
class TestFtpNode : public QObject
{
    Q_OBJECT

    QString m_node;
    QTemporaryDir m_work;
    // Simulated vehicle the station is connected to; it records the messages and raw wire bytes it
    // received and hosts the FTP server.
    SimVehicle *m_sim = nullptr;
    // The station's serial-port singleton, fetched here and not owned by the test.
    MySerialPort *m_link = nullptr;

    FileManager *fm() const { return FileManager::instance(); }

    // Runs the crosscheck script under node, waiting up to two minutes. A timeout or non-zero exit
    // logs stderr and returns an empty document, whose array() is empty, so the callers' size
    // checks fail instead of reading garbage.
    QJsonDocument run(const QStringList &args)
    {
        QProcess p;
        p.start(m_node, QStringList {QStringLiteral(CROSSCHECK_SCRIPT)} + args);
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            qWarning() << "node failed:" << p.readAllStandardError();
            return {};
        }
        return QJsonDocument::fromJson(p.readAllStandardOutput());
    }

    // Barrier between steps: the FTP client must be idle, then one heartbeat must reach the
    // vehicle and one status text must come back, so every frame of the previous step has crossed
    // both ways before the next begins.
    void settle()
    {
        QTRY_COMPARE_WITH_TIMEOUT(fm()->operation(), int(FileManager::Idle), kWait);
        // Counted before writing, so a heartbeat already received cannot satisfy the wait.
        const int before = m_sim->receivedOf(MAVLINK_MSG_ID_HEARTBEAT).size();
        m_link->writeHeartbeat();
        QTRY_VERIFY_WITH_TIMEOUT(m_sim->receivedOf(MAVLINK_MSG_ID_HEARTBEAT).size() > before, kWait);
        // The spy exists before the text is sent, so a fast reply is not missed.
        QSignalSpy text(m_link, &MySerialPort::mavlinkStatusText);
        m_sim->sendStatusText(QStringLiteral("sync"));
        QVERIFY(text.wait(kWait));
    }

private slots:
    // Skips the whole suite when node or the node-mavlink package is missing, since both tests
    // need them.
    void initTestCase()
    {
        m_node = QStandardPaths::findExecutable(QStringLiteral("node"));
        if (m_node.isEmpty())
            QSKIP("node is not installed");
        if (!QFile::exists(QStringLiteral(NODE_MODULES_DIR "/node-mavlink/package.json")))
            QSKIP("node-mavlink is not installed (scripts/setup.d/node-mavlink.sh)");
        QVERIFY(linktest::enterWorkdir(m_work));
        installSubsystemHooks();
        // One INT8 parameter, so the parameter download started by opening the link has a definite
        // end to wait for.
        m_sim = dispatchtest::listeningVehicle(this, {{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8}});
        QVERIFY(m_sim);
        m_sim->setFolder(QStringLiteral("TESK"), {QStringLiteral("DTERRAIN")});
        m_link = MySerialPort::getInstance();
        // Spy made before openSerialPort so the success signal cannot fire unobserved.
        QSignalSpy done(m_link, &MySerialPort::paramDownloadSuccessfully);
        m_link->openSerialPort();
        QVERIFY(done.wait(kWait));
        settle();
        // Short ack timeout while the vehicle answers; the second test raises it and then puts
        // this value back.
        fm()->setAckTimeoutMs(1000);
    }

    // Listing, burst download, upload and folder creation: every FTP frame
    // the station wrote, read back by node-mavlink from the wire bytes.
    void framesPackedHereDecodeThere()
    {
        SimFtpServer *srv = m_sim->ftp();
        // A 600-byte remote file to download and a 300-byte local file to upload.
        QVERIFY(srv->putFile(QStringLiteral("TESK/a.bin"), QByteArray(600, 'x')));
        QTemporaryDir local;
        QFile up(local.filePath(QStringLiteral("up.dat")));
        QVERIFY(up.open(QIODevice::WriteOnly));
        up.write(QByteArray(300, 'y'));
        up.close();
        settle();
        // Cleared after a settle, so the recorded wire bytes and requests hold only the four
        // operations below.
        m_sim->clearReceived();
        srv->clearRequests();

        QSignalSpy complete(fm(), &FileManager::commandComplete);
        QSignalSpy listed(fm(), &FileManager::listCommandComplete);
        fm()->listDirectory(QStringLiteral("TESK"));
        QVERIFY(listed.wait(kWait));
        // Each operation is settled before the next, keeping the recorded requests and the decoded
        // frames in the same order.
        settle();
        QVERIFY(fm()->download(QStringLiteral("TESK/a.bin"), QDir(local.path())));
        QVERIFY(complete.wait(kWait));
        settle();
        QVERIFY(fm()->upload(QStringLiteral("TESK"), QFileInfo(up.fileName())));
        // Two completions in all: the download's and the upload's.
        QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 2, kWait);
        settle();
        fm()->createDirectory(QStringLiteral("TESK/NEW"));
        // createDirectory emits nothing waited on here; settle's idle check covers its end.
        settle();

        QByteArray wire = m_sim->wireBytes();
        // The wire bytes are XOR-masked; XOR with the same mask again restores plain MAVLink
        // frames for node.
        const char mask = char(LinkConstants::linkByteMask());
        for (char &c : wire)
            c = char(c ^ mask);
        QFile stream(local.filePath(QStringLiteral("wire.bin")));
        QVERIFY(stream.open(QIODevice::WriteOnly));
        stream.write(wire);
        stream.close();

        const QJsonArray decoded = run({QStringLiteral("ftp-decode"), stream.fileName()}).array();
        const QList<SimFtpServer::Request> sent = srv->requests();
        QVERIFY(sent.size() >= 10);
        // Frame i decoded by node and request i seen by the server are the same frame, so the
        // counts must match exactly.
        QCOMPARE(decoded.size(), sent.size());
        QSet<int> opcodes;
        for (int i = 0; i < decoded.size(); ++i) {
            const QJsonObject o = decoded.at(i).toObject();
            const QJsonObject fields = o.value("fields").toObject();
            const QJsonObject ftp = o.value("ftp").toObject();
            const SimFtpServer::Request &r = sent.at(i);
            QVERIFY(o.value("crcOk").toBool());
            QCOMPARE(o.value("version").toInt(), 2);
            // Message 110 is FILE_TRANSFER_PROTOCOL, sent as MAVLink 2 from system 255, component
            // 190, with all targets zero and the full 251-byte payload.
            QCOMPARE(o.value("msgid").toInt(), 110);
            QCOMPARE(o.value("sysid").toInt(), 255);
            QCOMPARE(o.value("compid").toInt(), 190);
            QCOMPARE(fields.value("targetNetwork").toInt(), 0);
            QCOMPARE(fields.value("targetSystem").toInt(), 0);
            QCOMPARE(fields.value("targetComponent").toInt(), 0);
            QCOMPARE(fields.value("payload").toArray().size(), 251);
            QCOMPARE(ftp.value("seq").toInt(), int(r.seq));
            QCOMPARE(ftp.value("session").toInt(), int(r.session));
            QCOMPARE(ftp.value("opcode").toInt(), int(r.opcode));
            QCOMPARE(ftp.value("size").toInt(), int(r.size));
            // JSON numbers are doubles, so the offset is read as one before the cast to keep its
            // full 32-bit value.
            QCOMPARE(qint64(ftp.value("offset").toDouble()), qint64(r.offset));
            QCOMPARE(QByteArray::fromHex(ftp.value("data").toString().toLatin1()), r.data);
            opcodes.insert(r.opcode);
        }
        // ResetSessions is required too, though none of the four calls above names it.
        for (int op : {SimFtpServer::ListDirectory, SimFtpServer::OpenFileRO, SimFtpServer::BurstReadFile,
                       SimFtpServer::CreateFile, SimFtpServer::WriteFile, SimFtpServer::CreateDirectory,
                       SimFtpServer::ResetSessions})
            QVERIFY2(opcodes.contains(op), qPrintable(QString::number(op)));
    }

    // Vehicle replies packed by node-mavlink: they parse here with the same
    // fields, and the listing reply and its end complete a listing.
    void framesPackedThereDecodeHere()
    {
        settle();
        SimFtpServer *srv = m_sim->ftp();
        srv->clearRequests();
        // Silent: the server records requests but answers none, so the only replies are the frames
        // node packs.
        srv->setSilent(true);
        fm()->setAckTimeoutMs(60000); // the replies come from node, not from the vehicle
        QSignalSpy listed(fm(), &FileManager::listCommandComplete);
        fm()->listDirectory(QStringLiteral("NODE"));
        QTRY_COMPARE_WITH_TIMEOUT(srv->requests().size(), 1, kWait);
        // node packs its replies against this request's sequence number.
        const uint16_t seq = srv->requests().first().seq;

        const QJsonArray frames = run({QStringLiteral("ftp-pack"), QString::number(seq)}).array();
        QCOMPARE(frames.size(), 3);
        for (const QJsonValue &v : frames) {
            const QJsonObject o = v.toObject();
            const QJsonObject ftp = o.value("ftp").toObject();
            const QByteArray bytes = QByteArray::fromHex(o.value("hex").toString().toLatin1());
            mavlink_message_t msg;
            mavlink_status_t st;
            // The channel status is reset for each frame, so a half-parsed earlier frame cannot
            // affect this one; each frame must yield exactly one message.
            mavlink_status_t *chan = mavlink_get_channel_status(MAVLINK_COMM_3);
            *chan = mavlink_status_t();
            int got = 0;
            for (char c : bytes)
                got += mavlink_parse_char(MAVLINK_COMM_3, uint8_t(c), &msg, &st);
            QCOMPARE(got, 1);
            QCOMPARE(int(msg.msgid), 110);
            QCOMPARE(int(msg.sysid), 1);
            mavlink_file_transfer_protocol_t f;
            mavlink_msg_file_transfer_protocol_decode(&msg, &f);
            QCOMPARE(int(f.target_system), o.value("targetSystem").toInt());
            QCOMPARE(int(f.target_component), o.value("targetComponent").toInt());
            FileManager::FtpRequest r;
            // Copying the payload onto FtpRequest means its field layout must match node's packing
            // byte for byte.
            std::memcpy(&r, f.payload, sizeof(r));
            QCOMPARE(int(r.seqNumber), ftp.value("seq").toInt());
            QCOMPARE(int(r.session), ftp.value("session").toInt());
            QCOMPARE(int(r.opcode), ftp.value("opcode").toInt());
            QCOMPARE(int(r.size), ftp.value("size").toInt());
            QCOMPARE(int(r.reqOpcode), ftp.value("reqOpcode").toInt());
            QCOMPARE(int(r.burstComplete), ftp.value("burstComplete").toInt());
            QCOMPARE(qint64(r.offset), qint64(ftp.value("offset").toDouble()));
            // Only the first size bytes of data are meaningful and compared.
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(r.data), r.size),
                     QByteArray::fromHex(ftp.value("data").toString().toLatin1()));
        }

        // The first two, written to the station as the vehicle: a page of
        // two entries, then (after the request for the next page) the end.
        m_sim->sendRaw(QByteArray::fromHex(frames.at(0).toObject().value("hex").toString().toLatin1()));
        // After the two-entry page the client asks for the next page at offset 2, the number of
        // entries it has.
        QTRY_COMPARE_WITH_TIMEOUT(srv->requests().size(), 2, kWait);
        QCOMPARE(srv->requests().at(1).offset, 2u);
        m_sim->sendRaw(QByteArray::fromHex(frames.at(1).toObject().value("hex").toString().toLatin1()));
        QVERIFY(listed.wait(kWait));
        srv->setSilent(false);
        fm()->setAckTimeoutMs(1000);
        // The page holds a 2048-byte file and a directory listed with size 0.
        QCOMPARE(fm()->getListEntries(), (QList<FileDetails> {{"terrain.dat", 2048}, {"DTERRAIN", 0}}));
        settle();
    }
};

// Runs the suite with a non-GUI application object.
QTEST_GUILESS_MAIN(TestFtpNode)
#include "tst_ftpnode.moc"
