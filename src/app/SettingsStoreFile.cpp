#include "SettingsStoreFile.h"

#include "SharedFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <sys/stat.h>

namespace storefile {

QString userSettingsFile(const QString &organization, const QString &application)
{
    // Made under names no program uses, so that nothing is there to read;
    // its name gives the folder of the user's store, wherever QSettings::setPath
    // or XDG_CONFIG_HOME put it.
    static const QString probeOrganization = QStringLiteral("skyhold-settings-path-probe");
    const QString probe = QSettings(QSettings::NativeFormat, QSettings::UserScope, probeOrganization,
                                    QStringLiteral("probe"))
                              .fileName();
    const QString base = QFileInfo(QFileInfo(probe).absolutePath()).absolutePath();
    const QString suffix = QLatin1Char('.') + QFileInfo(probe).suffix();
    return base + QLatin1Char('/') + organization + QLatin1Char('/') + application + suffix;
}

QString notRegularFileProblem(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QString();
    if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))
        return QString();
    const char *what = S_ISFIFO(info.st_mode)                            ? "a FIFO"
                       : S_ISSOCK(info.st_mode)                          ? "a socket"
                       : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? "a device"
                                                                          : "something else";
    return QStringLiteral("is not a regular file but %1").arg(QLatin1String(what));
}

QString settingsProblem(const QString &file)
{
    const QFileInfo info(file);
    if (!info.exists() && !info.isSymLink())
        return QString();
    if (info.isDir())
        return QStringLiteral("is a folder");
    // Judged from its status: opening a FIFO would wait for a writer.
    const QString special = notRegularFileProblem(file);
    if (!special.isEmpty())
        return special;
    if (!info.isFile())
        return QStringLiteral("is not a file");
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot be read: ") + in.errorString();
    if (!info.isWritable())
        return QStringLiteral("cannot be written");
    const QByteArray bytes = in.readAll();
    if (bytes.contains('\0'))
        return QStringLiteral("holds binary bytes");
    // Qt ends every line it writes, the last one included: a file that ends
    // inside a line was cut there, inside a key or inside its value
    // ("hostPort=250" of 2501), and none of its last line can be trusted.
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        return QStringLiteral("ends inside a line (cut short)");
    // Every line Qt writes is a section, a key with its value, or blank; a
    // line without "=" is what is left of a file cut in the middle of a key.
    const QList<QByteArray> lines = bytes.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const bool fine = line.isEmpty() || line.startsWith(';') || line.startsWith('#')
                          || (line.startsWith('[') && line.endsWith(']')) || line.contains('=');
        if (!fine)
            return QStringLiteral("line %1 is neither a section nor a key with its value (cut short?)").arg(i + 1);
    }
    // Qt keeps a parsed file for the next settings object of the process,
    // but reads it again from disk before that one's first read.
    QSettings parsed(file, QSettings::IniFormat);
    if (parsed.status() == QSettings::FormatError)
        return QStringLiteral("is not a settings file Qt can read (binary bytes, or cut short)");
    if (parsed.status() == QSettings::AccessError)
        return QStringLiteral("cannot be read");
    return QString();
}

namespace {

// The file whose lock (UseLock::lockFileName) is the store's turn: not the
// store's own name, whose "<file>.lock" is Qt's.
QString turnFile(const QString &file)
{
    return file + QStringLiteral(".store");
}

} // namespace

Outcome keepAsideIfUnusableSettings(const QString &file, const QDateTime &at)
{
    Outcome outcome;
    const WriteTurn turn(turnFile(file), file);
    if (!turn.held()) {
        outcome.problem = QStringLiteral("%1 is not judged: %2").arg(file, turn.problem());
        qWarning().noquote() << QStringLiteral("The settings store is not used: %1").arg(outcome.problem);
        return outcome;
    }
    outcome.problem = settingsProblem(file);
    if (outcome.problem.isEmpty()) {
        outcome.usable = true;
        return outcome;
    }
    const QString kept = unusedName(file, QStringLiteral(".unreadable-")
                                              + (at.isValid() ? at : QDateTime::currentDateTime())
                                                    .toString(QStringLiteral("yyyyMMdd-hhmmss")));
    // One file, one rename: a kill on either side of it leaves the file whole
    // under one of its two names.
    atStep(QStringLiteral("move store"), file);
    if (!QFile::rename(file, kept) && !QDir().rename(file, kept)) {
        outcome.problem = QStringLiteral("%1 %2, and cannot be kept aside in %3")
                              .arg(file, outcome.problem, QFileInfo(file).absolutePath());
        qWarning().noquote() << QStringLiteral("The settings store is not used: %1").arg(outcome.problem);
        return outcome;
    }
    outcome.usable = true;
    outcome.keptAs = kept;
    qWarning().noquote() << QStringLiteral("The settings store %1 could not be used (%2); kept it as %3 and started a new one")
                                .arg(file, outcome.problem, kept);
    return outcome;
}

bool changeSettings(const QString &file, const std::function<void(QSettings &)> &change, QString *problem)
{
    QString why;
    const WriteTurn turn(turnFile(file), file);
    if (!turn.held()) {
        why = turn.problem();
    } else {
        const Outcome judged = keepAsideIfUnusableSettings(file);
        if (!judged.usable) {
            // Said by the judging.
            if (problem)
                *problem = judged.problem;
            return false;
        }
        QSettings store(file, QSettings::IniFormat);
        // Qt reads the file again when it changed since this process read it.
        store.sync();
        atStep(QStringLiteral("replace"), file);
        change(store);
        store.sync();
        if (store.status() != QSettings::NoError)
            why = QStringLiteral("it could not be written");
    }
    if (!why.isEmpty())
        qWarning().noquote() << QStringLiteral("The settings store %1 is not written: %2").arg(file, why);
    if (problem)
        *problem = why;
    return why.isEmpty();
}

bool changeSettings(const std::function<void(QSettings &)> &change, QString *problem)
{
    return changeSettings(QSettings().fileName(), change, problem);
}

} // namespace storefile
