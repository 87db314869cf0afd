// The store walk: every file store of the station met cut inside a key, cut
// inside a value, or of another shape, and then written by the station as
// it writes it. Each time the old bytes are kept aside whole (said, with
// the kept name), and the store written anew holds nothing read in part
// from the damaged one. Real files in a folder of the suite's own.

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include "CloudTestSupport.h"
#include "GCSLogs.h"
#include "MySerialPort.h"
#include "RPASearchModel.h"
#include "SettingsHandler.h"
#include "SettingsStoreFile.h"
#include "SkyholdLogin.h"

namespace {

struct Store
{
    QString file;       // in the working folder
    QString keptPrefix; // the kept copy's name starts so
    std::function<void()> write;
};

QMap<QString, Store> stores()
{
    return {
        {QStringLiteral("settings store"),
         {QStringLiteral("SkyholdConfig.conf"), QStringLiteral("SkyholdConfig.conf.unreadable"),
          [] {
              storefile::changeSettings(QStringLiteral("SkyholdConfig.conf"), [](QSettings &s) {
                  s.setValue(QStringLiteral("CommLinkSettings/name"), QStringLiteral("ttyUSB3"));
              });
          }}},
        {QStringLiteral("login records"),
         {QString::fromLatin1(SkyholdLogin::kLoginRecordFile),
          QString::fromLatin1(SkyholdLogin::kLoginRecordFile) + QStringLiteral(".unreadable"),
          [] { SkyholdLogin::instance()->addSkyholdLoginProcessLogs(QStringLiteral("Note"), QStringLiteral("walk")); }}},
        {QStringLiteral("action log"),
         {QStringLiteral("DroneLogs/AB12.json"), QStringLiteral("DroneLogs/AB12.json.bad"),
          [] {
              MySerialPort::getInstance()->setDroneIdProperty(QStringLiteral("AB12"));
              GCSLogs::instance()->logAction(QStringLiteral("walk"));
          }}},
        {QStringLiteral("search history"),
         {RPASearchModel::historyFileName(), RPASearchModel::historyFileName() + QStringLiteral(".unreadable"),
          [] { RPASearchModel::getInstance()->storeSearchHistory(QStringLiteral("Compass"), QStringLiteral("c.qml")); }}},
        {QStringLiteral("general settings"),
         {SettingsHandler::settingsFileName(), SettingsHandler::damagedBackupFileName(),
          [] { SettingsHandler::getInstance()->writeKeyedValue(QStringLiteral("cloudPort"), 5001); }}},
    };
}

using CloudTest::readFile;

} // namespace

class TestStoreWalk : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // No secret service: nothing of the walk reaches one.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent-skyhold-test-bus");
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("tesk-test"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_storewalk"));
        QVERIFY(m_dir.isValid());
    }

    void walk_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("partial"); // what a reader in part would take
        const QMap<QString, QList<QByteArray>> shapes {
            {QStringLiteral("settings store"),
             {"[CommLinkSettings]\nhostAddress=10.0.0.9\nhostPo", "[CommLinkSettings]\nhostAddress=10.0.0.9\nhostPort=250",
              "{\"CommLinkSettings\": {\"hostAddress\": \"10.0.0.9\"}}\n"}},
            {QStringLiteral("login records"),
             {"[{\"LoginData\":{\"TextLog\":\"pilot@sky\",\"Ty", "[{\"LoginData\":{\"Type\":\"MarovineEmail\",\"TextLog\":\"pilot@sky",
              "{\"LoginData\":{\"Type\":\"MarovineEmail\",\"TextLog\":\"pilot@sky\"}}"}},
            {QStringLiteral("action log"),
             {"{\"CONFIG_ACTION\":[{\"action\":\"pilot@sky\"}],\"USER_IN", "{\"CONFIG_ACTION\":[{\"action\":\"pilot@sky",
              "{\"CONFIG_ACTION\":\"pilot@sky\"}"}},
            {QStringLiteral("search history"),
             {"[{\"name\":\"pilot@sky\",\"pa", "[{\"name\":\"pilot@sky", "[\"pilot@sky\"]"}},
            {QStringLiteral("general settings"),
             {"[{\"generalSettings\":{}},{\"pilot@sky\":1},{\"themeVa", "[{\"generalSettings\":{}},{\"themeValue\":\"pilot@sky",
              "{\"pilot@sky\": 1}"}},
        };
        const char *names[] = {"cut inside a key", "cut inside a value", "another shape"};
        for (auto it = shapes.begin(); it != shapes.end(); ++it) {
            const QByteArray partial = it.key() == QLatin1String("settings store") ? QByteArray("10.0.0.9")
                                                                                  : QByteArray("pilot@sky");
            for (int i = 0; i < 3; ++i)
                QTest::newRow(qPrintable(it.key() + QStringLiteral(", ") + QLatin1String(names[i])))
                    << it.key() << it.value().at(i) << partial;
        }
    }

    void walk()
    {
        QFETCH(QString, store);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, partial);
        QTemporaryDir work;
        QVERIFY(work.isValid());
        QVERIFY(QDir::setCurrent(work.path()));
        QVERIFY(QDir().mkpath(QStringLiteral("DroneLogs")));
        const Store s = stores().value(store);
        {
            QFile f(s.file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(bytes), qint64(bytes.size()));
        }
        CloudTest::LogCatcher log;
        s.write();

        const QFileInfo prefix(s.keptPrefix);
        const QStringList kept = prefix.dir().entryList({prefix.fileName() + QLatin1Char('*')}, QDir::Files);
        QVERIFY2(kept.size() == 1, qPrintable(kept.join(QStringLiteral(", ")) + QLatin1Char('\n') + log.text()));
        const QString keptPath = prefix.dir().filePath(kept.first());
        QCOMPARE(readFile(keptPath), bytes);
        // Said, naming the kept copy.
        QVERIFY2(log.text().contains(kept.first()), qPrintable(log.text()));
        // Left as it was (a store whose writer refuses to write over what it
        // cannot read), or written anew with nothing read in part from it.
        const QByteArray now = readFile(s.file);
        QVERIFY2(now == bytes || !now.contains(partial), now.constData());
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }
};

QTEST_GUILESS_MAIN(TestStoreWalk)
#include "tst_storewalk.moc"
