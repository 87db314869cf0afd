#pragma once

#include "FirmBootloaderHlpr.h"
#include "GCSerialPortInfo.h"

#include <QMutex>
#include <QObject>
#include <QString>

class QTimer;
class ThreaderFirUp;

// The flashing worker: lives in its own thread, looks for a board waiting in
// its bootloader, opens it, and on request erases, programs and verifies it.
class ThrHelperFirmUp : public QObject
{
    Q_OBJECT
public:
    // Waits of the search and of the bootloader protocol, in milliseconds.
    struct Timings {
        int scanIntervalMs = 500;
        int openRetryPauseMs = 500;
        FirmBootloaderHlpr::Timeouts bootloader;
    };

    explicit ThrHelperFirmUp(ThreaderFirUp *owner);

    // Safe to call from any thread; applies to the next scan and the next board opened.
    void setTimings(const Timings &timings);
    Timings timings() const;

signals:
    void updateProgress(int curr, int total);
    void foundBoard(bool firstAttempt, GCSerialPortInfo portInfo, int type, QString boardName);
    void noBoardFound();
    void boardGone();
    void foundBoardInfo(int bootloaderVersion, int boardID, int flashSize);
    void error(QString errorString);
    void status(QString statusText);
    void eraseStarted();
    void eraseComplete();
    void flashComplete();
    // The board is no longer listed after a step failed: it was unplugged
    // while being written. The detail is the failed step's own words.
    void boardLeft(QString detail);
    // A Cancel came before the first write: nothing reached the board.
    void stoppedUntouched();

public slots:
    void initialize();
    void lookingForBootloader();
    void bootloaderReboot();
    void checkFlash();
    void lookForBootloaderOneTime();
    void updateUploadProgress(int curr, int total);
    void cnacelBootloader();

private:
    void _openFoundBoard();
    void _endConnection(bool reboot);
    void _armSearch();
    // While the opened board waits for a flash: whether it is still plugged in.
    void _watchOpenedBoard();
    // A step of the flash failed: said as the board leaving when it is no
    // longer listed (and then nothing more is sent to it), else as the step's
    // failure, after which the board is told to reboot when `reboot`.
    void _flashFailed(bool reboot);

    ThreaderFirUp *m_owner;
    FirmBootloaderHlpr *m_bootloader = nullptr;
    QTimer *m_searchTimer = nullptr;
    bool m_boardFound = false;
    bool m_firstAttempt = true;
    bool m_searchStopped = true;
    // The opened board answered with its facts; its presence is watched.
    bool m_connected = false;
    GCSerialPortInfo m_foundPort;

    mutable QMutex m_timingsMutex;
    Timings m_timings;
};
