#pragma once

#include <QString>
#include <QVector>

#include "ParamWrite.h"
#include "ReadDatabase.h"

// What the front and rear obstacle-sensor objects have in common: the
// autopilot's rangefinder n ("RNGFNDn_" parameters) with the proximity,
// avoidance and CAN parameters beside it, written through the shared
// parameter write. Each object keeps its own last choices, also where both
// write the same vehicle parameter (PRX1_TYPE, CAN_P1_DRIVER, ...), and its
// CAN bus under its own settings key.
class RangefinderWriter
{
public:
    // rangefinder: 2 or 3; types: the sensor list's codes (kNoCode for a hole);
    // canKey: the settings key of the sensor's CAN bus.
    RangefinderWriter(int rangefinder, QVector<int> types, QString canKey);

    void type(int index);
    void orient(int index);
    void rangefinderValue(const char *suffix, float value); // "RNGFNDn_" + suffix
    void value(const char *name, double value);
    void prx1Type(int index);
    void avoidEnable(int index);
    void avoidBehave(int index);
    void canDriver(int port, int index);   // port 1 or 2
    void canProtocol(int port, int index); // port 1 or 2
    void storeCanIndex(int index);
    int canIndex() const;

private:
    void choice(const QString &name, const QVector<int> &table, int index, ParamWrite::Choice *choice);

    QString m_prefix;
    QVector<int> m_types;
    QString m_canKey;
    ReadDatabase m_db;
    ParamWrite::Choice m_prx1Type;
    ParamWrite::Choice m_avoidEnable;
    ParamWrite::Choice m_avoidBehave;
    ParamWrite::Choice m_orient;
    ParamWrite::Choice m_type;
    ParamWrite::Choice m_canDriver[2];
    ParamWrite::Choice m_canProtocol[2];
};
