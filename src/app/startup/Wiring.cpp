#include "Wiring.h"

#include "AltitudeSetup.h"
#include "FileManager.h"
#include "LinkHooks.h"
#include "MySerialPort.h"
#include "TESK_COMMANDER.h"

void installSubsystemHooks()
{
    LinkHooks &hooks = LinkHooks::instance();

    hooks.linkManagerCreated = [](MySerialPort *link) {
        QObject::connect(FileManager::instance(), &FileManager::listCommandComplete, link,
                         &MySerialPort::checkDirectory, Qt::UniqueConnection);
        // The key channel must hear every connection, the first one included.
        TESK_COMMANDER::instance();
    };

    hooks.listDirectory = [](const QString &path) { FileManager::instance()->listDirectory(path); };
    hooks.listEntries = [] { return FileManager::instance()->getListEntries(); };
    hooks.createDirectory = [](const QString &path) {
        FileManager::instance()->createDirectory(path);
    };
    hooks.fileTransferMessage = [](const mavlink_message_t &msg) {
        FileManager::instance()->receiveMessage(msg);
    };

    hooks.openMissionAltitudeStore = [] {
        // One store for the process, like the one the link manager embeds.
        static AltitudeSetup *store = new AltitudeSetup();
        store->connectToDatabase();
        store->createMissionAltitudeTable();
    };

    hooks.recalculateChecksum = [] { TESK_COMMANDER::instance()->sendRecalculateChecksum(); };
    hooks.requestDroneId = [] { TESK_COMMANDER::instance()->requestDroneId(); };
}
