#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QThread>

#include "StoreLock.h"

class UIUpdater;

// A store of parameter values read back by parameter id or by index:
// "readSkyhold4.db" in the working directory, table Parameters (PARAM_ID,
// PARAM_INDEX, PARAM_VALUE, PARAM_COUNT, PARAM_TYPE, Timestamp). Nothing in
// the station creates, fills or reads it today; the type stays registered
// because the main window imports its module.
//
// Creating one raises the priority of the creating thread, moves the object
// to its own thread (never started: nothing queued to it is delivered) and
// opens the store; the reads run on the caller's thread. A read copies every
// row it returns into the last row read, so the last row wins; a read that
// fails or finds nothing leaves the last row read as it was.
class ReaderThread : public QThread
{
    Q_OBJECT
public:
    // Its own connection: opening it never closes another store.
    static QString connectionName() { return QStringLiteral("readSkyhold4"); }
    static QString databaseFileName() { return QStringLiteral("readSkyhold4.db"); }
    // The value updateProgressBarValue() always returns.
    static constexpr float kProgressValue = 0.0001f;

    // The QML engine passes a parent; the thread object keeps none (it moves
    // itself to its own thread, which a parent in another thread forbids).
    explicit ReaderThread(QObject *parent = nullptr);
    ~ReaderThread() override;

    Q_INVOKABLE void connectToDatabase();
    // The newest row of a parameter id.
    Q_INVOKABLE void readFromDatabase(const QString &paramId);
    // The rows of a parameter index (given as text, as the pages hold it).
    Q_INVOKABLE void readSerialPortFromDatabase(const QString &paramIndex);
    Q_INVOKABLE QString getParamId() const { return m_paramId; }
    Q_INVOKABLE int getParamCount() const { return m_paramCount; }
    Q_INVOKABLE float getParamValue() const { return m_paramValue; }
    Q_INVOKABLE int getParamIndex() const { return m_paramIndex; }
    Q_INVOKABLE int getParamType() const { return m_paramType; }

public slots:
    float updateProgressBarValue() const { return m_progressValue; }

protected:
    void run() override;

private:
    // Runs a prepared read with its one bound value and keeps its rows.
    void readRows(const QString &statement, const QString &value);

    UIUpdater *m_uiUpdater = nullptr;
    QSqlDatabase m_db;
    // Held while the store is open: stations in one folder judge it once.
    storefile::UseLock m_useLock {databaseFileName()};
    QString m_paramId;
    int m_paramCount = 0;
    int m_paramIndex = 0;
    float m_paramValue = 0;
    int m_paramType = 0;
    float m_progressValue = kProgressValue;
};
