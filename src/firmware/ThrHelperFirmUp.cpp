#include "ThrHelperFirmUp.h"

#include "FirmFileDecoder.h"
#include "ThreaderFirUp.h"

#include <QDebug>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>

ThrHelperFirmUp::ThrHelperFirmUp(ThreaderFirUp *owner) : QObject(nullptr), m_owner(owner)
{
    connect(owner, &ThreaderFirUp::sigInitFrmThrWorkr, this, &ThrHelperFirmUp::initialize);
    connect(owner, &ThreaderFirUp::sigStartBoardFindThrLoop, this,
            &ThrHelperFirmUp::lookingForBootloader);
    connect(owner, &ThreaderFirUp::sigFlashThr, this, &ThrHelperFirmUp::checkFlash);
    connect(owner, &ThreaderFirUp::sigRebootThr, this, &ThrHelperFirmUp::bootloaderReboot);
    connect(owner, &ThreaderFirUp::sigCancelThr, this, &ThrHelperFirmUp::cnacelBootloader);
}

void ThrHelperFirmUp::setTimings(const Timings &timings)
{
    QMutexLocker lock(&m_timingsMutex);
    m_timings = timings;
}

ThrHelperFirmUp::Timings ThrHelperFirmUp::timings() const
{
    QMutexLocker lock(&m_timingsMutex);
    return m_timings;
}

void ThrHelperFirmUp::initialize()
{
    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(timings().scanIntervalMs);
    connect(m_searchTimer, &QTimer::timeout, this, &ThrHelperFirmUp::lookForBootloaderOneTime);
}

void ThrHelperFirmUp::lookingForBootloader()
{
    m_boardFound = false;
    m_firstAttempt = true;
    m_searchStopped = false;
    lookForBootloaderOneTime();
}

void ThrHelperFirmUp::lookForBootloaderOneTime()
{
    if (m_connected) {
        _watchOpenedBoard();
        return;
    }
    GCSerialPortInfo flashable;
    int type = GCSerialPortInfo::OtherBoard;
    QString name;
    bool found = false;
    const QList<GCSerialPortInfo> ports = GCSerialPortInfo::listPorts();
    for (const GCSerialPortInfo &port : ports) {
        port.lookUpBoard(type, name);
        if (port.isFlashable()) {
            flashable = port;
            found = true;
            break;
        }
    }

    if (!found) {
        if (m_boardFound) {
            m_boardFound = false;
            emit boardGone();
        } else if (m_firstAttempt) {
            emit noBoardFound();
        }
    } else if (!m_boardFound) {
        m_boardFound = true;
        m_foundPort = flashable;
        emit foundBoard(m_firstAttempt, flashable, type, name);
        // A board already plugged in when the search started may be running its
        // application, not its bootloader: it is opened only once it has been
        // unplugged and plugged back.
        if (!m_firstAttempt) {
            _openFoundBoard();
            // An opened board is watched until the flash: one pulled
            // meanwhile is said at once, and the search goes on for the next.
            if (m_connected)
                _armSearch();
            return; // a board that did not answer ends the search
        }
    }
    _armSearch();
}

void ThrHelperFirmUp::_armSearch()
{
    m_firstAttempt = false;
    if (!m_searchStopped && m_searchTimer)
        m_searchTimer->start(timings().scanIntervalMs);
}

void ThrHelperFirmUp::_openFoundBoard()
{
    const Timings t = timings();
    if (m_bootloader)
        _endConnection(false); // left over from a search whose opening failed

    m_bootloader = new FirmBootloaderHlpr(this);
    m_bootloader->setTimeouts(t.bootloader);
    connect(m_bootloader, &FirmBootloaderHlpr::updateProgress, this,
            &ThrHelperFirmUp::updateUploadProgress);

    for (int attempt = 0; attempt < 3; ++attempt) {
        if (m_bootloader->isPortOpen())
            break;
        if (!m_bootloader->openPort(m_foundPort.portName())) {
            if (attempt == 2)
                emit error(m_bootloader->errorString());
        } else {
            quint32 rev = 0, boardId = 0, flashSize = 0;
            m_connected = m_bootloader->readBoardInfo(rev, boardId, flashSize);
            if (m_connected)
                emit foundBoardInfo(static_cast<int>(rev), static_cast<int>(boardId),
                                    static_cast<int>(flashSize));
            else
                emit error(m_bootloader->errorString());
        }
        QThread::msleep(static_cast<unsigned long>(qMax(0, t.openRetryPauseMs)));
    }
}

void ThrHelperFirmUp::_watchOpenedBoard()
{
    if (GCSerialPortInfo::isListed(m_foundPort.portName())) {
        _armSearch();
        return;
    }
    // Nothing is sent to a board that has gone; the next one plugged in is
    // opened at once (the operator has just plugged it).
    _endConnection(false);
    m_boardFound = false;
    emit boardGone();
    _armSearch();
}

void ThrHelperFirmUp::_flashFailed(bool reboot)
{
    const QString why = m_bootloader->errorString();
    m_owner->gate().finish();
    if (!GCSerialPortInfo::isListed(m_foundPort.portName())) {
        _endConnection(false);
        m_boardFound = false;
        emit boardLeft(why);
        return;
    }
    emit error(why);
    // Said as the failure it is: a reboot after it is no step of a flash.
    _endConnection(reboot);
}

void ThrHelperFirmUp::checkFlash()
{
    // A cancel may have ended the connection while the image was being fetched.
    if (!m_bootloader || !m_bootloader->isPortOpen()) {
        emit error(tr("No bootloader connection: the board must be found again before flashing"));
        return;
    }
    const FirmFileDecoder *image = m_owner->image();
    if (!image) {
        emit error(tr("No firmware image to flash"));
        return;
    }

    m_owner->beforeBoardWrite();
    if (!m_owner->gate().beginWriting()) {
        // Cancelled before anything reached the board; the cancel that came
        // with it ends the connection.
        emit stoppedUntouched();
        return;
    }

    if (!m_bootloader->enterRadioBootloader()) {
        _flashFailed(false);
        return;
    }

    emit eraseStarted();
    emit status(tr("    Erasing previous program."));
    if (!m_bootloader->eraseFlash()) {
        const bool present = GCSerialPortInfo::isListed(m_foundPort.portName());
        if (present)
            m_bootloader->rebootBoard(); // sent twice: the second by the end below
        _flashFailed(present);
        return;
    }
    emit status(tr("    Erase complete"));
    emit eraseComplete();

    emit status(tr("    Programming new version."));
    if (!m_bootloader->programImage(image)) {
        _flashFailed(true);
        return;
    }
    emit status(tr("    Program complete"));

    // A board is complete only once what it holds has been compared with the image.
    emit status(tr("    Verifying program."));
    if (!m_bootloader->verifyImage(image)) { // reboots the board whatever the outcome
        _flashFailed(false);
        return;
    }
    emit status(tr("    Verify complete"));
    cnacelBootloader(); // the second reboot, and the end of the connection
    m_owner->gate().finish();
    emit flashComplete();
}

void ThrHelperFirmUp::_endConnection(bool reboot)
{
    if (!m_bootloader)
        return;
    m_connected = false;
    if (reboot)
        m_bootloader->rebootBoard();
    m_bootloader->closePort();
    m_bootloader->deleteLater();
    m_bootloader = nullptr;
}

void ThrHelperFirmUp::cnacelBootloader()
{
    if (m_searchTimer)
        m_searchTimer->stop();
    m_searchStopped = true;
    _endConnection(true);
}

void ThrHelperFirmUp::bootloaderReboot()
{
    if (!m_bootloader) {
        qDebug() << "Reboot asked with no bootloader connection";
        return;
    }
    m_bootloader->rebootBoard();
}

void ThrHelperFirmUp::updateUploadProgress(int curr, int total)
{
    emit updateProgress(curr, total);
}
