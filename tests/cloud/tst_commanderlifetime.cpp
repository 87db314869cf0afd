// The command channel lives and dies with the link it speaks over: a QML
// engine that owned the link deletes it, and the next link must get a
// commander of its own rather than one still pointing at the old link.

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "LinkTestSupport.h"
#include "MySerialPort.h"
#include "TESK_COMMANDER.h"
#include "Wiring.h"

class TestCommanderLifetime : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
    }

    void commanderFollowsItsLink()
    {
        MySerialPort *first = MySerialPort::getInstance();
        QPointer<TESK_COMMANDER> firstCommander = TESK_COMMANDER::instance();
        QCOMPARE(firstCommander->parent(), static_cast<QObject *>(first));

        delete first;
        QVERIFY(firstCommander.isNull());

        MySerialPort *second = MySerialPort::getInstance();
        QVERIFY(second);
        TESK_COMMANDER *secondCommander = TESK_COMMANDER::instance();
        QCOMPARE(secondCommander->parent(), static_cast<QObject *>(second));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestCommanderLifetime)
#include "tst_commanderlifetime.moc"
