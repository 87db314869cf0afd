#include <QtTest>
class TestFirmwareWorker : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(TestFirmwareWorker)
#include "tst_firmwareworker.moc"
