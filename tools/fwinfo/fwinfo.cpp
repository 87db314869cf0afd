// Loads a firmware file with the station's own image loader and prints what
// would be programmed: format, board id, image size, block count and the
// SHA-256 of the programmed bytes (padding included, blocks in order).
#include "FirmFileDecoder.h"
#include "ToolArgs.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

// Files of any size are read a piece at a time: a signal is heard between
// two pieces, not only once gigabytes have been read.
constexpr qint64 kPiece = 1 << 20;

enum class Read { Whole, Stopped, Failed };

// Feeds `from` to `take` piece by piece, to its end; `problem` says why not.
Read readInPieces(QFile &from, const std::function<bool(const QByteArray &)> &take, QString *problem)
{
    QByteArray piece;
    while (true) {
        if (tool::stopAsked())
            return Read::Stopped;
        piece = from.read(kPiece);
        if (piece.isEmpty()) {
            if (from.error() == QFileDevice::NoError)
                return Read::Whole;
            *problem = from.errorString();
            return Read::Failed;
        }
        if (!take(piece)) {
            *problem = QString();
            return Read::Failed;
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    const tool::Program program(
        QStringLiteral("fwinfo"),
        QStringLiteral("usage: fwinfo FILE [BOARD_ID]\n"
                       "  FILE: a .px4, .apj, .bin or .ihx (Intel HEX) firmware file, the kinds the flasher loads;\n"
                       "  BOARD_ID: the board it is meant for\n"
                       "  prints format, board id, image size, blocks and the SHA-256 of what would be programmed\n"));
    const QStringList args = app.arguments();
    if (tool::Program::helpAsked(args.mid(1)))
        return program.help();
    if (args.size() < 2 || args.size() > 3)
        return program.refuse(args.size() < 2 ? QStringLiteral("FILE is needed")
                                              : QStringLiteral("unknown argument ") + args.at(3));
    const QString fileProblem = tool::readableFile(QStringLiteral("FILE"), args.at(1));
    if (!fileProblem.isEmpty())
        return program.refuse(fileProblem);

    quint32 boardId = 0;
    if (args.size() == 3) {
        // Hexadecimal board ids (0x...) are common in board lists.
        bool ok = false;
        const qint64 value = args.at(2).toLongLong(&ok, 0);
        const QString problem = ok && value >= 0 && value <= 0xFFFFFFFFLL
            ? QString()
            : QStringLiteral("BOARD_ID: %1 is not a whole number from 0 to 4294967295").arg(args.at(2));
        if (!problem.isEmpty())
            return program.refuse(problem);
        boardId = quint32(value);
    }
    // The flasher goes by the name's ending: another one would only fail
    // later as "Unsupported file format".
    static const QStringList kinds {QStringLiteral("px4"), QStringLiteral("apj"), QStringLiteral("bin"),
                                    QStringLiteral("ihx")};
    if (!kinds.contains(QFileInfo(args.at(1)).suffix().toLower()))
        return program.refuse(QStringLiteral("FILE: %1 is not a .px4, .apj, .bin or .ihx file").arg(args.at(1)));
    // The loader's texts are indented for the flasher's log; here they stand
    // after the program's name.
    const auto fail = [&program](const QString &text) { return program.fail(text.trimmed()); };

    const QString source = QFileInfo(args.at(1)).absoluteFilePath();
    const QString suffix = QFileInfo(source).suffix().toLower();
    const bool isJson = suffix == QLatin1String("px4") || suffix == QLatin1String("apj");

    // From here on a signal ends the run through the scratch folder's
    // destructor (checked between the pieces of every read and between the
    // steps), so that nothing of it is left in TMPDIR.
    tool::catchStopSignals();
    const QString stopped = QStringLiteral("stopped by a signal");
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return fail(QStringLiteral("cannot read %1: %2").arg(source, in.errorString()));

    // The loader writes the unpacked image beside the file and metadata into the
    // working folder: give it a scratch copy so the original stays untouched.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return fail(QStringLiteral("cannot create a temporary folder"));
    const QString copy = scratch.filePath(QFileInfo(source).fileName());
    {
        QFile out(copy);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return fail(QStringLiteral("cannot copy %1 into %2").arg(source, scratch.path()));
        QString problem;
        const Read copied = readInPieces(
            in, [&out](const QByteArray &piece) { return out.write(piece) == piece.size(); }, &problem);
        if (copied == Read::Stopped)
            return fail(stopped);
        if (copied == Read::Failed)
            return fail(problem.isEmpty()
                            ? QStringLiteral("cannot copy %1 into %2: %3").arg(source, scratch.path(), out.errorString())
                            : QStringLiteral("cannot read %1: %2").arg(source, problem));
    }
    in.close();
    QDir::setCurrent(scratch.path());

    bool hasFileBoard = false;
    qint64 fileBoard = 0;
    if (isJson) {
        QFile f(copy);
        if (f.open(QIODevice::ReadOnly)) {
            const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
            hasFileBoard = o.value(QStringLiteral("board_id")).isDouble();
            fileBoard = o.value(QStringLiteral("board_id")).toVariant().toLongLong();
        }
    }

    if (args.size() < 3)
        boardId = static_cast<quint32>(fileBoard);

    FirmFileDecoder decoder;
    QString lastFailure;
    QObject::connect(&decoder, &FirmFileDecoder::errorMessage,
                     [&lastFailure](const QString &text) { lastFailure = text; });
    const bool loaded = decoder.load(copy, boardId);
    if (tool::stopAsked())
        return fail(stopped);
    // The loader names the file it was given: the scratch copy, which is
    // the operator's file here.
    if (!loaded)
        return fail(lastFailure.isEmpty() ? QStringLiteral("cannot load %1").arg(args.at(1))
                                          : QString(lastFailure).replace(copy, args.at(1)));

    // An empty file loads as an image of no bytes: nothing would be
    // programmed, which is no firmware.
    if (decoder.imageSize() == 0)
        return fail(QStringLiteral("%1 holds no firmware image (0 bytes to program)").arg(args.at(1)));

    QCryptographicHash programmed(QCryptographicHash::Sha256);
    if (decoder.isBinaryImage()) {
        QFile image(decoder.imageFile());
        QString problem;
        const Read hashed = !image.open(QIODevice::ReadOnly | QIODevice::Unbuffered)
            ? Read::Failed
            : readInPieces(image, [&programmed](const QByteArray &piece) {
                  programmed.addData(piece);
                  return true;
              }, &problem);
        if (hashed == Read::Stopped)
            return fail(stopped);
        if (hashed == Read::Failed)
            return fail(QStringLiteral("cannot read %1: %2").arg(decoder.imageFile(), image.errorString()));
    } else {
        for (int i = 0; i < decoder.blockCount(); ++i) {
            quint16 address = 0;
            QByteArray bytes;
            decoder.blockAt(i, address, bytes);
            programmed.addData(bytes);
        }
    }

    std::printf("format %s\n", qPrintable(suffix));
    if (hasFileBoard)
        std::printf("board_id %lld\n", static_cast<long long>(fileBoard));
    else
        std::printf("board_id none\n");
    std::printf("image_size %u\n", decoder.imageSize());
    std::printf("blocks %d\n", decoder.isBinaryImage() ? 1 : decoder.blockCount());
    std::printf("sha256 %s\n", programmed.result().toHex().constData());
    return program.finish(tool::Done);
}
