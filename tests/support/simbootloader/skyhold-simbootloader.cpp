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

#include <csignal>

namespace {
// Stopped by a signal: the link goes with the board.
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }
} // namespace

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
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    bool idOk = false, sizeOk = false;
    const uint id = parser.value(boardId).toUInt(&idOk);
    const uint kb = parser.value(flashKb).toUInt(&sizeOk);
    if (!parser.isSet(link) || !idOk || !sizeOk || kb < 16 || kb > 2048) {
        err << "usage: skyhold-simbootloader --link PATH [--board-id N] [--flash-kb 16..2048]\n";
        return 2;
    }
    const QString linkPath = QFileInfo(parser.value(link)).absoluteFilePath();
    const QString plugPath = linkPath + QStringLiteral(".plug");
    if (QFileInfo(linkPath).isSymLink())
        QFile::remove(linkPath); // left by an earlier run
    if (QFileInfo::exists(linkPath)) {
        err << "--link: " << linkPath << " exists and is no link\n";
        return 2;
    }

    SimBootloader::Config config;
    config.boardId = id;
    config.flashSize = kb * 1024;
    SimBootloader board(config);
    if (!board.start()) {
        err << "cannot open a pseudo-terminal\n";
        return 1;
    }
    out << "pty " << board.portPath() << Qt::endl;
    out << "unplugged; plug in with: touch " << plugPath << Qt::endl;

    int boots = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (g_stop) {
            app.quit();
            return;
        }
        const bool plugged = QFileInfo(linkPath).isSymLink();
        if (plugged && board.bootCount() > boots) {
            boots = board.bootCount();
            QFile::remove(linkPath);
            board.restart();
            out << "booted the firmware; unplugged" << Qt::endl;
        } else if (!plugged && QFileInfo::exists(plugPath)) {
            QFile::remove(plugPath);
            if (QFile::link(board.portPath(), linkPath))
                out << "plugged in" << Qt::endl;
            else
                err << "cannot link " << linkPath << Qt::endl;
        }
    });
    poll.start(100);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    const int code = app.exec();
    QFile::remove(linkPath);
    return code;
}
