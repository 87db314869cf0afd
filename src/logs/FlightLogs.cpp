/*
 * Lists flight telemetry files for QML through a shared object that is created on first use.
 * logsList rescans the folder and rebuilds two lists kept index for index: the summary entries and
 * the paths they came from. setFileIndex picks a row, and getLogsList and selectedFilePath read
 * that row of the last scan. The selected index is kept across scans, so it names a row, not a
 * file.
 */
#include "FlightLogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include "FlightRecordFormat.h"

namespace FR = FlightRecordFormat;

FlightLogs *FlightLogs::s_instance = nullptr;

FlightLogs *FlightLogs::instance()
{
    if (!s_instance)
        s_instance = new FlightLogs();
    return s_instance;
}

FlightLogs::FlightLogs(QObject *parent)
    : QObject(parent)
{
}

FlightLogs::~FlightLogs()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

QStringList FlightLogs::logsList()
{
    m_fileCount = 0;
    m_folderPath = QStringLiteral("./") + QLatin1Char('/') + FR::kFolderName;
    m_entries.clear();
    m_filePaths.clear();

    const QDir folder(m_folderPath);
    if (!folder.exists())
        return m_entries;

    const QFileInfoList files =
        folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Time);
    for (const QFileInfo &info : files) {
        if (info.suffix() != QLatin1String("csv")
            || !info.fileName().contains(QLatin1String("teledata"), Qt::CaseSensitive))
            continue;
        const QString path = m_folderPath + QLatin1Char('/') + info.fileName();
        QFile file(path);
        // Read-only: a record copied from read-only media is as good as any.
        if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;

        QString entry;
        QTextStream in(&file);
        QString line;
        // Lines are read until the EndTime line. A file without one still gives an entry from
        // whatever keys it had, but it is not counted.
        while (in.readLineInto(&line)) {
            const QStringList fields = FR::splitRecord(line);
            const QString key = FR::field(fields, 0);
            const QString value = FR::field(fields, 1);
            // The four tests follow one another on the same line, as the
            // layout defines them.
            if (key.contains(QLatin1String("DroneId")))
                entry += value;
            if (key.contains(QLatin1String("FlightId")))
                entry += QLatin1Char(',') + value;
            if (key.contains(QLatin1String("StartTime")))
                entry += QLatin1Char(',') + getDateTime(value);
            if (key.contains(QLatin1String("EndTime"))) {
                entry += QLatin1Char(',') + getDateTime(value) + QLatin1Char(',') + path;
                ++m_fileCount;
                break;
            }
        }
        // A file with none of the keys leaves no entry and no path, which keeps both lists
        // aligned.
        if (!entry.isEmpty()) {
            m_entries.append(entry);
            m_filePaths.append(path);
        }
    }
    return m_entries;
}

QString FlightLogs::getLogsList()
{
    // QStringList::value gives an empty string for any index outside the list, negative indexes
    // included.
    return m_entries.value(m_selectedIndex);
}

void FlightLogs::setFileIndex(int index)
{
    m_selectedIndex = index;
}

QString FlightLogs::getFolderPath()
{
    return QStringLiteral("./") + FR::kFolderName + QLatin1Char('/');
}

QString FlightLogs::getDateTime(QString unixSeconds)
{
    return FR::dateTimeText(unixSeconds);
}

QString FlightLogs::getTime(QString unixSeconds)
{
    const QStringList words = getDateTime(unixSeconds).split(QLatin1Char(' '));
    // Takes the fourth and fifth space-separated words, which in the header's format are the clock
    // time and AM or PM; missing words give empty text.
    return words.value(3) + QLatin1Char(' ') + words.value(4);
}

QString FlightLogs::getFileCount()
{
    return QStringLiteral("Total Flights: ") + QString::number(m_fileCount);
}

QString FlightLogs::selectedFilePath() const
{
    return m_filePaths.value(m_selectedIndex);
}
