#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// The application log "SkyholdLogs.txt" in the working directory: one stamped
// "key value" record per line, each record preceded by a line feed.
class SkyholdLogs : public QObject
{
    Q_OBJECT
public:
    static SkyholdLogs *getInstance();
    ~SkyholdLogs() override;

    static QString logFileName() { return QStringLiteral("SkyholdLogs.txt"); }

    // Appends one record; a file that cannot be opened loses the record silently.
    Q_INVOKABLE void addSkyholdLogsIntoFile(const QString &key, const QVariant &value);

private:
    explicit SkyholdLogs(QObject *parent = nullptr);
    static SkyholdLogs *s_instance;
};
