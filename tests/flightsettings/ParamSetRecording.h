#pragma once

// What the settings suites read back from the simulated vehicle: the
// PARAM_SETs it received (name, value, type byte) in order, and the
// station's table value of a parameter; and the linked vehicle they start
// from.

#include <QList>
#include <QTemporaryDir>
#include <QString>
#include <QTest>

#include <cstring>
#include <limits>

#include "ChannelTestSupport.h"
#include "ParamFollowUp.h"
#include "ReadDatabase.h"
#include "Wiring.h"

namespace paramsets {

// The station in the working folder `dir` with its subsystems' hooks, linked
// to a simulated vehicle holding `params`, its parameters downloaded. Null
// when any step fails.
inline SimVehicle *linkedVehicle(QObject *owner, QTemporaryDir &dir, const QList<SimVehicle::Param> &params)
{
    if (!linktest::enterWorkdir(dir))
        return nullptr;
    installSubsystemHooks();
    SimVehicle *sim = channeltest::makeVehicle(owner, params);
    return sim && channeltest::openAndDownload() ? sim : nullptr;
}

struct Sent
{
    QString name;
    float value;
    int type;
    bool operator==(const Sent &o) const
    {
        // Bit for bit: 0.1 must be the float 0.1, and no NaN may pass.
        return name == o.name && std::memcmp(&value, &o.value, sizeof value) == 0 && type == o.type;
    }
};

inline char *toString(const Sent &s)
{
    return QTest::toString(
        QStringLiteral("%1=%2 (type %3)").arg(s.name).arg(double(s.value), 0, 'g', 9).arg(s.type));
}

// Everything the station wrote before has reached the vehicle; then
// nothing recorded.
inline void startRecording(SimVehicle *sim)
{
    channeltest::settle(sim);
    sim->clearReceived();
}

// The PARAM_SETs received since startRecording, once everything the station
// wrote has arrived: a write that waits for the vehicle's confirmation of
// another (the clear of a radio option's old channel) included.
inline QList<Sent> recorded(SimVehicle *sim)
{
    if (!QTest::qWaitFor([] { return ParamFollowUp::waiting() == 0; }, channeltest::kWait))
        qWarning("A radio option move still waits for the vehicle.");
    channeltest::settle(sim);
    QList<Sent> sets;
    for (const SimVehicle::Received &r : sim->receivedOf(MAVLINK_MSG_ID_PARAM_SET)) {
        mavlink_param_set_t p;
        mavlink_msg_param_set_decode(&r.msg, &p);
        sets.append({QString::fromLatin1(p.param_id, int(strnlen(p.param_id, 16))), p.param_value,
                     int(p.param_type)});
    }
    return sets;
}

// The rows of a file's upload as they left: a row sent again right after
// itself (its echo came after the upload's step, as on a loaded machine)
// counted once. Only the uploader sends a row again; a page's write leaves
// once, and is compared with recorded() itself.
inline QList<Sent> uploadedRows(const QList<Sent> &sets)
{
    QList<Sent> rows;
    for (const Sent &s : sets)
        if (rows.isEmpty() || !(rows.last() == s))
            rows.append(s);
    return rows;
}

// Whether the tables hold the parameter.
inline bool inTables(const QString &name)
{
    ReadDatabase db;
    db.readFromDatabase(name);
    return db.getParamId() == name;
}

// The tables' value; NaN when they lack the parameter.
inline float tableValue(const QString &name)
{
    ReadDatabase db;
    db.readFromDatabase(name);
    return db.getParamId() == name ? db.getParamValue() : std::numeric_limits<float>::quiet_NaN();
}

} // namespace paramsets
