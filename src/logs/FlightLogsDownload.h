#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>

// Copies one flight's files out of the flight-record folder into a folder the
// operator chose.
class FlightLogsDownload : public QObject
{
    Q_OBJECT
public:
    static FlightLogsDownload *instance();
    ~FlightLogsDownload() override;

    // Copies the first two files of the flight-record folder (subfolders
    // included, in the walk's order) whose name holds flightId as a whole
    // part (case-insensitive) into folder, a local path, each as its base
    // name + ".csv", or the next free name when a file has it (an earlier
    // copy is never written over). fileLogsSaved follows only when at least
    // one file was copied and every copy succeeded; an empty id copies
    // nothing.
    Q_INVOKABLE void setFilePath1(QString folder, QString flightId);
    // The files the last copy wrote, as named.
    Q_INVOKABLE QStringList savedFiles() const { return m_savedFiles; }

    // The local path of a folder chooser's answer; empty text for a URL that
    // names no local file.
    Q_INVOKABLE QString localFolder(const QUrl &chosen) const;

signals:
    void fileLogsSaved();

private:
    explicit FlightLogsDownload(QObject *parent = nullptr);
    static FlightLogsDownload *s_instance;
    QStringList m_savedFiles;
};
