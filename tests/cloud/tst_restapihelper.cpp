// The pages' RestApiHelper: the drone registration status against the
// simulated cloud, property change signals, the one-time-password reply,
// download bookkeeping, the permission-artefact window across midnight, the
// terrain upload loop through the file-transfer hook, and the window swap of
// a successful sign-in (a document that fails to load keeps the window).

#include <QMetaProperty>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>

#include "CloudHooks.h"
#include "CloudTestSupport.h"
#include "MainWindowGlobalContext.h"
#include "RestApiHelper.h"
#include "Wiring.h"

using Reply = SimCloud::Reply;
// Lets Reply be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(SimCloud::Reply)

class TestRestApiHelper : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // The simulated cloud. CloudTest::pointAt in initTestCase sends the helper's requests to it,
    // and each test sets the replies it needs.
    SimCloud m_cloud;
    // A singleton shared by all test functions, so values set in one test are still there in the
    // next. downloadProgress reads its first value before any test writes to it.
    RestApiHelper *helper() { return RestApiHelper::instance(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QDir::setCurrent(m_dir.path());
        installSubsystemHooks();
        // The software scene graph needs no OpenGL, so the windows of signInSwapsWindow can be
        // shown on a machine without a GPU.
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        QVERIFY(m_cloud.start());
        CloudTest::pointAt(m_cloud);
    }

    void registrationStatus_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("message");
        // The message is taken from a JSON object's text "message" whatever the HTTP status, so a
        // 404 or a 500 with a message still gives its text.
        QTest::newRow("registered") << Reply::json(200, "{\"message\":\"Drone is registered\"}") << "Drone is registered";
        QTest::newRow("not found status") << Reply::json(404, "{\"message\":\"No such drone\"}") << "No such drone";
        QTest::newRow("server error with message") << Reply::json(500, "{\"message\":\"Later\"}") << "Later";
        // No body, a body that is not an object, a non-text message and a closed connection all
        // give an empty text, but the signal is still emitted once.
        QTest::newRow("no body") << Reply::json(204, "") << "";
        QTest::newRow("not an object") << Reply::json(200, "[\"message\"]") << "";
        QTest::newRow("message not a text") << Reply::json(200, "{\"message\":3}") << "";
        QTest::newRow("closed") << Reply::failing(SimCloud::Fault::Close) << "";
    }

    void registrationStatus()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, message);
        m_cloud.clearRequests();
        m_cloud.setReply("GET", "/Marovine/CheckDroneRegistration/D-1/my%2Fdrone%20%231", reply);
        QSignalSpy spy(helper(), &RestApiHelper::droneRegistrationStatus);
        helper()->checkDroneRegistrationStatus(QStringLiteral("D-1"), QStringLiteral("my/drone #1"));
        // The reply comes back through the event loop, so the test waits up to 10 s for the
        // signal.
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 10000);
        QCOMPARE(spy.first().first().toString(), message);
        const SimCloud::Request request = m_cloud.requests().first();
        QCOMPARE(request.segments(), QStringList({"Marovine", "CheckDroneRegistration", "D-1", "my/drone #1"}));
        QCOMPARE(request.header("Authorization"), ServerApiConfig::instance()->authorizationHeader());
        // The header starts with a space before "Bearer", as ServerApiConfig::authScheme() gives
        // it.
        QVERIFY(request.header("Authorization").startsWith(" Bearer "));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    }

    void registrationRefusesOddIds_data()
    {
        QTest::addColumn<QString>("droneId");
        // A slash, "..", and an id of 101 characters are refused before any request is made.
        QTest::newRow("slash") << "D/1";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("too long") << QString(101, QLatin1Char('a'));
    }

    void registrationRefusesOddIds()
    {
        QFETCH(QString, droneId);
        m_cloud.clearRequests();
        QSignalSpy spy(helper(), &RestApiHelper::droneRegistrationStatus);
        helper()->checkDroneRegistrationStatus(droneId, QStringLiteral("x"));
        // Compared at once without QTRY: for a refused id the signal is emitted within the call,
        // with an empty text.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toString(), QString());
        // A good id afterwards: its request is the only one the cloud saw.
        m_cloud.setReply("GET", "/Marovine/CheckDroneRegistration/good/x", Reply::json(200, "{\"message\":\"ok\"}"));
        helper()->checkDroneRegistrationStatus(QStringLiteral("good"), QStringLiteral("x"));
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 10000);
        // Only the good id's request reached the cloud, so the refused ids sent nothing.
        QCOMPARE(m_cloud.requests().size(), 1);
        QCOMPARE(m_cloud.requests().first().path, QByteArray("/Marovine/CheckDroneRegistration/good/x"));
    }

    void propertiesSignalEveryWrite()
    {
        const QMetaObject *meta = helper()->metaObject();
        int checked = 0;
        // propertyOffset() skips QObject's own properties, so only the properties RestApiHelper
        // declares are walked.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            QVERIFY2(property.hasNotifySignal(), property.name());
            // The "2" prefix is how Qt's SIGNAL() macro marks a signal signature; QSignalSpy takes
            // the string in that form.
            QSignalSpy spy(helper(), QByteArray("2") + property.notifySignal().methodSignature());
            QVERIFY(property.write(helper(), QStringLiteral("value-%1").arg(i)));
            // The same value is written twice. A count of 2 means the notify signal fires on every
            // write, even one that changes nothing.
            QVERIFY(property.write(helper(), QStringLiteral("value-%1").arg(i)));
            QCOMPARE(spy.count(), 2);
            QCOMPARE(spy.at(1).first().toString(), QStringLiteral("value-%1").arg(i));
            QCOMPARE(property.read(helper()).toString(), QStringLiteral("value-%1").arg(i));
            ++checked;
        }
        // The helper declares 16 properties; adding or removing one changes this count.
        QCOMPARE(checked, 16);
        // The property userOrgnization notifies through userCompanyNameChanged, names as they
        // stand.
        QCOMPARE(meta->property(meta->indexOfProperty("userOrgnization")).notifySignal().name(),
                 QByteArray("userCompanyNameChanged"));
    }

    void vehicleNumberReadsNA()
    {
        // An empty vehicle number reads back as "NA", through the getter and through the property
        // system alike.
        helper()->setVehicleNo(QString());
        QCOMPARE(helper()->vehicleNo(), QStringLiteral("NA"));
        helper()->setVehicleNo(QStringLiteral("KA-01"));
        QCOMPARE(helper()->vehicleNo(), QStringLiteral("KA-01"));
        helper()->setVehicleNo(QString());
        QCOMPARE(helper()->property("vehicleNo").toString(), QStringLiteral("NA"));
    }

    void otpReply_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("messages");
        // The first call sets the flag the row starts from: 1 through "success" and 0 through
        // "failed". Only the exact "success" sets the flag to 1, and only the exact "failed" sets
        // it to 0 and shows the message. "Success" and "done" leave the flag as it was.
        QTest::newRow("success") << 0 << "success" << 1 << 0;
        QTest::newRow("failed") << 1 << "failed" << 0 << 1;
        QTest::newRow("other case") << 0 << "Success" << 0 << 0;
        QTest::newRow("other text") << 1 << "done" << 1 << 0;
    }

    void otpReply()
    {
        QFETCH(int, before);
        QFETCH(QString, status);
        QFETCH(int, after);
        QFETCH(int, messages);
        helper()->handleOtpResponse(before ? QStringLiteral("success") : QStringLiteral("failed"));
        // The spy is made after the first call, so only the second call's message is counted.
        QSignalSpy spy(helper(), &RestApiHelper::showIncorrectOTPMessageBox);
        helper()->handleOtpResponse(status);
        QCOMPARE(helper()->otpVerifiedFlag(), after);
        QCOMPARE(spy.count(), messages);
    }

    void downloadProgress()
    {
        // The progress starts at 0.0001, not 0.
        QCOMPARE(helper()->getDownloadProgressVal(), 0.0001f);
        // A total of 0 or below is ignored, so there is no division by zero and the value stays as
        // it was.
        helper()->downloadProgressSlot(10, 0);
        helper()->downloadProgressSlot(10, -5);
        QCOMPARE(helper()->getDownloadProgressVal(), 0.0001f);
        // 50 of 200 bytes is 25 percent.
        helper()->downloadProgressSlot(50, 200);
        QCOMPARE(helper()->getDownloadProgressVal(), 25.0f);
        helper()->setDownloadCancel(true);
        QVERIFY(helper()->getDownloadCancel());
    }

    void artefactWindow_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("valid");
        // The artefact starts at 2026-01-01 00:10:00 and is no longer valid from 15 minutes before
        // that, 2025-12-31 23:55:00. So 23:54:59 is valid and 23:55:00 is not. In the same way, a
        // noon start fails from 11:45:00 on.
        const QString d = QStringLiteral("20260101");
        const QString t = QStringLiteral("001000");
        auto at = [](int y, int mo, int day, int h, int mi, int s) { return QDateTime(QDate(y, mo, day), QTime(h, mi, s)); };
        QTest::newRow("day before, before the window") << d << t << at(2025, 12, 31, 23, 54, 59) << true;
        QTest::newRow("day before, window open") << d << t << at(2025, 12, 31, 23, 55, 0) << false;
        QTest::newRow("on the day, after the start") << d << t << at(2026, 1, 1, 0, 0, 1) << false;
        QTest::newRow("two days before") << d << t << at(2025, 12, 30, 23, 59, 0) << true;
        QTest::newRow("midday start, morning") << d << "120000" << at(2026, 1, 1, 11, 44, 59) << true;
        QTest::newRow("midday start, within 15 min") << d << "120000" << at(2026, 1, 1, 11, 45, 0) << false;
        // An empty or unreadable date and time gives an artefact that is never valid.
        QTest::newRow("empty") << "" << "" << at(2025, 1, 1, 0, 0, 0) << false;
        QTest::newRow("unreadable time") << d << "25xx00" << at(2025, 1, 1, 0, 0, 0) << false;
    }

    void artefactWindow()
    {
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(QDateTime, now);
        QFETCH(bool, valid);
        helper()->setPermissionArtefact(QStringLiteral("PA-1"), time, date);
        QCOMPARE(helper()->checkPermissionArtifactsIsValidAt(now), valid);
        // The date is kept as a number: "20260101" gives 20260101, and the empty text gives 0.
        QCOMPARE(helper()->getPermissionArtifactsDate(), date.toInt());
    }

    void terrainUpload()
    {
        QStringList uploaded;
        // The hook is a reference into the shared CloudHooks object; the saved copy is put back at
        // the end.
        auto &hook = CloudHooks::instance().uploadVehicleFile;
        const auto saved = hook;
        bool accept = true;
        // Records each upload as folder>path and returns accept, so the test chooses whether a
        // transfer starts.
        hook = [&uploaded, &accept](const QString &folder, const QString &path) {
            uploaded << folder + QLatin1Char('>') + path;
            return accept;
        };
        QSignalSpy done(helper(), &RestApiHelper::allFilesUploaded);

        // With an empty list, each uploadFiles emits allFilesUploaded at once and never calls the
        // hook.
        helper()->setTerrainUpload(QStringLiteral("/tmp/terrain"), {});
        helper()->uploadFiles();
        helper()->uploadFiles();
        QCOMPARE(done.count(), 2);
        QVERIFY(uploaded.isEmpty());

        done.clear();
        helper()->setTerrainUpload(QStringLiteral("/tmp/terrain"), {QStringLiteral("N51E000.DAT"), QStringLiteral("N51E001.DAT")});
        helper()->continueTerrainUpload();  // no list under way yet: nothing
        QVERIFY(uploaded.isEmpty());
        helper()->uploadFiles();
        // Only the first file starts. The rest wait for continueTerrainUpload, which the end of
        // each transfer is expected to call.
        QCOMPARE(uploaded, QStringList {"TESK/TERRAIN>/tmp/terrain/N51E000.DAT"});
        helper()->continueTerrainUpload();
        QCOMPARE(uploaded.size(), 2);
        QCOMPARE(helper()->currentUploadName(), QStringLiteral("N51E001.DAT"));
        QCOMPARE(done.count(), 0);
        // After the last file, one more continuation ends the list with a single allFilesUploaded.
        helper()->continueTerrainUpload();
        QCOMPARE(done.count(), 1);
        helper()->continueTerrainUpload();  // the list is done: another upload's end is not ours
        QCOMPARE(done.count(), 1);

        // A transfer that does not start stops the list where it is.
        uploaded.clear();
        // A refused start stops the list at "a": the continuation afterwards neither uploads "b"
        // nor emits allFilesUploaded.
        accept = false;
        helper()->setTerrainUpload(QStringLiteral("/t"), {QStringLiteral("a"), QStringLiteral("b")});
        helper()->uploadFiles();
        helper()->continueTerrainUpload();
        QCOMPARE(uploaded, QStringList {"TESK/TERRAIN>/t/a"});
        QCOMPARE(done.count(), 1);
        hook = saved;
    }

    void signInSwapsWindow()
    {
        QFile good(m_dir.filePath(QStringLiteral("good.qml")));
        QVERIFY(good.open(QIODevice::WriteOnly));
        good.write("import QtQuick.Window 2.15\nWindow { objectName: \"second\"; visible: true }\n");
        good.close();
        QFile bad(m_dir.filePath(QStringLiteral("bad.qml")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("import QtQuick.Window 2.15\nWindow { this is not QML }\n");
        bad.close();

        QQmlApplicationEngine engine;
        engine.loadData("import QtQuick.Window 2.15\nWindow { objectName: \"first\"; visible: true }\n");
        QCOMPARE(engine.rootObjects().size(), 1);
        MainWindowGlobalContext *context = MainWindowGlobalContext::getInstance();
        // With the engine set, loadQmlPage replaces this engine's root window.
        context->setQmlEngine(&engine);

        // The bad document does not load, so the first window stays the only root and stays
        // visible.
        context->loadQmlPage(QUrl::fromLocalFile(bad.fileName()));
        QCOMPARE(engine.rootObjects().size(), 1);
        QCOMPARE(engine.rootObjects().first()->objectName(), QStringLiteral("first"));
        QVERIFY(qobject_cast<QWindow *>(engine.rootObjects().first())->isVisible());

        context->loadQmlPage(QUrl::fromLocalFile(good.fileName()));
        // The swap can complete in the event loop, so the test waits until there is again exactly
        // one root, now the new window.
        QTRY_COMPARE(engine.rootObjects().size(), 1);
        QCOMPARE(engine.rootObjects().first()->objectName(), QStringLiteral("second"));

        // Only "success" swaps; the root document itself is the station's own.
        helper()->handleLoginResponse(QStringLiteral("failed"));
        QCOMPARE(engine.rootObjects().first()->objectName(), QStringLiteral("second"));
        QCOMPARE(QString::fromLatin1(RestApiHelper::kRootDocument), QStringLiteral("qrc:/MainWindowStackView.qml"));
        // The engine is a local, so the singleton context must not keep a pointer to it after this
        // test ends.
        context->setQmlEngine(nullptr);
    }
};

// QTEST_MAIN makes a full GUI application, which the windows in signInSwapsWindow need.
QTEST_MAIN(TestRestApiHelper)
#include "tst_restapihelper.moc"
