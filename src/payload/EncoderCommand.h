#pragma once

#include <QString>
#include <QStringList>

// The external video encoder (ffmpeg) as the station starts it: the argument
// list, the checks on everything outside the station that ends up in it, and
// the text kept in "CameraFileURL.txt". Pure functions: nothing here starts a
// process or reads a setting.
//
// Arguments are a list, one element per argument, never a command line that
// a shell or QProcess splits: a camera name with blanks stays one element,
// and no text from the cloud can become an option of its own.
namespace EncoderCommand {

enum class Platform { Windows, Linux };

// The platform this build runs on (Linux for every non-Windows build).
Platform hostPlatform();

// Keyed element of generalSettings.json naming the encoder program.
inline QString programKey() { return QStringLiteral("videoEncoderProgram"); }
// /usr/bin/ffmpeg, or ffmpeg.exe in the station's own folder on Windows.
QString defaultProgram();

// How the encoder reads a camera: DirectShow by name on Windows
// ("video=" and the name, one element), V4L2 by device node on Linux.
QStringList cameraInput(Platform platform, const QString &device);

// The whole list: the input rows, then the fixed H.264 640x360 / AAC / FLV
// rows, the output URL last. Debian's ffmpeg no longer knows "-deinterlace",
// so on Linux the deinterlacer is the first filter of the chain instead.
QStringList arguments(Platform platform, const QStringList &input, const QString &outputUrl);

// Why the cloud's endpoint and key cannot make an output URL (an empty text
// when they can): the URL must be rtmp or rtmps with a host, and neither
// part may hold a blank, a quote or a control character. The reasons never
// quote the key.
QString outputRefusal(const QString &streamUri, const QString &streamKey);

// Why the program may not be started (an empty text when it may): it must be
// an absolute path to an existing executable file outside the working folder
// and the download folders (where files from outside land).
QString programRefusal(const QString &program, const QString &workingFolder,
                       const QStringList &downloadFolders);

// Program and arguments as one line, each separated by one blank; the filter
// chains and any argument holding a blank stand in double quotes, and every
// occurrence of the secret is replaced by "****". For people reading it:
// nothing starts a process from this text.
QString commandText(const QString &program, const QStringList &arguments, const QString &secret);

} // namespace EncoderCommand
