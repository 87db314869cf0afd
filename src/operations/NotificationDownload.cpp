/*
 * Exports the FlightLogs table of the shared database to a CSV file, and reports whether the table
 * has any rows. setFilePath checks the folder and calls exportToCsv. exportToCsv opens the
 * database on demand, builds the whole file in memory with each field escaped by csvField, and
 * writes it through writeKeptFile. The outcome is left in m_flag, m_error, m_rows and m_path, and
 * fileSaved is emitted on success.
 */
#include "NotificationDownload.h"

#include "AtomicFile.h"
#include "LocalStrings.h"
#include "databaseoperations.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>

NotificationDownload *NotificationDownload::s_instance = nullptr;

NotificationDownload *NotificationDownload::instance()
{
    if (!s_instance)
        s_instance = new NotificationDownload();
    return s_instance;
}

NotificationDownload::NotificationDownload(QObject *parent)
    : QObject(parent)
{
}

NotificationDownload::~NotificationDownload()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

namespace {

// True when the store is already open, or when opening it now succeeds.
bool storeOpen()
{
    databaseoperations *store = databaseoperations::instance();
    return store->isOpen() || store->openDatabase();
}

} // namespace

bool NotificationDownload::getIsLogsPresent()
{
    // Reset first, so a closed store or a failed query reports false.
    m_flag = false;
    if (!storeOpen())
        return m_flag;
    QSqlQuery query(databaseoperations::instance()->database());
    if (query.exec(QStringLiteral("SELECT COUNT(*) FROM FlightLogs")) && query.next())
        m_flag = query.value(0).toLongLong() > 0;
    return m_flag;
}

QString NotificationDownload::storeProblem() const
{
    const databaseoperations *store = databaseoperations::instance();
    // Empty while the store is open; otherwise the error from the last open attempt.
    return store->isOpen() ? QString() : store->lastOpenError();
}

QString NotificationDownload::getJSONFile(QString url)
{
    const QUrl parsed(url);
    if (parsed.isLocalFile())
        return parsed.toLocalFile();
    return url;
}

QString NotificationDownload::csvField(const QString &value)
{
    QString field = value;
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    // A leading =, +, -, @, tab or CR gets an apostrophe, so a spreadsheet reads the field as text
    // rather than a formula.
    if (!field.isEmpty() && formulaStarts.contains(field.at(0)))
        field.prepend(QLatin1Char('\''));
    static const QString needsQuotes = QStringLiteral(",\"\r\n");
    for (const QChar c : qAsConst(field)) {
        // A comma, quote, CR or LF makes the whole field quoted, with inner quotes doubled: a"b,c
        // becomes "a""b,c".
        if (needsQuotes.contains(c)) {
            field.replace(QLatin1Char('"'), QLatin1String("\"\""));
            return QLatin1Char('"') + field + QLatin1Char('"');
        }
    }
    return field;
}

// Returns false so callers can return it directly.
bool NotificationDownload::failExport(const QString &textKey)
{
    m_flag = false;
    m_error = LocalStrings::getInstance()->getLocalTextValue(textKey);
    return false;
}

void NotificationDownload::setFilePath(QString folder)
{
    // An empty or relative folder would put the file at the root of the
    // drive or wherever the station happens to run: the operator picks one.
    if (folder.isEmpty() || QDir::isRelativePath(folder)) {
        failExport(QStringLiteral("notifExportNoFolder"));
        return;
    }
    exportToCsv(folder + QLatin1Char('/') + QLatin1String(kFileName));
}

bool NotificationDownload::exportToCsv(const QString &path)
{
    m_error.clear();
    if (!storeOpen())
        return failExport(QStringLiteral("notifExportNoStore"));
    QSqlQuery query(databaseoperations::instance()->database());
    // A single forward pass over the rows is all the export needs.
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT * FROM FlightLogs")) || !query.isActive())
        return failExport(QStringLiteral("notifExportNoStore"));

#ifdef Q_OS_WIN
    const QByteArray lineEnd("\r\n");
#else
    const QByteArray lineEnd("\n");
#endif
    QByteArray bytes(kHeader);
    bytes += lineEnd;
    const char *columns[] = {"droneId", "droneName", "flightType", "flightId", "flightTextLogs",
                             "logArrivalTime"};
    int index[6];
    // Columns are found by name, so their order in the table does not matter. A missing column
    // gives index -1, whose value converts to an empty string.
    for (int c = 0; c < 6; ++c)
        index[c] = query.record().indexOf(QLatin1String(columns[c]));
    QString line;
    int rows = 0;
    while (query.next()) {
        ++rows;
        line.clear();
        for (int c = 0; c < 6; ++c) {
            if (c)
                line += QLatin1Char(',');
            line += csvField(query.value(index[c]).toString());
        }
        // Each line is encoded as UTF-8.
        bytes += line.toUtf8();
        bytes += lineEnd;
    }
    // An earlier export (the operator may have edited it) is never written
    // over: this one takes the next free name, and the page names it.
    const QString written = writeKeptFile(path, bytes);
    // An empty name means the file could not be written.
    if (written.isEmpty())
        return failExport(QStringLiteral("notifExportFailed"));
    m_flag = true;
    m_rows = rows;
    // The path is shown with the platform's separators.
    m_path = QDir::toNativeSeparators(written);
    emit fileSaved();
    return true;
}
