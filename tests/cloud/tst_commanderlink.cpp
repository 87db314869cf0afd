// The command channel against the simulated vehicle over TCP, with the
// vehicle's side scripted (SimCommander): the start-of-link exchange and the
// drone registry, drone-id replies from the vehicle and from elsewhere, the
// reply codes, log and boot-log signatures in chunks, the public key in
// blocks, and what a second connection starts with; the one drone id each
// link's notification rows carry, whether the board's banner or the vehicle's
// reply named it first.

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "ChannelTestSupport.h"
#include "DroneDetailsHelper.h"
#include "FlightNotifications.h"
#include "HandleMavlinkResponse.h"
#include "IdentityGate.h"
#include "SimCommander.h"
#include "SimVehicle.h"
#include "StoredNotifications.h"
#include "TESK_COMMANDER.h"
#include "VehicleTypeManager.h"
#include "Wiring.h"

using channeltest::kWait;

namespace {

QByteArray registryFile()
{
    // magic, 2 entries: AB12 "Alpha", D1 "" (UTF-16BE strings).
    QByteArray b = QByteArray::fromHex("a0b0c0d0" "00000002");
    for (const char *s : {"AB12", "Alpha", "D1", ""}) {
        const QByteArray t(s);
        const quint32 n = quint32(t.size() * 2);
        b.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
        for (char c : t)
            b.append('\0').append(c);
    }
    return b;
}

SimCommander::Command reply(int word, const QByteArray &data = {}, quint64 dataLen = 0,
                            quint64 totalLen = 0, quint64 chunk = 0, int flag = 0)
{
    SimCommander::Command c;
    c.word = uint16_t(word);
    c.data = data;
    c.dataLen = dataLen;
    c.totalLen = totalLen;
    c.chunk = chunk;
    c.flag = uint8_t(flag);
    return c;
}
} // namespace

Q_DECLARE_METATYPE(SimCommander::Command)

class TestCommanderLink : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    SimVehicle *m_sim = nullptr;
    SimCommander *m_commander = nullptr;
    MySerialPort *m_link = nullptr;
    TESK_COMMANDER *m_channel = nullptr;
    QStringList m_signals; // every signal of the channel, as "name:arguments"

    void record()
    {
        TESK_COMMANDER *t = m_channel;
        auto add = [this](const QString &s) { m_signals.append(s); };
        connect(t, &TESK_COMMANDER::droneIdReceived, this, [add](QString a) { add("droneIdReceived:" + a); });
        connect(t, &TESK_COMMANDER::publicKeyReceived, this, [add](QString a) { add("publicKeyReceived:" + a); });
        connect(t, &TESK_COMMANDER::isPubKepresentReceived, this, [add](QString a) { add("isPubKepresentReceived:" + a); });
        connect(t, &TESK_COMMANDER::isPriKepresentReceived, this, [add](QString a) { add("isPriKepresentReceived:" + a); });
        connect(t, &TESK_COMMANDER::sinatureReceived, this,
                [add](QString a, int id) { add(QStringLiteral("sinatureReceived:%1:%2").arg(a).arg(id)); });
        connect(t, &TESK_COMMANDER::bootLogsinatureReceived, this,
                [add](QString a, int id) { add(QStringLiteral("bootLogsinatureReceived:%1:%2").arg(a).arg(id)); });
        connect(t, &TESK_COMMANDER::paramResponseReceived, this,
                [add](QString a, bool ok) {
                    add(QStringLiteral("paramResponseReceived:%1:%2").arg(a, ok ? "true" : "false"));
                });
        connect(t, &TESK_COMMANDER::privateKeyReceived, this, [add](QString a) { add("privateKeyReceived:" + a); });
    }

    void settle() { channeltest::settle(m_sim); }

    // The channel's signals but the vehicle's answers to the identity
    // questions asked before each request (its own drone id, told again):
    // those are the identity suites' to count. An answer naming another id
    // stays in.
    QStringList requestSignals() const
    {
        const QString own = QStringLiteral("droneIdReceived:") + QString::fromLatin1(m_commander->droneId());
        QStringList out;
        for (const QString &s : m_signals)
            if (s != own)
                out.append(s);
        return out;
    }

    QList<mavlink_message_t> keyMessages()
    {
        QList<mavlink_message_t> messages;
        for (const QByteArray &frame : m_commander->publicKeyFrames())
            messages.append(SimCommander::parse(frame));
        return messages;
    }

    static QByteArray publicKeyOnDisk()
    {
        QFile f(TESK_COMMANDER::publicKeyFileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        QFile registry(DroneDetailsHelper::registryFileName());
        QVERIFY(registry.open(QIODevice::WriteOnly));
        QVERIFY(registry.write(registryFile()) > 0);
        registry.close();

        installSubsystemHooks();
        m_sim = channeltest::makeVehicle(this, {{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8}});
        QVERIFY(m_sim);
        m_commander = new SimCommander(m_sim, 1, 1, this);
        m_link = MySerialPort::getInstance();
        m_channel = TESK_COMMANDER::instance();
        record();
    }

    void init()
    {
        m_commander->setReplySystem(1);
        m_commander->setDroneId("AB12");
        m_commander->setSignature(QByteArray());
        for (uint16_t word : {0, 2, 515, 522, 526})
            m_commander->setSilent(word, false);
        if (m_link->isSerialPortOpen())
            settle();
        m_commander->clear();
        m_signals.clear();
    }

    // The composition root hands the channel its notification store.
    void notificationStoreFromTheHook()
    {
        QCOMPARE(m_channel->notificationStore(), static_cast<QObject *>(FlightNotifications::instance()));
    }

    // Word 0, then 526. The checksums read "NA" until the vehicle answers;
    // the drone id makes its registry entry current.
    void startOfLink()
    {
        QByteArray checksums;
        for (int i = 0; i < 64; ++i)
            checksums.append(char(0xC0 + (i % 64)));
        m_commander->setChecksums(checksums);
        m_commander->setSilent(526, true);
        m_link->closeSerialPort(0);
        QSignalSpy ids(m_channel, &TESK_COMMANDER::droneIdReceived);
        QVERIFY(channeltest::openAndDownload());
        QTRY_VERIFY_WITH_TIMEOUT(m_commander->words().size() >= 2, kWait);
        QCOMPARE(m_commander->words().mid(0, 2), (QList<uint16_t> {0, 526}));
        const SimCommander::Command request = m_commander->commands().at(1);
        QCOMPARE(request.totalLen, quint64(64));
        QCOMPARE(request.chunk, quint64(2));

        QVERIFY(ids.count() == 1 || ids.wait(kWait));
        QCOMPARE(ids.first().at(0).toString(), QStringLiteral("AB12"));
        QCOMPARE(m_link->retrieveDroneId(), QStringLiteral("AB12"));
        QCOMPARE(DroneDetailsHelper::instance()->currentDroneId(), QStringLiteral("AB12"));
        QCOMPARE(DroneDetailsHelper::instance()->getCurrentDroneName(), QStringLiteral("Alpha"));

        settle();
        QCOMPARE(m_link->getFirmwareCodeChecksum(), QStringLiteral("NA"));
        QCOMPARE(m_link->getFirmwareDataChecksum(), QStringLiteral("NA"));
        m_commander->sendChecksums();
        QTRY_VERIFY_WITH_TIMEOUT(m_link->getFirmwareCodeChecksum() != QLatin1String("NA"), kWait);
        QCOMPARE(m_link->getFirmwareCodeChecksum(), QString::fromLatin1(checksums.left(32).toHex()));
        QCOMPARE(m_link->getFirmwareDataChecksum(), QString::fromLatin1(checksums.mid(32).toHex()));
    }

    void droneIdReplies_data()
    {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<int>("system");
        QTest::addColumn<QString>("learnedBefore"); // "" (set outright: nothing learned), "banner", "reply"
        QTest::addColumn<bool>("taken");
        QTest::newRow("registered") << QByteArray("AB12") << 1 << "" << true;
        QTest::newRow("letters, digits, - and _") << QByteArray("SKY-0042_a") << 1 << "" << true;
        QTest::newRow("100 characters") << QByteArray(100, 'A') << 1 << "" << true;
        QTest::newRow("one zero byte") << QByteArray() << 1 << "" << true;
        QTest::newRow("from system 7") << QByteArray("AB12") << 7 << "" << false;
        QTest::newRow("a path") << QByteArray("../x") << 1 << "" << false;
        QTest::newRow("blank inside") << QByteArray("AB 12") << 1 << "" << false;
        QTest::newRow("not ASCII") << QByteArray("AB\xC3\xA9") << 1 << "" << false;
        // The vehicle's own id names the drone over the board's banner; once
        // the vehicle named it, the link keeps it.
        QTest::newRow("registered, after a banner") << QByteArray("AB12") << 1 << "banner" << true;
        QTest::newRow("one zero byte, after a banner") << QByteArray() << 1 << "banner" << false;
        QTest::newRow("a path, after a banner") << QByteArray("../x") << 1 << "banner" << false;
        // (Another id after the vehicle named its own is another vehicle on
        // the link: the identity suites' case.)
        QTest::newRow("the vehicle's own id again") << QByteArray("EARLY1") << 1 << "reply" << true;
    }

    // A refused id, one from another system, or one the link does not take
    // (it holds the vehicle's id already, or an empty one after a banner's)
    // stores nothing, looks nothing up and tells nobody.
    void droneIdReplies()
    {
        QFETCH(QByteArray, id);
        QFETCH(int, system);
        QFETCH(QString, learnedBefore);
        QFETCH(bool, taken);
        m_link->setDroneIdProperty(QStringLiteral("BEFORE"));
        QString before = QStringLiteral("BEFORE");
        if (learnedBefore == QLatin1String("banner")) {
            m_sim->sendStatusText(QStringLiteral("CubeOrange 004E0031 3137510A 39393638"));
            before = QStringLiteral("004E00313137510A39393638");
        } else if (learnedBefore == QLatin1String("reply")) {
            m_commander->sendReply(reply(0, "EARLY1"));
            before = QStringLiteral("EARLY1");
        }
        settle();
        QCOMPARE(m_link->retrieveDroneId(), before);
        m_signals.clear();
        DroneDetailsHelper::instance()->setCurrentDroneID(QStringLiteral("BEFORE"), QStringLiteral("Before"));
        QSignalSpy property(m_link, &MySerialPort::droneIdPropertyChanged);
        m_commander->setReplySystem(uint8_t(system));
        m_commander->sendReply(reply(0, id));
        settle();
        if (!taken) {
            QCOMPARE(m_link->retrieveDroneId(), before);
            QCOMPARE(property.count(), 0);
            QVERIFY(m_signals.isEmpty());
            QCOMPARE(DroneDetailsHelper::instance()->currentDroneId(), QStringLiteral("BEFORE"));
            return;
        }
        QCOMPARE(m_link->retrieveDroneId(), QString::fromLatin1(id));
        QCOMPARE(property.count(), 1);
        QCOMPARE(m_signals, QStringList {"droneIdReceived:" + QString::fromLatin1(id)});
        QCOMPARE(DroneDetailsHelper::instance()->getCurrentDroneName(),
                 id == "AB12" ? QStringLiteral("Alpha") : QStringLiteral("Before"));
    }

    // Every notification row a link writes carries one drone id: the
    // vehicle's reply when it gives one (rows written before it, under the
    // banner's id or none, take it), else the first banner's; a later banner
    // or reply names no second drone. The next link starts afresh, and the
    // rows of the last one keep theirs. Steps: "banner <text>", "reply <id>",
    // "text <status text>", "link" (a new link).
    void oneDronePerLink_data()
    {
        const QString banner1 = QStringLiteral("banner CubeOrange 004E0031 3137510A 39393638");
        const QString board1 = QStringLiteral("004E00313137510A39393638");
        const QString banner2 = QStringLiteral("banner CubeOrange 11110000 22220000 33330000");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("linkIds");
        QTest::newRow("banner, then the vehicle's id")
            << QStringList {"text before all", banner1, "text after the banner", "reply AB12", "text after the reply"}
            << QStringList {"AB12"};
        QTest::newRow("the vehicle's id, then a banner")
            << QStringList {"text before all", "reply AB12", "text after the reply", banner1, "text after the banner"}
            << QStringList {"AB12"};
        QTest::newRow("two banners")
            << QStringList {banner1, "text after the first", banner2, "text after the second"}
            << QStringList {board1};
        // (Another id in a second reply is another vehicle: the identity
        // suites' case.)
        QTest::newRow("two replies")
            << QStringList {"reply AB12", "text after the first", "reply AB12", "text after the second"}
            << QStringList {"AB12"};
        QTest::newRow("an empty reply after a banner")
            << QStringList {banner1, "text after the banner", "reply ", "text after the reply"}
            << QStringList {board1};
        QTest::newRow("no id at all") << QStringList {"text one", "text two"} << QStringList {""};
        QTest::newRow("the next link starts afresh")
            << QStringList {"reply AB12", "text of vehicle A", "link", "text of vehicle B", banner1,
                            "text after B's banner"}
            << QStringList {"AB12", board1};
        QTest::newRow("the next link's vehicle names its id")
            << QStringList {banner1, "text of vehicle A", "link", "text of vehicle B", "reply D1",
                            "text after B's reply", banner1}
            << QStringList {board1, "D1"};
    }

    void oneDronePerLink()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, linkIds);
        HandleMavlinkResponse::getInstance(); // the warnings' writer, as the station makes it
        // Only the scripted replies name the drone.
        m_commander->setSilent(0, true);
        QList<int> firstRows; // each link's first row in the store
        const auto newLink = [&] {
            QVERIFY(channeltest::closeLink());
            firstRows.append(storedNotifications().size());
            QVERIFY(channeltest::openAndDownload());
        };
        newLink();
        for (const QString &step : steps) {
            const QString word = step.section(QLatin1Char(' '), 0, 0);
            const QString rest = step.section(QLatin1Char(' '), 1);
            if (word == QLatin1String("link")) {
                m_commander->setSilent(0, true);
                newLink();
            } else if (word == QLatin1String("reply")) {
                // From its reply on, the vehicle answers the question with
                // that id, as a vehicle does: its rows are proven by it.
                m_commander->setDroneId(rest.toLatin1());
                m_commander->setSilent(0, false);
                m_commander->sendReply(reply(0, rest.toLatin1()));
            } else {
                m_sim->sendStatusText(rest);
            }
            if (QTest::currentTestFailed())
                return;
            settle();
            // A vehicle's row takes its drone once the vehicle's answers
            // prove who said it (the questions it left unanswered before
            // its reply are forgotten first).
            QTRY_COMPARE_WITH_TIMEOUT(FlightNotifications::instance()->pendingVehicleEvents(), 0, 4 * kWait);
        }
        QCOMPARE(m_link->droneIdProperty(), linkIds.last());
        const QList<FlightNotificationRow> rows = storedNotifications();
        firstRows.append(rows.size());
        QCOMPARE(firstRows.size(), linkIds.size() + 1);
        for (int link = 0; link < linkIds.size(); ++link) {
            QStringList texts, ids;
            for (int r = firstRows.at(link); r < firstRows.at(link + 1); ++r) {
                texts << rows.at(r).text;
                if (!ids.contains(rows.at(r).droneId))
                    ids << rows.at(r).droneId;
            }
            QVERIFY2(!texts.isEmpty(), qPrintable(QStringLiteral("link %1 wrote no row").arg(link)));
            QVERIFY2(ids == QStringList {linkIds.at(link)},
                     qPrintable(QStringLiteral("link %1: ids %2 on rows %3")
                                    .arg(link).arg(ids.join(QLatin1Char(','))).arg(texts.join(QLatin1String(" | ")))));
        }
    }

    void droneIdLength_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << 0 << true;
        QTest::newRow("64") << 64 << true;
        QTest::newRow("100") << 100 << true;
        QTest::newRow("101") << 101 << false;
    }

    void droneIdLength()
    {
        QFETCH(int, length);
        QFETCH(bool, accepted);
        QCOMPARE(MySerialPort::isAcceptableDroneId(QString(length, QLatin1Char('a'))), accepted);
    }

    void replyCodes_data()
    {
        QTest::addColumn<SimCommander::Command>("message");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("code 3, sub-code 0") << reply(3, "\x01") << QStringList {"isPriKepresentReceived:1"};
        QTest::newRow("code 3, sub-code 1") << reply(3 | 1 << 8, "\xff") << QStringList {"isPriKepresentReceived:255"};
        QTest::newRow("code 4") << reply(4, "\xc8") << QStringList {"isPubKepresentReceived:200"};
        QTest::newRow("code 4, byte 0 zero") << reply(4) << QStringList {"isPubKepresentReceived:0"};
        QTest::newRow("code 32, success") << reply(32, "OK,12xyz", 5, 0, 0, 1)
                                          << QStringList {"paramResponseReceived:OK,12:true"};
        QTest::newRow("code 32, failure") << reply(32, "BAD", 3, 0, 0, 0)
                                          << QStringList {"paramResponseReceived:BAD:false"};
        QTest::newRow("code 32, stops at zero") << reply(32, QByteArray("A\0B", 3), 3, 0, 0, 1)
                                                << QStringList {"paramResponseReceived:A:true"};
        QTest::newRow("code 32, data_len beyond the field") << reply(32, QByteArray(100, 'B'), 500, 0, 0, 1)
            << QStringList {"paramResponseReceived:" + QString(100, QLatin1Char('B')) + ":true"};
        QTest::newRow("code 10, sub-code 0") << reply(10, "x", 1, 1, 1) << QStringList();
        QTest::newRow("code 10 nobody asked for") << reply(10 | 2 << 8, "x", 1, 1, 1) << QStringList();
        QTest::newRow("unknown code") << reply(99, "x") << QStringList();
    }

    void replyCodes()
    {
        QFETCH(SimCommander::Command, message);
        QFETCH(QStringList, told);
        m_commander->sendReply(message);
        settle();
        QCOMPARE(m_signals, told);
    }

    void checksumReplyOfZeros()
    {
        m_link->setFirmwareChecksums(QStringLiteral("NA"), QStringLiteral("NA"));
        m_commander->sendReply(reply(14 | 2 << 8));
        settle();
        QCOMPARE(m_link->getFirmwareCodeChecksum(), QString(64, QLatin1Char('0')));
        QCOMPARE(m_link->getFirmwareDataChecksum(), QString(64, QLatin1Char('0')));
    }

    // A code-3 reply with sub-code 2 is a boot-log chunk and a presence reply.
    void bootLogChunkAndPresence()
    {
        m_commander->setSilent(515, true);
        m_channel->requestBootLogSignature(1, 0);
        m_commander->sendReply(reply(3 | 2 << 8, "AB", 2, 2, 1));
        settle();
        QCOMPARE(requestSignals(), (QStringList {"bootLogsinatureReceived:AB:1", "isPriKepresentReceived:65"}));
    }

    void signatures_data()
    {
        QTest::addColumn<bool>("bootLog");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("requests");
        QTest::newRow("log, 250 characters") << false << 250 << 3;
        QTest::newRow("log, 100 characters") << false << 100 << 2;
        QTest::newRow("log, 99 characters") << false << 99 << 1;
        QTest::newRow("boot log, 250 characters") << true << 250 << 3;
    }

    // The vehicle's chunks of 100, 100 and 50 characters report positions
    // 1, 2 and 3; the station asks for chunks 0, 1 and 2 and then no more.
    void signatures()
    {
        QFETCH(bool, bootLog);
        QFETCH(int, length);
        QFETCH(int, requests);
        QByteArray text;
        for (int i = 0; i < length; ++i)
            text.append(char('a' + i % 26));
        m_commander->setSignature(text);
        if (bootLog)
            m_channel->requestBootLogSignature(2, 0);
        else
            m_channel->requestLogSignature(3, 0);
        const QString done = bootLog ? QStringLiteral("bootLogsinatureReceived:%1:2").arg(QString::fromLatin1(text))
                                     : QStringLiteral("sinatureReceived:%1:3").arg(QString::fromLatin1(text));
        QTRY_VERIFY_WITH_TIMEOUT(m_signals.contains(done), kWait);
        settle();
        const uint16_t word = bootLog ? 515 : 522;
        QList<SimCommander::Command> asked;
        for (const SimCommander::Command &c : m_commander->commands())
            if (c.word == word)
                asked.append(c);
        QCOMPARE(asked.size(), requests);
        for (int i = 0; i < asked.size(); ++i) {
            QCOMPARE(asked.at(i).chunk, quint64(i));
            QCOMPARE(asked.at(i).data.left(bootLog ? 13 : 3),
                     bootLog ? QByteArray("BOOTLOGS.txt\0", 13) : QByteArray("\x03\x00\x00", 3));
        }
        QVERIFY(!m_channel->isSignatureTransferRunning());
    }

    // The all-zero reply ends the transfer: one request, one failure.
    void signatureFailure()
    {
        m_channel->requestLogSignature(4, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!requestSignals().isEmpty(), kWait);
        settle();
        QCOMPARE(requestSignals(), QStringList {"sinatureReceived:Failed to calculate signature:-1"});
        QCOMPARE(m_commander->words().count(522), 1);
    }

    // A vehicle that never reports the last chunk is asked at most
    // ceil(total / 100) + 1 times.
    void signatureWithoutEnd()
    {
        m_commander->setSilent(522, true);
        connect(m_commander, &SimCommander::commandReceived, this, [this](uint16_t word) {
            if (word == 522)
                m_commander->sendReply(reply(10 | 2 << 8, QByteArray(100, 's'), 100, 250, 0));
        });
        m_channel->requestLogSignature(5, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!requestSignals().isEmpty(), kWait);
        settle();
        disconnect(m_commander, &SimCommander::commandReceived, this, nullptr);
        QCOMPARE(requestSignals(), QStringList {"sinatureReceived:Failed to calculate signature:-1"});
        QCOMPARE(m_commander->words().count(522), 4);
    }

    // At most the 100 bytes of the field count, whatever data_len says.
    void signatureChunkBeyondTheField()
    {
        m_commander->setSilent(522, true);
        m_channel->requestLogSignature(6, 0);
        m_commander->sendReply(reply(10 | 2 << 8, QByteArray(100, 'c'), 5000, 100, 2));
        settle();
        QCOMPARE(requestSignals(), QStringList {"sinatureReceived:" + QString(100, QLatin1Char('c')) + ":6"});
    }

    void publicKeys_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QList<int>>("order"); // the blocks handed over, in order
        QTest::addColumn<int>("completeAfter");  // -1: never
        QTest::newRow("451 bytes, two blocks") << 451 << QList<int> {0, 1} << 1;
        QTest::newRow("250 bytes, one block") << 250 << QList<int> {0} << 0;
        QTest::newRow("second block first") << 451 << QList<int> {1, 0} << 1;
        QTest::newRow("first block lost") << 451 << QList<int> {1} << -1;
        QTest::newRow("block repeated, other lost") << 600 << QList<int> {0, 0, 2} << -1;
        QTest::newRow("1000 bytes, four blocks") << 1000 << QList<int> {0, 1, 2, 3} << 3;
        QTest::newRow("1001 bytes") << 1001 << QList<int> {0, 1, 2, 3} << -1;
    }

    // The key is written and told only once every block is in; zero bytes
    // are left out of the text.
    void publicKeys()
    {
        QFETCH(int, length);
        QFETCH(QList<int>, order);
        QFETCH(int, completeAfter);
        QFile::remove(TESK_COMMANDER::publicKeyFileName());
        QByteArray key;
        for (int i = 0; i < length; ++i)
            key.append(i == 300 ? '\0' : char('A' + i % 26));
        m_commander->setPublicKey(key);
        const QList<mavlink_message_t> blocks = keyMessages();
        QCOMPARE(blocks.size(), (length + 249) / 250);
        for (int step = 0; step < order.size(); ++step) {
            m_channel->parseKey(blocks.at(order.at(step)));
            const bool complete = completeAfter >= 0 && step >= completeAfter;
            QCOMPARE(m_signals.size(), complete ? 1 : 0);
        }
        if (completeAfter < 0) {
            QVERIFY(!QFile::exists(TESK_COMMANDER::publicKeyFileName()));
            return;
        }
        QByteArray text = key;
        text.replace('\0', QByteArray());
        QCOMPARE(publicKeyOnDisk(), text);
        QCOMPARE(m_signals.first(), "publicKeyReceived:" + QString::fromLatin1(text));
    }

    // A block past the four the key may have, and blocks from another system.
    void publicKeyBlocksIgnored()
    {
        QFile::remove(TESK_COMMANDER::publicKeyFileName());
        m_commander->setPublicKey(QByteArray(250, 'k'));
        mavlink_message_t block = keyMessages().first();
        mavlink_commander_key_data_t k;
        mavlink_msg_commander_key_data_decode(&block, &k);
        k.block = 4;
        mavlink_message_t fourth;
        mavlink_msg_commander_key_data_encode(1, 1, &fourth, &k);
        m_channel->parseKey(fourth);
        m_commander->setReplySystem(7);
        m_channel->parseKey(keyMessages().first());
        QVERIFY(m_signals.isEmpty());
        QVERIFY(!QFile::exists(TESK_COMMANDER::publicKeyFileName()));
    }

    // A key that cannot be written is not reported as received.
    void publicKeyNotWritten()
    {
        QFile::remove(TESK_COMMANDER::publicKeyFileName());
        QVERIFY(QDir().mkdir(TESK_COMMANDER::publicKeyFileName()));
        m_commander->setPublicKey(QByteArray(100, 'k'));
        m_channel->parseKey(keyMessages().first());
        QVERIFY(QDir().rmdir(TESK_COMMANDER::publicKeyFileName()));
        QVERIFY(m_signals.isEmpty());
    }

    // The vehicle answers word 2 with its key blocks.
    void publicKeyRequest()
    {
        m_commander->setPublicKey(QByteArray(300, 'p'));
        m_channel->requestPublicKey();
        settle();
        // Word 0 before it is the drone-id question that proves the vehicle.
        QList<uint16_t> asked = m_commander->words();
        asked.removeAll(uint16_t(IdentityGate::kDroneIdWord));
        QCOMPARE(asked, QList<uint16_t> {TESK_COMMANDER::kCmdPublicKey});
    }

    // The next vehicle starts with no id and no type: the link clears them
    // (and tells) before the channel asks the new vehicle.
    void secondConnection()
    {
        VehicleTypeManager::instance()->setVehicleType(QStringLiteral("Tillwin v2.3"));
        QCOMPARE(VehicleTypeManager::instance()->getVehicleType(), QStringLiteral("QuadCopter"));
        m_link->setDroneIdProperty(QStringLiteral("AB12"));
        m_link->closeSerialPort(0);
        m_commander->setSilent(0, true);
        m_commander->clear();
        QSignalSpy property(m_link, &MySerialPort::droneIdPropertyChanged);
        QSignalSpy done(m_link, &MySerialPort::paramDownloadSuccessfully);
        m_link->openSerialPort();
        // Cleared and told at once, before the vehicle is asked.
        QCOMPARE(property.count(), 1);
        QCOMPARE(property.first().at(0).toString(), QString());
        QCOMPARE(m_link->retrieveDroneId(), QString());
        QCOMPARE(VehicleTypeManager::instance()->getVehicleType(), QString());
        QVERIFY(done.wait(kWait));
        settle();
        QCOMPARE(m_commander->words().mid(0, 2), (QList<uint16_t> {0, 526}));
        QCOMPARE(m_link->retrieveDroneId(), QString());
        m_commander->sendDroneId();
        QTRY_COMPARE_WITH_TIMEOUT(m_link->retrieveDroneId(), QStringLiteral("AB12"), kWait);
    }
};

QTEST_GUILESS_MAIN(TestCommanderLink)
#include "tst_commanderlink.moc"
