// The terrain upload loop as the station wires it: RestApiHelper hands each
// file to the MAVLink FTP client through the composition root's hook, and
// the next one goes when the vehicle took the last, against the simulated
// vehicle's FTP server over TCP (with the run's link mask).

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "FileManager.h"
#include "LinkTestSupport.h"
#include "MySerialPort.h"
#include "RestApiHelper.h"
#include "SimFtpServer.h"
#include "SimVehicle.h"
#include "Wiring.h"
#include "../dispatch/DispatchTestSupport.h"

namespace {
// Twenty seconds: the limit on every wait for the link, the simulated vehicle's FTP server and the
// station's FileManager.
constexpr int kWait = 20000;

// Builds distinct, repeatable file content, where byte i is seed + 7·i wrapped to a char. For seed
// 'a' (97) the bytes run 97, 104, 111 and on. Each file gets its own size and seed, so a file
// written under the wrong name, or cut short, fails the byte comparison.
QByteArray contentOf(int size, char seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 7);
    return bytes;
}
} // namespace

class TestTerrainUpload : public QObject
{
    Q_OBJECT

private:
    // Working folder entered for the whole run; m_terrain holds the source files the uploads read.
    QTemporaryDir m_work;
    QTemporaryDir m_terrain;
    SimVehicle *m_sim = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_work));
        installSubsystemHooks();
        m_sim = dispatchtest::listeningVehicle(this, {{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8}});
        QVERIFY(m_sim);
        // Only Dlogs is seeded under TESK, so the TERRAIN folder awaited below can only appear
        // through the link.
        m_sim->setFolder(QStringLiteral("TESK"), {QStringLiteral("Dlogs")});
        QSignalSpy done(MySerialPort::getInstance(), &MySerialPort::paramDownloadSuccessfully);
        MySerialPort::getInstance()->openSerialPort();
        QVERIFY(done.wait(kWait));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(m_sim->ftp()->localPath("TESK/TERRAIN")).isDir(), kWait);
        // Uploads start only once FileManager is idle, so the tests do not queue behind whatever
        // FTP work the connection began.
        QTRY_COMPARE_WITH_TIMEOUT(FileManager::instance()->operation(), int(FileManager::Idle), kWait);
    }

    void filesReachTheVehicleInOrder()
    {
        const QStringList names {QStringLiteral("N51E000.DAT"), QStringLiteral("N51E001.DAT"), QStringLiteral("N52E000.DAT")};
        QList<QByteArray> contents;
        for (int i = 0; i < names.size(); ++i) {
            // Sizes 600, 850 and 1100 bytes with seeds 'a', 'b' and 'c'.
            contents << contentOf(600 + 250 * i, char('a' + i));
            QFile f(m_terrain.filePath(names.at(i)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(contents.last());
        }
        RestApiHelper *helper = RestApiHelper::instance();
        QSignalSpy allDone(helper, &RestApiHelper::allFilesUploaded);
        QSignalSpy started(FileManager::instance(), &FileManager::startFileUploading);
        helper->setTerrainUpload(m_terrain.path(), names);
        helper->uploadFiles();
        QTRY_COMPARE_WITH_TIMEOUT(allDone.count(), 1, kWait);
        // One startFileUploading per file: no file is started twice and none is skipped.
        QCOMPARE(started.count(), names.size());
        for (int i = 0; i < names.size(); ++i) {
            QFile onVehicle(m_sim->ftp()->localPath(QStringLiteral("TESK/TERRAIN/") + names.at(i)));
            QVERIFY2(onVehicle.open(QIODevice::ReadOnly), qPrintable(names.at(i)));
            QCOMPARE(onVehicle.readAll(), contents.at(i));
        }
    }

    // A NAK while the second of three files is written ends the list with
    // that file and the error; no allFilesUploaded. A new start uploads all
    // three.
    void anFtpErrorEndsTheList()
    {
        // The previous test's transfers may still be winding down; a new list starts only on an
        // idle FileManager.
        QTRY_COMPARE_WITH_TIMEOUT(FileManager::instance()->operation(), int(FileManager::Idle), kWait);
        const QStringList names {QStringLiteral("N40E000.DAT"), QStringLiteral("N40E001.DAT"), QStringLiteral("N41E000.DAT")};
        QList<QByteArray> contents;
        for (int i = 0; i < names.size(); ++i) {
            contents << contentOf(700 + 300 * i, char('k' + i));
            QFile f(m_terrain.filePath(names.at(i)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(contents.last());
        }
        RestApiHelper *helper = RestApiHelper::instance();
        QSignalSpy allDone(helper, &RestApiHelper::allFilesUploaded);
        QSignalSpy errors(helper, &RestApiHelper::showErrorMessageBox);
        QSignalSpy started(FileManager::instance(), &FileManager::startFileUploading);
        // The second file's first write is refused.
        auto fault = connect(FileManager::instance(), &FileManager::startFileUploading, this, [&] {
            // The spy was connected before this lambda, so it has already counted the emission
            // that calls it: a count of 2 means the second file has just begun. The first file
            // therefore goes through unharmed.
            if (started.count() == 2) {
                SimFtpServer::Fault nak;
                nak.forOpcode = SimFtpServer::WriteFile;
                nak.nak = SimFtpServer::ErrFail;
                m_sim->ftp()->addFault(nak);
            }
        });
        helper->setTerrainUpload(m_terrain.path(), names);
        helper->uploadFiles();
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, kWait);
        // The lambda captures the local spy by reference, so the connection must not outlive this
        // function.
        disconnect(fault);
        const QString text = errors.first().first().toString();
        // The message names the failing file and carries the NAK, so a user can tell which tile
        // stopped the list.
        QVERIFY2(text.contains(names.at(1)) && text.contains(QStringLiteral("Nak")), qPrintable(text));
        QTRY_COMPARE_WITH_TIMEOUT(FileManager::instance()->operation(), int(FileManager::Idle), kWait);
        // A short grace period, so a late allFilesUploaded or a start of the third file would show
        // in the counts below.
        QTest::qWait(300);
        QCOMPARE(allDone.count(), 0);
        QCOMPARE(started.count(), 2);
        QCOMPARE(errors.count(), 1);

        // The retry starts the list from its first file: two earlier starts plus three new ones
        // make five. The first file, already on the vehicle, is written again.
        helper->uploadFiles();
        QTRY_COMPARE_WITH_TIMEOUT(allDone.count(), 1, kWait);
        QCOMPARE(started.count(), 5);
        QCOMPARE(errors.count(), 1);
        for (int i = 0; i < names.size(); ++i) {
            QFile onVehicle(m_sim->ftp()->localPath(QStringLiteral("TESK/TERRAIN/") + names.at(i)));
            QVERIFY2(onVehicle.open(QIODevice::ReadOnly), qPrintable(names.at(i)));
            QCOMPARE(onVehicle.readAll(), contents.at(i));
        }
    }
};

QTEST_GUILESS_MAIN(TestTerrainUpload)
#include "tst_terrainupload.moc"
