// Warnings, status-text rules, command results and spoken announcements, with
// a recorder in place of the speech engine.

#include <QAbstractItemModelTester>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "AudioModule.h"
#include "CommandSender.h"
#include "FlightNotifications.h"
#include "StoredNotifications.h"
#include "HandleMavlinkResponse.h"
#include "LinkTestSupport.h"
#include "MySerialPort.h"
#include "WarningList.h"
#include "Wiring.h"

namespace {
// Stands where the speech engine stands: says at once unless told it is busy.
class SpeechRecorder : public SpeechOutput
{
public:
    // Reports busy only after a say() made while holdWhileSpeaking was set, and until finish() is
    // called; this is how the tests make the audio module queue texts instead of speaking them.
    bool isSpeaking() const override { return busy; }
    // Records every text handed over, in order; the tests compare this list to see what was spoken
    // and how it was pronounced.
    void say(const QString &text) override
    {
        said.append(text);
        busy = holdWhileSpeaking;
    }
    // Ends the current utterance and emits ready(); in queueWhileSpeaking this is what makes the
    // audio module say the next queued text.
    void finish()
    {
        busy = false;
        emit ready();
    }
    // Texts in the order they were said; a repeated text appears once per say() call.
    QStringList said;
    bool busy = false;
    // When true, each say() leaves the recorder busy, so later texts wait in the audio module's
    // queue.
    bool holdWhileSpeaking = false;
};
} // namespace

// Tests run against the link, warning handler, audio module and command sender singletons, so each
// case relies on init() to restore audio, vehicle type, link state and the warning list before it
// starts.
class TestWarnings : public QObject
{
    Q_OBJECT

private:
    // Working folder entered in initTestCase through linktest::enterWorkdir.
    QTemporaryDir m_dir;
    // QSettings paths point here so the audio setting the tests write stays in a temporary folder.
    QTemporaryDir m_settingsDir;
    MySerialPort *m_link = nullptr;
    HandleMavlinkResponse *m_warnings = nullptr;
    SpeechRecorder *m_speech = nullptr;
    // Returned by the vehicle-type source installed in initTestCase, so a test sets the type the
    // pronunciation rules see just by assigning it.
    QString m_vehicleType;

    // The setting is written before the old module is deleted and fetched again, so the new
    // instance starts from it; a fresh recorder replaces the old one each time.
    void makeAudio(bool enabled)
    {
        QSettings().setValue(QStringLiteral("AudioModule/isEnabled"), enabled);
        delete AudioModule::getInstance();
        m_speech = new SpeechRecorder;
        AudioModule::getInstance()->setSpeechOutput(m_speech);
    }

    // Feeds a status text through the link as if the vehicle had sent it, which runs the full
    // warning, notification and speech path.
    void text(const QString &t) { m_link->emitStatusTextMessage(t); }

private slots:
    // Settings are redirected and the organization name set before anything reads QSettings; the
    // lambda captures this, so later changes to m_vehicleType reach the audio module.
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        QCoreApplication::setOrganizationName(QStringLiteral("SkyholdTest"));
        installSubsystemHooks();
        AudioModule::setVehicleTypeSource([this] { return m_vehicleType; });
        m_link = MySerialPort::getInstance();
        m_warnings = HandleMavlinkResponse::getInstance();
    }

    // The link is reopened here because texts that arrive on a closed link are not recorded, and
    // one case closes it.
    void init()
    {
        makeAudio(true);
        m_vehicleType.clear();
        m_link->setIsPortOpen(true);
        m_warnings->clearErrorMessage();
    }

    // With the AudioModule settings group removed, speech is off: neither a direct speak call nor
    // a failsafe text, which spokenTexts shows is normally spoken, is said or queued.
    void silentByDefault()
    {
        QSettings().remove(QStringLiteral("AudioModule"));
        delete AudioModule::getInstance();
        m_speech = new SpeechRecorder;
        AudioModule::getInstance()->setSpeechOutput(m_speech);
        AudioModule::getInstance()->speak(QStringLiteral("Drone Connected"), true);
        text(QStringLiteral("Failsafe: battery"));
        QVERIFY(m_speech->said.isEmpty());
        QVERIFY(AudioModule::getInstance()->queuedTexts().isEmpty());
    }

    // Rows trace the rules: QuadPlane turns "QLOITER flight mode" into "Q loiter flight mode" and
    // splits every Q, so "QLAND request" becomes "Q land reQ uest"; Plane lower-cases everything;
    // copter and unknown types spell a lone "RTL" as "R T L", but not when it runs into "flight"
    // in "RTLflight".
    void pronunciation_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("said");
        QTest::newRow("quadplane Q mode") << "QuadPlane" << "QLOITER flight mode" << "Q loiter flight mode";
        QTest::newRow("quadplane every q") << "QuadPlane" << "QLAND request" << "Q land reQ uest";
        QTest::newRow("plane lower case") << "Plane" << "Drone Connected" << "drone connected";
        QTest::newRow("plane RTL") << "Plane" << "RTL" << "rtl";
        QTest::newRow("copter RTL") << "QuadCopter" << "RTL" << "R T L";
        QTest::newRow("unknown RTL") << "" << "RTL" << "R T L";
        QTest::newRow("copter RTL mode") << "QuadCopter" << "RTLflight mode" << "RTLflight mode";
    }

    // The recorder is idle, so each speak call is said at once, and exactly one text is expected.
    void pronunciation()
    {
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(QString, said);
        m_vehicleType = type;
        AudioModule::getInstance()->speak(text, true);
        QCOMPARE(m_speech->said, QStringList {said});
    }

    // The first "one" is said and leaves the recorder busy; a second "one" may still be queued,
    // but a second "two" while "two" waits is dropped, giving {"one", "two"}.
    void queueWhileSpeaking()
    {
        AudioModule *audio = AudioModule::getInstance();
        m_speech->holdWhileSpeaking = true;
        audio->speak(QStringLiteral("one"), true);
        audio->speak(QStringLiteral("one"), true); // the one being said may wait again
        audio->speak(QStringLiteral("two"), true);
        audio->speak(QStringLiteral("two"), true); // but not twice
        QCOMPARE(audio->queuedTexts(), (QStringList {"one", "two"}));
        // Six more texts push the queue past kQueueLength; it keeps kQueueLength entries with "t3"
        // at the front, so the earliest entries are the ones dropped.
        for (int i = 3; i <= 8; ++i)
            audio->speak(QStringLiteral("t%1").arg(i), true);
        QCOMPARE(audio->queuedTexts().size(), AudioModule::kQueueLength);
        QCOMPARE(audio->queuedTexts().first(), QStringLiteral("t3"));
        // finish() makes the module say the front entry, "t3", which leaves the queue one shorter;
        // the recorder is busy again, and switching to the fly view keeps that shorter queue
        // unchanged.
        m_speech->finish();
        QCOMPARE(m_speech->said, (QStringList {"one", "t3"}));
        audio->setOnFlyView(true);
        QCOMPARE(audio->queuedTexts().size(), AudioModule::kQueueLength - 1);
    }

    void warningsStampedOnce()
    {
        // Stored notifications persist across cases, so growth is measured from this count.
        const int before = storedNotifications().size();
        QSignalSpy changed(m_warnings, &HandleMavlinkResponse::errorMessageListChanged);
        // The same text twice in a row is recorded once, with "_hh:mm:ss:zzz" appended, while the
        // stored notification keeps the bare text under the "Warnings" type.
        text(QStringLiteral("PreArm: Compass not calibrated"));
        text(QStringLiteral("PreArm: Compass not calibrated"));
        QCOMPARE(m_warnings->errorMessagesList().size(), 1);
        const QRegularExpression stamp(
            QStringLiteral("^PreArm: Compass not calibrated_\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d$"));
        QVERIFY(stamp.match(m_warnings->errorMessagesList().first()).hasMatch());
        QCOMPARE(m_warnings->errorMessage(), m_warnings->errorMessagesList().first());
        const auto rows = storedNotifications();
        QCOMPARE(rows.size(), before + 1);
        QCOMPARE(rows.last().flightType, QStringLiteral("Warnings"));
        QCOMPARE(rows.last().text, QStringLiteral("PreArm: Compass not calibrated"));

        // A different text in between lets the repeat be recorded again: three entries, newest
        // first.
        text(QStringLiteral("GPS 1: detected"));
        text(QStringLiteral("PreArm: Compass not calibrated"));
        QCOMPARE(m_warnings->errorMessagesList().size(), 3);
        QVERIFY(m_warnings->errorMessagesList().first().startsWith(QStringLiteral("PreArm")));

        // Closed link: handled, but never recorded, not even later.
        m_link->setIsPortOpen(false);
        text(QStringLiteral("Lost while closed"));
        m_link->setIsPortOpen(true);
        m_warnings->errorMessages();
        QCOMPARE(m_warnings->errorMessagesList().size(), 3);

        // Clearing empties the list but leaves errorMessage at the last warning; the three
        // additions plus the clear account for the at-least-four list signals.
        m_warnings->clearErrorMessage();
        QVERIFY(m_warnings->errorMessagesList().isEmpty());
        QVERIFY(m_warnings->errorMessage().startsWith(QStringLiteral("PreArm")));
        QVERIFY(changed.count() >= 4);
    }

    // kMaxWarnings + 20 texts are sent; the list keeps only kMaxWarnings, with text kMaxWarnings +
    // 19, the last one sent, at the front, and the raw text buffer stays within kMaxBufferedChars.
    void warningsBounded()
    {
        for (int i = 0; i < HandleMavlinkResponse::kMaxWarnings + 20; ++i)
            text(QStringLiteral("Ordinary text %1").arg(i));
        QCOMPARE(m_warnings->errorMessagesList().size(), HandleMavlinkResponse::kMaxWarnings);
        QVERIFY(m_warnings->errorMessagesList().first().startsWith(
            QStringLiteral("Ordinary text %1_").arg(HandleMavlinkResponse::kMaxWarnings + 19)));
        QVERIFY(m_warnings->statusTextBuffer().size() <= HandleMavlinkResponse::kMaxBufferedChars);
    }

    // A text is one row inserted at the top and, past the bound, one row
    // removed at the bottom; never a reset, so a view keeps the rows it built.
    void warningsModelOneRowPerText()
    {
        QAbstractItemModel *model = m_warnings->warnings();
        // The tester checks the model's consistency after every change the texts cause.
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        // With extra = 5, the first kMaxWarnings texts only insert at row 0; each of the next five
        // inserts at row 0 and then removes row kMaxWarnings, leaving texts 5 to n-1 with the
        // newest on top.
        const int extra = 5;
        const int n = HandleMavlinkResponse::kMaxWarnings + extra;
        for (int i = 0; i < n; ++i)
            text(QStringLiteral("Model text %1").arg(i));
        QCOMPARE(inserted.count(), n);
        // Arguments 1 and 2 of rowsInserted are the first and last rows, so (0, 0) means a single
        // row at the top.
        for (const QList<QVariant> &args : qAsConst(inserted))
            QCOMPARE(qMakePair(args.at(1).toInt(), args.at(2).toInt()), qMakePair(0, 0));
        QCOMPARE(removed.count(), extra);
        for (const QList<QVariant> &args : qAsConst(removed))
            QCOMPARE(qMakePair(args.at(1).toInt(), args.at(2).toInt()),
                     qMakePair(HandleMavlinkResponse::kMaxWarnings, HandleMavlinkResponse::kMaxWarnings));
        QCOMPARE(reset.count(), 0);
        QCOMPARE(model->rowCount(), HandleMavlinkResponse::kMaxWarnings);
        const QString newest = model->index(0, 0).data(WarningList::WarningRole).toString();
        const QString oldest =
            model->index(HandleMavlinkResponse::kMaxWarnings - 1, 0).data(WarningList::WarningRole).toString();
        QVERIFY2(newest.startsWith(QStringLiteral("Model text %1_").arg(n - 1)), qPrintable(newest));
        QVERIFY2(oldest.startsWith(QStringLiteral("Model text %1_").arg(extra)), qPrintable(oldest));
        QCOMPARE(m_warnings->errorMessagesList().first(), newest);
        QCOMPARE(m_warnings->errorMessage(), newest);
    }

    // A binding to one of the three properties is evaluated again only when
    // that property changes.
    void ownSignalPerProperty()
    {
        QSignalSpy list(m_warnings, &HandleMavlinkResponse::errorMessageListChanged);
        QSignalSpy message(m_warnings, &HandleMavlinkResponse::errorMessageChanged);
        QSignalSpy member(m_warnings, &HandleMavlinkResponse::m_errorMessageChanged);
        m_warnings->clearErrorMessage();
        QCOMPARE(list.count(), 1);
        QCOMPARE(message.count() + member.count(), 0);
        m_warnings->setErrorMessage(QStringLiteral("set by a page"));
        QCOMPARE(list.count(), 1);
        QCOMPARE(message.count(), 1);
        QCOMPARE(member.count(), 1);
    }

    // "both rules" matches a prearm rule and a failsafe rule, so it is spoken twice; an ordinary
    // GPS text is not spoken.
    void spokenTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("times");
        QTest::newRow("failsafe") << "Radio Failsafe" << 1;
        QTest::newRow("arming") << "Throttle armed" << 1;
        QTest::newRow("mode") << "Mode change to RTL" << 1;
        QTest::newRow("fence") << "Fence Breached" << 1;
        QTest::newRow("both rules") << "PreArm: Arm failsafe check" << 2;
        QTest::newRow("ordinary") << "GPS 1: detected" << 0;
    }

    // The fetched local named text hides the helper, so this->text is needed to send it;
    // said.count matches whole texts only.
    void spokenTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, times);
        this->text(text);
        QCOMPARE(m_speech->said.count(text), times);
    }

    // Ten texts are fed in this case and preArmError is expected ten times, once for each of them.
    void textSignals()
    {
        QSignalSpy range1(m_warnings, &HandleMavlinkResponse::rngFND1data);
        QSignalSpy cam(m_warnings, &HandleMavlinkResponse::camTriggeredSignal);
        QSignalSpy plan(m_warnings, &HandleMavlinkResponse::flightPlanRecived);
        QSignalSpy checksum(m_warnings, &HandleMavlinkResponse::firmwareChecksum);
        QSignalSpy signature(m_warnings, &HandleMavlinkResponse::firmwareUpgradeMsg);
        QSignalSpy prearm(m_warnings, &HandleMavlinkResponse::preArmError);

        text(QStringLiteral("Mode change to LOITER")); // clears the buffer
        text(QStringLiteral("unmatched one"));
        // "unmatched one" stays in the buffer after the rangefinder text is recognised.
        text(QStringLiteral("Rangefinder 1: No Data"));
        QCOMPARE(range1.count(), 1);
        QVERIFY(m_warnings->statusTextBuffer().contains(QStringLiteral("unmatched one")));
        text(QStringLiteral("DigiCamCtrl trigger"));
        QCOMPARE(cam.count(), 1);

        // A checksum report spans two texts; a plan notice in between waits.
        text(QStringLiteral("Mode change to AUTO"));
        // The report waits for its second half; the plan notice is signalled at once and is not
        // part of the joined text.
        text(QStringLiteral("code checksum failed"));
        text(QStringLiteral("Flight plan received"));
        QCOMPARE(plan.count(), 1);
        QCOMPARE(checksum.count(), 0);
        text(QStringLiteral(": 0A1B2C"));
        QCOMPARE(checksum.count(), 1);
        QCOMPARE(checksum.first().at(0).toString(), QStringLiteral("code checksum failed: 0A1B2C"));

        // A phrase split across texts is still found in the buffer.
        text(QStringLiteral("Firmware sig"));
        text(QStringLiteral("nature: ok"));
        QCOMPARE(signature.count(), 1);
        QCOMPARE(prearm.count(), 10);
    }

    // Each row pairs a command with the property signal its accepted answer should raise; SIGNAL
    // gives the string form QSignalSpy accepts.
    void commandResultsComparedAsSent_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QByteArray>("signal");
        QTest::newRow("rtl") << int(MAV_CMD_NAV_RETURN_TO_LAUNCH) << QByteArray(SIGNAL(rtlPropertyChanged()));
        QTest::newRow("land") << int(MAV_CMD_NAV_LAND) << QByteArray(SIGNAL(landPropertyChanged()));
        QTest::newRow("takeoff") << int(MAV_CMD_NAV_TAKEOFF) << QByteArray(SIGNAL(takeOffPropertyChanged()));
        QTest::newRow("pause") << int(MAV_CMD_DO_PAUSE_CONTINUE) << QByteArray(SIGNAL(pauseResumePropertyChanged()));
        QTest::newRow("arm") << int(MAV_CMD_COMPONENT_ARM_DISARM) << QByteArray(SIGNAL(armingPropertyChanged()));
    }

    // The vehicle's answer reaches these signals from the sender's end of
    // the command, once: an answer to no command the station sent, one not
    // compared as sent, and a repeated answer change nothing.
    void commandResultsComparedAsSent()
    {
        QFETCH(int, command);
        QFETCH(QByteArray, signal);
        QSignalSpy spy(m_warnings, signal.constData());
        // Answers are matched against the command id shifted by this offset, not the raw id.
        const int offset = linktest::wantedOffset();
        // Nothing has been sent yet, so this accepted answer must not raise the signal.
        emit m_link->mavlinkCommandResult(command + offset, MAV_RESULT_ACCEPTED);
        QCOMPARE(spy.count(), 0);
        CommandSender::Command c;
        c.command = uint16_t(command);
        c.quiet = true;
        CommandSender::instance()->send(c);
        // The raw id differs from the expected one only when the offset is nonzero, so only then
        // is it worth checking that it is ignored.
        if (offset != 0) {
            emit m_link->mavlinkCommandResult(command, MAV_RESULT_ACCEPTED);
            QCOMPARE(spy.count(), 0);
        }
        emit m_link->mavlinkCommandResult(command + offset, MAV_RESULT_ACCEPTED);
        QCOMPARE(spy.count(), 1);
        // A second answer, even with a different result, is ignored because the command no longer
        // awaits one.
        emit m_link->mavlinkCommandResult(command + offset, MAV_RESULT_DENIED);
        QCOMPARE(spy.count(), 1);
        QVERIFY(!CommandSender::instance()->isWaiting(command));
    }
};

// Runs the cases with a non-GUI application object, which is enough for signals, models and
// settings.
QTEST_GUILESS_MAIN(TestWarnings)
#include "tst_warnings.moc"
