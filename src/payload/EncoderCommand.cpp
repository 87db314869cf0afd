/*
 * Builds the encoder's argument list and checks what goes into it, without starting a process or
 * reading a setting. cameraInput gives the input rows, and arguments() copies them and appends the
 * fixed encoding rows and the output URL. outputRefusal and programRefusal each return a reason,
 * or an empty text when their part may be used. commandText turns a finished list into one
 * readable line with the secret masked. The helpers in the anonymous namespace serve only the two
 * refusal checks.
 */
#include "EncoderCommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace EncoderCommand {

namespace {

// Where a file may come from outside (a download, a file the station
// fetched): a program there could have been planted.
bool isInside(const QString &path, const QString &folder)
{
    // An unset folder refuses nothing, so an empty working folder or download entry never blocks a
    // program.
    if (folder.isEmpty())
        return false;
    const QFileInfo info(folder);
    // A folder that exists is resolved through its links so that it compares with the program's
    // canonical path. cleanPath drops a trailing separator: "/home/u/Downloads/" becomes
    // "/home/u/Downloads", and the root + '/' test then keeps "/home/u/Downloads2/ffmpeg" outside.
    const QString root = QDir::cleanPath(info.exists() ? info.canonicalFilePath() : info.absoluteFilePath());
    if (root.isEmpty())
        return false;
    // Windows paths compare without case, so "C:/Users" and "c:/users" are one folder there.
    const Qt::CaseSensitivity cs = hostPlatform() == Platform::Windows ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return path.compare(root, cs) == 0 || path.startsWith(root + QLatin1Char('/'), cs);
}

// A character that could end an argument in a text the encoder or a reader
// splits again, or hide in a log line.
bool isUnsafe(QChar c)
{
    // isSpace also covers tabs and line breaks. Other_Format catches invisible characters such as
    // zero-width and direction marks, which could hide text in a log line.
    return c.isSpace() || c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`')
        || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
}

bool hasUnsafe(const QString &text)
{
    for (const QChar c : text)
        if (isUnsafe(c))
            return true;
    return false;
}

} // namespace

// Decided at compile time: every build that is not Windows counts as Linux.
Platform hostPlatform()
{
#ifdef Q_OS_WIN
    return Platform::Windows;
#else
    return Platform::Linux;
#endif
}

QString defaultProgram()
{
    if (hostPlatform() == Platform::Windows)
        return QCoreApplication::applicationDirPath() + QStringLiteral("/ffmpeg.exe");
    return QStringLiteral("/usr/bin/ffmpeg");
}

QStringList cameraInput(Platform platform, const QString &device)
{
    // DirectShow needs "video=" and the device name in one element, so a name with blanks still
    // reaches the encoder as a single argument.
    if (platform == Platform::Windows)
        return {QStringLiteral("-f"), QStringLiteral("dshow"), QStringLiteral("-rtbufsize"), QStringLiteral("100M"),
                QStringLiteral("-i"), QStringLiteral("video=") + device};
    return {QStringLiteral("-f"), QStringLiteral("v4l2"), QStringLiteral("-rtbufsize"), QStringLiteral("100M"),
            QStringLiteral("-i"), device};
}

QStringList arguments(Platform platform, const QStringList &input, const QString &outputUrl)
{
    // The input rows come first because the encoder applies options to the next "-i" or output
    // that follows them.
    QStringList args = input;
    args << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    if (platform == Platform::Windows)
        args << QStringLiteral("-deinterlace") << QStringLiteral("-vf") << QStringLiteral("scale=640:360");
    else
        args << QStringLiteral("-vf") << QStringLiteral("yadif,scale=640:360");
    args << QStringLiteral("-vsync") << QStringLiteral("1")
         << QStringLiteral("-threads") << QStringLiteral("0")
         << QStringLiteral("-vcodec") << QStringLiteral("h264")
         << QStringLiteral("-x264-params") << QStringLiteral("keyint=24:scenecut=0")
         << QStringLiteral("-r") << QStringLiteral("24")
         << QStringLiteral("-g") << QStringLiteral("60")
         << QStringLiteral("-sc_threshold") << QStringLiteral("0")
         << QStringLiteral("-b:v") << QStringLiteral("1024k")
         << QStringLiteral("-bufsize") << QStringLiteral("8M")
         << QStringLiteral("-maxrate") << QStringLiteral("1280k")
         << QStringLiteral("-preset") << QStringLiteral("medium")
         << QStringLiteral("-profile:v") << QStringLiteral("baseline")
         << QStringLiteral("-level:v") << QStringLiteral("4.0")
         << QStringLiteral("-acodec") << QStringLiteral("aac")
         << QStringLiteral("-b:a") << QStringLiteral("128k")
         << QStringLiteral("-ac") << QStringLiteral("2")
         << QStringLiteral("-ar") << QStringLiteral("48000")
         << QStringLiteral("-af") << QStringLiteral("aresample=async=1:min_hard_comp=0.100000:first_pts=0")
         << QStringLiteral("-vbsf") << QStringLiteral("h264_mp4toannexb")
         << QStringLiteral("-f") << QStringLiteral("flv")
         << outputUrl;
    return args;
}

QString outputRefusal(const QString &streamUri, const QString &streamKey)
{
    // Each reason is fixed text, so no refusal ever quotes the key or the address.
    if (streamKey.isEmpty())
        return QStringLiteral("there is no stream key");
    if (hasUnsafe(streamKey))
        return QStringLiteral("the stream key holds a blank, a quote or a control character");
    if (hasUnsafe(streamUri))
        return QStringLiteral("the stream address holds a blank, a quote or a control character");
    const QUrl url(streamUri + streamKey, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("rtmp") && scheme != QLatin1String("rtmps")))
        return QStringLiteral("the stream address is not an rtmp or rtmps address");
    if (url.host().isEmpty())
        return QStringLiteral("the stream address names no host");
    return QString();
}

QString programRefusal(const QString &program, const QString &workingFolder, const QStringList &downloadFolders)
{
    // The checks run from cheapest to dearest; the file is only resolved once it is known to
    // exist, so the canonical path below is never empty.
    if (program.isEmpty() || !QDir::isAbsolutePath(program))
        return QStringLiteral("the encoder program is not an absolute path: ") + program;
    const QFileInfo info(program);
    if (!info.exists() || !info.isFile())
        return QStringLiteral("the encoder program does not exist: ") + program;
    if (!info.isExecutable())
        return QStringLiteral("the encoder program is not executable: ") + program;
    // Compared after links are resolved, so a link elsewhere cannot lead
    // into a refused folder or out of it.
    const QString real = info.canonicalFilePath();
    if (isInside(real, workingFolder))
        return QStringLiteral("the encoder program lies in the working folder: ") + program;
    for (const QString &folder : downloadFolders)
        if (isInside(real, folder))
            return QStringLiteral("the encoder program lies in a download folder: ") + program;
    return QString();
}

QString commandText(const QString &program, const QStringList &arguments, const QString &secret)
{
    QStringList words {program};
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        // The element after "-vf" or "-af" is a filter chain and is always quoted. For example
        // "yadif,scale=640:360" appears as "\"yadif,scale=640:360\"", while other elements are
        // quoted only when they hold a blank.
        const bool filter = i > 0 && (arguments.at(i - 1) == QLatin1String("-vf") || arguments.at(i - 1) == QLatin1String("-af"));
        words << (filter || a.contains(QLatin1Char(' ')) ? QLatin1Char('"') + a + QLatin1Char('"') : a);
    }
    QString text = words.join(QLatin1Char(' '));
    // Masking runs on the joined line, so the key is hidden even inside the output URL; an empty
    // secret leaves the line as built.
    if (!secret.isEmpty())
        text.replace(secret, QStringLiteral("****"));
    return text;
}

} // namespace EncoderCommand
