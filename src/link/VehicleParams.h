#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>

#include "ParamDownload.h"
#include "ParamReadWindow.h"
#include "ParamTables.h"
#include "ParamValueCodec.h"
#include "ReportedParamRecord.h"
#include "UnconfirmedParamWrites.h"

// The vehicle's parameters as the station holds them: the tables the pages
// read (index -> texts), the one record of what the vehicle itself reported,
// the writes whose echo is awaited, and where the download of its list
// stands with the reads of the values it still owes. It belongs to the
// vehicle model (Vehicle::params) and knows nothing of frames: a value
// arrives decoded by the link, and a read it wants leaves through
// readWanted(), which the link packs and sends. GUI thread.
class VehicleParams : public QObject
{
    Q_OBJECT
public:
    explicit VehicleParams(QObject *parent = nullptr);

    // How the vehicle packs its values (the vehicle model's word).
    void setEncodingSource(std::function<ParamValueCodec::Encoding()> source)
    {
        m_encoding = std::move(source);
    }
    ParamValueCodec::Encoding encoding() const { return m_encoding(); }

    const ParamTables &tables() const { return m_tables; }
    ParamDownload &download() { return m_download; }
    const ParamDownload &download() const { return m_download; }
    const ReportedParamRecord &reported() const { return m_reported; }
    const ClosedLinkReport &reportAtClose() const { return m_reportAtClose; }
    UnconfirmedParamWrites &unconfirmedWrites() { return m_unconfirmedWrites; }
    const UnconfirmedParamWrites &unconfirmedWrites() const { return m_unconfirmedWrites; }

    // A PARAM_VALUE of the autopilot, its name cleaned and its value decoded
    // by the link; `downloading` while a list request is being answered.
    void valueHeard(const QString &name, double value, uint8_t type, int count, int index,
                    bool downloading);
    // The last value heard (decoded), and whether any was since the flag was
    // last cleared.
    double lastValue() const { return m_lastValue; }
    int heardFlag() const { return m_heardFlag; }
    void setHeardFlag(int flag) { m_heardFlag = flag; }

    // See MySerialPort::updateParamValue, showParamWrite, endParamWriteWaits,
    // isEchoOf and paramTypeFor.
    void setValue(const QString &name, double value) { m_tables.setValue(name, value); }
    void showWrite(const QString &name, double value);
    void endWriteWaits(const QStringList &names) { m_unconfirmedWrites.expireNow(names); }
    bool isEchoOf(const QString &name, double sent, double reported) const;
    uint8_t typeFor(const QString &name, uint8_t fallback) const;

    void trackDownload(const QString &name, double value, int count, int index);
    // Reads the values the download still awaits, a window at a time.
    void readWaiting();
    void setMissingIndexIntervalMs(int ms) { m_missingIndexMs = qMax(1, ms); }
    // No more reads of missing values (the download was cut off).
    void stopReading() { m_missingIndexTimer.stop(); }

    // Nothing of an earlier download (the flag that a parameter arrived,
    // the indexes still waiting, a list request not yet answered) stands.
    void resetDownload();
    // The tables and the record empty; the waits concern entries that are gone.
    void clearTables();
    // The vehicle's link ended: no echo can come any more, the record is
    // kept as it stood with the vehicle's id, and the tables empty.
    void vehicleEnded(const QString &droneId, bool wholeList);

signals:
    // A read of one value (by name, or by index with an empty name).
    void readWanted(const QString &name, int index);
    void valueUpdated(QString name, float value);
    void writeShown(QString name);
    void writeUndone(QString name);
    // The last value of the list arrived: what follows the download runs
    // before the value is in the record, then downloadSucceeded().
    void listArrived();
    void downloadSucceeded();

private:
    void undoWrite(const QString &name);

    std::function<ParamValueCodec::Encoding()> m_encoding = [] { return ParamValueCodec::Encoding(); };
    ParamTables m_tables;
    ParamDownload m_download;
    // The vehicle's own value text of every name it reported on this link.
    ReportedParamRecord m_reported;
    ClosedLinkReport m_reportAtClose;
    UnconfirmedParamWrites m_unconfirmedWrites;
    // The values the download still awaits, read a window at a time.
    ParamReadWindow m_reads;
    QElapsedTimer m_readClock;
    QTimer m_missingIndexTimer;
    int m_missingIndexMs = 100;
    uint8_t m_lastType = 0;
    double m_lastValue = 0;
    int m_heardFlag = 0;
};
