#include "DroneParamMonitor.h"

#include "AtomicFile.h"
#include "GCSLogs.h"
#include "LinkLifetime.h"
#include "MySerialPort.h"
#include "StoreFile.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

// Outside any namespace: the resource's initialiser is declared where this
// runs, and lives in the global one.
static void initParamsResources()
{
    Q_INIT_RESOURCE(params_data);
}

namespace {

QString now()
{
    return QDateTime::currentDateTime().toString(DroneParamMonitor::timeFormat());
}

QString text(const QJsonObject &entry, const char *key)
{
    // A member that is not a string reads as empty text.
    return entry.value(QLatin1String(key)).toString();
}

ParamChangeRecord recordOf(const QJsonObject &entry)
{
    return {text(entry, "paramId"), text(entry, "paramName"), text(entry, "currentVal"),
            text(entry, "PreviousVal"), text(entry, "Time")};
}

void writeInto(QJsonObject &entry, const ParamChangeRecord &row, bool withLabel)
{
    if (withLabel) {
        entry.insert(QStringLiteral("paramId"), row.paramId);
        entry.insert(QStringLiteral("paramName"), row.paramName);
    }
    entry.insert(QStringLiteral("PreviousVal"), row.previousVal);
    entry.insert(QStringLiteral("currentVal"), row.currentVal);
    entry.insert(QStringLiteral("Time"), row.dateTime);
}

QJsonArray readTemplate()
{
    static const bool loaded = (initParamsResources(), true);
    Q_UNUSED(loaded)
    QFile file(DroneParamMonitor::templateResource());
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        qWarning() << "Error loading JSON:" << error.errorString() << "@" << error.offset;
    return doc.object().value(QStringLiteral("DroneParam")).toArray();
}

QString linkDroneId()
{
    return MySerialPort::getInstance()->droneIdProperty();
}

// Whose word the history compares with: the vehicle on the link, or, once
// its link closed (the history at sign-out runs then), the record of that
// moment with the id of the vehicle it belongs to.
struct Reported
{
    QString droneId;
    const ReportedParamRecord *params = nullptr;
    bool complete = false;
};

Reported reportedSource()
{
    const MySerialPort *link = MySerialPort::getInstance();
    if (!link->reportedParams().isEmpty()) {
        // While the download runs the tables hold part of the set: a
        // parameter not there yet is not a parameter the vehicle lacks.
        return {link->droneIdProperty(), &link->reportedParams(),
                link->paramTableSize() > 0 && link->waitingParamCount() == 0};
    }
    const ClosedLinkReport &closed = link->reportAtClose();
    if (!closed.params.isEmpty())
        return {closed.droneId, &closed.params, closed.complete};
    return {link->droneIdProperty(), &link->reportedParams(), false};
}

// A history file that does not read is still someone's history: it is kept
// before the new history replaces it, or left as it is.
bool keptBeforeReplacing(const QString &path)
{
    // An object without the history's list reads as no history at all: it
    // is not this station's file, whatever else it holds.
    return storefile::keptBeforeReplacingUnfit(
        path,
        [](const QJsonDocument &document) {
            return document.isObject() && document.object().value(QStringLiteral("DroneParam")).isArray();
        },
        QStringLiteral("tracking file"));
}

} // namespace

DroneParamMonitor *DroneParamMonitor::s_instance = nullptr;

DroneParamMonitor *DroneParamMonitor::instance()
{
    if (!s_instance)
        s_instance = new DroneParamMonitor();
    return s_instance;
}

DroneParamMonitor::DroneParamMonitor(QObject *parent)
    : QAbstractListModel(parent)
{
    // A vehicle's changes are recorded before its link ends, while its
    // reported values and its id are still the link's: the history file a
    // switch to another vehicle uploads holds them, dated when the vehicle
    // echoed them, not when it comes back.
    connect(LinkLifetime::getInstance(), &LinkLifetime::ended, this, [this] {
        if (GCSLogs::isUsableDroneId(linkDroneId()) && !MySerialPort::getInstance()->reportedParams().isEmpty())
            updateTrackingFile();
    });
}

DroneParamMonitor::~DroneParamMonitor()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

QString DroneParamMonitor::valueText(const QString &tableText)
{
    bool ok = false;
    const double value = tableText.toDouble(&ok);
    return QString::number(static_cast<double>(static_cast<float>(ok ? value : 0.0)), 'f', 2);
}

int DroneParamMonitor::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

QVariant DroneParamMonitor::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const ParamChangeRecord &row = m_rows.at(index.row());
    switch (role) {
    case ParamIdRole: return row.paramId;
    case ParamNameRole: return row.paramName;
    case ParamCurrentValRole: return row.currentVal;
    case ParamPreviousValRole: return row.previousVal;
    case ParamDateTimeRole: return row.dateTime;
    default: return QVariant();
    }
}

bool DroneParamMonitor::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || !value.isValid())
        return false;
    ParamChangeRecord &row = m_rows[index.row()];
    QString *field = nullptr;
    switch (role) {
    case ParamIdRole: field = &row.paramId; break;
    case ParamNameRole: field = &row.paramName; break;
    case ParamCurrentValRole: field = &row.currentVal; break;
    case ParamPreviousValRole: field = &row.previousVal; break;
    case ParamDateTimeRole: field = &row.dateTime; break;
    default: return false;
    }
    *field = value.toString();
    emit dataChanged(index, index, {role});
    return true;
}

QHash<int, QByteArray> DroneParamMonitor::roleNames() const
{
    return {{ParamIdRole, "paramID"},
            {ParamNameRole, "paramName"},
            {ParamCurrentValRole, "paramCurrentVal"},
            {ParamPreviousValRole, "paramPreviousVal"},
            {ParamDateTimeRole, "paramDateTime"}};
}

bool DroneParamMonitor::addparamData(const QString &id, const QString &name, const QString &current,
                                     const QString &previous, const QString &time)
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).paramName == name)
            return setData(index(i), id, ParamIdRole);
    }
    beginInsertRows(QModelIndex(), 0, 0);
    m_rows.prepend({id, name, current, previous, time});
    endInsertRows();
    return true;
}

void DroneParamMonitor::clearListData()
{
    beginResetModel();
    m_rows.clear();
    m_filtered = false;
    m_viewIsFilter = false;
    endResetModel();
}

void DroneParamMonitor::readStaticParamJson()
{
    // The template's empty history belongs to no vehicle: a comparison for
    // the vehicle on the link loads that vehicle's own history first.
    m_droneId.clear();
    m_defaultParamArray = readTemplate();
    showFolded(false);
}

void DroneParamMonitor::readDroneParamfromJson()
{
    loadHistoryOf(linkDroneId());
}

QString DroneParamMonitor::historyPathOf(const QString &id)
{
    // The copy written here holds the newest history (the cloud's copy is at
    // best what an earlier upload carried); the downloaded one serves when
    // there is no local copy.
    const QString local = GCSLogs::discoveryFolder() + QLatin1Char('/') + GCSLogs::localTrackingFileName(id);
    if (QFile::exists(local))
        return local;
    return GCSLogs::trackingFolder() + QLatin1Char('/') + GCSLogs::localTrackingFileName(id);
}

QJsonArray DroneParamMonitor::entriesOnTemplate(const QJsonArray &fileEntries)
{
    const QJsonArray tracked = readTemplate();
    // Each template entry takes the file's entry of the same id and display
    // name, else the first one left of the same id: the repeated ids (two
    // labels each) and the repeated entry keep one stored entry each, and
    // the order the file was written in does not matter.
    QVector<int> source(tracked.size(), -1);
    QVector<bool> used(fileEntries.size(), false);
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 0; k < tracked.size(); ++k) {
            if (source.at(k) >= 0)
                continue;
            const QJsonObject want = tracked.at(k).toObject();
            for (int i = 0; i < fileEntries.size(); ++i) {
                const QJsonObject have = fileEntries.at(i).toObject();
                if (used.at(i) || text(have, "paramId") != text(want, "paramId"))
                    continue;
                if (pass == 0 && text(have, "paramName") != text(want, "paramName"))
                    continue;
                source[k] = i;
                used[i] = true;
                break;
            }
        }
    }
    QJsonArray merged;
    for (int k = 0; k < tracked.size(); ++k) {
        const QJsonObject want = tracked.at(k).toObject();
        const ParamChangeRecord from = recordOf(source.at(k) < 0 ? want : fileEntries.at(source.at(k)).toObject());
        // Texts are taken as they stand: an empty previous value is not the
        // current one, an empty time is no recorded change.
        QJsonObject entry;
        writeInto(entry, {text(want, "paramId"), from.paramName.isEmpty() ? text(want, "paramName") : from.paramName,
                          from.currentVal, from.previousVal, from.dateTime},
                  true);
        merged.append(entry);
    }
    return merged;
}

bool DroneParamMonitor::loadHistoryOf(const QString &id)
{
    if (!GCSLogs::isUsableDroneId(id)) {
        qWarning() << "No usable drone id; no tracking file is read";
        return false;
    }
    const QString path = historyPathOf(id);
    QFile file(path);
    if (!file.exists()) {
        qWarning() << "Parameter file does not exist:" << path;
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Failed to open parameter file:" << path;
        return false;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning() << "JSON parsing error:" << error.errorString() << "at offset" << error.offset;
        // The next store replaces the local copy; it keeps this one beside
        // it first (once, however often it is read meanwhile).
        return false;
    }
    m_droneId = id;
    m_defaultParamArray = entriesOnTemplate(doc.object().value(QStringLiteral("DroneParam")).toArray());
    showFolded(false);
    return true;
}

void DroneParamMonitor::showFolded(bool sorted)
{
    beginResetModel();
    m_rows.clear();
    m_filtered = false;
    m_viewFilter.clear();
    m_viewIsFilter = false;
    endResetModel();
    const QString loaded = now();
    for (const QJsonValue &value : qAsConst(m_defaultParamArray)) {
        ParamChangeRecord row = recordOf(value.toObject());
        if (row.dateTime.isEmpty())
            row.dateTime = loaded;
        addparamData(row.paramId, row.paramName, row.currentVal, row.previousVal, row.dateTime);
    }
    if (sorted) {
        beginResetModel();
        sortRows();
        endResetModel();
    }
}

void DroneParamMonitor::followVehicle(const QString &id)
{
    if (id == m_droneId && !m_defaultParamArray.isEmpty())
        return;
    // Another vehicle's rows (and a search typed over them) say nothing of
    // this one: its own history, or the template's empty one.
    if (!loadHistoryOf(id)) {
        readStaticParamJson();
        m_droneId = id;
    }
}

void DroneParamMonitor::sortRows()
{
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const ParamChangeRecord &a, const ParamChangeRecord &b) {
        return a.paramName.toLower() < b.paramName.toLower();
    });
}

void DroneParamMonitor::updateParamIntoList()
{
    const Reported reported = reportedSource();
    const bool complete = reported.complete;
    if (complete)
        followVehicle(reported.droneId);
    if (complete && !m_defaultParamArray.isEmpty()) {
        const QString handled = now();
        const auto changedAt = [&reported](const QString &id) {
            const qint64 at = reported.params->changedAt(id);
            return at > 0 ? QDateTime::fromMSecsSinceEpoch(at).toString(timeFormat()) : QString();
        };
        // Every tracked entry (the repeats and those a search hides
        // included) is compared: the history is the vehicle's, not the page's.
        for (int i = 0; i < m_defaultParamArray.size(); ++i) {
            QJsonObject entry = m_defaultParamArray.at(i).toObject();
            // The vehicle's own word: a write it has not confirmed yet is not
            // a change. A tracked parameter it does not report keeps its
            // history.
            const QString value = reported.params->valueText(text(entry, "paramId"));
            if (value.isNull())
                continue;
            const QString fresh = valueText(value);
            const QString was = text(entry, "currentVal");
            if (fresh == was)
                continue;
            entry.insert(QStringLiteral("PreviousVal"), was);
            entry.insert(QStringLiteral("currentVal"), fresh);
            // Dated when the vehicle reported the value, which may be well
            // before this pass (the end of its link, the next download).
            const QString at = changedAt(text(entry, "paramId"));
            entry.insert(QStringLiteral("Time"), at.isEmpty() ? handled : at);
            m_defaultParamArray.replace(i, entry);
        }
        if (m_viewIsFilter)
            filterParamByName(m_viewFilter);
        else
            showFolded(true);
    } else if (!complete) {
        qDebug() << "Parameter download incomplete; history not compared";
    }
    storeAllParamOnConnect();
}

void DroneParamMonitor::updateTrackingFile()
{
    // Without a drone id there is no file to write.
    if (!GCSLogs::isUsableDroneId(linkDroneId()))
        return;
    if (m_defaultParamArray.isEmpty())
        readDroneParamfromJson();
    if (m_defaultParamArray.isEmpty())
        readStaticParamJson();
    updateParamIntoList();
}

void DroneParamMonitor::storeAllParamOnConnect()
{
    // The backing array is the history; the rows are only a view of it, so
    // a search shown on the page changes nothing stored. Only the vehicle
    // whose history it is has its file written.
    const QString id = m_droneId;
    if (!GCSLogs::isUsableDroneId(id)) {
        qWarning() << "No usable drone id; the tracking file is not written";
        return;
    }
    QJsonObject root;
    root.insert(QStringLiteral("DroneParam"), m_defaultParamArray);
    const QString path = GCSLogs::discoveryFolder() + QLatin1Char('/') + GCSLogs::localTrackingFileName(id);
    if (!keptBeforeReplacing(path))
        return;
    if (!writeFileAtomically(path, QJsonDocument(root).toJson(QJsonDocument::Indented)))
        qWarning() << "Tracking file not written:" << path;
}

void DroneParamMonitor::filterParamByName(const QString &textIn)
{
    if (m_defaultParamArray.isEmpty()) {
        qDebug() << "No default array to filter from.";
        return;
    }
    const QString fragment = textIn.trimmed().toLower();
    m_viewIsFilter = true;
    m_viewFilter = textIn;
    const Reported reported = reportedSource();
    beginResetModel();
    m_rows.clear();
    // A name the vehicle never reported has no history to show: its entry
    // would only carry the template's empty values and the time it was read.
    bool hidden = false;
    for (const QJsonValue &value : qAsConst(m_defaultParamArray)) {
        const QJsonObject entry = value.toObject();
        // The template's empty history belongs to no vehicle; another
        // vehicle's history shows nothing of this one.
        const bool otherVehicle = !m_droneId.isEmpty() && reported.droneId != m_droneId;
        if (otherVehicle || !reported.params->contains(text(entry, "paramId"))) {
            hidden = true;
            continue;
        }
        if (fragment.isEmpty() || text(entry, "paramName").toLower().contains(fragment))
            m_rows.append(recordOf(entry));
    }
    m_filtered = !fragment.isEmpty() || hidden;
    sortRows();
    endResetModel();
}
