#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "AtomicFile.h"
#include "MySerialPort.h"
#include "ParamFile.h"
#include "ParamMetaData.h"
#include "ParamWrite.h"
#include "ReadDatabase.h"
#include "WriteEffects.h"

// The full parameter editor: every parameter of the vehicle with what its
// kind documents (range, options, read-only mark: the kind's facts,
// WriteEffects::facts, as every page reads them; the description of a
// copter's parameter from the copter documentation, none for another
// kind's), search, single edits, and parameter files (import and upload row
// by row, export). It also forwards the firmware backup request and keeps
// the vehicle model texts of the firmware page.
//
// Rows handed to the page are eight fields joined by ",": name, index, "0",
// value (both in the tables' number text), options (the documented values
// with line breaks for commas; "NA" when documented without values), range
// ("Min a - Max b"; "NA" when documented without a usable range),
// description (may hold commas), and "true" for the full listing or "false"
// for a search. Fields 5 to 7 are empty for a name the connected kind does
// not document (documented()).
//
// Upload. A row counts as written only when the vehicle echoes it: the same
// name with the value that went out, both read as the vehicle packs them (a
// float for the C cast and REAL32, the integer itself for an integer of a
// bytewise vehicle). At a step tick without that echo
// the row is sent again, at most `maxResends` times, and then the upload moves
// on and lists the row as not confirmed. An echo moves on at once, so a
// vehicle that answers sets the pace; a silent one gets one row per step. A
// row whose value the vehicle holds already is passed over unsent. A row
// whose effect needs the operator's consent waits, with every row that is
// sound only if it lands, for one question at the end (WriteEffects::planRows):
// after a No none of them is on the vehicle.
// Rows go out through the shared write (ParamWrite), so the tables show a
// row's value at once and take it back when the vehicle does not confirm it
// (MySerialPort::showParamWrite); at the end the rows not confirmed are
// taken back at once, and read again from the vehicle. An export holds only
// what the vehicle reported. GUI thread only.
class AdvanceSetting : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(int paramStatus READ paramStatus NOTIFY paramStatusChanged)
    // Rows are being sent. paramStatus tells a cancel to nobody (the page
    // would take the signal for the end of an upload); this tells every
    // start and stop.
    Q_PROPERTY(bool uploading READ uploading NOTIFY uploadingChanged)
public:
    // paramStatus values.
    enum UploadState { FileMissing = -1, Idle = 0, Uploading = 1, Finished = 2 };
    Q_ENUM(UploadState)

    struct Timings
    {
        int stepMs = 300;   // one row per step when the vehicle does not answer
        int maxResends = 2; // sends of a row beyond the first before giving up on it
    };

    static AdvanceSetting *instance();
    ~AdvanceSetting() override;

    // The separate resource file holding the metadata document, beside the
    // executable; registered at start-up. False when it is missing.
    static QString metaDataFileName() { return QStringLiteral("ParameterMetaData.rcc"); }
    static bool registerMetaDataFile(const QString &directory);

    // ---- metadata and validation ----
    Q_INVOKABLE bool isParamReadOnly(QString paramId);
    Q_INVOKABLE bool validateParamValue(QString paramName, QString paramVal);
    // Reads the titles and descriptions of the connected kind (a copter's:
    // the document's "QuadCopter" section; no other kind's are shipped)
    // unless they are the ones already read; a document without the section
    // is read once until the kind changes.
    void loadParameterMetaData();
    const ParamMetaData &metaData() const { return m_metaData; }
    QString metaDataVehicleType() const { return m_metaDataType; }
    // The document the titles and descriptions are read from; tests point
    // it elsewhere.
    void setMetaDataPath(const QString &path);
    // What the list states of the name on the vehicle connected now: the
    // kind's facts (range, unit, values, bits, read-only mark; an empty
    // record for a name the kind does not document) and, on a copter, the
    // title and description read by loadParameterMetaData().
    ParamMetaRecord documented(const QString &name) const;

    // ---- listing, search and edit ----
    Q_INVOKABLE QStringList dataList();
    Q_INVOKABLE void setData();
    Q_INVOKABLE QString getParamId(int id);
    Q_INVOKABLE float getValue(int id);
    // Writes the parameter of listing row id; text that is not a number
    // (FieldRules' reading: blanks around it and an exponent are fine), a
    // value writeRefusal() refuses and a row outside the listing send
    // nothing (false).
    Q_INVOKABLE bool updateValue(int id, QString value);
    // The same for a parameter named (the list page's edit): rows are found
    // by name, as a write that was taken back leaves a gap in the indexes.
    Q_INVOKABLE bool writeValue(QString name, QString value);
    // Why the value cannot be written to the parameter on this vehicle, in
    // the operator's words (the vehicle never reported the name; its type
    // cannot carry it: a fraction for a parameter the vehicle reported as an
    // integer, whatever its firmware); empty when it can. writeValue refuses
    // the same.
    Q_INVOKABLE QString writeRefusal(QString name, QString value) const;
    Q_INVOKABLE QStringList loadParameters(QString text);
    // The number text of the tables and parameter files.
    Q_INVOKABLE QString paramValueText(float value) const { return numberText(value); }
    // Whole numbers with all their digits (32-bit integer parameters); a
    // float gives the same text as ever.
    static QString numberText(double value);
    // The value in the operator's words, as the vehicle's parameter of the
    // name carries it (ParamValueCodec::text) with its documented unit
    // (WriteEffects::withUnit): the upload's outcome rows.
    static QString valueWords(const QString &name, double value);
    // The value as the list shows it: a fraction as the shortest decimal that
    // reads back as the same single-precision value (4.05, not the table's
    // 4.05000019073486328125, which wraps over lines); whole numbers keep
    // every digit; a text that is no number comes back as it is.
    Q_INVOKABLE static QString shownValue(const QString &numberText);
    // The pattern the edit field accepts: an optionally signed decimal number
    // and nothing after it.
    Q_INVOKABLE QString valuePattern() const { return QStringLiteral("^[+-]?[0-9]*\\.?[0-9]+$"); }

    // ---- firmware page ----
    // Asks the vehicle for a backup, its progress from 0. The vehicle copies
    // its firmware and FRAM to its card over its earlier copies, so the
    // request leaves only for a vehicle the backup can serve
    // (MySerialPort::jobRefusal): one on the link, not in doubt, that said
    // who it is, and the one the backup's box was opened on, in that epoch
    // (a box opened before the vehicle said who it is serves none).
    // Any other ends at once in words with nothing sent
    // (firmwareBackupEnded, LinkClosed and the words).
    Q_INVOKABLE void sendFirmwareBackupRq();
    // The backup's box notes the vehicle and epoch it opens on, and forgets
    // them as it closes; a request made with no box open is its own box,
    // opened at that moment.
    Q_INVOKABLE void openFirmwareBackupBox();
    Q_INVOKABLE void closeFirmwareBackupBox() { m_backupBoxOpen = false; }
    Q_INVOKABLE void cancelFirmwareBackupRq();
    Q_INVOKABLE void setUASModelName(QString name) { m_uasModelName = name; }
    Q_INVOKABLE QString getUASModelName() const { return m_uasModelName; }
    Q_INVOKABLE void setUASModelId(QString id) { m_uasModelId = id; }
    Q_INVOKABLE QString getUASModelId() const { return m_uasModelId; }
    Q_INVOKABLE QString getSavedFilePath() const;

    // ---- parameter files ----
    // Reads the file (a dialog URL or a path) and starts the upload of its
    // sendable rows; parameters the connected kind marks read-only are left
    // out, and named with the reason.
    Q_INVOKABLE void uploadParamToDevice(QString filePath);
    // Every PARAM_VALUE of the autopilot; only the echo of the row in flight counts.
    Q_INVOKABLE void paramSendImidiet(QString lastParam, float lastParamVal);
    // One step tick.
    Q_INVOKABLE void sendnextParam();
    Q_INVOKABLE void cancelParamProcess();
    // Writes every parameter the vehicle reported, with the value it last
    // reported, to "Downloads/ParamFile.param" under the home folder (made
    // when missing), atomically; false when it cannot be written. An
    // existing file is never replaced: the export then takes
    // "ParamFile (2).param", "(3)" and so on, and lastExportPath() names
    // the file written.
    Q_INVOKABLE bool exportParameters();
    Q_INVOKABLE QString lastExportPath() const { return m_lastExportPath; }
    // Names tried before an export gives up (a folder full of exports).
    static constexpr int kMaxExportNames = KeptFile::kMaxNames;
    // After an upload: rows sent but never echoed as sent ("NAME,VALUE"), and
    // rows of the file refused before sending (as written).
    Q_INVOKABLE QStringList notConfirmedParams() const { return m_notConfirmed; }
    Q_INVOKABLE QStringList skippedParams() const { return m_skipped; }
    // Rows of names the vehicle never reported, refused before sending (as
    // "NAME,VALUE" of the file); not among skippedParams().
    Q_INVOKABLE QStringList missingParams() const { return m_missing; }
    // Why each row the vehicle could not take was left unsent, one line per
    // row in the operator's words, naming the parameter: read-only, a value
    // outside what its type holds on this vehicle, a fraction for an integer
    // (writeRefusal's words). Such rows are among skippedParams() too.
    Q_INVOKABLE QStringList refusedReasons() const { return m_reasons; }
    // The rows the file itself got wrong (no number, a bad name): the part
    // of skippedParams() that refusedReasons() does not explain.
    Q_INVOKABLE QStringList unreadableRows() const { return m_unreadable; }
    // Rows the vehicle echoed; a row it already held is not sent and does
    // not count: an upload that changed nothing has none.
    Q_INVOKABLE int confirmedParamCount() const { return m_confirmed; }
    // The rows sent and echoed ("NAME,VALUE"), and the rows held for the
    // operator's answer, each in the words naming its effect; a held row
    // is asked about once, with the others, when the upload ends, and is
    // not among skippedParams().
    Q_INVOKABLE QStringList confirmedParams() const { return m_confirmedRows; }
    Q_INVOKABLE QStringList heldParams() const { return m_heldRows; }
    Q_INVOKABLE int uploadTotal() const { return m_uploadRows.size(); }
    // Read-only rows left out of the last import (named in refusedReasons()).
    int readOnlyDropped() const { return m_readOnlyDropped; }
    QList<ParamFileRow> uploadRows() const { return m_uploadRows; }

    int progress() const { return m_progress; }
    int paramStatus() const { return m_paramStatus; }
    bool uploading() const { return m_uploadTimer.isActive(); }
    void setTimings(const Timings &t) { m_timings = t; }
    Timings timings() const { return m_timings; }

    // Rows of the listing's snapshot whose value differs from the file row
    // (or that the snapshot lacks): what an upload must still confirm.
    static QStringList differingRows(const QList<ParamFileRow> &rows,
                                     const QList<valueFromDB> &snapshot);

signals:
    void paramStatusChanged();
    void progressChanged();
    void uploadingChanged();
    // The end of the vehicle's firmware backup and of its FRAM flash, the
    // same end the outcome line shows (a CommandSender::Outcome), with its
    // words and the vehicle's own words of a refusal. The pages wait for
    // these, not for a bound of their own.
    void firmwareBackupEnded(int outcome, QString words, QString answer);
    void framFlashEnded(int outcome, QString words, QString answer);
    // The backup's and the FRAM flash's request left for the vehicle (the
    // proof of who it is passed): only then did the job start.
    void firmwareBackupLeft();
    void framFlashLeft();

private:
    explicit AdvanceSetting(QObject *parent = nullptr);
    QString rowText(const valueFromDB &entry, double exact, bool fullListing) const;
    // m_paramList and m_paramExact from the tables.
    void takeSnapshot();
    void setStatus(int status);
    void setProgress(int progress);
    // Sends the row at m_uploadRow (another attempt when already sent);
    // false, with the row listed as skipped, when the write was refused.
    bool sendCurrentRow();
    // Sends the row at m_uploadRow or, past refused rows, the next one that
    // goes out; finishes when none is left.
    void sendFromCurrentRow();
    // Past the current row: sends the next or finishes.
    void advance();
    void finishUpload();
    // The upload's end said: its summary, after the answer to its held rows.
    void announceFinished();
    void onHeldAnswered(const QStringList &names, bool sent, const QStringList &words);
    // Starts or stops the step timer, telling the pages.
    void setUploading(bool on);

    static AdvanceSetting *s_instance;

    ReadDatabase m_db;
    QList<valueFromDB> m_paramList;
    QList<double> m_paramExact; // m_paramList's values as the tables hold them
    QStringList m_paramRows;
    QStringList m_searchRows;
    QString m_uasModelName;
    QString m_uasModelId;
    // The vehicle the backup's box was opened on.
    MySerialPort::VehicleMark m_backupBox;
    bool m_backupBoxOpen = false;

    ParamMetaData m_metaData;     // titles and descriptions only
    QString m_metaDataPath;
    QString m_metaDataType;       // the section looked for ("": none, not a copter)
    bool m_metaDataTried = false; // a document was read for m_metaDataType

    Timings m_timings;
    QTimer m_uploadTimer;
    QList<ParamFileRow> m_uploadRows;
    int m_uploadRow = 0;
    int m_sends = 0;        // sends of the current row so far
    bool m_echoed = false;  // the current row's echo came back
    bool m_echoHooked = false;
    int m_progress = 0;
    int m_paramStatus = Idle;
    int m_readOnlyDropped = 0;
    int m_confirmed = 0;
    QStringList m_notConfirmed;
    QStringList m_skipped;
    QString m_lastExportPath;
    QStringList m_confirmedRows;
    QStringList m_heldRows;
    QVector<ParamWrite::Value> m_heldValues;
    // The upload's rows as one set (WriteEffects::planRows): each row is
    // judged as the file may stand after the answer about its held rows,
    // Yes or No, so every row the question names is still unsent then.
    QVector<ParamWrite::Value> m_rowValues;
    QVector<bool> m_keptBack;
    WriteEffects::RowSet m_rowSet;
    // The upload's held rows are asked about: its summary waits for the answer.
    bool m_awaitingAnswer = false;
    QStringList m_missing;
    QStringList m_reasons;
    QStringList m_unreadable;
};
