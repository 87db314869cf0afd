/*
 * Keeps one lazily created logger whose method opens the log file for appending, writes one
 * stamped record and lets QFile close it when the call ends; the destructor clears the instance
 * pointer so a later getInstance() makes a new one.
 */
#include "SkyholdLogs.h"

#include <QDateTime>
#include <QFile>

SkyholdLogs *SkyholdLogs::s_instance = nullptr;

SkyholdLogs *SkyholdLogs::getInstance()
{
    if (!s_instance)
        s_instance = new SkyholdLogs();
    return s_instance;
}

SkyholdLogs::SkyholdLogs(QObject *parent) : QObject(parent) {}

SkyholdLogs::~SkyholdLogs()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void SkyholdLogs::addSkyholdLogsIntoFile(const QString &key, const QVariant &value)
{
    // Dividing by 1000 drops the milliseconds, so 12:00:00.999 is stamped 12:00:00.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch() / 1000);
    const QString record = QLatin1Char('\n') + now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                         + QLatin1Char(' ') + key + QLatin1Char(' ') + value.toString();
    // Appending keeps every earlier record safe if the write fails half-way;
    // the file is never emptied.
    QFile file(logFileName());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(record.toUtf8());
}
