#pragma once

#include <QObject>
#include <QString>

// Answers whether any notification is stored, and exports every stored one
// to "FlightNotifications.csv" in a folder the operator picks.
//
// The CSV keeps the store's header, six columns and the platform's line end,
// in UTF-8, and is safe to open in a spreadsheet: a field holding a comma,
// quote, CR or LF is quoted with its quotes doubled (RFC 4180), and a field
// beginning with =, +, -, @, tab or CR gets a leading apostrophe so that it
// is never run as a formula. The file is written atomically: a failed export
// leaves the earlier file as it was, and fileSaved() comes only after the new
// one is in place.
class NotificationDownload : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kFileName = "FlightNotifications.csv";
    static constexpr const char *kHeader = "DroneId,DroneName,Type,FlightId,TextLog,Date and Time";

    static NotificationDownload *instance();
    ~NotificationDownload() override;

    Q_INVOKABLE void setFilePath(QString folder);
    Q_INVOKABLE bool getIsLogsPresent();
    // A folder URL from a dialog as a local path; other text unchanged.
    Q_INVOKABLE QString getJSONFile(QString url);

    // The result of the last export or presence check.
    Q_INVOKABLE bool lastResult() const { return m_flag; }
    // Why the last export failed, for the operator; empty after a success.
    Q_INVOKABLE QString lastError() const { return m_error; }
    // What the last export holds: every stored notification (of every drone
    // and kind, whatever a page's view shows), how many, and where.
    Q_INVOKABLE int lastRowCount() const { return m_rows; }
    Q_INVOKABLE QString lastPath() const { return m_path; }
    // Why the notification store is not open (its lock cannot be taken,
    // another user's file, a key that cannot be read...), in words, for the
    // page that lists and exports it; empty while it is open. Read after a
    // call that tried to open it (getIsLogsPresent, an export).
    Q_INVOKABLE QString storeProblem() const;

    // Writes every stored notification to path, or to the next free name
    // ("FlightNotifications (2).csv") when a file has it; lastPath() names
    // the file written.
    bool exportToCsv(const QString &path);
    // One CSV field as the export writes it.
    static QString csvField(const QString &value);

signals:
    void fileSaved();

private:
    explicit NotificationDownload(QObject *parent = nullptr);
    bool failExport(const QString &textKey);
    static NotificationDownload *s_instance;
    bool m_flag = false;
    QString m_error;
    int m_rows = 0;
    QString m_path;
};
