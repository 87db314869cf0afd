// The drone name registry over hand-made "droneDetails.tesk" files in a
// temporary folder: what each file gives, what stays of it on disk, which
// drone becomes current.

#include <QDataStream>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "DroneDetailsHelper.h"
#include "LinkTestSupport.h"
#include "MySerialPort.h"

using Entry = DroneDetailsHelper::Entry;
// Registers QList<Entry> as a metatype so that addColumn and QFETCH accept it for the "registry"
// column.
Q_DECLARE_METATYPE(QList<DroneDetailsHelper::Entry>)

namespace {

// The file's layout written out by hand, big-endian.
struct RegistryBytes
{
    // Holds the file image built so far. Each helper appends to it and returns *this, so one
    // chained expression yields a whole file.
    QByteArray bytes;
    RegistryBytes &u32(quint32 v)
    {
        // Appends the most significant byte first, so 2 becomes 00 00 00 02. QDataStream writes a
        // quint32 in this same order.
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.append(char((v >> shift) & 0xFF));
        return *this;
    }
    RegistryBytes &magic() { return u32(0xA0B0C0D0); }
    RegistryBytes &text(const QString &s)
    {
        // The length prefix counts bytes, not characters, so "Alpha" gets 10. Each UTF-16 unit
        // then follows, high byte first.
        u32(quint32(s.size() * 2));
        for (const QChar c : s) {
            bytes.append(char(c.unicode() >> 8));
            bytes.append(char(c.unicode() & 0xFF));
        }
        return *this;
    }
    // QDataStream marks a null QString with a length of 0xFFFFFFFF and no characters after it. The
    // "null string" row expects the registry to read that as an empty name.
    RegistryBytes &null() { return u32(0xFFFFFFFF); }
    RegistryBytes &raw(const QByteArray &b)
    {
        bytes.append(b);
        return *this;
    }
};

// The magic on its own. Rows use it as a whole file, as the prefix of a file with a short count,
// and cut to three bytes.
const QByteArray kMagic("\xA0\xB0\xC0\xD0", 4);

} // namespace

class TestDroneDetails : public QObject
{
    Q_OBJECT

private:
    // Working folder for the whole run, entered once in initTestCase, so that registryFileName()
    // lands in it.
    QTemporaryDir m_dir;
    // Collects warnings only while laterStartsReadTheFirstStartsRegistry has installed
    // catchWarning. It is null at every other time, so any other message is dropped.
    static inline QStringList *s_warnings = nullptr;

    static void catchWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        // The comparison keeps every type except debug messages, because QtInfoMsg has the highest
        // value in QtMsgType.
        if (s_warnings && type >= QtWarningMsg)
            s_warnings->append(message);
    }

    // The registry as a fresh start reads it from the given bytes (none: no file).
    static DroneDetailsHelper *startWith(const QByteArray &file, bool exists)
    {
        // Deleting the singleton makes the next instance() build a new registry, which reads the
        // file as a fresh start would.
        delete DroneDetailsHelper::instance();
        // The file is removed even when exists is false, so the "no file" row begins with nothing
        // on disk.
        QFile::remove(DroneDetailsHelper::registryFileName());
        if (exists) {
            QFile f(DroneDetailsHelper::registryFileName());
            // A failed or short write returns nullptr, which the caller's QVERIFY turns into a
            // failure before any registry is read.
            if (!f.open(QIODevice::WriteOnly) || f.write(file) != file.size())
                return nullptr;
        }
        return DroneDetailsHelper::instance();
    }

    static QByteArray onDisk()
    {
        QFile f(DroneDetailsHelper::registryFileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }

private slots:
    // If the working folder cannot be entered, the run stops before any case writes a registry.
    void initTestCase() { QVERIFY(linktest::enterWorkdir(m_dir)); }

    void files_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QList<Entry>>("registry");
        QTest::addColumn<QByteArray>("after");
        const QList<Entry> none;
        const QByteArray whole = RegistryBytes().magic().u32(2).text("D1").text("Alpha")
                                     .text("D2").text("Beta").bytes;
        // Holds the same id twice. Both entries are expected back in file order, the empty name
        // included.
        const QByteArray emptyThenAlpha = RegistryBytes().magic().u32(2).text("D1").text("")
                                              .text("D1").text("Alpha").bytes;
        const QByteArray nullName = RegistryBytes().magic().u32(1).text("D3").null().bytes;
        const QByteArray oneOfTwo = RegistryBytes().magic().u32(2).text("D1").text("Alpha").bytes;
        // A length of 3 cannot hold whole two-byte units, so the row expects no registry at all.
        const QByteArray oddLength = RegistryBytes().magic().u32(1).text("D1").u32(3).raw("abc").bytes;
        // The length announces 10 bytes, but only 2 follow before the file ends.
        const QByteArray cutString = RegistryBytes().magic().u32(1).text("D1").u32(10).raw("ab").bytes;
        // The count claims far more entries than the file holds, so reading must stop at the end
        // of the file rather than trust the count.
        const QByteArray hugeCount = RegistryBytes().magic().u32(0xFFFFFFF0).text("D1").text("Alpha").bytes;
        // The single length runs far past the end of the file, and no string bytes follow it.
        const QByteArray hugeLength = RegistryBytes().magic().u32(1).u32(0x7FFFFFF0).bytes;
        // A zero word sits where the magic should be, and a well-formed entry follows it.
        const QByteArray wrongMagic = RegistryBytes().u32(0).u32(1).text("D1").text("Alpha").bytes;

        // A first start writes an empty registry (the magic and a count of
        // 0); nothing else writes to the file. The magic alone, as earlier
        // builds created it, is an empty registry too.
        const QByteArray empty = RegistryBytes().magic().u32(0).bytes;
        // With no file, the start writes the magic and a zero count, so "after" is the empty
        // registry.
        QTest::newRow("no file") << false << QByteArray() << none << empty;
        // The bare magic is read as an empty registry and stays four bytes long: it is not
        // rewritten to add a count.
        QTest::newRow("magic only") << true << kMagic << none << kMagic;
        QTest::newRow("empty registry") << true << empty << none << empty;
        QTest::newRow("two entries") << true << whole
            << QList<Entry> {{"D1", "Alpha"}, {"D2", "Beta"}} << whole;
        QTest::newRow("empty name, then Alpha") << true << emptyThenAlpha
            << QList<Entry> {{"D1", ""}, {"D1", "Alpha"}} << emptyThenAlpha;
        QTest::newRow("null string") << true << nullName << QList<Entry> {{"D3", ""}} << nullName;
        // Damaged after a good magic: no registry, the file stays.
        QTest::newRow("count 2, one entry") << true << oneOfTwo << none << oneOfTwo;
        QTest::newRow("odd length") << true << oddLength << none << oddLength;
        QTest::newRow("string cut short") << true << cutString << none << cutString;
        QTest::newRow("count far beyond the entries") << true << hugeCount << none << hugeCount;
        QTest::newRow("length far beyond the file") << true << hugeLength << none << hugeLength;
        // Only two of the four count bytes follow the magic.
        QTest::newRow("magic, no count") << true << kMagic + QByteArray(2, '\0') << none
            << kMagic + QByteArray(2, '\0');
        // Not a registry: someone's data, left as it is.
        QTest::newRow("wrong magic") << true << wrongMagic << none << wrongMagic;
        // Files shorter than the magic are not registries and stay exactly as they were.
        QTest::newRow("0 bytes") << true << QByteArray() << none << QByteArray();
        QTest::newRow("1 byte") << true << QByteArray("\xA0", 1) << none << QByteArray("\xA0", 1);
        QTest::newRow("2 bytes") << true << QByteArray("\xA0\xB0", 2) << none << QByteArray("\xA0\xB0", 2);
        QTest::newRow("3 bytes") << true << kMagic.left(3) << none << kMagic.left(3);
    }

    // What a first start creates, every later start reads without a word;
    // a file that is not a registry stays byte for byte as it was.
    void laterStartsReadTheFirstStartsRegistry()
    {
        QVERIFY(startWith(QByteArray(), false));
        const QByteArray created = onDisk();
        QStringList warnings;
        s_warnings = &warnings;
        // Two later starts run inside the handler window. The previous handler is restored before
        // any QVERIFY, so an early return cannot leave catchWarning installed.
        const QtMessageHandler previous = qInstallMessageHandler(&TestDroneDetails::catchWarning);
        delete DroneDetailsHelper::instance();
        DroneDetailsHelper *second = DroneDetailsHelper::instance();
        delete DroneDetailsHelper::instance();
        DroneDetailsHelper::instance();
        qInstallMessageHandler(previous);
        s_warnings = nullptr;
        QVERIFY(second);
        QCOMPARE(warnings, QStringList());
        // This is the third construction since the file was created, and it still reads an empty
        // registry.
        QCOMPARE(DroneDetailsHelper::instance()->registry(), QList<Entry>());
        QCOMPARE(onDisk(), created);

        // This file has no magic. It must survive two starts byte for byte.
        const QByteArray foreign("not a registry at all\n");
        QVERIFY(startWith(foreign, true));
        delete DroneDetailsHelper::instance();
        DroneDetailsHelper::instance();
        QCOMPARE(onDisk(), foreign);
    }

    void files()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, file);
        QFETCH(QList<Entry>, registry);
        QFETCH(QByteArray, after);
        DroneDetailsHelper *helper = startWith(file, exists);
        QVERIFY(helper);
        QCOMPARE(helper->registry(), registry);
        // Compares hex dumps with spaces so that a mismatch prints readable bytes.
        QCOMPARE(onDisk().toHex(' '), after.toHex(' '));
        QStringList names;
        for (const Entry &e : registry)
            names << e.name;
        // The names are expected in registry order, empty ones kept. The duplicate-D1 row gives ""
        // and then "Alpha".
        QCOMPARE(helper->readDroneNamesFromFile(), names);
        // Reading a file sets no current name.
        QCOMPARE(helper->droneNameProperty(), QString());
    }

    // The layout is QDataStream's: a registry written by Qt reads the same.
    void writtenByQDataStream()
    {
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            // The magic is written before setVersion. A quint32 is encoded the same in every
            // stream version.
            out << quint32(DroneDetailsHelper::kMagic);
            out.setVersion(QDataStream::Qt_5_12);
            // The list is written as a count followed by each pair's two strings. The null QString
            // for CD34 becomes the 0xFFFFFFFF length and reads back as "".
            out << QList<QPair<QString, QString>> {{"AB12", "Alpha"}, {"CD34", QString()}};
        }
        DroneDetailsHelper *helper = startWith(bytes, true);
        QCOMPARE(helper->registry(), (QList<Entry> {{"AB12", "Alpha"}, {"CD34", ""}}));
    }

    void registeredStatus_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("currentId");
        QTest::addColumn<QString>("currentName");
        // Status 1 means a listed id with a non-empty name. That drone then becomes current, with
        // that name.
        QTest::newRow("named") << "D2" << 1 << "D2" << "Beta";
        // D1 is listed first with an empty name and then with Alpha. The non-empty name wins.
        QTest::newRow("empty name, then Alpha") << "D1" << 1 << "D1" << "Alpha";
        // An id listed only with an empty name returns 0, yet it still becomes current, with name
        // "".
        QTest::newRow("only an empty name") << "D9" << 0 << "D9" << "";
        // Matching is exact and case-sensitive. For an id that matches nothing, the current drone
        // stays BEFORE.
        QTest::newRow("other case") << "d1" << 0 << "BEFORE" << "Before";
        QTest::newRow("a prefix") << "D" << 0 << "BEFORE" << "Before";
        QTest::newRow("unknown") << "ZZ" << 0 << "BEFORE" << "Before";
    }

    void registeredStatus()
    {
        QFETCH(QString, id);
        QFETCH(int, status);
        QFETCH(QString, currentId);
        QFETCH(QString, currentName);
        DroneDetailsHelper *helper = startWith(
            RegistryBytes().magic().u32(4).text("D1").text("").text("D1").text("Alpha")
                .text("D2").text("Beta").text("D9").text("").bytes, true);
        // Sets a known current drone first, so the rows that must leave it alone can be checked.
        helper->setCurrentDroneID(QStringLiteral("BEFORE"), QStringLiteral("Before"));
        QCOMPARE(helper->getDroneRegisteredStatus(id), status);
        QCOMPARE(helper->currentDroneId(), currentId);
        QCOMPARE(helper->getCurrentDroneName(), currentName);
    }

    void currentDrone()
    {
        DroneDetailsHelper *helper = startWith(kMagic, true);
        helper->setCurrentDroneID(QStringLiteral("X1"), QStringLiteral("NA"));
        QCOMPARE(helper->getCurrentDroneName(), QStringLiteral("NA"));
        // Calling with only an id changes the id and keeps the name set before it: "NA" stays.
        helper->setCurrentDroneID(QStringLiteral("X2"));
        QCOMPARE(helper->currentDroneId(), QStringLiteral("X2"));
        QCOMPARE(helper->getCurrentDroneName(), QStringLiteral("NA"));
        QVERIFY(helper->readDroneNamesFromFile().isEmpty());
    }

    // Nothing fills the registered ids it compares with.
    void idStatusOfTheLinkDrone()
    {
        DroneDetailsHelper *helper = startWith(
            RegistryBytes().magic().u32(1).text("D1").text("Alpha").bytes, true);
        // D1 is in the registry and on the link, yet the status is expected false.
        MySerialPort::getInstance()->setDroneIdProperty(QStringLiteral("D1"));
        QVERIFY(!helper->getDroneIDStatus());
    }

    void namePropertyAlwaysTells()
    {
        DroneDetailsHelper *helper = startWith(kMagic, true);
        QSignalSpy changed(helper, &DroneDetailsHelper::droneNamePropertyChanged);
        // The same value is set twice through the property system, and both calls report success.
        QVERIFY(helper->setProperty("droneNameProperty", QStringLiteral("Alpha")));
        QVERIFY(helper->setProperty("droneNameProperty", QStringLiteral("Alpha")));
        // Two signals, one per set, show that a repeated value still emits.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.last().at(0).toString(), QStringLiteral("Alpha"));
    }
};

// Runs the cases under a QCoreApplication with no GUI.
QTEST_GUILESS_MAIN(TestDroneDetails)
#include "tst_dronedetails.moc"
