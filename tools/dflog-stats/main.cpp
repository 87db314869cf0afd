// Prints the rows per message type that the station's own parser stores for a
// DataFlash log, the total, and the parse report. The format records (FMT,
// FMTU, UNIT, MULT) describe the log and are read as its description, not
// stored as rows: they are left out of the list and the total, and the output
// says so.

#include "BinLogParser.h"
#include "LogdataStorage.h"
#include "ToolArgs.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTextStream>

#include <algorithm>

namespace {
class SilentProgress : public IParserCallback
{
public:
    void onProgress(qint64, qint64) override {}
    void onError(const QString &) override {}
};
}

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

    // A pipe (dflog-stats <(...)) tells no size and is at its end until
    // bytes arrive: read whole first, the parser sees a log of known length.
    QByteArray piped;
    QBuffer pipedLog(&piped);
    if (file.isSequential()) {
        piped = file.readAll();
        pipedLog.open(QIODevice::ReadOnly);
    }
    QIODevice &log = file.isSequential() ? static_cast<QIODevice &>(pipedLog) : static_cast<QIODevice &>(file);
    const qint64 bytesRead = log.size();

    auto storage = QSharedPointer<LogdataStorage>::create();
    SilentProgress progress;
    LogDataStatus status;
    {
        BinLogParser parser(storage, &progress);
        status = parser.parse(log);
    }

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
        return program.fail(QStringLiteral("%1 holds no log (%2 bytes read, none of them a log record)")
                                .arg(args.at(0))
                                .arg(bytesRead));
    for (const QString &name : qAsConst(names))
        out << name << ' ' << storage->typeRowCount(name) << '\n';
    out << "total " << total << '\n';
    out << "not counted: " << formatRecords.join(QStringLiteral(", ")) << " (format records, read as the log's description)\n";
    out << status.corruptionSummary();
    out.flush();
    return program.finish(tool::Done);
}
