/*
 * Owns the flashing worker and its thread on the GUI side. The constructor loads the board table,
 * moves the worker to a new thread, wires its reports to slots or signals that re-emit them,
 * starts the thread and only then asks the worker to initialize. Requests reach the worker as
 * signals the worker connected to itself, so they run on its thread. flashImage stores the image
 * and arms the gate before signalling, and the gate is what cancelFlash consults.
 */
#include "ThreaderFirUp.h"

#include <QThread>

ThreaderFirUp::ThreaderFirUp(QObject *parent) : QObject(parent)
{
    // Registration lets GCSerialPortInfo travel as an argument of foundBoard, which crosses
    // threads as a queued signal.
    qRegisterMetaType<GCSerialPortInfo>("GCSerialPortInfo");
    // The first lookup fills the board table; doing it here, before the worker
    // thread exists, keeps that load out of any race.
    GCSerialPortInfo::loadBoardTable();

    // The worker is given no QObject parent, which moveToThread requires. Its constructor connects
    // this object's request signals to its slots.
    m_worker = new ThrHelperFirmUp(this);
    m_thread = new QThread(this);
    m_worker->moveToThread(m_thread);
    // The worker is deleted on its own thread as that thread finishes, so the destructor never
    // deletes it directly.
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);

    connect(m_worker, &ThrHelperFirmUp::foundBoard, this, &ThreaderFirUp::sltBoardFound);
    connect(m_worker, &ThrHelperFirmUp::noBoardFound, this, &ThreaderFirUp::sltBoardNotFound);
    connect(m_worker, &ThrHelperFirmUp::boardGone, this, &ThreaderFirUp::sltBoardNotAvailable);
    connect(m_worker, &ThrHelperFirmUp::foundBoardInfo, this, &ThreaderFirUp::sltBoardInfoFound);
    connect(m_worker, &ThrHelperFirmUp::error, this, &ThreaderFirUp::sltErrorInFrmUpThr);
    connect(m_worker, &ThrHelperFirmUp::status, this, &ThreaderFirUp::sltStatus);
    connect(m_worker, &ThrHelperFirmUp::eraseStarted, this, &ThreaderFirUp::sltBoardEraseStarted);
    connect(m_worker, &ThrHelperFirmUp::eraseComplete, this, &ThreaderFirUp::sltBoardEraseFinished);
    connect(m_worker, &ThrHelperFirmUp::flashComplete, this, &ThreaderFirUp::sltBoardFlashFinished);
    connect(m_worker, &ThrHelperFirmUp::updateProgress, this, &ThreaderFirUp::sltUpdateProgress);
    connect(m_worker, &ThrHelperFirmUp::boardLeft, this, &ThreaderFirUp::sigBoardLeftMidFlash);
    connect(m_worker, &ThrHelperFirmUp::stoppedUntouched, this, &ThreaderFirUp::sigFlashStoppedUntouched);

    m_thread->start(QThread::InheritPriority);
    // Emitted after start, so initialize runs on the worker's thread and its search timer belongs
    // to that thread.
    emit sigInitFrmThrWorkr();
}

ThreaderFirUp::~ThreaderFirUp()
{
    // Waiting after quit lets the worker finish its current slot before the thread object is
    // deleted.
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

void ThreaderFirUp::startFindBoardLoop()
{
    emit sigStartBoardFindThrLoop();
}

void ThreaderFirUp::cancelWorker()
{
    // On the worker, this stops the search timer, blocks further scans and ends any connection
    // with a reboot.
    emit sigCancelThr();
}

void ThreaderFirUp::flashImage(FirmFileDecoder *image)
{
    m_image = image;
    // The image and an armed gate are in place before the worker's checkFlash can read them.
    m_gate.arm();
    emit sigFlashThr();
}

void ThreaderFirUp::sltUpdateProgress(int curr, int total)
{
    emit sigUpdateProgress(curr, total);
}

void ThreaderFirUp::sltBoardFound(bool firstAttempt, GCSerialPortInfo portInfo, int boardType,
                                  QString boardName)
{
    emit sigFoundBoard(firstAttempt, portInfo, boardType, boardName);
}

void ThreaderFirUp::sltBoardNotFound()
{
    emit sigBoardNotFound();
}

void ThreaderFirUp::sltBoardNotAvailable()
{
    emit sigBoardNotAvailable();
}

void ThreaderFirUp::sltBoardInfoFound(int bootloaderVersion, int boardID, int flashSize)
{
    emit sigBoardInfoFound(bootloaderVersion, boardID, flashSize);
}

void ThreaderFirUp::sltErrorInFrmUpThr(QString errorString)
{
    emit sigErrorInFrmUpThr(errorString);
}

void ThreaderFirUp::sltStatus(QString statusText)
{
    emit sigFrmUpStatus(statusText);
}

void ThreaderFirUp::sltBoardEraseStarted()
{
    emit sigBoardEraseStarted();
}

void ThreaderFirUp::sltBoardEraseFinished()
{
    emit sigBoardEraseFinished();
}

void ThreaderFirUp::sltBoardFlashFinished()
{
    emit signBoardFlashFinished();
}
