// mavlink-stats FILE [--tlog]: counts the MAVLink frames of a recorded stream
// per message id with the station's own parser.
#include "MavlinkStreamStats.h"
#include "ToolArgs.h"

#include <QFileInfo>

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    const tool::Program program(QStringLiteral("mavlink-stats"),
                                QStringLiteral("usage: mavlink-stats FILE [--tlog]\n"
                                               "  frames per MAVLink message id, CRC errors and the total; --tlog "
                                               "skips the 8-byte time stamp before each frame\n"));
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (tool::Program::helpAsked(args))
        return program.help();
    QString path;
    bool tlog = false;
    tool::OnceOnly once;
    for (const QString &a : qAsConst(args)) {
        if (a == QLatin1String("--tlog")) {
            const QString again = once.take(a);
            if (!again.isEmpty())
                return program.refuse(again);
            tlog = true;
        } else if (path.isEmpty() && !a.startsWith(QLatin1String("--")))
            path = a;
        else
            return program.refuse(QStringLiteral("unknown argument ") + a);
    }
    if (path.isEmpty())
        return program.refuse(QStringLiteral("FILE is needed"));
    const QString problem = tool::readableFile(QStringLiteral("FILE"), path);
    if (!problem.isEmpty())
        return program.refuse(problem);
    MavlinkStreamStats stats;
    std::string error;
    if (!MavlinkStreamStats::countFile(path.toLocal8Bit().toStdString(), tlog, stats, error))
        return program.fail(QString::fromStdString(error));
    // A file of no frames at all (empty, another kind of file such as a
    // firmware .apj) is no recording: "total 0" would read as one.
    if (stats.total() == 0)
        return program.fail(QStringLiteral("%1 holds no MAVLink frame (%2 bytes read, %3 frames with a bad checksum)")
                                .arg(path)
                                .arg(qulonglong(stats.bytes()))
                                .arg(stats.crcErrors()));
    std::fputs(stats.report().c_str(), stdout);
    return program.finish(tool::Done);
}
