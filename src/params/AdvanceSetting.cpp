#include "AdvanceSetting.h"

#include "WriteEffects.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QResource>

#include "AtomicFile.h"
#include "CommandSender.h"
#include "LocalStrings.h"
#include "ParamSender.h"
#include "MySerialPort.h"
#include "ParamConfirmation.h"
#include "ParamValueCodec.h"
#include "ParamWrite.h"
#include "ReportedParams.h"
#include "TESK_COMMANDER.h"

AdvanceSetting *AdvanceSetting::s_instance = nullptr;

AdvanceSetting *AdvanceSetting::instance()
{
    if (!s_instance)
        s_instance = new AdvanceSetting();
    return s_instance;
}

AdvanceSetting::AdvanceSetting(QObject *parent)
    : QObject(parent), m_metaDataPath(ParamMetaData::resourcePath())
{
    connect(&m_uploadTimer, &QTimer::timeout, this, &AdvanceSetting::sendnextParam);
    connect(CommandSender::instance(), &CommandSender::ended, this,
            [this](int number, int outcome, int, const QString &text, const QString &answer) {
                if (number == CommandSender::commanderNumber(TESK_COMMANDER::kCmdFirmwareBackup))
                    emit firmwareBackupEnded(outcome, text, answer);
                else if (number == CommandSender::commanderNumber(TESK_COMMANDER::kCmdFlashFram))
                    emit framFlashEnded(outcome, text, answer);
            });
    // A job's start is told once its request left, after the vehicle's
    // proof at the moment of acting; a request held and dropped never
    // started anything.
    connect(MySerialPort::getInstance(), &MySerialPort::commanderRequestLeft, this, [this](int word) {
        if (word == TESK_COMMANDER::kCmdFirmwareBackup)
            emit firmwareBackupLeft();
        else if (word == TESK_COMMANDER::kCmdFlashFram)
            emit framFlashLeft();
    });
    connect(WriteEffectsModel::instance(), &WriteEffectsModel::heldAnswered, this,
            &AdvanceSetting::onHeldAnswered);
}

AdvanceSetting::~AdvanceSetting()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

bool AdvanceSetting::registerMetaDataFile(const QString &directory)
{
    const QString file = QDir(directory).filePath(metaDataFileName());
    if (!QFile::exists(file) || !QResource::registerResource(file)) {
        qWarning() << "Parameter metadata not available:" << file
                   << "missing or unreadable; the parameter list shows no metadata";
        return false;
    }
    return true;
}

// ------------------------------------------------------------ metadata

void AdvanceSetting::setMetaDataPath(const QString &path)
{
    m_metaDataPath = path;
    m_metaData.clear();
    m_metaDataTried = false;
}

void AdvanceSetting::loadParameterMetaData()
{
    // The document holds the copter's words alone: another kind reads none.
    const QString section = WriteEffects::vehicleDocumentation() == WriteEffects::Documentation::Copter
                                ? QStringLiteral("QuadCopter")
                                : QString();
    if (m_metaDataTried && section == m_metaDataType)
        return;
    m_metaDataType = section;
    if (section.isEmpty()) {
        m_metaData.clear();
        m_metaDataTried = true;
        return;
    }
    // A missing document is looked for again next time (it costs one stat);
    // a document without the section is not parsed again until the kind
    // changes.
    m_metaDataTried = m_metaData.load(m_metaDataPath, section) || QFile::exists(m_metaDataPath);
}

ParamMetaRecord AdvanceSetting::documented(const QString &name) const
{
    const WriteEffects::Documentation kind = WriteEffects::vehicleDocumentation();
    ParamMetaRecord record = WriteEffects::facts(kind).record(name);
    // The title and description are the copter documentation's: never said
    // of another kind's parameter of the same name.
    const ParamMetaRecord words = m_metaData.record(name);
    if (kind == WriteEffects::Documentation::Copter && !words.name.isEmpty()) {
        record.name = name;
        record.displayName = words.displayName;
        record.description = words.description;
    }
    return record;
}

bool AdvanceSetting::isParamReadOnly(QString paramId)
{
    return documented(paramId).readOnly;
}

bool AdvanceSetting::validateParamValue(QString paramName, QString paramVal)
{
    // A value the parameter's own type cannot carry to this vehicle (4002.5
    // for an integer of a PX4 vehicle) is out of range whatever the facts
    // say: the write would be refused.
    double v = 0;
    QString why;
    const bool isNumber = ParamMetaData::parseValue(paramVal, &v);
    if (isNumber && !ParamSender::instance()->accepts(paramName, v, 0, &why)) {
        qDebug().noquote() << "Value" << paramVal << "of" << paramName << "cannot be written:" << why;
        return false;
    }
    // "Out of range" is asked only when the kind documents a range or an
    // option list; a name it does not document (every name of a plane or a
    // sub but a few lists) takes any number its type can carry, checked
    // above.
    const ParamMetaRecord record = documented(paramName);
    if (record.name.isEmpty())
        return isNumber;
    return ParamMetaData::accepts(record, paramVal);
}

// ------------------------------------------------------------ listing

QString AdvanceSetting::numberText(double value)
{
    return MySerialPort::paramValueToText(value);
}

QString AdvanceSetting::valueWords(const QString &name, double value)
{
    const uint8_t type = MySerialPort::getInstance()->paramTypeFor(name, 0);
    return WriteEffects::withUnit(name, ParamValueCodec::text(value, type));
}

QString AdvanceSetting::shownValue(const QString &numberText)
{
    bool ok = false;
    const double exact = numberText.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(exact) || std::trunc(exact) == exact)
        return numberText;
    // The table's text is made digit by digit in single precision and can
    // end a few units off in the last place, so that it reads back as a
    // neighbour of the vehicle's float, and two neighbours can share one text
    // (1e-5 is written as 0.00000999999904632568, which reads back as the
    // float below it). Of the floats whose table text this is, the one with
    // the shortest decimal is shown: values are set by people who type short
    // decimals.
    const QString given = numberText.trimmed();
    auto shortest = [](float v) {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof(buffer), v);
        return result.ec == std::errc() ? QString::fromLatin1(buffer, int(result.ptr - buffer)) : QString();
    };
    QString best = shortest(static_cast<float>(exact));
    float candidate = static_cast<float>(exact);
    for (int step = 0; step < 4; ++step)
        candidate = std::nextafter(candidate, -std::numeric_limits<float>::infinity());
    for (int step = 0; step < 9; ++step) {
        if (AdvanceSetting::numberText(candidate) == given) {
            const QString text = shortest(candidate);
            if (!text.isEmpty() && text.size() < best.size())
                best = text;
        }
        candidate = std::nextafter(candidate, std::numeric_limits<float>::infinity());
    }
    return best.isEmpty() ? numberText : best;
}

QString AdvanceSetting::rowText(const valueFromDB &entry, double exact, bool fullListing) const
{
    QString options;
    QString range;
    QString description;
    const ParamMetaRecord meta = documented(entry.paramId);
    if (!meta.name.isEmpty()) {
        options = meta.values.isEmpty() ? QStringLiteral("NA")
                                        : QString(meta.values).replace(QLatin1Char(','), QLatin1Char('\n'));
        range = ParamMetaData::rangeText(meta);
        if (range.isEmpty())
            range = QStringLiteral("NA");
        description = meta.description;
    }
    const QLatin1Char comma(',');
    return entry.paramId + comma + numberText(float(entry.paramIndex)) + comma + QLatin1Char('0')
           + comma + numberText(exact) + comma + options + comma + range + comma
           + description + comma
           + (fullListing ? QStringLiteral("true") : QStringLiteral("false"));
}

QStringList AdvanceSetting::dataList()
{
    loadParameterMetaData();
    setData();
    return m_paramRows;
}

void AdvanceSetting::setData()
{
    m_paramRows.clear();
    takeSnapshot();
    m_paramRows.reserve(m_paramList.size());
    for (int i = 0; i < m_paramList.size(); ++i)
        m_paramRows.append(rowText(m_paramList.at(i), m_paramExact.at(i), true));
}

QStringList AdvanceSetting::loadParameters(QString text)
{
    m_searchRows.clear();
    for (int i = 0; i < m_paramList.size(); ++i)
        if (m_paramList.at(i).paramId.contains(text, Qt::CaseInsensitive))
            m_searchRows.append(rowText(m_paramList.at(i), m_paramExact.at(i), false));
    return m_searchRows;
}

QString AdvanceSetting::getParamId(int id)
{
    return id >= 0 && id < m_paramList.size() ? m_paramList.at(id).paramId : QString();
}

float AdvanceSetting::getValue(int id)
{
    return id >= 0 && id < m_paramList.size() ? m_paramList.at(id).paramValue : 0.0f;
}

void AdvanceSetting::takeSnapshot()
{
    // What the vehicle reported, and the writes still waiting for its word;
    // nothing that only a local change put into the tables.
    const MySerialPort *link = MySerialPort::getInstance();
    m_paramList.clear();
    m_paramExact.clear();
    const QList<valueFromDB> all = m_db.readAllParametersFromDatabase();
    for (valueFromDB entry : all) {
        const QString reported = link->reportedValueText(entry.paramId);
        double exact = 0;
        if (link->paramWriteUnconfirmed(entry.paramId)) {
            // The entries' float values cannot hold every 32-bit integer:
            // the list shows the tables' own numbers.
            exact = ReadDatabase::exactValueAt(entry.paramIndex, entry.paramValue);
        } else if (!reported.isNull()) {
            exact = reported.toDouble();
            entry.paramValue = float(exact);
        } else {
            continue;
        }
        m_paramList.append(entry);
        m_paramExact.append(exact);
    }
}

bool AdvanceSetting::updateValue(int id, QString value)
{
    return writeValue(getParamId(id), value);
}

bool AdvanceSetting::writeValue(QString name, QString value)
{
    double v = 0;
    if (name.isEmpty() || !ParamMetaData::parseValue(value, &v)) {
        qDebug() << "Parameter not written:" << name << "value" << value;
        return false;
    }
    if (!writeRefusal(name, value).isEmpty()) {
        qDebug() << "Parameter not written:" << name << "cannot hold" << value;
        return false;
    }
    return ParamWrite::write(m_db, name, v);
}

QString AdvanceSetting::writeRefusal(QString name, QString value) const
{
    double v = 0;
    if (!ParamMetaData::parseValue(value, &v))
        return QString();
    const MySerialPort *link = MySerialPort::getInstance();
    const uint8_t type = link->paramTypeFor(name, 0);
    const auto text = [](const char *key) {
        return LocalStrings::getInstance()->getLocalTextValue(QString::fromLatin1(key));
    };
    // The sender refuses a name the vehicle never reported on this link; the
    // edit says so at once rather than asking whether to write a value "out
    // of range" (the range judgement knows no such name either).
    if (!link->vehicleReported(name))
        return text("paramsMissing").arg(name);
    // Whatever way the vehicle packs it, a parameter it reported as an
    // integer holds whole numbers only: an ArduPilot vehicle would cut
    // 1500.7 to 1500 and echo a value the operator never typed.
    if (ReportedParams::holdsWholeNumbers(name) && std::trunc(v) != v)
        return text("paramTypeWholeOnly").arg(name, value.trimmed());
    switch (ParamValueCodec::refusalOf(v, type, link->paramEncoding())) {
    case ParamValueCodec::Refusal::None:
        return QString();
    case ParamValueCodec::Refusal::BeyondFloat:
        return text("paramTypeBeyondFloat").arg(name, value);
    case ParamValueCodec::Refusal::NotWhole:
        return text("paramTypeWholeOnly").arg(name, value.trimmed());
    case ParamValueCodec::Refusal::OutsideType:
        return text("paramTypeRange")
            .arg(name, value, QString::number(ParamValueCodec::minimumOf(type), 'f', 0),
                 QString::number(ParamValueCodec::maximumOf(type), 'f', 0));
    }
    return QString();
}

// ------------------------------------------------------------ firmware page

void AdvanceSetting::sendFirmwareBackupRq()
{
    MySerialPort *link = MySerialPort::getInstance();
    link->resetBackupProgress();
    const MySerialPort::VehicleMark box = m_backupBoxOpen ? m_backupBox : link->vehicleMark();
    // Sent into no link the request would wait out its bound; a vehicle in
    // doubt gets nothing but the questions of who it is; one that never said
    // who it is would copy its pieces over its earlier ones for a backup the
    // station then stops, as it cannot name whose it is; and the vehicle of
    // another epoch than the box's is not the one the operator opened it on.
    const char *key = nullptr;
    switch (link->jobRefusal(&box)) {
    case MySerialPort::JobRefusal::None:
        break;
    case MySerialPort::JobRefusal::NoVehicle:
        key = "backupNoVehicle";
        break;
    case MySerialPort::JobRefusal::Identifying:
        key = "backupVehicleIdentifying";
        break;
    case MySerialPort::JobRefusal::Unknown:
        key = "backupVehicleUnknown";
        break;
    case MySerialPort::JobRefusal::OtherVehicle:
        // Opened on a vehicle that never said who it is, in this epoch: the
        // vehicle on the link may be another that came with no sign.
        key = box.epoch == link->vehicle().epoch() && !box.who.any() ? "backupOpenedOnUnknown"
                                                                      : "backupOtherVehicle";
        break;
    }
    if (key) {
        const QString words = LocalStrings::getInstance()->getLocalTextValue(QLatin1String(key));
        qWarning().noquote() << "Firmware backup not asked:" << words;
        emit firmwareBackupEnded(CommandSender::LinkClosed, words, QString());
        return;
    }
    TESK_COMMANDER::instance()->sendFirmwareBackupRequest();
}

void AdvanceSetting::openFirmwareBackupBox()
{
    m_backupBox = MySerialPort::getInstance()->vehicleMark();
    m_backupBoxOpen = true;
}

void AdvanceSetting::cancelFirmwareBackupRq()
{
    TESK_COMMANDER::instance()->cancelFirmwareBackupRequest();
}

QString AdvanceSetting::getSavedFilePath() const
{
    return QDir::homePath() + QStringLiteral("/Downloads");
}

// ------------------------------------------------------------ parameter files

void AdvanceSetting::setStatus(int status)
{
    m_paramStatus = status;
}

void AdvanceSetting::setProgress(int progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    emit progressChanged();
}

void AdvanceSetting::uploadParamToDevice(QString filePath)
{
    setStatus(FileMissing);
    QFile file(ParamFile::localPath(filePath));
    if (!file.exists()) {
        emit paramStatusChanged();
        return;
    }
    setProgress(0);
    m_uploadRows.clear();
    m_uploadRow = 0;
    m_sends = 0;
    m_echoed = false;
    m_readOnlyDropped = 0;
    m_confirmed = 0;
    m_confirmedRows.clear();
    m_heldRows.clear();
    m_heldValues.clear();
    m_awaitingAnswer = false;
    m_notConfirmed.clear();
    m_skipped.clear();
    m_missing.clear();
    m_reasons.clear();
    m_unreadable.clear();
    setStatus(Idle);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "Parameter file could not be opened:" << file.errorString();
        emit paramStatusChanged();
        return;
    }
    // Read-only parameters must never be written, whether or not the list
    // was opened before: the connected kind's facts decide.
    ParamFileContent content = ParamFile::parse(file.readAll());
    file.close();
    m_skipped = content.skipped;
    m_unreadable = content.skipped;
    for (ParamFileRow &row : content.rows) {
        if (isParamReadOnly(row.name)) {
            ++m_readOnlyDropped;
            m_reasons.append(LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("paramReadOnlyRow"))
                                 .arg(row.name, row.valueText));
            continue;
        }
        m_uploadRows.append(std::move(row));
    }
    m_rowValues.clear();
    for (const ParamFileRow &row : qAsConst(m_uploadRows))
        m_rowValues.append({row.name, row.value, 0});
    m_keptBack = QVector<bool>(m_rowValues.size(), false);
    m_rowSet = WriteEffects::planRows(m_rowValues, m_keptBack);
    if (!m_uploadRows.isEmpty()) {
        if (!m_echoHooked) {
            connect(MySerialPort::getInstance(), &MySerialPort::paramUpdated, this,
                    &AdvanceSetting::paramSendImidiet);
            m_echoHooked = true;
        }
        setUploading(true);
        setStatus(Uploading);
    }
    emit paramStatusChanged();
}

bool AdvanceSetting::sendCurrentRow()
{
    const ParamFileRow &row = m_uploadRows.at(m_uploadRow);
    // Nothing to send, nothing to wait for (a resend after the first send
    // is never this: its write still awaits the vehicle's word).
    if (ParamWrite::holds(row.name, row.value))
        return false;
    // The shared write: a row the vehicle never confirms leaves the tables
    // after the wait, as every unconfirmed write does.
    // A row held for the operator's answer is asked about once, with the
    // others, when the upload ends (finishUpload).
    if (!ParamWrite::write(m_db, row.name, row.value, 0, false, &m_rowSet)) {
        // The vehicle lacks the name, or the parameter's type on this
        // vehicle cannot take the value (a fraction for a parameter it
        // holds as an integer, which an ArduPilot vehicle would store cut,
        // 1500.5 as 1500), or its effect waits for the operator's answer
        // or breaks an order: nothing went out.
        const QString line = row.name + QLatin1Char(',') + row.valueText;
        const bool reported = MySerialPort::getInstance()->vehicleReported(row.name);
        // What the type cannot carry is refused before any effect is asked
        // about: the words say which (the type's range, or a fraction for
        // an integer).
        const QString why = reported ? writeRefusal(row.name, row.valueText.trimmed()) : QString();
        const WriteEffects::Effect effect = reported && why.isEmpty()
                                                ? WriteEffects::ofRow(row.name, row.value, m_rowSet)
                                                : WriteEffects::Effect();
        if (!reported) {
            m_missing.append(line);
        } else if (!why.isEmpty()) {
            m_skipped.append(line);
            m_reasons.append(why);
        } else if (effect.needsConsent()) {
            m_heldRows.append(WriteEffects::heldText(row.name, row.value, effect));
            m_heldValues.append({row.name, row.value, 0});
            // Held as it left, beyond the plan (the vehicle moved since the
            // file was read): the rows after it are judged without it.
            if (!m_rowSet.waits.value(m_uploadRow)) {
                m_keptBack[m_uploadRow] = true;
                m_rowSet = WriteEffects::planRows(m_rowValues, m_keptBack);
            }
        } else if (effect.refused()) {
            m_skipped.append(line);
            m_reasons.append(WriteEffects::refusalText(row.name, row.value, effect));
        } else {
            // A refusal without words is the file's row as it is.
            m_skipped.append(line);
            m_unreadable.append(line);
        }
        return false;
    }
    ++m_sends;
    if (m_sends == 1)
        setProgress(int(float(m_uploadRow + 1) / float(m_uploadRows.size()) * 100.0f));
    return true;
}

void AdvanceSetting::sendFromCurrentRow()
{
    // A refused row is passed over at once: no echo will come for it.
    while (m_uploadRow < m_uploadRows.size()) {
        if (sendCurrentRow())
            return;
        ++m_uploadRow;
        setProgress(int(float(m_uploadRow) / float(m_uploadRows.size()) * 100.0f));
    }
    finishUpload();
}

void AdvanceSetting::advance()
{
    if (m_sends > 0)
        ++m_uploadRow;
    m_sends = 0;
    m_echoed = false;
    sendFromCurrentRow();
}

void AdvanceSetting::sendnextParam()
{
    if (m_uploadRows.isEmpty() || m_uploadRow >= m_uploadRows.size()) {
        finishUpload();
        return;
    }
    if (m_sends == 0) {
        sendFromCurrentRow();
        return;
    }
    if (m_sends <= m_timings.maxResends) {
        // Refused now (listed as skipped): nothing more to wait for.
        if (!sendCurrentRow())
            advance();
        return;
    }
    const ParamFileRow &row = m_uploadRows.at(m_uploadRow);
    m_notConfirmed.append(row.name + QLatin1Char(',') + valueWords(row.name, row.value));
    advance();
}

void AdvanceSetting::paramSendImidiet(QString lastParam, float lastParamVal)
{
    if (!m_uploadTimer.isActive() || m_sends == 0 || m_uploadRow >= m_uploadRows.size())
        return;
    const ParamFileRow &row = m_uploadRows.at(m_uploadRow);
    if (lastParam != row.name)
        return;
    if (!ParamConfirmation::echoes(row.name, row.value, lastParamVal))
        return;
    ++m_confirmed;
    m_confirmedRows.append(row.name + QLatin1Char(',') + valueWords(row.name, row.value));
    // The next step is a full interval away from this row's answer.
    m_uploadTimer.start(m_timings.stepMs);
    advance();
}

void AdvanceSetting::setUploading(bool on)
{
    const bool was = m_uploadTimer.isActive();
    if (on)
        m_uploadTimer.start(m_timings.stepMs);
    else
        m_uploadTimer.stop();
    if (was != on)
        emit uploadingChanged();
}

void AdvanceSetting::finishUpload()
{
    setUploading(false);
    setStatus(Finished);
    // The rows not confirmed go back to the vehicle's values in the tables
    // now, so that the list the page shows with the outcome agrees with it.
    QStringList names;
    for (const QString &row : qAsConst(m_notConfirmed))
        names.append(row.section(QLatin1Char(','), 0, 0));
    MySerialPort::getInstance()->endParamWriteWaits(names);
    TESK_COMMANDER::instance()->sendRecalculateChecksum();
    // One question for every row held for the operator's answer, alone on
    // screen: the summary follows the answer and says it.
    if (!m_heldValues.isEmpty()) {
        m_awaitingAnswer = true;
        WriteEffectsModel::instance()->hold(m_heldValues);
        if (m_awaitingAnswer)
            return;
    }
    announceFinished();
}

void AdvanceSetting::announceFinished()
{
    emit paramStatusChanged();
}

void AdvanceSetting::onHeldAnswered(const QStringList &names, bool sent, const QStringList &words)
{
    if (!m_awaitingAnswer)
        return;
    const bool ours = std::any_of(m_heldValues.cbegin(), m_heldValues.cend(),
                                  [&](const ParamWrite::Value &v) { return names.contains(v.name); });
    if (!ours)
        return;
    m_awaitingAnswer = false;
    // The rows as the answer left them: sent after the Yes (the station's
    // line gives the vehicle's echo), or not sent, with why.
    m_heldRows.clear();
    for (const ParamWrite::Value &v : qAsConst(m_heldValues)) {
        const int at = names.indexOf(v.name);
        if (sent)
            m_heldRows.append(LocalStrings::getInstance()
                                  ->getLocalTextValue(QStringLiteral("heldSentAfterYes"))
                                  .arg(v.name, valueWords(v.name, v.value)));
        else if (at >= 0 && at < words.size())
            m_heldRows.append(words.at(at));
    }
    announceFinished();
}

void AdvanceSetting::cancelParamProcess()
{
    setUploading(false);
    setStatus(Finished);
}

bool AdvanceSetting::exportParameters()
{
    takeSnapshot();
    // The vehicle's word only: a value written but not yet confirmed is
    // exported as the vehicle last reported it, a name it never reported not
    // at all.
    const MySerialPort *link = MySerialPort::getInstance();
    QList<valueFromDB> entries;
    QList<double> exact;
    for (valueFromDB entry : qAsConst(m_paramList)) {
        // The snapshot's values: the vehicle's, unless a write waits.
        const QString text = link->reportedValueText(entry.paramId);
        if (text.isNull())
            continue;
        const double reported = text.toDouble();
        entry.paramValue = float(reported);
        entries.append(entry);
        exact.append(reported);
    }
    // A fresh account has no Downloads folder yet: make it, as a file manager
    // would; the export fails only when it cannot be made or written.
    // An earlier export (one the operator may have edited since) is never
    // replaced: the new one takes the next free name, and the page says it.
    const QString path = QDir().mkpath(getSavedFilePath())
        ? writeKeptFile(getSavedFilePath() + QStringLiteral("/ParamFile.param"), ParamFile::format(entries, exact))
        : QString();
    if (path.isEmpty()) {
        qWarning() << "The parameter export could not be written in" << getSavedFilePath();
        return false;
    }
    m_lastExportPath = path;
    return true;
}

QStringList AdvanceSetting::differingRows(const QList<ParamFileRow> &rows,
                                          const QList<valueFromDB> &snapshot)
{
    QHash<QString, float> held;
    held.reserve(snapshot.size());
    for (const valueFromDB &e : snapshot)
        held.insert(e.paramId, e.paramValue);
    QStringList differing;
    for (const ParamFileRow &row : rows) {
        const auto it = held.constFind(row.name);
        if (it == held.constEnd() || it.value() != float(row.value))
            differing.append(row.name);
    }
    return differing;
}
