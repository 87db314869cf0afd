#include "FlightLogsDownload.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "AtomicFile.h"
#include "FlightLogs.h"
#include "FlightRecordFormat.h"

namespace {
// A flight is one telemetry and one event file.
constexpr int kFilesPerFlight = 2;
} // namespace

FlightLogsDownload *FlightLogsDownload::s_instance = nullptr;

FlightLogsDownload *FlightLogsDownload::instance()
{
    if (!s_instance)
        s_instance = new FlightLogsDownload();
    return s_instance;
}

FlightLogsDownload::FlightLogsDownload(QObject *parent)
    : QObject(parent)
{
}

FlightLogsDownload::~FlightLogsDownload()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

void FlightLogsDownload::setFilePath1(QString folder, QString flightId)
{
    if (flightId.isEmpty() || folder.isEmpty())
        return;
    const QString target = folder + QLatin1Char('/');

    // Files only, and no links: a link in the folder must not carry a file
    // from elsewhere on the machine out with the flight.
    QStringList sources;
    QDirIterator walk(FlightLogs::instance()->getFolderPath(),
                      QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (walk.hasNext() && sources.size() < kFilesPerFlight) {
        walk.next();
        if (FlightRecordFormat::nameHoldsFlightId(walk.fileName(), flightId, Qt::CaseInsensitive))
            sources.append(walk.fileInfo().absoluteFilePath());
    }
    if (sources.isEmpty())
        return;

    bool allCopied = true;
    m_savedFiles.clear();
    for (const QString &source : qAsConst(sources)) {
        QFile in(source);
        const QString destination = target + QFileInfo(source).baseName() + QStringLiteral(".csv");
        // The destination's name is the file's own (no separator can be in
        // it), so every copy lands inside the chosen folder; an earlier copy
        // there is the operator's, and the new one takes a free name.
        const QString written = in.open(QIODevice::ReadOnly) ? writeKeptFile(destination, in.readAll()) : QString();
        if (written.isEmpty())
            allCopied = false;
        else
            m_savedFiles.append(written);
    }
    if (allCopied)
        emit fileLogsSaved();
}

QString FlightLogsDownload::localFolder(const QUrl &chosen) const
{
    return chosen.toLocalFile();
}
