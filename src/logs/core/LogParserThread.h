#pragma once

#include "IParserCallback.h"
#include "LogDataStatus.h"
#include "LogdataStorage.h"

#include <QMutex>
#include <QSharedPointer>
#include <QThread>

#include <atomic>

class ILogParser;

// Parses one log file on a worker thread into the store it was given.
class LogParserThread : public QThread, public IParserCallback
{
    Q_OBJECT
public:
    explicit LogParserThread(const QSharedPointer<LogdataStorage> &storage,
                             QObject *parent = nullptr);
    ~LogParserThread() override;

    Q_INVOKABLE void loadFile(const QString &fileName);
    // Series the reader needs at once after the load, read on this thread
    // at the end of the parse (see LogdataStorage::prepareSeries). Set before loadFile.
    void setSeriesToPrepare(const QStringList &paths) { seriesToPrepare = paths; }
    void stopLoading();

    void onProgress(qint64 position, qint64 size) override;
    void onError(const QString &text) override;

signals:
    void startLoad();
    void loadProgress(qint64 position, qint64 size);
    void done(LogDataStatus status);
    void error(const QString &text);

protected:
    void run() override;

private:
    QString fileName;
    qint64 lastProgressStep = -1; // the thousandth of the file last reported
    QStringList seriesToPrepare;
    std::atomic<bool> stopRequested{false};
    QSharedPointer<LogdataStorage> storage;
    ILogParser *currentParser = nullptr;
    // Held around stopping and around handing back the current parser, so a
    // cancel never reaches a parser that is being destroyed.
    QMutex parserLock;
};
