#include "AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <unistd.h>
#endif

const char kTemporaryMark[] = ".skyhold-part";

namespace {

// "<final>.<six>.skyhold-part", made new (never an existing file opened).
bool openMarkedTemporary(QFile &file, const QString &finalPath, QIODevice::OpenMode mode)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString six;
        for (int i = 0; i < 6; ++i)
            six += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof(letters) - 1))]);
        file.setFileName(finalPath + QLatin1Char('.') + six + QLatin1String(kTemporaryMark));
        // QFile's own open: KeptFile::open comes here.
        if (file.QFile::open(mode | QIODevice::NewOnly))
            return true;
        if (!QFileInfo::exists(file.fileName()))
            break; // the folder takes no file: another name will not help
    }
    // The name tried is not the station's file: nothing may remove it.
    file.setFileName(QString());
    return false;
}

// On disk before the name changes, so that a power cut after the rename
// cannot leave the name holding an empty file.
bool flushToDisk(QFile &file)
{
    if (!file.flush())
        return false;
#ifndef Q_OS_WIN
    if (::fsync(file.handle()) != 0 && errno != EINVAL)
        return false;
#endif
    return true;
}

bool present(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

enum class Take { Done, NameTaken, Failed };

// Gives from the name to, only if no file has it: a link (or, on Windows,
// a move) that the file system itself refuses over an existing name.
Take takeFreeName(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    if (MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                    reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()),
                    MOVEFILE_WRITE_THROUGH))
        return Take::Done;
    const DWORD why = GetLastError();
    return why == ERROR_ALREADY_EXISTS || why == ERROR_FILE_EXISTS ? Take::NameTaken : Take::Failed;
#else
    const QByteArray source = QFile::encodeName(from), target = QFile::encodeName(to);
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return Take::Done;
    }
    if (errno == EEXIST)
        return Take::NameTaken;
    // A file system without hard links (a FAT memory card): the name is
    // checked, then taken; only a program writing that very name in the
    // same instant could be replaced.
    if (present(to))
        return Take::NameTaken;
    return ::rename(source.constData(), target.constData()) == 0 ? Take::Done : Take::Failed;
#endif
}

bool replaceWith(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    return MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                       reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
#else
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

} // namespace

bool writeFileAtomically(const QString &fileName, const QByteArray &bytes)
{
    // A link is followed, as an editor would: the file it names gets the
    // bytes and the link stays a link.
    QString target = fileName;
    const QFileInfo named(fileName);
    if (named.isSymLink())
        target = named.symLinkTarget();
    QFile file;
    if (!openMarkedTemporary(file, target, QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    // Unbuffered, so a short write shows in write()'s count; a buffered write
    // would report success and lose the shortfall in the final flush.
    bool ok = file.write(bytes) == bytes.size() && flushToDisk(file);
    file.close();
    // A settings file readable by its owner only stays so.
    if (ok && QFileInfo::exists(target))
        ok = file.setPermissions(QFile::permissions(target));
    if (!ok || !replaceWith(file.fileName(), target)) {
        file.remove();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- KeptFile

KeptFile::KeptFile(const QString &wantedPath, const QStringList &companionSuffixes)
    : m_wanted(wantedPath), m_companions(companionSuffixes)
{
}

KeptFile::~KeptFile()
{
    // Only the temporary this object made, never a file of that name found.
    if (m_made && !m_committed) {
        close();
        remove();
    }
}

bool KeptFile::open(OpenMode mode)
{
    if (m_made)
        return false;
    if (openMarkedTemporary(*this, m_wanted, mode)) {
        m_made = true;
        return true;
    }
    if (errorString().isEmpty() || error() == NoError)
        setErrorString(QStringLiteral("cannot make a file beside %1").arg(m_wanted));
    return false;
}

QString KeptFile::numberedName(const QString &wantedPath, int n)
{
    if (n <= 1)
        return wantedPath;
    const int slash = wantedPath.lastIndexOf(QLatin1Char('/'));
    const int dot = wantedPath.lastIndexOf(QLatin1Char('.'));
    const QString number = QStringLiteral(" (%1)").arg(n);
    // A dot that starts the name (".hidden") or sits in a folder is no suffix.
    if (dot <= slash + 1)
        return wantedPath + number;
    return wantedPath.left(dot) + number + wantedPath.mid(dot);
}

QString KeptFile::withSuffix(const QString &path, const QString &suffix)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return (dot <= slash + 1 ? path : path.left(dot)) + suffix;
}

namespace {

bool nameFree(const QString &name, const QStringList &companionSuffixes)
{
    bool free = !present(name);
    for (const QString &suffix : companionSuffixes)
        free = free && !present(KeptFile::withSuffix(name, suffix));
    return free;
}

} // namespace

QString KeptFile::freeName(const QString &wantedPath, const QStringList &companionSuffixes)
{
    for (int n = 1; n <= kMaxNames; ++n) {
        if (nameFree(numberedName(wantedPath, n), companionSuffixes))
            return numberedName(wantedPath, n);
    }
    return QString();
}

bool KeptFile::commit()
{
    if (!isOpen()) {
        setErrorString(QStringLiteral("the file was not open"));
        return false;
    }
    const bool written = flushToDisk(*this);
    close();
    m_made = false; // from here on removed or named, never left
    if (!written || error() != NoError) {
        const QString why = errorString();
        remove();
        setErrorString(why);
        return false;
    }
    for (int n = 1; n <= kMaxNames; ++n) {
        const QString name = numberedName(m_wanted, n);
        if (!nameFree(name, m_companions))
            continue;
        switch (takeFreeName(fileName(), name)) {
        case Take::Done:
            m_committed = true;
            m_path = name;
            setFileName(name);
            return true;
        case Take::NameTaken:
            continue; // made meanwhile: the next free name
        case Take::Failed: {
            remove();
            setErrorString(QStringLiteral("cannot name the file %1").arg(name));
            return false;
        }
        }
    }
    remove();
    setErrorString(QStringLiteral("no free name for %1 (up to %2 copies are kept)").arg(m_wanted).arg(kMaxNames));
    return false;
}

QString writeKeptFile(const QString &wantedPath, const QByteArray &bytes, const QStringList &companionSuffixes,
                      QString *error)
{
    KeptFile file(wantedPath, companionSuffixes);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size()
        || !file.commit()) {
        if (error)
            *error = file.errorString();
        return QString();
    }
    return file.path();
}
