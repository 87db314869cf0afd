#include "databaseoperations.h"

#include "OperationsClock.h"
#include "SettingsHandler.h"
#include "SqlCipherDriver.h"
#include "StoreFile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace {

const char *const kCreateTable =
    "CREATE TABLE FlightLogs (droneId VARCHAR, droneName VARCHAR, flightType VARCHAR, "
    "flightId VARCHAR, flightTextLogs TEXT, logArrivalTime TIMESTAMP)";
// A folded row keeps its first time in FlightLogs (logArrivalTime) and its
// last here, by the row's number: a table of its own, so that the rows of
// FlightLogs keep the shape every reader and writer of the store knows.
const char *const kCreateRepeats =
    "CREATE TABLE IF NOT EXISTS FlightLogRepeats (logRow INTEGER PRIMARY KEY, lastArrivalTime TIMESTAMP)";
// The clean-up at every insert deletes by arrival time; without an index that
// is a scan of the whole day's rows each time.
const char *const kCreateTimeIndex =
    "CREATE INDEX IF NOT EXISTS FlightLogsByArrival ON FlightLogs (logArrivalTime)";

// The key named by the settings, read afresh at each open. Empty with no
// error when no key file is configured.
bool readKey(QString *key, QString *error)
{
    key->clear();
    const QJsonValue setting =
        SettingsHandler::keyedValue(QString::fromLatin1(databaseoperations::kKeyFileSetting));
    const QString path = setting.toString();
    if (path.isEmpty())
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read the notification store key file %1").arg(path);
        return false;
    }
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    *key = QString::fromUtf8(line);
    line.fill('\0');
    if (key->isEmpty()) {
        *error = QStringLiteral("The notification store key file %1 has no key on its first line")
                     .arg(path);
        return false;
    }
    return true;
}

} // namespace

databaseoperations *databaseoperations::s_instance = nullptr;

databaseoperations *databaseoperations::instance()
{
    if (!s_instance)
        s_instance = new databaseoperations();
    return s_instance;
}

databaseoperations::databaseoperations(QObject *parent)
    : QObject(parent)
{
    // Every way the station ends (window closed, SIGTERM, SIGINT) ends the
    // event loop; without a close SQLite leaves the log and its index beside
    // the file.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &databaseoperations::closeForExit);
}

databaseoperations::~databaseoperations()
{
    closeDatabase();
    if (s_instance == this)
        s_instance = nullptr;
}

void databaseoperations::closeDatabase()
{
    if (!m_db.isValid())
        return;
    // The last connection's close would checkpoint too, but only once no
    // statement is left; this one empties the log whatever is still alive.
    if (m_db.isOpen())
        QSqlQuery(m_db).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QString::fromLatin1(kConnectionName));
    m_useLock.release();
    m_refusedState.clear();
}

void databaseoperations::closeForExit()
{
    closeDatabase();
    m_closedForExit = true;
}

bool databaseoperations::keepAsideIfUnusable(const QString &password)
{
    storefile::Spec spec;
    spec.file = QString::fromLatin1(kFileName);
    spec.what = QStringLiteral("notification store");
    spec.tables = QStringList {QStringLiteral("FlightLogs")};
    spec.driver = QString::fromLatin1(SqlCipherDriver::kDriverName);
    spec.options = QString::fromLatin1(SqlCipherDriver::kConnectOptions);
    spec.readOnlyOptions = spec.options;
    spec.password = password;
    spec.at = OperationsClock::now();
    const storefile::Outcome outcome = storefile::keepAsideIfUnusable(spec);
    spec.password.fill(QChar(0));
    if (!outcome.usable)
        m_lastError = outcome.problem;
    return outcome.usable;
}

bool databaseoperations::openOnce(const QString &password)
{
    const QString fileName = QString::fromLatin1(kFileName);
    // Registering again replaces the store's earlier registration.
    if (m_db.isValid())
        closeDatabase();
    m_db = QSqlDatabase::addDatabase(QString::fromLatin1(SqlCipherDriver::kDriverName),
                                     QString::fromLatin1(kConnectionName));
    m_db.setDatabaseName(fileName);
    m_db.setConnectOptions(QString::fromLatin1(SqlCipherDriver::kConnectOptions));
    // The two-argument open hands the password to the driver without keeping it.
    if (!m_db.open(QString(), password)) {
        m_lastError = m_db.lastError().text();
        return false;
    }
    // A notification is one small row; a commit that waits for the disk twice
    // (journal, then database) costs more than the row is worth. With a
    // write-ahead log and NORMAL syncing a commit only appends to the log:
    // a power cut may lose the last rows, never the file.
    QSqlQuery tuning(m_db);
    tuning.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    tuning.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    // A new file, or an empty one (judged usable: nothing in it to keep);
    // another program's file never gets here, it was kept aside.
    if (!m_db.tables().contains(QStringLiteral("FlightLogs"))) {
        createFlightLogsTable();
        QSqlQuery(m_db).exec(QString::fromLatin1(kCreateTimeIndex));
    }
    QSqlQuery(m_db).exec(QString::fromLatin1(kCreateRepeats));
    return m_db.isOpen();
}

bool databaseoperations::openDatabase()
{
    if (m_closedForExit) {
        m_lastError = QStringLiteral("The notification store was closed at exit");
        return false;
    }
    SqlCipherDriver::registerDriver();
    m_lastError.clear();
    QString key;
    if (!readKey(&key, &m_lastError)) {
        warnOnce(m_lastError);
        return false;
    }
    bool opened = false;
    bool judgedUnusable = false;
    const storefile::UseLock::Turn turn = m_useLock.acquire();
    if (turn == storefile::UseLock::Turn::Refused) {
        // Another user's station may have it open: neither judged nor opened.
        m_lastError = QString::fromLatin1(kFileName) + QLatin1Char(' ') + m_useLock.problem();
    } else if (turn == storefile::UseLock::Turn::InUse) {
        // Another station has it open and judged it at its opening. Another
        // user's store, open under that user's station, is that user's: said
        // in its own words, not as SQLite's "unable to open database file".
        const QString others = storefile::othersStoreProblem(QString::fromLatin1(kFileName));
        if (!others.isEmpty())
            m_lastError = others + QStringLiteral(", and another station has it open now; it is left as it is");
        else
            opened = openOnce(key);
    } else if (!m_refusedState.isEmpty() && m_refusedState == fileState()) {
        // Judged unusable and immovable already, and nothing has changed:
        // neither judged nor copied again, nor said again.
        m_lastError = m_refusedError;
        judgedUnusable = true;
    } else if (keepAsideIfUnusable(key)) {
        m_refusedState.clear();
        opened = openOnce(key);
    } else {
        // keepAsideIfUnusable said so, once; this open and the following
        // ones of the same file say nothing more.
        m_refusedState = fileState();
        m_refusedError = m_lastError;
        judgedUnusable = true;
    }
    key.fill(QChar(0));
    storefile::atStep(QStringLiteral("opened"), QString::fromLatin1(kFileName));
    if (opened) {
        m_useLock.share();
        m_lastWarning.clear();
    } else {
        m_useLock.release();
        if (!judgedUnusable)
            warnOnce(QStringLiteral("Notification store not opened: ") + m_lastError);
    }
    return opened;
}

QString databaseoperations::fileState()
{
    const QFileInfo file(QString::fromLatin1(kFileName));
    const QFileInfo folder(file.absolutePath());
    return QStringList {file.absoluteFilePath(), QString::number(file.exists()), QString::number(file.size()),
                        QString::number(file.lastModified().toMSecsSinceEpoch()),
                        QString::number(int(file.permissions())), QString::number(int(folder.permissions())),
                        QString::number(folder.lastModified().toMSecsSinceEpoch())}
        .join(QLatin1Char('|'));
}

void databaseoperations::warnOnce(const QString &text)
{
    // Every notification tries the open again; a fault that stays (a missing
    // key file) is worth one line, not one or two per status text.
    if (text == m_lastWarning)
        return;
    m_lastWarning = text;
    qWarning().noquote() << text;
}

void databaseoperations::createFlightLogsTable()
{
    if (!m_db.isOpen() && !openDatabase())
        return;
    QSqlQuery(m_db).exec(QString::fromLatin1(kCreateTable));
}
