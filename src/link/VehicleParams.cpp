#include "VehicleParams.h"

VehicleParams::VehicleParams(QObject *parent) : QObject(parent)
{
    // The timer repeats while the download awaits values.
    connect(&m_missingIndexTimer, &QTimer::timeout, this, &VehicleParams::readWaiting);
    connect(&m_unconfirmedWrites, &UnconfirmedParamWrites::expired, this, &VehicleParams::undoWrite);
}

void VehicleParams::valueHeard(const QString &name, double value, uint8_t type, int count, int index,
                               bool downloading)
{
    m_lastType = type;
    m_lastValue = value;
    m_heardFlag = 1;
    if (downloading)
        trackDownload(name, value, count, index);
    setValue(name, value);
    // The vehicle's word on the type, also for a name that a local write put
    // into the table first (with no type): writes carry this type.
    const int held = m_tables.indexOf(name);
    if (held >= 0) {
        m_tables.setTypeText(held, QString::number(type));
        m_reported.note(name, m_tables.valueText(held), type);
    }
    // The vehicle spoke of it: a write of the name waits no longer.
    m_unconfirmedWrites.remove(name);
    emit valueUpdated(name, float(value));
}

uint8_t VehicleParams::typeFor(const QString &name, uint8_t fallback) const
{
    const int index = m_tables.indexOf(name);
    if (index < 0)
        return fallback;
    bool ok = false;
    const uint type = m_tables.typeText(index).toUInt(&ok);
    return ok && type <= 0xFF ? uint8_t(type) : fallback;
}

void VehicleParams::resetDownload()
{
    m_download.forget();
    m_reads.forget();
    m_heardFlag = 0;
    m_missingIndexTimer.stop();
}

void VehicleParams::clearTables()
{
    m_tables.clear();
    m_reported.clear();
    m_unconfirmedWrites.clear();
}

void VehicleParams::vehicleEnded(const QString &droneId, bool wholeList)
{
    // No echo can come any more: the tables keep only what the vehicle said.
    m_unconfirmedWrites.expireAll();
    // Nothing of this vehicle is its word any more; what runs after the
    // close for it (the history at sign-out) reads the copy, with its id.
    if (!m_reported.isEmpty())
        m_reportAtClose = {droneId, m_reported, wholeList};
    m_reported.clear();
}

void VehicleParams::showWrite(const QString &name, double value)
{
    setValue(name, value);
    m_unconfirmedWrites.add(name, value);
    emit writeShown(name);
}

void VehicleParams::undoWrite(const QString &name)
{
    const int index = m_tables.indexOf(name);
    if (index >= 0) {
        const QString reported = m_reported.valueText(name);
        if (!reported.isNull())
            m_tables.setValueText(index, reported);
        else
            m_tables.remove(index);
    }
    emit writeUndone(name);
    // The vehicle may hold another value than it last said (it took the
    // write and the echo was lost): its answer comes as any PARAM_VALUE.
    emit readWanted(name, -1);
}

bool VehicleParams::isEchoOf(const QString &name, double sent, double reported) const
{
    const uint8_t type = typeFor(name, 0);
    float field = 0;
    return ParamValueCodec::encode(sent, type, encoding(), &field)
           && ParamValueCodec::decode(field, type, encoding()) == reported;
}

void VehicleParams::trackDownload(const QString &name, double value, int count, int index)
{
    if (index == 65535)
        return;
    m_missingIndexTimer.setInterval(m_missingIndexMs);
    m_missingIndexTimer.start();
    if (m_download.heard(index, count, m_tables.isEmpty())) {
        clearTables();
        m_reads.forget();
    }
    // A repeat changes nothing. A name that a local write (a page, the
    // vibration failsafe) put into the table before its own value arrived
    // still takes its place here: left waiting, the download would never end.
    const int held = m_tables.indexOf(name);
    if (held >= 0 && !m_download.awaits(index))
        return;
    if (held >= 0 && held != index)
        m_tables.remove(held);
    m_tables.insert(index, name, ParamTables::valueToText(value), QString::number(count),
                    QString::number(m_lastType));
    if (m_download.arrived(index, count)) {
        m_missingIndexTimer.stop();
        m_reads.forget();
        emit listArrived();
        // Whoever hears of the end reads the list as the vehicle's word: the
        // value that completed it is in the record of reported values too.
        m_reported.note(name, m_tables.valueText(index), m_lastType);
        emit downloadSucceeded();
        return;
    }
    // Each answer makes room for the next read.
    if (m_download.lastIndexSeen() || m_reads.reading())
        readWaiting();
}

void VehicleParams::readWaiting()
{
    // A read is lost with its answer after ten of the link's quiet spells.
    ParamReadWindow::Timings t = m_reads.timings();
    t.answerMs = 10 * m_missingIndexMs;
    m_reads.setTimings(t);
    if (!m_readClock.isValid())
        m_readClock.start();
    for (int index : m_reads.due(m_download, m_readClock.elapsed()))
        emit readWanted(QString(), index);
}
