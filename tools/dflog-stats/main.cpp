// Prints the rows per message type that the station's own parser stores for a
// DataFlash log, the total, and the parse report.

#include "BinLogParser.h"
#include "LogdataStorage.h"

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
    QTextStream err(stderr);

    const QStringList args = app.arguments();
    if (args.size() != 2) {
        err << "usage: dflog-stats FILE\n";
        return 1;
    }
    QFile file(args.at(1));
    if (!file.open(QIODevice::ReadOnly)) {
        err << "cannot open " << args.at(1) << ": " << file.errorString() << "\n";
        return 1;
    }

    auto storage = QSharedPointer<LogdataStorage>::create();
    SilentProgress progress;
    LogDataStatus status;
    {
        BinLogParser parser(storage, &progress);
        status = parser.parse(file);
    }

    QStringList names;
    for (const auto &format : storage->messageFormats()) {
        if (!names.contains(format.name))
            names << format.name;
    }
    std::sort(names.begin(), names.end());
    qint64 total = 0;
    for (const QString &name : qAsConst(names)) {
        const int rows = storage->typeRowCount(name);
        total += rows;
        out << name << ' ' << rows << '\n';
    }
    out << "total " << total << '\n';
    out << status.corruptionSummary();
    return 0;
}
