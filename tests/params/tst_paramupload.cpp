// Parameter-file uploads and single edits against the simulated vehicle over
// TCP: silent, echoing, dropping and rounding vehicles, a second upload, a
// cancel, and the checksum request that ends an upload.

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <algorithm>
#include <cmath>

#include "MySerialPort.h"
#include "AdvanceSetting.h"
#include "WriteEffects.h"
#include "ChannelTestSupport.h"
#include "IdentityGate.h"
#include "LocalStrings.h"
#include "ParamBinding.h"
#include "ParamSender.h"
#include "ParamWrite.h"
#include "ReadDatabase.h"
#include "SimCommander.h"
#include "TESK_COMMANDER.h"
#include "Wiring.h"

using channeltest::kWait;

namespace {
struct Sent
{
    QString name;
    float value;
    int type;
    bool operator==(const Sent &o) const { return name == o.name && value == o.value && type == o.type; }
};

char *toString(const Sent &s)
{
    return QTest::toString(QStringLiteral("%1=%2 (type %3)").arg(s.name).arg(double(s.value)).arg(s.type));
}

QString paramName(const char *id)
{
    return QString::fromLatin1(id, int(strnlen(id, 16)));
}
} // namespace

class TestParamUpload : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    SimVehicle *m_sim = nullptr;
    AdvanceSetting *m_editor = nullptr;

    QList<Sent> paramSets() const
    {
        QList<Sent> sets;
        for (const SimVehicle::Received &r : m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_SET)) {
            mavlink_param_set_t p;
            mavlink_msg_param_set_decode(&r.msg, &p);
            sets.append({paramName(p.param_id), p.param_value, p.param_type});
        }
        return sets;
    }

    QStringList sentNames() const
    {
        QStringList names;
        for (const Sent &s : paramSets())
            names << s.name;
        return names;
    }

    // The rows listed as not confirmed, leaving out those of `echoing`, the
    // names whose echo the vehicle sends: on a loaded machine it may come
    // after the row's last step, and the row is then rightly listed. Each of
    // those is listed once all the same, as confirmed or not.
    QStringList notConfirmedBesides(const QStringList &echoing) const
    {
        const auto named = [](const QStringList &rows, const QString &name) {
            return rows.filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(name) + QStringLiteral(",")));
        };
        QStringList rows = m_editor->notConfirmedParams();
        for (const QString &name : echoing) {
            const int listed = named(rows, name).size() + named(m_editor->confirmedParams(), name).size();
            if (listed != 1) {
                qWarning("%s listed %d times", qPrintable(name), listed);
                return QStringList {QStringLiteral("%1 listed %2 times").arg(name).arg(listed)};
            }
            for (const QString &row : named(rows, name))
                rows.removeOne(row);
        }
        return rows;
    }

    QList<uint16_t> commanderWords() const
    {
        QList<uint16_t> words;
        for (const SimVehicle::Received &r : m_sim->receivedOf(MAVLINK_MSG_ID_COMMANDER_COMMAND))
            words << SimCommander::decode(r.msg).word;
        return words;
    }

    QString paramFile(const QByteArray &content)
    {
        const QString path = m_dir.filePath(QStringLiteral("upload.param"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
            return QString();
        return path;
    }

    // What the vehicle holds for the name (-1: none).
    double held(const QString &name) const
    {
        for (const SimVehicle::Param &p : m_sim->parameters())
            if (p.name == name)
                return double(p.value);
        return -1;
    }

    // The vehicle answers a PARAM_SET with this PARAM_VALUE instead of its echo.
    void answerWith(const QString &name, float value)
    {
        mavlink_param_value_t v {};
        const QByteArray id = name.toLatin1();
        std::memcpy(v.param_id, id.constData(), size_t(qMin(16, id.size())));
        v.param_value = value;
        v.param_type = MAV_PARAM_TYPE_REAL32;
        v.param_count = 1;
        SIM_SEND(*m_sim, PARAM_VALUE, v);
    }

    // Runs an upload of the file to its end.
    void upload(const QByteArray &content, int stepMs)
    {
        m_editor->setTimings({stepMs, 2});
        m_editor->uploadParamToDevice(paramFile(content));
        QCOMPARE(m_editor->paramStatus(), int(AdvanceSetting::Uploading));
        QTRY_COMPARE_WITH_TIMEOUT(m_editor->paramStatus(), int(AdvanceSetting::Finished), 4 * kWait);
        // The end's checksum request reaches the vehicle.
        QTRY_COMPARE_WITH_TIMEOUT(commanderWords().count(TESK_COMMANDER::kCmdRecalculateChecksum), 1, kWait);
    }

private slots:
    void initTestCase()
    {
        // Frames and ends counted one by one here: the identity question
        // before each action is the identity walk's to check.
        MySerialPort::getInstance()->setProvesBeforeActing(false);
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
        // The files' rows name parameters the vehicle has: a name it never
        // reported would not be sent at all.
        m_sim = channeltest::makeVehicle(this, {{"RTL_ALT", 1500}, {"WPNAV_SPEED", 500},
                                                {"FS_THR_ENABLE", 1}, {"ATC_RAT_RLL_P", 0.135f},
                                                {"A_ONE", 0}, {"B_TWO", 0}, {"C_THREE", 0}, {"D_FOUR", 0},
                                                {"BATT_CAPACITY", 3300, MAV_PARAM_TYPE_INT32},
                                                {"LAND_SPEED", 50, MAV_PARAM_TYPE_INT16},
                                                {"SYSID_ENFORCE", 0},
                                                {"SYSID_MYGCS", float(MySerialPort::getMavlinkSystemIDValue())}});
        QVERIFY(m_sim);
        QVERIFY(channeltest::openAndDownload());
        // Only the upload's own checksum request may reach the vehicle here.
        MavlinkAdapter::getInstance()->setChecksumDelayMs(10000000);
    }

    void init()
    {
        delete AdvanceSetting::instance();
        m_editor = AdvanceSetting::instance();
        m_sim->setHandler(MAVLINK_MSG_ID_PARAM_SET, nullptr);
        m_sim->clearReceived();
    }

    void silentVehicleGetsEachRowThreeTimesInOrder()
    {
        m_sim->setHandler(MAVLINK_MSG_ID_PARAM_SET, [](const mavlink_message_t &) { return true; });
        QSignalSpy progress(m_editor, &AdvanceSetting::progressChanged);
        QList<int> seen;
        connect(m_editor, &AdvanceSetting::progressChanged, this, [&] { seen << m_editor->progress(); });
        upload("A_ONE,1\nB_TWO,2\nC_THREE,3\nD_FOUR,4\n", 20);
        QCOMPARE(sentNames(), (QStringList{"A_ONE", "A_ONE", "A_ONE", "B_TWO", "B_TWO", "B_TWO",
                                           "C_THREE", "C_THREE", "C_THREE", "D_FOUR", "D_FOUR", "D_FOUR"}));
        QCOMPARE(paramSets().first(), (Sent{"A_ONE", 1.0f, MAV_PARAM_TYPE_REAL32}));
        QCOMPARE(seen, (QList<int>{25, 50, 75, 100}));
        QCOMPARE(m_editor->notConfirmedParams(), (QStringList{"A_ONE,1", "B_TWO,2", "C_THREE,3", "D_FOUR,4"}));
        // The request comes after the last row.
        const QList<uint32_t> ids = m_sim->receivedIds();
        QVERIFY(ids.lastIndexOf(MAVLINK_MSG_ID_COMMANDER_COMMAND) > ids.lastIndexOf(MAVLINK_MSG_ID_PARAM_SET));
    }

    void echoingVehicleConfirmsEveryRowOnce()
    {
        // A step far longer than the run: the echoes alone set the pace.
        QSignalSpy status(m_editor, &AdvanceSetting::paramStatusChanged);
        upload("RTL_ALT,1200\nWPNAV_SPEED,750.5\nFS_THR_ENABLE,3\nATC_RAT_RLL_P,0.15\n", 1500);
        // Each with the type the vehicle reported (its floats: REAL32).
        const int real = MAV_PARAM_TYPE_REAL32;
        QCOMPARE(paramSets(), (QList<Sent>{{"RTL_ALT", 1200, real}, {"WPNAV_SPEED", 750.5f, real},
                                           {"FS_THR_ENABLE", 3, real}, {"ATC_RAT_RLL_P", 0.15f, real}}));
        QCOMPARE(m_editor->notConfirmedParams(), QStringList());
        QCOMPARE(m_editor->skippedParams(), QStringList());
        QCOMPARE(m_editor->progress(), 100);
        QCOMPARE(status.count(), 2); // import read, upload finished
        QCOMPARE(m_sim->parameters().at(3).value, 0.15f);
    }

    // A file's row that turns a protection off passes the same table as a
    // page's write: it is held back and asked about, the others go.
    void protectionOffRowHeld()
    {
        upload("RTL_ALT,1250\nFS_THR_ENABLE,0\n", 50);
        // The harmless row, again if its echo came after a step; the held
        // one not at all.
        QVERIFY(!paramSets().isEmpty());
        for (const Sent &s : paramSets())
            QCOMPARE(s, (Sent {"RTL_ALT", 1250, MAV_PARAM_TYPE_REAL32}));
        // Held for the question, not refused: named as waiting for the
        // answer (never as "as written in the file"), and asked once, when
        // the upload ended.
        QCOMPARE(m_editor->skippedParams(), QStringList());
        QCOMPARE(m_editor->heldParams().size(), 1);
        QVERIFY(m_editor->heldParams().first().startsWith(QStringLiteral("FS_THR_ENABLE = 0 waits for your answer")));
        // The outcome row says the value with its documented unit (listed as
        // not confirmed when its echo came after the row's last step).
        QCOMPARE(m_editor->confirmedParams() + m_editor->notConfirmedParams(),
                 QStringList {QStringLiteral("RTL_ALT,1250 cm")});
        QVERIFY(WriteEffectsModel::instance()->heldQuestion().contains(QStringLiteral("FS_THR_ENABLE")));
        // The summary waits for the answer, and then says it: after No,
        // the row was not sent, never that it waits.
        QSignalSpy summary(m_editor, &AdvanceSetting::paramStatusChanged);
        WriteEffectsModel::instance()->refuseHeld();
        QCOMPARE(summary.size(), 1);
        QCOMPARE(m_editor->heldParams(),
                 QStringList {LocalStrings::getInstance()
                                  ->getLocalTextValue(QStringLiteral("heldNotSentNo"))
                                  .arg(QStringLiteral("FS_THR_ENABLE"), QStringLiteral("0"))});
        QVERIFY(m_sim->parameterValue(QStringLiteral("FS_THR_ENABLE"), -1) != 0);
    }

    // SYSID_ENFORCE with SYSID_MYGCS another station's id cuts this station
    // off. A file giving both holds both for its one question, whichever
    // row comes first, while its harmless row goes: after No neither is on
    // the vehicle, after Yes both are.
    void stationCutRowsWaitForTheAnswer_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("yes");
        // The echo of the harmless row comes after the upload's step (a
        // loaded machine, a slow radio): the row is sent again, as it may be.
        QTest::addColumn<bool>("lateEcho");
        const QByteArray enforceFirst = "SYSID_ENFORCE,1\nRTL_ALT,1234\nSYSID_MYGCS,200\n";
        const QByteArray stationFirst = "SYSID_MYGCS,200\nRTL_ALT,1234\nSYSID_ENFORCE,1\n";
        QTest::newRow("enforce first, No") << enforceFirst << false << false;
        QTest::newRow("enforce first, Yes") << enforceFirst << true << false;
        QTest::newRow("station id first, No") << stationFirst << false << false;
        QTest::newRow("station id first, Yes") << stationFirst << true << false;
        QTest::newRow("enforce first, echo late, Yes") << enforceFirst << true << true;
        QTest::newRow("station id first, echo late, No") << stationFirst << false << true;
    }

    void stationCutRowsWaitForTheAnswer()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, yes);
        QFETCH(bool, lateEcho);
        const float station = float(MySerialPort::getMavlinkSystemIDValue());
        // The vehicle heeds every station, whatever an earlier case left.
        for (const auto &p : {qMakePair(QStringLiteral("SYSID_ENFORCE"), 0.0f), qMakePair(QStringLiteral("SYSID_MYGCS"), station),
                              qMakePair(QStringLiteral("RTL_ALT"), 1500.0f)}) {
            m_sim->putParameter(p.first, p.second, MAV_PARAM_TYPE_REAL32);
            m_sim->reportParameter(p.first);
            QTRY_VERIFY_WITH_TIMEOUT(ParamWrite::holds(p.first, p.second), kWait);
        }
        WriteEffectsModel::instance()->dropHeld();
        m_sim->clearReceived();
        const int stepMs = 50;
        if (lateEcho) {
            m_sim->setHandler(MAVLINK_MSG_ID_PARAM_SET, [this, stepMs](const mavlink_message_t &msg) {
                mavlink_param_set_t s;
                mavlink_msg_param_set_decode(&msg, &s);
                const QString name = paramName(s.param_id);
                if (name != QLatin1String("RTL_ALT"))
                    return false;
                m_sim->putParameter(name, s.param_value, s.param_type);
                QTimer::singleShot(stepMs * 3 / 2, m_sim, [this, name] { m_sim->reportParameter(name); });
                return true;
            });
        }
        QSignalSpy asked(WriteEffectsModel::instance(), &WriteEffectsModel::consentWanted);
        upload(file, stepMs);
        // Before the answer only the harmless row left, with its value: as
        // often as its echo took steps, never a held row.
        const Sent harmless {"RTL_ALT", 1234, MAV_PARAM_TYPE_REAL32};
        const QList<Sent> beforeAnswer = paramSets();
        QVERIFY(!beforeAnswer.isEmpty());
        for (const Sent &s : beforeAnswer)
            QCOMPARE(s, harmless);
        if (lateEcho)
            QVERIFY(beforeAnswer.size() > 1);
        QCOMPARE(m_sim->parameterValue(QStringLiteral("RTL_ALT"), -1), 1234.0f);
        QCOMPARE(m_editor->heldParams().size(), 2);
        // One question, naming both writes.
        QCOMPARE(asked.size(), 1);
        const QStringList lines = asked.first().at(0).toString().split(QLatin1Char('\n'));
        QVERIFY2(lines.filter(QRegularExpression(QStringLiteral("^SYSID_ENFORCE = 1 "))).size() == 1, qPrintable(lines.join('|')));
        QVERIFY2(lines.filter(QRegularExpression(QStringLiteral("^SYSID_MYGCS = 200 "))).size() == 1, qPrintable(lines.join('|')));
        QCOMPARE(WriteEffectsModel::instance()->heldNames().size(), 2);
        if (yes) {
            WriteEffectsModel::instance()->sendHeld();
            QTRY_VERIFY_WITH_TIMEOUT(m_sim->parameterValue(QStringLiteral("SYSID_ENFORCE"), -1) == 1
                                         && m_sim->parameterValue(QStringLiteral("SYSID_MYGCS"), -1) == 200,
                                     kWait);
            // After the answer, the two held rows, once each.
            QList<Sent> afterAnswer = paramSets().mid(beforeAnswer.size());
            std::sort(afterAnswer.begin(), afterAnswer.end(),
                      [](const Sent &a, const Sent &b) { return a.name < b.name; });
            QCOMPARE(afterAnswer, (QList<Sent> {{"SYSID_ENFORCE", 1, MAV_PARAM_TYPE_REAL32},
                                                {"SYSID_MYGCS", 200, MAV_PARAM_TYPE_REAL32}}));
            return;
        }
        WriteEffectsModel::instance()->refuseHeld();
        // Whatever was on its way has arrived once a heartbeat written after it has.
        const int heartbeats = m_sim->receivedOf(MAVLINK_MSG_ID_HEARTBEAT).size();
        MySerialPort::getInstance()->writeHeartbeat();
        QTRY_VERIFY_WITH_TIMEOUT(m_sim->receivedOf(MAVLINK_MSG_ID_HEARTBEAT).size() > heartbeats, kWait);
        QCOMPARE(paramSets(), beforeAnswer);
        QCOMPARE(m_sim->parameterValue(QStringLiteral("SYSID_ENFORCE"), -1), 0.0f);
        QCOMPARE(m_sim->parameterValue(QStringLiteral("SYSID_MYGCS"), -1), station);
    }

    void unconfirmedRowsAreListed_data()
    {
        QTest::addColumn<QString>("behaviour");
        QTest::addColumn<QStringList>("notConfirmed");
        QTest::addColumn<int>("sendsOfB");
        QTest::newRow("drops one row") << "drop" << QStringList{"B_TWO,2"} << 3;
        QTest::newRow("answers with another parameter") << "other" << QStringList{"B_TWO,2"} << 3;
        QTest::newRow("rounds a value") << "round" << QStringList{"B_TWO,2.5"} << 3;
    }

    void unconfirmedRowsAreListed()
    {
        QFETCH(QString, behaviour);
        QFETCH(QStringList, notConfirmed);
        QFETCH(int, sendsOfB);
        m_sim->setHandler(MAVLINK_MSG_ID_PARAM_SET, [this, behaviour](const mavlink_message_t &msg) {
            mavlink_param_set_t s;
            mavlink_msg_param_set_decode(&msg, &s);
            if (paramName(s.param_id) != QLatin1String("B_TWO"))
                return false;
            if (behaviour == QLatin1String("other"))
                answerWith(QStringLiteral("A_ONE"), 1);
            else if (behaviour == QLatin1String("round"))
                answerWith(QStringLiteral("B_TWO"), std::round(s.param_value));
            return true;
        });
        const QByteArray value = behaviour == QLatin1String("round") ? "2.5" : "2";
        // Values the vehicle does not hold yet (an earlier row may have set
        // them): a held value is not sent at all.
        upload("A_ONE," + QByteArray::number(held(QStringLiteral("A_ONE")) + 1) + "\nB_TWO," + value
                   + "\nC_THREE," + QByteArray::number(held(QStringLiteral("C_THREE")) + 1) + "\n",
               100);
        QCOMPARE(notConfirmedBesides({QStringLiteral("A_ONE"), QStringLiteral("C_THREE")}), notConfirmed);
        QCOMPARE(sentNames().count(QStringLiteral("B_TWO")), sendsOfB);
        QVERIFY(sentNames().contains(QStringLiteral("C_THREE")));
        QCOMPARE(sentNames().last(), QStringLiteral("C_THREE"));
    }

    // A vehicle that confirms only one of four rows: one it ignores, one it
    // takes as another value, one it takes but whose echo is lost. The table
    // and a following export show what the vehicle holds for all three.
    void tableHoldsOnlyWhatTheVehicleConfirmed()
    {
        auto held = [this](const QString &name) {
            for (const SimVehicle::Param &p : m_sim->parameters())
                if (p.name == name)
                    return p.value;
            return -1.0f;
        };
        const float rtlBefore = held(QStringLiteral("RTL_ALT"));
        m_sim->setHandler(MAVLINK_MSG_ID_PARAM_SET, [this](const mavlink_message_t &msg) {
            mavlink_param_set_t s;
            mavlink_msg_param_set_decode(&msg, &s);
            const QString name = paramName(s.param_id);
            if (name == QLatin1String("ATC_RAT_RLL_P"))
                return false;
            QList<SimVehicle::Param> params = m_sim->parameters();
            for (SimVehicle::Param &p : params) {
                if (p.name == name && name == QLatin1String("WPNAV_SPEED"))
                    p.value = s.param_value + 1; // kept within its own limits
                else if (p.name == name && name == QLatin1String("FS_THR_ENABLE"))
                    p.value = s.param_value; // taken, the echo lost
            }
            m_sim->setParameters(params);
            return true;
        });
        upload("RTL_ALT,1000\nWPNAV_SPEED,1000\nFS_THR_ENABLE,2\nATC_RAT_RLL_P,0.125\n", 50);
        QCOMPARE(notConfirmedBesides({QStringLiteral("ATC_RAT_RLL_P")}),
                 (QStringList {"RTL_ALT,1000 cm", "WPNAV_SPEED,1000 cm/s", "FS_THR_ENABLE,2"}));
        m_sim->setHandler(MAVLINK_MSG_ID_PARAM_SET, nullptr);
        const QMap<QString, float> vehicle {{"RTL_ALT", rtlBefore}, {"WPNAV_SPEED", 1001},
                                            {"FS_THR_ENABLE", 2}, {"ATC_RAT_RLL_P", 0.125f}};
        ReadDatabase db;
        for (auto v = vehicle.constBegin(); v != vehicle.constEnd(); ++v) {
            QTRY_COMPARE_WITH_TIMEOUT((db.readFromDatabase(v.key()), db.getParamValue()), v.value(), kWait);
            QCOMPARE(held(v.key()), v.value());
        }

        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", m_dir.path().toLocal8Bit());
        QDir(m_dir.path()).mkpath(QStringLiteral("Downloads"));
        const bool exported = m_editor->exportParameters();
        const QString path = m_editor->lastExportPath();
        qputenv("HOME", home);
        QVERIFY(exported);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QMap<QString, float> written;
        for (const QByteArray &line : f.readAll().split('\n')) {
            const QList<QByteArray> parts = line.split(',');
            if (parts.size() == 2 && vehicle.contains(QString::fromLatin1(parts.at(0))))
                written.insert(QString::fromLatin1(parts.at(0)), parts.at(1).toFloat());
        }
        QCOMPARE(written, vehicle);
    }

    void skippedRowsAreNeverSent()
    {
        upload("SERVO10_FUNCTIONX,33\nRTL_ALT ,1500\nFS_THR_ENABLE,on\nRTL_ALT,1300\n", 1500);
        QCOMPARE(sentNames(), QStringList{"RTL_ALT"});
        QCOMPARE(m_editor->skippedParams(),
                 (QStringList{"SERVO10_FUNCTIONX,33", "RTL_ALT ,1500", "FS_THR_ENABLE,on"}));
        QCOMPARE(m_editor->notConfirmedParams(), QStringList());
    }

    // A fraction for a parameter the vehicle holds as an integer is refused
    // before it goes out, as the pages refuse it, and listed with the rows
    // refused; the whole number of the same name goes out.
    void fractionForAnIntegerIsRefused()
    {
        upload("BATT_CAPACITY,1500.5\nLAND_SPEED,55.5\nRTL_ALT,1400\nBATT_CAPACITY,1600\n", 1500);
        QCOMPARE(sentNames(), (QStringList{"RTL_ALT", "BATT_CAPACITY"}));
        QCOMPARE(m_editor->skippedParams(), (QStringList{"BATT_CAPACITY,1500.5", "LAND_SPEED,55.5"}));
        QCOMPARE(m_editor->notConfirmedParams(), QStringList());
    }

    // Not the file's rule alone: whichever writer sends it, a fraction for a
    // parameter the vehicle holds as an integer never leaves, though this
    // vehicle packs values as floats (an ArduPilot would store 1500).
    void anyWriterRefusesAFractionForAnInteger()
    {
        ReadDatabase db;
        QVERIFY(!ParamWrite::write(db, QStringLiteral("BATT_CAPACITY"), 1500.5));
        ParamBinding binding;
        binding.setName(QStringLiteral("LAND_SPEED"));
        QVERIFY(binding.present());
        QVERIFY(!binding.write(55.5));
        QVERIFY(!ParamSender::instance()->accepts(QStringLiteral("LAND_SPEED"), 55.5));
        QVERIFY(ParamWrite::write(db, QStringLiteral("LAND_SPEED"), held(QStringLiteral("LAND_SPEED")) + 1));
        QTRY_COMPARE_WITH_TIMEOUT(sentNames(), QStringList{"LAND_SPEED"}, kWait);
        // Whatever was on its way has arrived once a heartbeat written after it has.
        const int heartbeats = m_sim->receivedOf(MAVLINK_MSG_ID_HEARTBEAT).size();
        MySerialPort::getInstance()->writeHeartbeat();
        QTRY_VERIFY_WITH_TIMEOUT(m_sim->receivedOf(MAVLINK_MSG_ID_HEARTBEAT).size() > heartbeats, kWait);
        QCOMPARE(sentNames(), QStringList{"LAND_SPEED"});
    }

    // Rows the vehicle holds already are not sent: only the change goes out,
    // and an upload of held values alone confirms nothing, so its page says
    // nothing changed instead of a success.
    void heldRowsAreNotSent()
    {
        const QByteArray rtl = "RTL_ALT," + QByteArray::number(held(QStringLiteral("RTL_ALT")), 'g', 9) + "\n";
        const QByteArray speed = "WPNAV_SPEED," + QByteArray::number(held(QStringLiteral("WPNAV_SPEED")), 'g', 9) + "\n";
        upload(rtl + speed, 1500);
        QCOMPARE(sentNames(), QStringList());
        QCOMPARE(m_editor->confirmedParamCount(), 0);
        QCOMPARE(m_editor->notConfirmedParams(), QStringList());
        QCOMPARE(m_editor->progress(), 100);
        m_sim->clearReceived();
        upload(rtl + "A_ONE," + QByteArray::number(held(QStringLiteral("A_ONE")) + 1) + "\n" + speed, 1500);
        QCOMPARE(sentNames(), QStringList{"A_ONE"});
        QCOMPARE(m_editor->confirmedParamCount(), 1);
        QCOMPARE(m_editor->notConfirmedParams(), QStringList());
    }

    void secondUploadRunsLikeTheFirst()
    {
        upload("RTL_ALT,1100\nWPNAV_SPEED,600\n", 1500);
        m_sim->clearReceived();
        upload("RTL_ALT,1000\nWPNAV_SPEED,650\n", 1500);
        QCOMPARE(paramSets(), (QList<Sent>{{"RTL_ALT", 1000, MAV_PARAM_TYPE_REAL32},
                                           {"WPNAV_SPEED", 650, MAV_PARAM_TYPE_REAL32}}));
        QCOMPARE(m_editor->notConfirmedParams(), QStringList());
    }

    void cancelStopsSending()
    {
        m_sim->setHandler(MAVLINK_MSG_ID_PARAM_SET, [](const mavlink_message_t &) { return true; });
        m_editor->setTimings({40, 2});
        m_editor->uploadParamToDevice(paramFile("A_ONE,1\nB_TWO,2\nC_THREE,3\n"));
        QTRY_VERIFY_WITH_TIMEOUT(!paramSets().isEmpty(), kWait);
        QSignalSpy status(m_editor, &AdvanceSetting::paramStatusChanged);
        m_editor->cancelParamProcess();
        QCOMPARE(m_editor->paramStatus(), int(AdvanceSetting::Finished));
        // Whatever was on its way has arrived once a heartbeat written after it has.
        const int heartbeats = m_sim->receivedOf(MAVLINK_MSG_ID_HEARTBEAT).size();
        MySerialPort::getInstance()->writeHeartbeat();
        QTRY_VERIFY_WITH_TIMEOUT(m_sim->receivedOf(MAVLINK_MSG_ID_HEARTBEAT).size() > heartbeats, kWait);
        const int sent = paramSets().size();
        QTest::qWait(10 * 40);
        QCOMPARE(paramSets().size(), sent);
        QVERIFY(commanderWords().isEmpty());
        QCOMPARE(status.count(), 0);
    }

    void editSendsOnlyNumbers()
    {
        const QStringList rows = m_editor->dataList();
        QVERIFY(rows.size() >= 4);
        const QString name = m_editor->getParamId(3);
        QVERIFY(!m_editor->updateValue(3, QStringLiteral("1.5x")));
        QVERIFY(!m_editor->updateValue(3, QStringLiteral("abc")));
        QVERIFY(m_editor->updateValue(3, QStringLiteral("1.5")));
        QTRY_COMPARE_WITH_TIMEOUT(paramSets().size(), 1, kWait);
        QCOMPARE(paramSets().first(), (Sent{name, 1.5f, MAV_PARAM_TYPE_REAL32}));
        ReadDatabase db;
        db.readFromDatabase(name);
        QCOMPARE(db.getParamValue(), 1.5f);
    }

    // The backup leaves only for a vehicle that said who it is: this one
    // names its uid first.
    void firmwareBackupIsForwarded()
    {
        m_sim->setUid(0x5eed0001);
        m_sim->sendAutopilotVersion(MAV_PROTOCOL_CAPABILITY_MAVLINK2);
        QTRY_VERIFY_WITH_TIMEOUT(MySerialPort::getInstance()->vehicle().uid() != 0, kWait);
        QVERIFY(!MySerialPort::getInstance()->vehicleIdentifying());
        // Named anew, it is asked its drone id and its firmware's checksums:
        // those questions are the identity and checksum suites' to count.
        const auto actions = [this] {
            QList<uint16_t> words = commanderWords();
            words.removeAll(IdentityGate::kDroneIdWord);
            words.removeAll(TESK_COMMANDER::kCmdFirmwareChecksums);
            return words;
        };
        m_editor->sendFirmwareBackupRq();
        QTRY_COMPARE_WITH_TIMEOUT(actions(), QList<uint16_t>{TESK_COMMANDER::kCmdFirmwareBackup}, kWait);
        m_editor->setUASModelName(QStringLiteral("SH-4"));
        m_editor->setUASModelId(QStringLiteral("17"));
        QCOMPARE(m_editor->getUASModelName(), QStringLiteral("SH-4"));
        QCOMPARE(m_editor->getUASModelId(), QStringLiteral("17"));
    }
};

QTEST_MAIN(TestParamUpload)
#include "tst_paramupload.moc"
