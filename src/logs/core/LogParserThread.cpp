#include "LogParserThread.h"

#include "BinLogParser.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QMutexLocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>

LogParserThread::LogParserThread(const QSharedPointer<LogdataStorage> &storage_, QObject *parent)
    : QThread(parent), storage(storage_)
{
    qDebug() << "Created LogParserThread:" << this;
    // MAV_TYPE travels as its underlying integer.
    qRegisterMetaType<int>("MAV_TYPE");
    qRegisterMetaType<LogDataStatus>("LogDataStatus");
    qRegisterMetaType<QTextBlock>("QTextBlock");
    qRegisterMetaType<QTextCursor>("QTextCursor");
}

LogParserThread::~LogParserThread()
{
    stopLoading();
    wait();
    qDebug() << "Destroyed LogParserThread:" << this;
}

void LogParserThread::loadFile(const QString &name)
{
    fileName = name;
    lastProgressStep = -1;
    start(QThread::InheritPriority);
}

void LogParserThread::stopLoading()
{
    stopRequested = true;
    QMutexLocker lock(&parserLock);
    if (currentParser)
        currentParser->stopParsing();
}

void LogParserThread::onProgress(qint64 position, qint64 size)
{
    // One report per thousandth of the file at most: one per block read
    // would queue over a hundred thousand calls on the window's thread for a
    // gigabyte's log, calls it must work through before it reads the link.
    const qint64 step = size > 0 ? position * 1000 / size : position;
    if (step == lastProgressStep)
        return;
    lastProgressStep = step;
    emit loadProgress(position, size);
}

void LogParserThread::onError(const QString &text)
{
    emit error(text);
}

void LogParserThread::run()
{
    emit startLoad();
    LogDataStatus status;
    const qint64 started = QDateTime::currentMSecsSinceEpoch();

    // A QML file dialog hands over a URL. Cutting "file:///" off it would turn
    // an absolute path into a relative one and leave %-escapes in place.
    if (fileName.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(fileName);
        if (url.isLocalFile())
            fileName = url.toLocalFile();
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        emit error(QStringLiteral("Unable to open log file (") + fileName + QLatin1Char(')'));
        return;
    }
    qDebug() << "LogParserThread::run(): Log loading start -" << file.size() << "bytes";

    if (!fileName.toLower().endsWith(QLatin1String(".bin"))) {
        emit error(QStringLiteral(
            "Unable to detect file type from filename. Only DataFlash logs with a .bin extension are read"));
        return;
    }

    auto *parser = new BinLogParser(storage, this);
    {
        QMutexLocker lock(&parserLock);
        currentParser = parser;
        // A cancel that came before the parser existed still counts.
        if (stopRequested)
            parser->stopParsing();
    }
    status = parser->parse(file);
    {
        QMutexLocker lock(&parserLock);
        currentParser = nullptr;
    }
    delete parser;

    const double seconds = double(QDateTime::currentMSecsSinceEpoch() - started) / 1000.0;
    if (stopRequested) {
        // Nobody shows a log cut short; whoever still holds the store gets its
        // memory back now rather than when the last pointer to it goes.
        storage->discardRows();
        LogdataStorage::giveFreedMemoryBack();
        qDebug() << "Plot Log loading was canceled after" << seconds << "seconds -" << file.pos()
                 << "of" << file.size() << "bytes";
        emit error(QStringLiteral("Log loading Canceled"));
        return;
    }
    for (const QString &path : qAsConst(seriesToPrepare))
        storage->prepareSeries(path);
    qDebug() << "Plot Log loading took" << seconds << "seconds -" << file.pos() << "of"
             << file.size() << "bytes used";
    emit done(status);
}
