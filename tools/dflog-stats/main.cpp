// Prints the rows per message type that the station's own parser stores for a
// DataFlash log, the total, and the parse report. The format records (FMT,
// FMTU, UNIT, MULT) describe the log and are read as its description, not
// stored as rows: they are left out of the list and the total, and the output
// says so. A log given as a pipe is read as it comes, to the writer's end,
// however long; a read that fails on the way is a failure (exit 1), never
// the counts of the part read.

#include "BinLogParser.h"
#include "LogdataStorage.h"
#include "ToolArgs.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTextStream>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {
class SilentProgress : public IParserCallback
{
public:
    void onProgress(qint64, qint64) override {}
    void onError(const QString &) override {}
};

// A log that arrives as a stream (a pipe, bash's <(...), a terminal): handed
// to the parser as it comes, so that no buffer's size limit caps it, and at
// its end only when the writer closed it (a pipe is at its end whenever no
// bytes wait). A read that fails ends the stream short with its reason.
class StreamedLog : public QIODevice
{
public:
    explicit StreamedLog(int fd) : m_fd(fd) {}

    bool isSequential() const override { return true; }
    bool atEnd() const override { return m_ended; }
    qint64 bytesRead() const { return m_bytesRead; }
    // Why the stream ended before its writer closed it; empty when it did not.
    const QString &failure() const { return m_failure; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        while (!m_ended && m_failure.isEmpty()) {
            const ssize_t got = ::read(m_fd, data, size_t(maxSize));
            if (got > 0) {
                m_bytesRead += got;
                return got;
            }
            if (got == 0)
                m_ended = true;
            else if (errno != EINTR)
                m_failure = QString::fromLocal8Bit(std::strerror(errno));
        }
        return m_ended ? 0 : -1;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    int m_fd;
    bool m_ended = false;
    qint64 m_bytesRead = 0;
    QString m_failure;
};
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QTextStream out(stdout);
    const tool::Program program(QStringLiteral("dflog-stats"),
                                QStringLiteral("usage: dflog-stats FILE\n"
                                               "  rows per message type of a DataFlash .bin log, the total and "
                                               "the parse report\n"));

    const QStringList args = app.arguments().mid(1);
    if (tool::Program::helpAsked(args))
        return program.help();
    if (args.size() != 1)
        return program.refuse(args.isEmpty() ? QStringLiteral("FILE is needed")
                                             : QStringLiteral("one FILE only, not: ") + args.join(QLatin1Char(' ')));
    const QString problem = tool::readableFile(QStringLiteral("FILE"), args.at(0));
    if (!problem.isEmpty())
        return program.refuse(problem);
    QFile file(args.at(0));
    if (!file.open(QIODevice::ReadOnly))
        return program.fail(QStringLiteral("cannot open %1: %2").arg(args.at(0), file.errorString()));

    // A file tells its size (the store reserves for it); a stream is read
    // as it comes, to its writer's end.
    StreamedLog stream(file.handle());
    if (file.isSequential())
        stream.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QIODevice &log = file.isSequential() ? static_cast<QIODevice &>(stream) : static_cast<QIODevice &>(file);

    // Counted, not kept: a log of any length, from a file or a pipe, costs
    // the same memory.
    auto storage = QSharedPointer<LogdataStorage>::create();
    storage->setRowsCountedOnly(true);
    SilentProgress progress;
    LogDataStatus status;
    {
        BinLogParser parser(storage, &progress);
        status = parser.parse(log);
    }
    // The parser stops at a read that fails and keeps what came before it:
    // counts of part of a log are no counts of the log.
    const qint64 bytesRead = file.isSequential() ? stream.bytesRead() : file.pos();
    const QString readFailure = file.isSequential()
        ? stream.failure()
        : (file.error() != QFileDevice::NoError ? file.errorString() : QString());
    if (!readFailure.isEmpty())
        return program.fail(QStringLiteral("cannot read %1 to its end: %2 (after %3 bytes)")
                                .arg(args.at(0), readFailure)
                                .arg(bytesRead));

    static const QStringList formatRecords {QStringLiteral("FMT"), QStringLiteral("FMTU"), QStringLiteral("UNIT"),
                                            QStringLiteral("MULT")};
    QStringList names;
    for (const auto &format : storage->messageFormats()) {
        if (!names.contains(format.name) && !formatRecords.contains(format.name))
            names << format.name;
    }
    std::sort(names.begin(), names.end());
    qint64 total = 0;
    for (const QString &name : qAsConst(names))
        total += storage->typeRowCount(name);
    // An empty file, junk or another kind of file (a firmware .apj) parses
    // to no rows at all: that is no log, and "total 0" would read as one.
    if (total == 0)
        return program.fail(LogDataStatus::noLogText(args.at(0), bytesRead));
    for (const QString &name : qAsConst(names))
        out << name << ' ' << storage->typeRowCount(name) << '\n';
    out << "total " << total << '\n';
    out << "not counted: " << formatRecords.join(QStringLiteral(", ")) << " (format records, read as the log's description)\n";
    out << status.corruptionSummary();
    // What the log lost, in the words the analysis window uses.
    for (const QString &line : status.lossLines())
        out << line << '\n';
    if (!status.bootLine().isEmpty())
        out << status.bootLine() << '\n';
    out.flush();
    return program.finish(tool::Done);
}
