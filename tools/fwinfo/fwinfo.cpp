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
    // destructor (checked between the steps, each of them bounded), so that
    // nothing of it is left in TMPDIR.
    tool::catchStopSignals();
    const QString stopped = QStringLiteral("stopped by a signal");
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(source, in.errorString()));
    const QByteArray original = in.readAll();
    in.close();
    if (tool::stopAsked())
        return fail(stopped);

    // The loader writes the unpacked image beside the file and metadata into the
    // working folder: give it a scratch copy so the original stays untouched.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return fail(QStringLiteral("cannot create a temporary folder"));
    const QString copy = scratch.filePath(QFileInfo(source).fileName());
    {
        QFile out(copy);
        if (!out.open(QIODevice::WriteOnly) || out.write(original) != original.size() || !out.flush())
            return fail(QStringLiteral("cannot copy %1 into %2").arg(source, scratch.path()));
    }
    if (tool::stopAsked())
        return fail(stopped);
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
    if (!loaded)
        return fail(lastFailure.isEmpty() ? QStringLiteral("cannot load %1").arg(args.at(1)) : lastFailure);

    // An empty file loads as an image of no bytes: nothing would be
    // programmed, which is no firmware.
    if (decoder.imageSize() == 0)
        return fail(QStringLiteral("%1 holds no firmware image (0 bytes to program)").arg(args.at(1)));

    QByteArray programmed;
    if (decoder.isBinaryImage()) {
        QFile image(decoder.imageFile());
        if (!image.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1").arg(decoder.imageFile()));
        programmed = image.readAll();
    } else {
        for (int i = 0; i < decoder.blockCount(); ++i) {
            quint16 address = 0;
            QByteArray bytes;
            decoder.blockAt(i, address, bytes);
            programmed += bytes;
        }
    }

    std::printf("format %s\n", qPrintable(suffix));
    if (hasFileBoard)
        std::printf("board_id %lld\n", static_cast<long long>(fileBoard));
    else
        std::printf("board_id none\n");
    std::printf("image_size %u\n", decoder.imageSize());
    std::printf("blocks %d\n", decoder.isBinaryImage() ? 1 : decoder.blockCount());
    std::printf("sha256 %s\n",
                QCryptographicHash::hash(programmed, QCryptographicHash::Sha256).toHex().constData());
    return program.finish(tool::Done);
}
