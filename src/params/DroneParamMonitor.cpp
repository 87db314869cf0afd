#include "DroneParamMonitor.h"

#include "AtomicFile.h"
#include "GCSLogs.h"
#include "MySerialPort.h"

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
    endResetModel();
}

void DroneParamMonitor::readStaticParamJson()
{
    m_droneId = linkDroneId();
    m_defaultParamArray = readTemplate();
    clearListData();
    const QString loaded = now();
    for (const QJsonValue &value : qAsConst(m_defaultParamArray)) {
        const QJsonObject entry = value.toObject();
        addparamData(text(entry, "paramId"), text(entry, "paramName"), text(entry, "currentVal"),
                     text(entry, "PreviousVal"), loaded);
    }
}

void DroneParamMonitor::readDroneParamfromJson()
{
    loadHistoryOf(linkDroneId());
}

bool DroneParamMonitor::loadHistoryOf(const QString &id)
{
    if (!GCSLogs::isUsableDroneId(id)) {
        qWarning() << "No usable drone id; no tracking file is read";
        return false;
    }
    const QString path = GCSLogs::trackingFolder() + QLatin1Char('/') + GCSLogs::localTrackingFileName(id);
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
        return false;
    }
    // The tracked set comes from the template, whatever another vehicle's
    // history left here.
    m_defaultParamArray = readTemplate();
    m_droneId = id;

    const QJsonArray fileEntries = doc.object().value(QStringLiteral("DroneParam")).toArray();
    clearListData();

    QHash<QString, QJsonObject> byId;
    for (const QJsonValue &value : fileEntries) {
        const QJsonObject entry = value.toObject();
        const QString pid = text(entry, "paramId");
        if (!pid.isEmpty() && !byId.contains(pid))
            byId.insert(pid, entry);
    }

    QJsonArray reduced;
    QSet<QString> seen;
    for (const QJsonValue &value : qAsConst(m_defaultParamArray)) {
        const QString pid = text(value.toObject(), "paramId");
        if (pid.isEmpty() || seen.contains(pid))
            continue;
        seen.insert(pid);
        reduced.append(value);
    }
    m_defaultParamArray = reduced;

    const QString loaded = now();
    for (const QJsonValue &value : qAsConst(m_defaultParamArray)) {
        const QString pid = text(value.toObject(), "paramId");
        const QJsonObject source = byId.contains(pid) ? byId.value(pid) : value.toObject();
        ParamChangeRecord row = recordOf(source);
        // A value never recorded stays empty: no made-up "0.0" is stored as
        // if the vehicle had held it.
        if (row.previousVal.isEmpty())
            row.previousVal = row.currentVal;
        if (row.dateTime.isEmpty())
            row.dateTime = loaded;
        addparamData(row.paramId, row.paramName, row.currentVal, row.previousVal, row.dateTime);
    }
    return true;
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
    if (complete && !m_rows.isEmpty()) {
        beginResetModel();
        const QString handled = now();
        for (ParamChangeRecord &row : m_rows) {
            // The vehicle's own word: a write it has not confirmed yet is not
            // a change. A tracked parameter it does not report keeps its
            // history.
            const QString value = reported.params->valueText(row.paramId);
            if (value.isNull())
                continue;
            const QString fresh = valueText(value);
            if (fresh != row.currentVal) {
                row.previousVal = row.currentVal;
                row.currentVal = fresh;
                row.dateTime = handled;
            }
        }
        sortRows();
        endResetModel();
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
    if (m_filtered) {
        // The rows are a subset: each one updates the entries of its own
        // parameter and leaves every other entry as it was.
        QHash<QString, int> rowOfId;
        for (int i = 0; i < m_rows.size(); ++i)
            rowOfId.insert(m_rows.at(i).paramId, i);
        for (int i = 0; i < m_defaultParamArray.size(); ++i) {
            QJsonObject entry = m_defaultParamArray.at(i).toObject();
            const auto found = rowOfId.constFind(text(entry, "paramId"));
            if (found == rowOfId.constEnd())
                continue;
            writeInto(entry, m_rows.at(found.value()), false);
            m_defaultParamArray.replace(i, entry);
        }
    } else {
        const int n = std::min<int>(m_rows.size(), m_defaultParamArray.size());
        for (int i = 0; i < n; ++i) {
            QJsonObject entry = m_defaultParamArray.at(i).toObject();
            writeInto(entry, m_rows.at(i), true);
            m_defaultParamArray.replace(i, entry);
        }
    }
    // The file of the vehicle whose history the rows are, never another's.
    const QString id = m_droneId.isEmpty() ? linkDroneId() : m_droneId;
    if (!GCSLogs::isUsableDroneId(id)) {
        qWarning() << "No usable drone id; the tracking file is not written";
        return;
    }
    QJsonObject root;
    root.insert(QStringLiteral("DroneParam"), m_defaultParamArray);
    const QString path = GCSLogs::discoveryFolder() + QLatin1Char('/') + GCSLogs::localTrackingFileName(id);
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
    const Reported reported = reportedSource();
    beginResetModel();
    m_rows.clear();
    // A name the vehicle never reported has no history to show: its entry
    // would only carry the template's empty values and the time it was read.
    bool hidden = false;
    for (const QJsonValue &value : qAsConst(m_defaultParamArray)) {
        const QJsonObject entry = value.toObject();
        if (reported.droneId != m_droneId || !reported.params->contains(text(entry, "paramId"))) {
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
