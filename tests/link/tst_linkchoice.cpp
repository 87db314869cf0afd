// The choice of the next Connect (LinkChoice) against real settings files in
// a temporary folder: what it reads from a store written by this station or
// by one that kept a single address and port, and what it writes there.

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "LinkChoice.h"

namespace {
using Keys = QMap<QString, QVariant>;

void writeStore(const Keys &keys)
{
    QSettings store;
    store.clear();
    store.beginGroup(QStringLiteral("CommLinkSettings"));
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        store.setValue(it.key(), it.value());
    store.endGroup();
    store.sync();
}

QVariant stored(const QString &key)
{
    QSettings store;
    return store.value(QStringLiteral("CommLinkSettings/") + key);
}

QString endpoint(const LinkChoice *choice, int kind)
{
    return choice->host(kind) + QLatin1Char(':') + QString::number(choice->port(kind));
}
} // namespace

class TestLinkChoice : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QCoreApplication::setOrganizationName(QStringLiteral("SkyholdTest"));
        QCoreApplication::setApplicationName(QStringLiteral("linkchoice"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    }

    void cleanup() { delete LinkChoice::getInstance(); }

    void readsTheStore_data()
    {
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("tcp");
        QTest::addColumn<QString>("udp");
        QTest::newRow("nothing stored") << Keys {} << 0 << "127.0.0.1:14550" << "127.0.0.1:14550";
        // Written when both network kinds shared one address and port.
        QTest::newRow("one endpoint for both")
            << Keys {{"interface", 1}, {"hostAddress", "10.0.0.5"}, {"hostPort", 5760}} << 1 << "10.0.0.5:5760"
            << "10.0.0.5:5760";
        QTest::newRow("one endpoint, serial stored")
            << Keys {{"interface", 0}, {"hostAddress", "10.0.0.6"}, {"hostPort", 5770}} << 0 << "10.0.0.6:5770"
            << "10.0.0.6:5770";
        QTest::newRow("each kind its own")
            << Keys {{"interface", 1}, {"hostAddress", "10.0.0.7"}, {"hostPort", 5760}, {"tcpHostAddress", "10.0.0.7"},
                     {"tcpHostPort", 5760}, {"udpHostAddress", "0.0.0.0"}, {"udpHostPort", 14600}}
            << 1 << "10.0.0.7:5760" << "0.0.0.0:14600";
        // A program that knows only the shared keys connected since: they
        // name the stored kind's endpoint.
        QTest::newRow("shared keys written since")
            << Keys {{"interface", 2}, {"hostAddress", "127.0.0.1"}, {"hostPort", 14700}, {"tcpHostAddress", "10.0.0.8"},
                     {"tcpHostPort", 5762}, {"udpHostAddress", "127.0.0.1"}, {"udpHostPort", 14600}}
            << 2 << "10.0.0.8:5762" << "127.0.0.1:14700";
        QTest::newRow("a kind that does not exist")
            << Keys {{"interface", 7}, {"hostPort", 5760}} << 0 << "127.0.0.1:5760" << "127.0.0.1:5760";
        QTest::newRow("a port that is no port")
            << Keys {{"interface", 1}, {"hostPort", 70000}, {"udpHostPort", 0}} << 1 << "127.0.0.1:14550"
            << "127.0.0.1:14550";
    }

    void readsTheStore()
    {
        QFETCH(Keys, keys);
        QFETCH(int, kind);
        QFETCH(QString, tcp);
        QFETCH(QString, udp);
        writeStore(keys);
        const LinkChoice *choice = LinkChoice::getInstance();
        QCOMPARE(choice->kind(), kind);
        QCOMPARE(endpoint(choice, LinkChoice::Tcp), tcp);
        QCOMPARE(endpoint(choice, LinkChoice::Udp), udp);
        QCOMPARE(choice->settingsFor(LinkChoice::Udp).hostPort, quint16(choice->port(LinkChoice::Udp)));
    }

    // Editing the choice keeps each kind's own and stores nothing; a link
    // that connected stores its kind's endpoint under the shared keys and
    // each kind's under its own, read back as they were.
    void connectedKeepsEachKind()
    {
        writeStore({{"interface", 1}, {"hostAddress", "127.0.0.1"}, {"hostPort", 5760}});
        LinkChoice *choice = LinkChoice::getInstance();
        QVERIFY(choice->setPort(LinkChoice::Udp, 14600));
        QVERIFY(!choice->setPort(LinkChoice::Udp, 0));
        QVERIFY(!choice->setPort(LinkChoice::Udp, 65536));
        QVERIFY(!choice->setPort(LinkChoice::Serial, 5760));
        choice->setKind(LinkChoice::Udp);
        QCOMPARE(choice->port(LinkChoice::Tcp), 5760);
        QCOMPARE(choice->port(LinkChoice::Udp), 14600);
        QCOMPARE(stored(QStringLiteral("interface")).toInt(), 1);
        QCOMPARE(stored(QStringLiteral("hostPort")).toInt(), 5760);

        choice->connected(LinkChoice::Udp, choice->settingsFor(LinkChoice::Udp));
        QCOMPARE(stored(QStringLiteral("interface")).toInt(), 2);
        QCOMPARE(stored(QStringLiteral("hostPort")).toInt(), 14600);
        QCOMPARE(stored(QStringLiteral("udpHostPort")).toInt(), 14600);
        QCOMPARE(stored(QStringLiteral("tcpHostPort")).toInt(), 5760);

        delete choice;
        choice = LinkChoice::getInstance();
        QCOMPARE(choice->kind(), int(LinkChoice::Udp));
        QCOMPARE(choice->port(LinkChoice::Tcp), 5760);
        QCOMPARE(choice->port(LinkChoice::Udp), 14600);
    }
};

QTEST_GUILESS_MAIN(TestLinkChoice)
#include "tst_linkchoice.moc"
