#pragma once

#include "FlashGate.h"
#include "GCSerialPortInfo.h"
#include "ThrHelperFirmUp.h"

#include <QObject>
#include <QString>

#include <functional>

class FirmFileDecoder;
class QThread;

// Owner of the flashing worker and its thread, on the GUI side: turns requests
// into queued signals for the worker and re-emits the worker's reports.
class ThreaderFirUp : public QObject
{
    Q_OBJECT
public:
    explicit ThreaderFirUp(QObject *parent = nullptr);
    ~ThreaderFirUp() override;

    void startFindBoardLoop();
    void cancelWorker();
    // The image must be loaded and must stay alive until the flash ends.
    void flashImage(FirmFileDecoder *image);
    FirmFileDecoder *image() const { return m_image; }
    // The operator's Cancel of a flash handed over: false (and nothing
    // changes) once the worker has begun writing the board.
    bool cancelFlash() { return m_gate.cancel(); }
    FlashGate &gate() { return m_gate; }

    // Run on the worker's thread right before its first write to the board;
    // lets a test hold the worker at that instant.
    void setBeforeBoardWrite(std::function<void()> hook) { m_beforeBoardWrite = std::move(hook); }
    void beforeBoardWrite() const
    {
        if (m_beforeBoardWrite)
            m_beforeBoardWrite();
    }

    // Shortens or restores the waits of the search and of the protocol.
    void setTimings(const ThrHelperFirmUp::Timings &timings) { m_worker->setTimings(timings); }

    void sltUpdateProgress(int curr, int total);

signals:
    void sigFoundBoard(bool firstAttempt, GCSerialPortInfo portInfo, int boardType, QString boardName);
    void sigBoardNotFound();
    void sigBoardNotAvailable();
    void sigBoardInfoFound(int bootloaderVersion, int boardID, int flashSize);
    void sigErrorInFrmUpThr(QString errorString);
    void sigFrmUpStatus(QString status);
    void sigBoardEraseStarted();
    void sigBoardEraseFinished();
    void signBoardFlashFinished();
    void sigUpdateProgress(int curr, int total);
    void sigInitFrmThrWorkr();
    void sigStartBoardFindThrLoop();
    void sigRebootThr();
    void sigFlashThr();
    void sigCancelThr();
    // The board left while it was being written; the detail is the worker's.
    void sigBoardLeftMidFlash(QString detail);
    // A Cancel came before the first write: the board was not touched.
    void sigFlashStoppedUntouched();

public slots:
    void sltBoardFound(bool firstAttempt, GCSerialPortInfo portInfo, int boardType, QString boardName);
    void sltBoardNotFound();
    void sltBoardNotAvailable();
    void sltBoardInfoFound(int bootloaderVersion, int boardID, int flashSize);
    void sltErrorInFrmUpThr(QString errorString);
    void sltStatus(QString statusText);
    void sltBoardEraseStarted();
    void sltBoardEraseFinished();
    void sltBoardFlashFinished();

private:
    ThrHelperFirmUp *m_worker;
    QThread *m_thread;
    FirmFileDecoder *m_image = nullptr;
    FlashGate m_gate;
    std::function<void()> m_beforeBoardWrite;
};
