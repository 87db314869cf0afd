#pragma once

// A log held in memory parsed as the window's worker parses a file: into a
// new store, with the parse report and the number of progress reports the
// parser gave through its callback.

#include "BinLogParser.h"
#include "IParserCallback.h"
#include "LogdataStorage.h"

#include <QBuffer>
#include <QByteArray>
#include <QSharedPointer>

namespace logtest {

// The parser's callback as a test sees it: progress counted, errors (which
// the parse report holds too) ignored.
struct Progress : IParserCallback
{
    int reports = 0;
    void onProgress(qint64, qint64) override { ++reports; }
    void onError(const QString &) override {}
};

struct ParsedLog
{
    QSharedPointer<LogdataStorage> store = QSharedPointer<LogdataStorage>::create();
    LogDataStatus status;
    int progressReports = 0;
};

// countedOnly: the store counts rows without keeping their values, as
// dflog-stats reads a log.
inline ParsedLog parseLog(const QByteArray &bytes, bool countedOnly = false)
{
    ParsedLog result;
    result.store->setRowsCountedOnly(countedOnly);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    Progress progress;
    BinLogParser parser(result.store, &progress);
    result.status = parser.parse(buffer);
    result.progressReports = progress.reports;
    return result;
}

} // namespace logtest
