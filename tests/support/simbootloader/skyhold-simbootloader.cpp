// skyhold-simbootloader: the suites' simulated board in its serial bootloader
// as a program, for flashing by hand (scripts/run.sh --sim). It serves the
// bootloader on a pseudo-terminal and shows it to the station as a plugged
// board through a link: "PATH" points at the terminal while the board is
// plugged in. Creating "PATH.plug" plugs it in (the file is taken away);
// once the station boots the flashed firmware, the board is unplugged and
// waits, flash kept, for the next plug.
//
//   skyhold-simbootloader --link PATH [--board-id N] [--flash-kb N]

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

#include "SimBootloader.h"
#include "ToolArgs.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("skyhold-simbootloader"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A simulated flight controller in its serial bootloader, on a pseudo-terminal linked at PATH "
        "while plugged in; \"touch PATH.plug\" plugs it in, booting the flashed firmware unplugs it."));
    parser.addHelpOption();
    const QCommandLineOption link(QStringLiteral("link"), QStringLiteral("Link to the terminal while the board is plugged in."), QStringLiteral("PATH"));
    const QCommandLineOption boardId(QStringLiteral("board-id"), QStringLiteral("Board id the bootloader reports (default 9, a PX4 FMU v2)."), QStringLiteral("N"), QStringLiteral("9"));
    const QCommandLineOption flashKb(QStringLiteral("flash-kb"), QStringLiteral("Flash size in KiB, 16 to 2048 (default 256)."), QStringLiteral("N"), QStringLiteral("256"));
    parser.addOptions({link, boardId, flashKb});
    const tool::Program program(QStringLiteral("skyhold-simbootloader"), parser.helpText());
    const int parsed = program.parse(parser, app.arguments());
    if (parsed != tool::kGoOn)
        return parsed;

    QTextStream out(stdout);
    QTextStream err(stderr);
    qint64 id = 0, kb = 0;
    QString problem = parser.isSet(link) ? QString() : QStringLiteral("--link PATH is needed");
    if (problem.isEmpty())
        problem = tool::wholeNumber(QStringLiteral("--board-id"), parser.value(boardId), 0, 0xFFFFFFFFLL, &id);
    if (problem.isEmpty())
        problem = tool::wholeNumber(QStringLiteral("--flash-kb"), parser.value(flashKb), 16, 2048, &kb);
    const QString linkPath = QFileInfo(parser.value(link)).absoluteFilePath();
    const QString plugPath = linkPath + QStringLiteral(".plug");
    if (problem.isEmpty() && !QFileInfo(QFileInfo(linkPath).absolutePath()).isDir())
        problem = QStringLiteral("--link: no such folder: ") + QFileInfo(linkPath).absolutePath();
    if (problem.isEmpty() && QFileInfo::exists(linkPath) && !QFileInfo(linkPath).isSymLink())
        problem = QStringLiteral("--link: ") + linkPath + QStringLiteral(" exists and is no link");
    if (!problem.isEmpty())
        return program.refuse(problem);
    if (QFileInfo(linkPath).isSymLink())
        QFile::remove(linkPath); // left by an earlier run
    tool::catchStopSignals();

    SimBootloader::Config config;
    config.boardId = quint32(id);
    config.flashSize = quint32(kb * 1024);
    SimBootloader board(config);
    if (!board.start())
        return program.fail(QStringLiteral("cannot open a pseudo-terminal"));
    out << "pty " << board.portPath() << Qt::endl;
    out << "unplugged; plug in with: touch " << plugPath << Qt::endl;

    int boots = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (tool::stopAsked()) {
            app.quit();
            return;
        }
        const bool plugged = QFileInfo(linkPath).isSymLink();
        if (plugged && board.bootCount() > boots) {
            QFile::remove(linkPath);
            out << "booted the firmware; unplugged" << Qt::endl;
        } else if (!plugged && QFileInfo::exists(plugPath)) {
            QFile::remove(plugPath);
            // The bootloader starts afresh only at the plug: what the station
            // still sends to the board it had open (a second reboot after the
            // flash) reaches the running firmware, not this new bootloader,
            // and so cannot count as a boot that unplugs it again.
            board.restart();
            boots = board.bootCount();
            if (QFile::link(board.portPath(), linkPath))
                out << "plugged in" << Qt::endl;
            else
                err << "cannot link " << linkPath << Qt::endl;
        }
    });
    poll.start(100);
    const int code = app.exec();
    QFile::remove(linkPath);
    return code;
}
