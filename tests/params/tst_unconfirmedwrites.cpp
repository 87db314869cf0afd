// The vehicle's word in the parameter tables, against the simulated vehicle
// over TCP: a write shows at once, and without its echo the tables go back
// to what the vehicle holds (read back), or to its last report when it does
// not answer; a name it never reported is refused where the write leaves and
// never enters the list or the export; a page's "did not confirm" finds the
// tables already agreeing with it; a write that must follow another goes out
// only once the vehicle confirmed the first.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include "AdvanceSetting.h"
#include "ChannelTestSupport.h"
#include "LocalStrings.h"
#include "ParamConfirmation.h"
#include "ParamFollowUp.h"
#include "ParamWrite.h"
#include "ReadDatabase.h"
#include "Wiring.h"

using channeltest::kWait;

namespace {
// Short enough for many cases, long enough for a loaded machine's echo.
constexpr int kEchoWaitMs = 1500;

QString paramName(const char *id)
{
    return QString::fromLatin1(id, int(strnlen(id, 16)));
}

QString text(const char *key)
{
    return LocalStrings::getInstance()->getLocalTextValue(QString::fromLatin1(key));
}

// How the vehicle treats a write of the name and a read of it.
enum class PeerKind {
    Echoes,          // the stock autopilot: takes it and echoes
    NeverEchoes,     // holds the name, ignores the write, answers a read
    TakesSilently,   // takes the write, sends no echo, answers a read
    Mute,            // holds the name, answers neither write nor read
    LacksName        // does not have the name (as a stock autopilot, ignores it)
};
} // namespace
Q_DECLARE_METATYPE(PeerKind)

class TestUnconfirmedWrites : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    SimVehicle *m_sim = nullptr;
    MySerialPort *m_link = nullptr;

    // The table's value of the name; NaN when the tables do not hold it.
    static double shown(const QString &name)
    {
        ReadDatabase db;
        db.readFromDatabase(name);
        return db.getParamId() == name ? double(db.getParamValue()) : qQNaN();
    }

    int readRequestsOf(const QString &name) const
    {
        int n = 0;
        for (const SimVehicle::Received &r : m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_REQUEST_READ)) {
            mavlink_param_request_read_t q;
            mavlink_msg_param_request_read_decode(&r.msg, &q);
            n += paramName(q.param_id) == name && q.param_index == -1;
        }
        return n;
    }

    void behave(PeerKind vehicle, const QString &name)
    {
        m_sim->setHandler(MAVLINK_MSG_ID_PARAM_SET, [this, vehicle, name](const mavlink_message_t &msg) {
            mavlink_param_set_t s;
            mavlink_msg_param_set_decode(&msg, &s);
            if (paramName(s.param_id) != name)
                return false;
            if (vehicle == PeerKind::TakesSilently)
                m_sim->putParameter(name, m_sim->paramFromField(s.param_value, s.param_type),
                                    MAV_PARAM_TYPE_REAL32);
            return vehicle != PeerKind::Echoes && vehicle != PeerKind::LacksName;
        });
        m_sim->setHandler(MAVLINK_MSG_ID_PARAM_REQUEST_READ, [vehicle](const mavlink_message_t &) {
            return vehicle == PeerKind::Mute;
        });
    }

    // The export's rows (HOME pointed at the test folder for the call).
    QMap<QString, QString> exported()
    {
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", m_dir.path().toLocal8Bit());
        const bool ok = AdvanceSetting::instance()->exportParameters();
        const QString path = AdvanceSetting::instance()->lastExportPath();
        qputenv("HOME", home);
        QMap<QString, QString> rows;
        QFile f(path);
        if (!ok || !f.open(QIODevice::ReadOnly))
            return rows;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.contains(','))
                rows.insert(QString::fromLatin1(line.split(',').at(0)), QString::fromLatin1(line.split(',').at(1)));
        return rows;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
        ParamConfirmation::setDefaultTimeouts({kEchoWaitMs});
        m_link = MySerialPort::getInstance();
        QCOMPARE(m_link->paramEchoWaitMs(), kEchoWaitMs);
        m_sim = channeltest::makeVehicle(this, {{"ATC_INPUT_TC", 0.15f}, {"RTL_ALT", 1500},
                                                {"BAT1_N_CELLS", 4}});
        QVERIFY(m_sim);
        m_sim->setIgnoresUnknownParams(true);
        QVERIFY(channeltest::openAndDownload());
    }

    void init()
    {
        m_sim->setHandler(MAVLINK_MSG_ID_PARAM_SET, nullptr);
        m_sim->setHandler(MAVLINK_MSG_ID_PARAM_REQUEST_READ, nullptr);
        // The vehicle's own values back, whatever the last case left.
        ReadDatabase db;
        QVERIFY(ParamWrite::write(db, QStringLiteral("ATC_INPUT_TC"), 0.15));
        QVERIFY(ParamWrite::write(db, QStringLiteral("BAT1_N_CELLS"), 4));
        QTRY_VERIFY_WITH_TIMEOUT(!m_link->paramWriteUnconfirmed(QStringLiteral("ATC_INPUT_TC"))
                                     && !m_link->paramWriteUnconfirmed(QStringLiteral("BAT1_N_CELLS")),
                                 kWait);
        channeltest::settle(m_sim);
        m_sim->clearReceived();
    }

    // One page Update of one parameter, as the pages write: the value shows at
    // once; what the tables, the list and the export hold once the page's
    // outcome came, and whether the parameter was read back. A name the
    // vehicle never reported is refused where the write leaves: nothing is
    // sent, the tables never show it, nothing is read back, and the outcome
    // says the vehicle does not have it.
    void outcome_data()
    {
        QTest::addColumn<PeerKind>("vehicle");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("written");
        QTest::addColumn<double>("after"); // NaN: no longer in the tables
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<bool>("readBack");
        QTest::newRow("stock copter echoes") << PeerKind::Echoes << "ATC_INPUT_TC" << 0.3 << 0.3 << true << false;
        QTest::newRow("never echoes: its value back") << PeerKind::NeverEchoes << "ATC_INPUT_TC" << 0.3 << 0.15 << false << true;
        QTest::newRow("took it, echo lost: its answer kept")
            << PeerKind::TakesSilently << "BAT1_N_CELLS" << 5.0 << 5.0 << false << true;
        QTest::newRow("answers nothing: its last report") << PeerKind::Mute << "BAT1_N_CELLS" << 5.0 << 4.0 << false << true;
        QTest::newRow("lacks the name: refused") << PeerKind::LacksName << "MOT_THST_EXPO" << 0.65 << qQNaN() << false << false;
    }

    void outcome()
    {
        QFETCH(PeerKind, vehicle);
        QFETCH(QString, name);
        QFETCH(double, written);
        QFETCH(double, after);
        QFETCH(bool, confirmed);
        QFETCH(bool, readBack);
        behave(vehicle, name);

        ParamConfirmation page;
        // What the tables hold at the moment the page tells its outcome.
        double atReport = -1;
        QString message;
        connect(&page, &ParamConfirmation::reported, this, [&](const QString &m) {
            message = m;
            atReport = shown(name);
        });
        QSignalSpy undone(m_link, &MySerialPort::paramWriteUndone);
        const bool lacks = vehicle == PeerKind::LacksName;
        page.begin();
        ReadDatabase db;
        QCOMPARE(ParamWrite::write(db, name, written), !lacks);
        page.finish(QStringLiteral("Parameters are sent to device"));
        if (lacks)
            QVERIFY(qIsNaN(shown(name)));
        else
            QCOMPARE(shown(name), double(float(written)));
        QCOMPARE(AdvanceSetting::instance()->dataList().join('\n').contains(name + QLatin1Char(',')), !lacks);

        QTRY_VERIFY_WITH_TIMEOUT(!message.isEmpty(), kWait);
        QCOMPARE(message, confirmed ? QStringLiteral("Parameters are sent to device")
                          : lacks   ? text("paramsMissing").arg(name)
                                    : text("paramsNotConfirmed").arg(name));
        if (lacks) {
            // Nothing to take back: the write never left.
            QVERIFY(qIsNaN(atReport));
            QCOMPARE(undone.count(), 0);
            channeltest::settle(m_sim);
            QVERIFY(m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_SET).isEmpty());
        } else if (confirmed) {
            QCOMPARE(atReport, double(float(written)));
            QCOMPARE(undone.count(), 0);
        } else {
            // The tables agree with the page the moment it speaks: the
            // vehicle's last report.
            const double last = name == "BAT1_N_CELLS" ? 4.0 : 0.15;
            QVERIFY2(atReport == double(float(last)), qPrintable(QString::number(atReport)));
            QCOMPARE(undone.count(), 1);
            QCOMPARE(undone.first().first().toString(), name);
        }
        QTRY_COMPARE_WITH_TIMEOUT(readRequestsOf(name), readBack ? 1 : 0, kWait);
        channeltest::settle(m_sim);
        if (qIsNaN(after)) {
            QVERIFY(qIsNaN(shown(name)));
            QVERIFY(!AdvanceSetting::instance()->dataList().join('\n').contains(name + QLatin1Char(',')));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(shown(name), double(float(after)), kWait);
        }
        const QMap<QString, QString> rows = exported();
        QCOMPARE(rows.size(), 3);
        QVERIFY(!rows.contains(name) || rows.value(name).toFloat() == float(after));
    }

    // A write waits at the writer for the vehicle's proof of who it is
    // (here: the vehicle answers only once the writer said it waits, later
    // than a whole echo wait): it has not left, so neither the tables nor the
    // page call it unconfirmed meanwhile; once it left and the vehicle
    // echoed it, the page says it was taken.
    void echoWaitCountsFromLeaving()
    {
        const ParamConfirmation::Timeouts was = ParamConfirmation::defaultTimeouts();
        // Shorter than the proof's pace of questions (one every 0.5 s).
        ParamConfirmation::setDefaultTimeouts({200});
        m_sim->setAnswersAutopilotVersion(false);
        ParamConfirmation page;
        QSignalSpy reported(&page, &ParamConfirmation::reported);
        QSignalSpy undone(m_link, &MySerialPort::paramWriteUndone);
        page.begin();
        ReadDatabase db;
        QVERIFY(ParamWrite::write(db, QStringLiteral("RTL_ALT"), 1750));
        page.finish(QStringLiteral("Parameters are sent to device"));
        QVERIFY(m_link->paramWriteAtWriter(QStringLiteral("RTL_ALT")));
        // The writer says it waits for the vehicle (after 0.5 s of waiting):
        // more than a whole echo wait went by.
        QTRY_VERIFY_WITH_TIMEOUT(!m_link->proofWaitWords().isEmpty(), kWait);
        QVERIFY(m_link->paramWriteAtWriter(QStringLiteral("RTL_ALT")));
        QCOMPARE(reported.size(), 0);
        QCOMPARE(undone.size(), 0);
        QVERIFY(m_link->paramWriteUnconfirmed(QStringLiteral("RTL_ALT")));
        QVERIFY(m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_SET).isEmpty());
        // The answer: the write leaves, the vehicle echoes it.
        m_sim->sendAutopilotVersion(MAV_PROTOCOL_CAPABILITY_MAVLINK2);
        QTRY_COMPARE_WITH_TIMEOUT(reported.size(), 1, kWait);
        QCOMPARE(reported.first().first().toString(), QStringLiteral("Parameters are sent to device"));
        QCOMPARE(undone.size(), 0);
        QCOMPARE(m_sim->parameterValue(QStringLiteral("RTL_ALT"), 0), 1750.0f);
        m_sim->setAnswersAutopilotVersion(true);
        ParamConfirmation::setDefaultTimeouts(was);
        QVERIFY(ParamWrite::write(db, QStringLiteral("RTL_ALT"), 1500));
        QTRY_VERIFY_WITH_TIMEOUT(!m_link->paramWriteUnconfirmed(QStringLiteral("RTL_ALT")), kWait);
    }

    // A page's read of a value it shows goes out only for a name the
    // vehicle reported: another autopilot's name (BATT_FS_LOW_ACT of a PX4)
    // is never asked for.
    void readsOnlyNamesTheVehicleReported()
    {
        QVERIFY(!m_link->requestReportedParam(QStringLiteral("BATT_FS_LOW_ACT")));
        QVERIFY(m_link->requestReportedParam(QStringLiteral("ATC_INPUT_TC")));
        QTRY_COMPARE_WITH_TIMEOUT(readRequestsOf(QStringLiteral("ATC_INPUT_TC")), 1, kWait);
        channeltest::settle(m_sim);
        QCOMPARE(readRequestsOf(QStringLiteral("BATT_FS_LOW_ACT")), 0);
    }

    // An Update that sent nothing has no success words, whatever text its
    // page passed; an empty text stays empty.
    void nothingSentIsNoSuccess()
    {
        ParamConfirmation page;
        QSignalSpy reported(&page, &ParamConfirmation::reported);
        page.begin();
        page.finish(QStringLiteral("Parameters are sent to device"));
        QTRY_COMPARE_WITH_TIMEOUT(reported.count(), 1, kWait);
        QCOMPARE(reported.first().first().toString(), text("nothingChanged"));
        page.begin();
        page.finish(QString());
        QTRY_COMPARE_WITH_TIMEOUT(reported.count(), 2, kWait);
        QCOMPARE(reported.last().first().toString(), QString());
    }

    // Walked from the sources, not from a list: the parameter success texts
    // are those the pages hand to the shared confirmation (its finish(),
    // ParamBindings' update() and finishText()) and every text whose words
    // announce a change of the vehicle's settings as done. Each use of one
    // in qml/ and src/ hands it to the confirmation, or compares the
    // confirmation's message with it; a page that showed one of its own
    // when a button was pressed would be named here.
    void successWordsComeOnlyFromTheConfirmation()
    {
        const QString root = QStringLiteral(SKYHOLD_SOURCE_DIR);
        QFile table(root + QStringLiteral("/resources/localFiles/LocalStrings.json"));
        QVERIFY(table.open(QIODevice::ReadOnly));
        QHash<QString, QString> words;
        std::function<void(const QJsonObject &)> collect = [&](const QJsonObject &o) {
            for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
                if (it.value().isString())
                    words.insert(it.key(), it.value().toString());
                else if (it.value().isObject())
                    collect(it.value().toObject());
            }
        };
        collect(QJsonDocument::fromJson(table.readAll()).object());
        QVERIFY(words.size() > 100);

        // Each source file as its lines.
        QMap<QString, QStringList> sources;
        for (const QString &dir : {QStringLiteral("qml"), QStringLiteral("src")}) {
            QDirIterator it(root + QLatin1Char('/') + dir, {"*.qml", "*.js", "*.cpp"}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile f(it.next());
                QVERIFY(f.open(QIODevice::ReadOnly));
                sources.insert(f.fileName().mid(root.size() + 1), QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')));
            }
        }
        QVERIFY(sources.size() > 100);

        // A call that hands its text to the confirmation, on the line or the
        // line before (the calls are broken after their first arguments).
        const QRegularExpression handsOver(QStringLiteral("\\.finish\\(|ParamBindings\\.update\\(|finishText\\("));
        const QRegularExpression quoted(QStringLiteral("\"([A-Za-z][A-Za-z0-9_]*)\""));
        QSet<QString> success;
        for (auto f = sources.constBegin(); f != sources.constEnd(); ++f) {
            for (int i = 0; i < f.value().size(); ++i) {
                const QString window = (i > 0 ? f.value().at(i - 1) : QString()) + f.value().at(i);
                if (!handsOver.match(window).hasMatch())
                    continue;
                auto m = quoted.globalMatch(f.value().at(i));
                while (m.hasNext()) {
                    const QString key = m.next().captured(1);
                    if (words.contains(key) && key != QLatin1String("nothingChanged"))
                        success.insert(key);
                }
            }
        }
        const QRegularExpression done(QStringLiteral("\\b(sent to (the )?device|updated|saved|applied|confirmed|written|uploaded)\\b"),
                                      QRegularExpression::CaseInsensitiveOption);
        const QRegularExpression about(QStringLiteral("parameter|setting|channel|calibration|vehicle"),
                                       QRegularExpression::CaseInsensitiveOption);
        const QRegularExpression denies(QStringLiteral("\\b(not|no|nothing|cannot|failed|before)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
        for (auto w = words.constBegin(); w != words.constEnd(); ++w)
            if (done.match(w.value()).hasMatch() && about.match(w.value()).hasMatch()
                && !denies.match(w.value()).hasMatch())
                success.insert(w.key());
        QVERIFY(success.contains(QStringLiteral("parameterMessage")));

        // Words of this kind that are no announcement of a parameter write
        // of a page, and why they may stand where they do.
        const QHash<QString, QString> elsewhere {
            {"paramSaved", "an export writes a file of the station, not the vehicle"},
            {"blUpdateDone", "the vehicle's answer to the bootloader command"},
            {"paramUploaded", "the upload's own row-by-row echo test (ParamConfirmation::echoes); "
                              "said only when every row sent was echoed and one was"},
            {"rcCalSaved", "the step after the radio calibration's confirmation reported its success"},
            {"paramConfirmedRows", "the heading of the upload's rows its echo test confirmed, listed by name"},
            {"heldWritesTaken", "a ParamConfirmation's success text: said only when the vehicle echoed the Yes"},
            {"actionParamChanged", "the action log's row of a write, held by ParamEchoRows and logged only "
                                   "once the vehicle's echo of that write came (ParamConfirmation::echoes)"},
            {"framHandQuestion", "a question asked before the FRAM is flashed (the backup's date is when it "
                                 "was written): it claims nothing was done"},
            {"settingsReplacedOtherBuild", "the station's own settings file replaced at its start: it speaks of "
                                           "no write to the vehicle"},
            // One file may use the words where the judgement is the
            // confirmation's own, named file by file.
            {"SprayingConfiguration.cpp:paramsConfirmedOnly",
             "the pump's outcome names only the writes whose answer ParamConfirmation::echoes "
             "took as the value sent"}};

        QStringList found;
        for (auto f = sources.constBegin(); f != sources.constEnd(); ++f) {
            // The confirmation itself makes its words.
            if (f.key().endsWith(QLatin1String("ParamConfirmation.cpp")))
                continue;
            for (int i = 0; i < f.value().size(); ++i) {
                const QString line = f.value().at(i);
                const QString window = (i > 0 ? f.value().at(i - 1) : QString()) + line;
                auto m = quoted.globalMatch(line);
                while (m.hasNext()) {
                    const QString key = m.next().captured(1);
                    if (!success.contains(key) || elsewhere.contains(key)
                        || elsewhere.contains(QFileInfo(f.key()).fileName() + QLatin1Char(':') + key))
                        continue;
                    const QString literal = QRegularExpression::escape(QLatin1Char('"') + key + QLatin1Char('"'));
                    const QRegularExpression compared(
                        QStringLiteral("[=!]==?\\s*[\\w.]*(?:text|getLocalTextValue)\\(\\s*%1|%1\\s*\\)(?:\\.arg\\([^)]*\\))?\\s*[=!]==?")
                            .arg(literal));
                    if (!handsOver.match(window).hasMatch() && !compared.match(line).hasMatch())
                        found.append(QStringLiteral("%1:%2 %3").arg(f.key()).arg(i + 1).arg(key));
                }
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("success words not from the confirmation: ")
                                             + found.join(QStringLiteral("; "))));
    }

    // An Update that meant to write several names: one refused before it
    // left (no finite value) is named as not sent (it never left, so it is
    // never "not confirmed"), never hidden behind the others' success; an
    // abandoned Update says nothing.
    void expectedNameNeverSent_data()
    {
        QTest::addColumn<bool>("abandoned");
        QTest::newRow("named") << false;
        QTest::newRow("abandoned: no outcome") << true;
    }

    void expectedNameNeverSent()
    {
        QFETCH(bool, abandoned);
        ParamConfirmation page;
        QSignalSpy reported(&page, &ParamConfirmation::reported);
        page.begin();
        ReadDatabase db;
        QVERIFY(ParamWrite::write(db, QStringLiteral("ATC_INPUT_TC"), 0.3));
        QVERIFY(!ParamWrite::write(db, QStringLiteral("RTL_ALT"), qQNaN()));
        page.expect({QStringLiteral("ATC_INPUT_TC"), QStringLiteral("RTL_ALT")});
        page.finish(QStringLiteral("Parameters are sent to device"));
        if (abandoned) {
            page.abandon();
            // The echo of the write that went out comes, and nothing is said.
            QTRY_VERIFY_WITH_TIMEOUT(!m_link->paramWriteUnconfirmed(QStringLiteral("ATC_INPUT_TC")), kWait);
            channeltest::settle(m_sim);
            QVERIFY(!page.waiting());
            QCOMPARE(reported.count(), 0);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(reported.count(), 1, kWait);
        QCOMPARE(reported.first().first().toString(),
                 text("paramsConfirmedOnly").arg(QStringLiteral("ATC_INPUT_TC")) + QLatin1Char(' ')
                     + text("paramsNotSent").arg(QStringLiteral("RTL_ALT")));
        QCOMPARE(m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_SET).size(), 1);
    }

    // While a write waits for its echo, the list shows it, but an export
    // holds what the vehicle last reported; a name it never reported is
    // refused where the write leaves, so neither the list nor the export
    // holds it.
    void exportHoldsTheVehiclesWord()
    {
        behave(PeerKind::NeverEchoes, QStringLiteral("RTL_ALT"));
        m_link->setParamEchoWaitMs(60000);
        ReadDatabase db;
        QVERIFY(ParamWrite::write(db, QStringLiteral("RTL_ALT"), 3000));
        QVERIFY(!ParamWrite::write(db, QStringLiteral("NOT_ON_VEHICLE"), 1));
        QCOMPARE(shown(QStringLiteral("RTL_ALT")), 3000.0);
        QVERIFY(qIsNaN(shown(QStringLiteral("NOT_ON_VEHICLE"))));
        const QMap<QString, QString> rows = exported();
        m_link->endParamWriteWaits({QStringLiteral("RTL_ALT"), QStringLiteral("NOT_ON_VEHICLE")});
        m_link->setParamEchoWaitMs(kEchoWaitMs);
        QCOMPARE(rows.value(QStringLiteral("RTL_ALT")), QStringLiteral("1500"));
        QVERIFY(!rows.contains(QStringLiteral("NOT_ON_VEHICLE")));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(shown(QStringLiteral("RTL_ALT")), 1500.0);
        QVERIFY(qIsNaN(shown(QStringLiteral("NOT_ON_VEHICLE"))));
    }

    // Writes outside any page (the list's edit, an upload row) follow the
    // same wait: the tables alone go back, with no page to ask.
    void writeWithoutAPageGoesBackToo()
    {
        behave(PeerKind::NeverEchoes, QStringLiteral("ATC_INPUT_TC"));
        QSignalSpy undone(m_link, &MySerialPort::paramWriteUndone);
        QVERIFY(AdvanceSetting::instance()->writeValue(QStringLiteral("ATC_INPUT_TC"), QStringLiteral("0.3")));
        QCOMPARE(shown(QStringLiteral("ATC_INPUT_TC")), double(0.3f));
        QVERIFY(undone.wait(kWait));
        QCOMPARE(shown(QStringLiteral("ATC_INPUT_TC")), double(0.15f));
    }

    // A second step waits for the vehicle's word on the first: it goes out
    // after the echo and counts in the same Update; without the echo it never
    // goes out, and the outcome says it was held back.
    void followUpWaitsForTheFirst_data()
    {
        QTest::addColumn<PeerKind>("vehicle");
        QTest::addColumn<bool>("followed");
        QTest::newRow("echoed") << PeerKind::Echoes << true;
        QTest::newRow("never echoed") << PeerKind::NeverEchoes << false;
        QTest::newRow("taken without an echo") << PeerKind::TakesSilently << false;
    }

    void followUpWaitsForTheFirst()
    {
        QFETCH(PeerKind, vehicle);
        QFETCH(bool, followed);
        behave(vehicle, QStringLiteral("ATC_INPUT_TC"));
        ParamConfirmation outcome;
        QSignalSpy reported(&outcome, &ParamConfirmation::reported);
        ReadDatabase db;
        outcome.begin();
        QVERIFY(ParamWrite::write(db, QStringLiteral("ATC_INPUT_TC"), 0.2));
        ParamFollowUp::writeAfter(QStringLiteral("ATC_INPUT_TC"), 0.2, {{QStringLiteral("RTL_ALT"), 2000}});
        outcome.finish(QStringLiteral("done"));
        QVERIFY(reported.wait(kWait));
        QCOMPARE(ParamFollowUp::waiting(), 0);
        channeltest::settle(m_sim);
        QStringList sent;
        for (const SimVehicle::Received &r : m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_SET)) {
            mavlink_param_set_t p;
            mavlink_msg_param_set_decode(&r.msg, &p);
            sent << paramName(p.param_id);
        }
        const QString said = reported.first().first().toString();
        if (followed) {
            QCOMPARE(sent, (QStringList{"ATC_INPUT_TC", "RTL_ALT"}));
            QCOMPARE(said, QStringLiteral("done"));
            QCOMPARE(shown(QStringLiteral("RTL_ALT")), 2000.0);
        } else {
            QCOMPARE(sent, QStringList{"ATC_INPUT_TC"});
            QVERIFY2(said.contains(text("paramsNotConfirmed").arg(QStringLiteral("ATC_INPUT_TC"))), qPrintable(said));
            QVERIFY2(said.contains(text("paramsHeldBack").arg(QStringLiteral("RTL_ALT"))), qPrintable(said));
            QCOMPARE(shown(QStringLiteral("RTL_ALT")), 1500.0);
        }
        // The vehicle's own value back for the next case.
        m_sim->setHandler(MAVLINK_MSG_ID_PARAM_SET, nullptr);
        QVERIFY(ParamWrite::write(db, QStringLiteral("RTL_ALT"), 1500));
        QTRY_VERIFY_WITH_TIMEOUT(!m_link->paramWriteUnconfirmed(QStringLiteral("RTL_ALT")), kWait);
    }

    // A link that closes before the vehicle's word: the second step never
    // goes out, not even on the next link.
    void followUpDroppedWithTheLink()
    {
        behave(PeerKind::NeverEchoes, QStringLiteral("ATC_INPUT_TC"));
        m_link->setParamEchoWaitMs(60000);
        ReadDatabase db;
        QVERIFY(ParamWrite::write(db, QStringLiteral("ATC_INPUT_TC"), 0.3));
        ParamFollowUp::writeAfter(QStringLiteral("ATC_INPUT_TC"), 0.3, {{QStringLiteral("RTL_ALT"), 2000}});
        QCOMPARE(ParamFollowUp::waiting(), 1);
        QVERIFY(channeltest::closeLink());
        m_link->setParamEchoWaitMs(kEchoWaitMs);
        QCOMPARE(ParamFollowUp::waiting(), 0);
        m_sim->setHandler(MAVLINK_MSG_ID_PARAM_SET, nullptr);
        QVERIFY(channeltest::openAndDownload());
        channeltest::settle(m_sim);
        for (const SimVehicle::Received &r : m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_SET)) {
            mavlink_param_set_t p;
            mavlink_msg_param_set_decode(&r.msg, &p);
            QVERIFY(paramName(p.param_id) != QLatin1String("RTL_ALT"));
        }
    }

    // The link closing ends every wait: no echo can come any more. (A name
    // the vehicle never reported is refused where the write leaves: it has
    // no wait to end and never shows.)
    void closingTheLinkTakesWritesBack()
    {
        behave(PeerKind::NeverEchoes, QStringLiteral("ATC_INPUT_TC"));
        m_link->setParamEchoWaitMs(60000);
        ReadDatabase db;
        QVERIFY(ParamWrite::write(db, QStringLiteral("ATC_INPUT_TC"), 0.3));
        QVERIFY(!ParamWrite::write(db, QStringLiteral("NOT_ON_VEHICLE"), 1));
        QVERIFY(channeltest::closeLink());
        m_link->setParamEchoWaitMs(kEchoWaitMs);
        // The tables go with the vehicle: neither the value written nor
        // the one it replaced is shown once the link is gone.
        QVERIFY(qIsNaN(shown(QStringLiteral("ATC_INPUT_TC"))));
        QVERIFY(qIsNaN(shown(QStringLiteral("NOT_ON_VEHICLE"))));
        QVERIFY(!m_link->paramWriteUnconfirmed(QStringLiteral("ATC_INPUT_TC")));
        m_sim->setHandler(MAVLINK_MSG_ID_PARAM_SET, nullptr);
        QVERIFY(channeltest::openAndDownload());
    }
};

QTEST_MAIN(TestUnconfirmedWrites)
#include "tst_unconfirmedwrites.moc"
