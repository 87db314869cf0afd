// The serial link's settings store "gcs31.db" as the connection page makes
// it, on real SQLite files in a temporary working folder: a whole store is
// used as it is, an unusable one is kept aside and a new one starts.

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "../app/StoreFiles.h"
#include "SerialPortSettings.h"

// Each case runs in a new temporary folder made the working directory, where the store and any
// copy kept aside are looked for. cleanup closes the store's connection and returns to the
// starting folder, so the next case opens its own file.
class TestSerialSettingsStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_start;

    static int rows()
    {
        QSqlQuery q(QSqlDatabase::database(SerialPortSettings::connectionName(), false));
        // Returns -1 when the query fails, as when no Settings table exists. database(..., false)
        // only looks up the connection without opening it.
        return q.exec(QStringLiteral("SELECT COUNT(*) FROM Settings")) && q.next() ? q.value(0).toInt() : -1;
    }

    static QStringList kept()
    {
        // Copies kept aside are named after the store with an ".unreadable-" suffix, and may be
        // files or folders.
        return QDir().entryList({SerialPortSettings::fileName() + QStringLiteral(".unreadable-*")},
                                QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }

private slots:
    void initTestCase() { m_start = QDir::currentPath(); }
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(QDir::setCurrent(m_dir->path()));
    }
    void cleanup()
    {
        QSqlDatabase::database(SerialPortSettings::connectionName(), false).close();
        QDir::setCurrent(m_start);
    }

    void opened_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("keptAside");
        QTest::addColumn<int>("rowsAfter");
        QTest::newRow("no file") << "missing" << false << 0;
        QTest::newRow("store with a row") << "whole" << false << 1;
        QTest::newRow("text file") << "text" << true << 0;
        QTest::newRow("folder") << "folder" << true << 0;
        QTest::newRow("damaged pages") << "damaged" << true << 0;
        QTest::newRow("another program's database") << "foreign" << true << 0;
    }

    void opened()
    {
        QFETCH(QString, shape);
        QFETCH(bool, keptAside);
        QFETCH(int, rowsAfter);
        const QString file = SerialPortSettings::fileName();
        const QString table = QStringLiteral(
            "CREATE TABLE Settings (ID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE,COM_Port VARCHAR(50), "
            "Baud_Rate INTEGER, Data_Bits INTEGER,Parity VARCHAR(50), Stop_Bits INTEGER, Flow_Control VARCHAR(50))");
        // Each shape leaves a different thing under the store's name before the settings open:
        // nothing, a store with one row, plain text, a folder, a store with damaged pages, or a
        // database without the Settings table.
        if (shape == QLatin1String("whole"))
            QVERIFY(storefiles::build(file, {table, QStringLiteral("INSERT INTO Settings (COM_Port) VALUES (?)")}, 1));
        else if (shape == QLatin1String("text"))
            QVERIFY(storefiles::write(file, "COM1 57600\n"));
        else if (shape == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(file));
        else if (shape == QLatin1String("damaged"))
            QVERIFY(storefiles::build(file, {table, QStringLiteral("INSERT INTO Settings (COM_Port) VALUES (?)")}, 3000)
                    && storefiles::damagePages(file, 3, 10));
        else if (shape == QLatin1String("foreign"))
            QVERIFY(storefiles::build(file, {QStringLiteral("CREATE TABLE Other (x)")}));
        // Taken before opening, so a copy kept aside can be checked byte for byte against what was
        // there.
        const QByteArray before = storefiles::bytes(file);

        SerialPortSettings settings;
        QVERIFY(settings.isOpen());
        // Zero rows after an unusable file means a new, empty store took its place.
        QCOMPARE(rows(), rowsAfter);
        QCOMPARE(kept().size(), keptAside ? 1 : 0);
        if (keptAside)
            QCOMPARE(storefiles::bytes(kept().first()), before);
    }
};

QTEST_GUILESS_MAIN(TestSerialSettingsStore)
#include "tst_serialsettingsstore.moc"
