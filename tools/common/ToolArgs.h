// What every program around the station (the inspection tools and the
// simulated peers) does the same way with its command line:
//
//  - exit codes: 0 done, 1 failed while working (the reason on standard
//    error), 2 refused before starting (the argument named on standard error);
//  - --help (or -h) prints the usage on standard output and exits 0;
//  - what a program prints counts only once it reached standard output: a
//    closed pipe or a full disk ends the run with 1 (Program::finish);
//  - an argument is checked before anything is printed or opened, so that a
//    refused run never looks as if it started;
//  - a closed pipe on standard output is a failed write like a full disk,
//    not a silent death by SIGPIPE with temporary files left behind (the
//    Program ignores SIGPIPE from its creation on);
//  - an option given twice is refused, naming it, never read as the last
//    one (Program::parse, OnceOnly for a command line read by hand, and the
//    map tools' own reading); only an option the usage shows as repeatable
//    ("[--plot PATH]...") may come again;
//  - SIGINT, SIGTERM and SIGHUP only raise a flag that the program's loop
//    reads, so that it ends through its destructors (temporary folders go
//    with them).
#pragma once

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>

namespace tool {

enum Exit { Done = 0, Failed = 1, Refused = 2 };

// Returned by the checks below when the program goes on.
constexpr int kGoOn = -1;

inline QTextStream &errStream()
{
    static QTextStream s(stderr);
    return s;
}

inline QString givenMoreThanOnce(const QString &option)
{
    return option + QStringLiteral(" is given more than once");
}

// The options of a command line read by hand that may come once: the second
// of them is the problem (the last one read would silently win).
class OnceOnly
{
public:
    // The problem when `option` came before, else an empty text.
    QString take(const QString &option)
    {
        if (m_given.contains(option))
            return givenMoreThanOnce(option);
        m_given << option;
        return QString();
    }

private:
    QStringList m_given;
};

// One program's name and usage text, and its three ways to end early.
class Program
{
public:
    Program(QString name, QString usage) : m_name(std::move(name)), m_usage(std::move(usage))
    {
        // Before anything is printed: --help into a closed pipe too.
        std::signal(SIGPIPE, SIG_IGN);
    }

    const QString &name() const { return m_name; }

    static bool helpAsked(const QStringList &args)
    {
        // --help-all too: QCommandLineParser lists it beside --help.
        return args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))
            || args.contains(QStringLiteral("--help-all"));
    }

    int help() const
    {
        {
            QTextStream out(stdout);
            out << m_usage;
            if (!m_usage.endsWith(QLatin1Char('\n')))
                out << '\n';
        }
        return finish(Done);
    }

    // The last step of every run that printed something: pushes standard
    // output out and returns `code`, or Failed (the reason said) when any of
    // it could not be written. A QTextStream on stdout must be flushed (or
    // gone) first: it writes through the C stream checked here.
    int finish(int code) const
    {
        errno = 0;
        const bool flushed = std::fflush(stdout) == 0;
        const int error = errno;
        if (flushed && !std::ferror(stdout))
            return code;
        errStream() << m_name << ": standard output cannot be written"
                    << (error != 0 ? QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)) : QString())
                    << Qt::endl;
        return Failed;
    }

    // The problem with the command line, then the usage.
    int refuse(const QString &problem) const
    {
        errStream() << m_name << ": " << problem << '\n' << m_usage;
        if (!m_usage.endsWith(QLatin1Char('\n')))
            errStream() << '\n';
        errStream().flush();
        return Refused;
    }

    // What went wrong while working.
    int fail(const QString &what) const
    {
        errStream() << m_name << ": " << what << Qt::endl;
        return Failed;
    }

    // Parses with a QCommandLineParser (whose own --help and unknown-option
    // paths would exit from inside with code 1): kGoOn, or the exit code.
    int parse(QCommandLineParser &parser, const QStringList &arguments) const
    {
        if (helpAsked(arguments.mid(1)))
            return help();
        if (!parser.parse(arguments))
            return refuse(parser.errorText());
        if (!parser.positionalArguments().isEmpty())
            return refuse(QStringLiteral("unknown argument ") + parser.positionalArguments().first());
        // The parser keeps every value of an option and value() gives the
        // last: "--port 1 --port 2" would silently be port 2.
        const QStringList found = parser.optionNames();
        for (int i = 0; i < found.size(); ++i) {
            if (found.indexOf(found.at(i), i + 1) > 0)
                return refuse(givenMoreThanOnce((found.at(i).size() == 1 ? QStringLiteral("-") : QStringLiteral("--"))
                                                + found.at(i)));
        }
        return kGoOn;
    }

private:
    QString m_name;
    QString m_usage;
};

// The checks: an empty text when the value is good, else the problem,
// naming the argument.

inline QString wholeNumber(const QString &name, const QString &text, qint64 min, qint64 max, qint64 *value)
{
    bool ok = false;
    const qint64 v = text.trimmed() == text ? text.toLongLong(&ok, 10) : 0;
    if (!ok || v < min || v > max)
        return QStringLiteral("%1: %2 is not a whole number from %3 to %4").arg(name, text).arg(min).arg(max);
    *value = v;
    return QString();
}

inline QString decimal(const QString &name, const QString &text, double min, double max, double *value)
{
    bool ok = false;
    const double v = text.trimmed() == text ? text.toDouble(&ok) : 0.0;
    if (!ok || !std::isfinite(v) || v < min || v > max)
        return QStringLiteral("%1: %2 is not a number from %3 to %4").arg(name, text).arg(min).arg(max);
    *value = v;
    return QString();
}

inline QString readableFile(const QString &name, const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty())
        return name + QStringLiteral(": no file given");
    if (!info.exists())
        return QStringLiteral("%1: no such file: %2").arg(name, path);
    if (info.isDir())
        return QStringLiteral("%1: %2 is a folder, not a file").arg(name, path);
    if (!info.isReadable())
        return QStringLiteral("%1: %2 cannot be read").arg(name, path);
    return QString();
}

inline QString existingFolder(const QString &name, const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return QStringLiteral("%1: no such folder: %2").arg(name, path);
    if (!info.isDir())
        return QStringLiteral("%1: %2 is a file, not a folder").arg(name, path);
    return QString();
}

// A folder the program may make: one that exists, or a new last step in a
// folder that exists (a whole missing path is a typing mistake more often
// than a wish).
inline QString folderToUse(const QString &name, const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty())
        return name + QStringLiteral(": no folder given");
    if (info.exists())
        return existingFolder(name, path);
    const QString parent = QFileInfo(info.absoluteFilePath()).absolutePath();
    if (!QFileInfo(parent).isDir())
        return QStringLiteral("%1: no such folder: %2 (to hold %3)").arg(name, parent, info.fileName());
    return QString();
}

// A file the program will write: not a folder, and in a folder that exists
// (a missing one is never made for it).
inline QString fileToWrite(const QString &name, const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty())
        return name + QStringLiteral(": no file given");
    if (info.isDir())
        return QStringLiteral("%1: %2 is a folder, not a file").arg(name, path);
    const QString folder = QFileInfo(info.absoluteFilePath()).absolutePath();
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("%1: no such folder: %2 (to hold %3)").arg(name, folder, info.fileName());
    return QString();
}

// SIGINT, SIGTERM and SIGHUP (a closed terminal): a flag, read by the
// program's loop.
inline volatile std::sig_atomic_t &stopFlag()
{
    static volatile std::sig_atomic_t flag = 0;
    return flag;
}

// What a signal does besides raising the flag (async-signal-safe only).
inline void (*volatile &stopHook())()
{
    static void (*volatile hook)() = nullptr;
    return hook;
}

// alsoOnStop, when given, runs in the signal handler: it must be safe there
// (a lock-free store, as the map tools' abort of their requests under way).
inline void catchStopSignals(void (*alsoOnStop)() = nullptr)
{
    stopHook() = alsoOnStop;
    void (*const onStop)(int) = [](int) {
        stopFlag() = 1;
        if (void (*hook)() = stopHook())
            hook();
    };
    std::signal(SIGINT, onStop);
    std::signal(SIGTERM, onStop);
    std::signal(SIGHUP, onStop);
}

inline bool stopAsked() { return stopFlag() != 0; }

} // namespace tool
