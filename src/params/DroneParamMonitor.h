#pragma once

#include <QAbstractListModel>
#include <QJsonArray>
#include <QString>
#include <QVector>

// One row of the parameter history: the last recorded change of a tracked
// parameter.
struct ParamChangeRecord
{
    QString paramId;
    QString paramName;
    QString currentVal;
    QString previousVal;
    QString dateTime;
};

// Per-drone history of the last value change of each tracked parameter, as
// the list model of the parameter-history page and as the drone's tracking
// file.
//
// The tracked set and its labels come from the embedded template
// templateResource(); the drone's history is read from
// "./TrackingFiles/<drone id>_DroneParam.json" (the cloud's copy) and written
// to "<drone id>_DroneParam.json" in the working folder (the copy the cloud
// exchange uploads). Both only for a drone id of the strict shape; with no
// such id nothing is read or written.
//
// The backing array holds every template entry (183, the repeated ids and
// the repeated entry included) in template order, each with its vehicle's
// texts; it is the history, and the rows are only a view of it (folded by
// display name after a load, or the page's search). A vehicle's history is
// read from its local copy when there is one (the newest), else from the
// cloud's; each template entry takes the file's entry of its id and display
// name. Texts are taken as they stand: so going back to a vehicle rewrites
// nothing, and a store changes only the entries whose value changed.
//
// Values are compared only once the vehicle's parameter download is complete,
// and only as the vehicle reported them (a write it has not confirmed is no
// change); a tracked parameter the vehicle does not report keeps its history.
// The rows belong to one vehicle (droneId()): a comparison for another
// vehicle first loads that vehicle's own history (or the empty template),
// and the store writes the rows' vehicle's file only. After the link closed
// the comparison reads the record of that moment (MySerialPort::
// reportAtClose), so the history at sign-out still has the vehicle's word.
// A value never recorded stays empty in the rows and the file.
// The page's rows (filterParamByName) are those of the tracked parameters the
// vehicle on the link reported: a name it never reported has no row.
//
class DroneParamMonitor : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles {
        ParamIdRole = Qt::DisplayRole,
        ParamNameRole = Qt::DecorationRole,
        ParamCurrentValRole = Qt::UserRole + 1,
        ParamPreviousValRole = Qt::UserRole + 2,
        ParamDateTimeRole = Qt::UserRole + 3,
    };

    static DroneParamMonitor *instance();
    ~DroneParamMonitor() override;

    static QString templateResource() { return QStringLiteral(":/localFiles/DroneParam.json"); }
    static QString timeFormat() { return QStringLiteral("yyyy-MM-dd HH:mm:ss"); }
    // A vehicle value as the history records it: single precision, two
    // digits after the point.
    static QString valueText(const QString &tableText);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void readStaticParamJson();
    Q_INVOKABLE void readDroneParamfromJson();
    Q_INVOKABLE void updateParamIntoList();
    // The update pass the station runs on its own (a parameter download
    // completed, the application quits): with nothing loaded yet, the rows
    // come first from the drone's tracking file, else from the template.
    void updateTrackingFile();
    Q_INVOKABLE void storeAllParamOnConnect();
    Q_INVOKABLE bool addparamData(const QString &id, const QString &name, const QString &current,
                                  const QString &previous, const QString &time);
    Q_INVOKABLE void clearListData();
    Q_INVOKABLE void filterParamByName(const QString &text);

    // For the suites and the benchmark.
    const QVector<ParamChangeRecord> &rows() const { return m_rows; }
    QJsonArray defaultParamArray() const { return m_defaultParamArray; }
    bool isFiltered() const { return m_filtered; }

    // The vehicle whose history the rows and the backing array are.
    QString droneId() const { return m_droneId; }

private:
    explicit DroneParamMonitor(QObject *parent = nullptr);
    void sortRows();
    // Rows from the backing array, one per display name: a later entry of a
    // name that already has a row gives that row its id, not a row of its own.
    void showFolded(bool sorted);
    static QString historyPathOf(const QString &id);
    // The file's entries laid on the template, one per template entry.
    static QJsonArray entriesOnTemplate(const QJsonArray &fileEntries);
    // Reads the vehicle's tracking file into the rows; false (nothing
    // changed) when it has none that can be read.
    bool loadHistoryOf(const QString &id);
    // Makes the rows the history of this vehicle, unless they already are.
    void followVehicle(const QString &id);

    static DroneParamMonitor *s_instance;
    QVector<ParamChangeRecord> m_rows;
    QJsonArray m_defaultParamArray;
    // The rows show a subset of the backing array (a search is active, or
    // names the vehicle did not report are left out).
    bool m_filtered = false;
    // The rows are the page's search (and its text), shown again after a
    // comparison.
    bool m_viewIsFilter = false;
    QString m_viewFilter;
    QString m_droneId;
};
