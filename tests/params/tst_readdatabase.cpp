// The parameter table accessor over the link manager's own tables (no peer):
// lookups by name and by index, writes of known and unknown names, value
// texts, the listing, and a lookup that finds nothing.

#include <QTemporaryDir>
#include <QTest>

#include "LinkTestSupport.h"
#include "MySerialPort.h"
#include "ReadDatabase.h"

namespace {
// One table entry as fill() writes it: the name is a Latin-1 C string turned into a QString per
// write, so only plain ASCII names are used here.
struct Row
{
    const char *name;
    float value;
};
} // namespace

// Each case replaces the link manager singleton in init(), so every ReadDatabase made inside a
// case reads and writes that case's fresh tables; ReadDatabase instances themselves are always
// local to one case.
class TestReadDatabase : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Valid only within the current case: init() deletes the previous singleton and stores the new
    // one here, so a pointer kept from an earlier case would dangle.
    MySerialPort *m_link = nullptr;

    // Entries 0..n-1 written the way a page writes them.
    void fill(const QList<Row> &rows)
    {
        // A throwaway writer: only the shared tables matter, not its lookup fields. Rows are
        // appended in list order, so with five() RTL_ALT lands at index 0 and FENCE_RADIUS at
        // index 4.
        ReadDatabase writer;
        for (const Row &r : rows)
            writer.updateValueInDatabase(QString::fromLatin1(r.name), r.value);
    }

    static QList<Row> five()
    {
        // Whole, fractional and negative values; 10.5f and -2.5f are exact in float, so the
        // read-back comparisons below match bit for bit.
        return {{"RTL_ALT", 1500}, {"WPNAV_SPEED", 500}, {"BATT_LOW_VOLT", 10.5f},
                {"Q_ENABLE", 1}, {"FENCE_RADIUS", -2.5f}};
    }

private slots:
    void initTestCase() { QVERIFY(linktest::enterWorkdir(m_dir)); }

    // Every case starts from empty tables: a link manager of its own.
    void init()
    {
        // Deleting the instance makes the next getInstance() build a new one, and the comparison
        // below proves its table starts empty.
        delete MySerialPort::getInstance();
        m_link = MySerialPort::getInstance();
        QCOMPARE(m_link->paramTableSize(), 0);
    }

    void writeIntoEmptyTables()
    {
        ReadDatabase db;
        db.updateValueInDatabase(QStringLiteral("RTL_ALT"), 1500);
        QCOMPARE(m_link->paramTableSize(), 1);
        QCOMPARE(m_link->paramNameText(0), QStringLiteral("RTL_ALT"));
        // No type: only the vehicle reports one.
        QVERIFY(m_link->paramTypeText(0).isEmpty());
        // Null, not merely empty: an entry that no download produced has no count at all, and a
        // read of it reports count 0 and type 0.
        QVERIFY(m_link->paramCountText(0).isNull());
        QCOMPARE(m_link->paramValueText(0), QStringLiteral("1500"));
        db.readFromDatabase(QStringLiteral("RTL_ALT"));
        QCOMPARE(db.getParamId(), QStringLiteral("RTL_ALT"));
        QCOMPARE(db.getParamCount(), 0);
        QCOMPARE(db.getParamType(), 0);
        QCOMPARE(db.getParamValue(), 1500.0f);
    }

    void valueTexts_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        // Whole floats print without a fraction; other floats print their stored value, not the
        // literal, e.g. 0.1f is held as 0.10000000149..., which gives "0.1000000015".
        QTest::newRow("whole") << 1100.0f << "1100";
        QTest::newRow("tenth") << 0.1f << "0.1000000015";
        // Very small magnitudes switch to exponent form.
        QTest::newRow("small") << 1e-5f << "9.999999747e-06";
        QTest::newRow("negative with fraction") << -2.5f << "-2.5";
        QTest::newRow("negative below one") << -0.05f << "-0.05000000075";
        QTest::newRow("negative whole") << -7.0f << "-7";
    }

    // The text in the table, and the float read back from it.
    void valueTexts()
    {
        QFETCH(float, value);
        QFETCH(QString, text);
        ReadDatabase db;
        db.updateValueInDatabase(QStringLiteral("X"), value);
        QCOMPARE(m_link->paramValueText(m_link->paramIndexOf(QStringLiteral("X"))), text);
        db.readFromDatabase(QStringLiteral("X"));
        // The round trip is exact: the text carries enough digits to recover the very same float.
        QCOMPARE(db.getParamValue(), value);
    }

    // A downloaded entry keeps the vehicle's count and type.
    void knownNameChangesOnlyItsValue()
    {
        // The download is tracked as the reply to a list request; five entries announced with a
        // total of 5 and indexes 0..4 leave nothing waiting.
        m_link->noteParamListRequested();
        for (int i = 0; i < 5; ++i)
            m_link->trackParamDownload(QString::fromLatin1(five().at(i).name), five().at(i).value,
                                       5, i);
        QCOMPARE(m_link->waitingParamCount(), 0);
        const int index = m_link->paramIndexOf(QStringLiteral("BATT_LOW_VOLT"));
        QCOMPARE(index, 2);
        const QString type = m_link->paramTypeText(index);
        ReadDatabase db;
        db.updateValueInDatabase(QStringLiteral("BATT_LOW_VOLT"), 11.1f);
        QCOMPARE(m_link->paramIndexOf(QStringLiteral("BATT_LOW_VOLT")), index);
        QCOMPARE(m_link->paramTableSize(), 5);
        QCOMPARE(m_link->paramTypeText(index), type);
        QCOMPARE(m_link->paramCountText(index), QStringLiteral("5"));
        // 11.1f is not exact in float, so its stored value 11.100000381... is shown as
        // "11.10000038".
        QCOMPARE(m_link->paramValueText(index), QStringLiteral("11.10000038"));
        db.readFromDatabase(QStringLiteral("BATT_LOW_VOLT"));
        QCOMPARE(db.getParamCount(), 5);
    }

    void unknownNamesAppended()
    {
        fill(five());
        ReadDatabase db;
        db.updateValueInDatabase(QStringLiteral("NEW_ONE"), 1);
        db.updateValueInDatabase(QStringLiteral("NEW_TWO"), 2);
        // Unknown names go after the five existing entries, in write order.
        QCOMPARE(m_link->paramIndexOf(QStringLiteral("NEW_ONE")), 5);
        QCOMPARE(m_link->paramIndexOf(QStringLiteral("NEW_TWO")), 6);
    }

    void lookups_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("id");
        QTest::addColumn<float>("value");
        QTest::addColumn<int>("type");
        QTest::newRow("found") << "WPNAV_SPEED" << "WPNAV_SPEED" << 500.0f << 0;
        QTest::newRow("negative") << "FENCE_RADIUS" << "FENCE_RADIUS" << -2.5f << 0;
        // Names are matched exactly, case included.
        QTest::newRow("other case") << "rtl_alt" << "" << 0.0f << 0;
        QTest::newRow("a prefix") << "RTL" << "" << 0.0f << 0;
        QTest::newRow("unknown") << "NO_SUCH_PARAM" << "" << 0.0f << 0;
        QTest::newRow("empty") << "" << "" << 0.0f << 0;
    }

    // After a successful lookup of another parameter: a name that is not in
    // the tables leaves an empty name and zeros, never the earlier value.
    void lookups()
    {
        QFETCH(QString, name);
        QFETCH(QString, id);
        QFETCH(float, value);
        QFETCH(int, type);
        fill(five());
        ReadDatabase db;
        // Primes this instance's fields with a hit, so each row below shows that a miss clears
        // them rather than keeping 1500.
        db.readFromDatabase(QStringLiteral("RTL_ALT"));
        QCOMPARE(db.getParamValue(), 1500.0f);

        // The record is returned and the instance's own fields are set as well; both are compared.
        const valueFromDB record = db.readFromDatabaseSt(name);
        QCOMPARE(db.getParamId(), id);
        QCOMPARE(db.getParamValue(), value);
        QCOMPARE(db.getParamType(), type);
        QCOMPARE(db.getParamCount(), 0);
        QCOMPARE(record.paramId, id);
        QCOMPARE(record.paramValue, value);
        QCOMPARE(record.paramType, type);
    }

    void listing()
    {
        fill(five());
        ReadDatabase db;
        // Entries come back in table order, each carrying its index.
        const QList<valueFromDB> all = db.readAllParametersFromDatabase();
        QCOMPARE(all.size(), 5);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(all.at(i).paramIndex, i);
            QCOMPARE(all.at(i).paramId, QString::fromLatin1(five().at(i).name));
            QCOMPARE(all.at(i).paramValue, five().at(i).value);
            QCOMPARE(all.at(i).paramType, 0);
        }
        // The listing leaves the instance's fields at the last entry it read: FENCE_RADIUS, index
        // 4.
        QCOMPARE(db.getParamId(), QStringLiteral("FENCE_RADIUS"));
        QCOMPARE(db.getParamIndex(), 4);
        QCOMPARE(db.readFromDatabaseSt(QStringLiteral("FENCE_RADIUS")).paramIndex, 4);
    }

    void listingOfEmptyTables()
    {
        ReadDatabase db;
        QVERIFY(db.readAllParametersFromDatabase().isEmpty());
        // With nothing to list, the id stays a null QString.
        QCOMPARE(db.getParamId(), QString());
    }

    void byIndex_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("id");
        QTest::addColumn<float>("value");
        QTest::newRow("first") << 0 << "RTL_ALT" << 1500.0f;
        QTest::newRow("last") << 4 << "FENCE_RADIUS" << -2.5f;
        // An index past the end or below zero gives an empty id and a zero value, like a missed
        // name lookup.
        QTest::newRow("past the end") << 5 << "" << 0.0f;
        QTest::newRow("negative") << -1 << "" << 0.0f;
    }

    // The index field stays what the listing left (4).
    void byIndex()
    {
        QFETCH(int, index);
        QFETCH(QString, id);
        QFETCH(float, value);
        fill(five());
        ReadDatabase db;
        // Run only to set the index field to 4; readSerialPortFromDatabase leaves it unchanged, as
        // the last comparison checks.
        db.readAllParametersFromDatabase();
        db.readSerialPortFromDatabase(index);
        QCOMPARE(db.getParamId(), id);
        QCOMPARE(db.getParamValue(), value);
        QCOMPARE(db.getParamType(), 0);
        QCOMPARE(db.getParamIndex(), 4);
    }

    // Instances share the tables, not their lookups.
    void instancesShareTablesOnly()
    {
        ReadDatabase a, b;
        a.updateValueInDatabase(QStringLiteral("SHARED"), 3);
        b.readFromDatabase(QStringLiteral("SHARED"));
        QCOMPARE(b.getParamValue(), 3.0f);
        // a's own write did not fill a's lookup fields.
        QCOMPARE(a.getParamId(), QString());
    }
};

// No display is needed: the cases touch only the tables.
QTEST_GUILESS_MAIN(TestReadDatabase)
#include "tst_readdatabase.moc"
