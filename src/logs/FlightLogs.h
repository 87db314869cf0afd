#pragma once

#include <QObject>
#include <QStringList>

// The flight list: one entry per telemetry file ("teledata", suffix "csv") of
// the flight-record folder, read from the file's summary lines:
//   drone id,flight id,start date-time,end date-time,path of the file
// Every read of logsList scans the folder again. The files come from outside
// the station: the path of an entry is the one the scan found in the folder,
// kept beside the entry, so no text inside a file ever chooses what is read.
class FlightLogs : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList logsList READ logsList NOTIFY logsListPropertyChanged)
public:
    static FlightLogs *instance();
    ~FlightLogs() override;

    // Rescans the folder and returns the new entries.
    QStringList logsList();
    // The entry at the selected index of the last scan; empty text when there
    // is none.
    Q_INVOKABLE QString getLogsList();
    Q_INVOKABLE void setFileIndex(int index);
    // "./Flight_Log/"
    Q_INVOKABLE QString getFolderPath();
    // "9 Jan 2020 9:05:07 AM" of Unix seconds, local time.
    Q_INVOKABLE QString getDateTime(QString unixSeconds);
    // The time part of getDateTime: "9:05:07 AM".
    Q_INVOKABLE QString getTime(QString unixSeconds);
    // "Total Flights: N": the files of the last scan whose "EndTime" line was
    // reached.
    Q_INVOKABLE QString getFileCount();

    int selectedIndex() const { return m_selectedIndex; }
    // The telemetry file the last scan found for the selected entry; empty
    // text when there is none.
    QString selectedFilePath() const;

signals:
    void logsListPropertyChanged();

private:
    explicit FlightLogs(QObject *parent = nullptr);
    static FlightLogs *s_instance;

    QString m_folderPath;
    QStringList m_entries;
    QStringList m_filePaths;
    // Before the first scan and selection: no flights, the first row.
    int m_selectedIndex = 0;
    int m_fileCount = 0;
};
