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

    ThreaderFirUp *m_owner;
    FirmBootloaderHlpr *m_bootloader = nullptr;
    QTimer *m_searchTimer = nullptr;
    bool m_boardFound = false;
    bool m_firstAttempt = true;
    bool m_searchStopped = true;
    GCSerialPortInfo m_foundPort;

    mutable QMutex m_timingsMutex;
    Timings m_timings;
};
