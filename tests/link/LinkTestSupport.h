#pragma once

// Shared pieces of the link suites: a private working folder with the link
// mask and command offset taken from the environment, and an independent
// MAVLink framer to compare the station's frames with, byte for byte.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include "LinkConstants.h"
#include "SettingsHandler.h"

namespace linktest {

inline int envInt(const char *name)
{
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariableIntValue(name) : 0;
}

// A file's bytes; empty when it cannot be read.
inline QByteArray readFile(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline int wantedMask() { return envInt("SKYHOLD_TEST_LINK_MASK"); }
inline int wantedOffset() { return envInt("SKYHOLD_TEST_COMMAND_OFFSET"); }

// Moves into a fresh folder and writes the settings file the station reads at
// start-up; must run before anything touches the link.
inline bool enterWorkdir(QTemporaryDir &dir)
{
    QStandardPaths::setTestModeEnabled(true);
    if (!dir.isValid() || !QDir::setCurrent(dir.path()))
        return false;
    QJsonArray array;
    array.append(QJsonObject {{QStringLiteral("linkByteMask"), wantedMask()}});
    array.append(QJsonObject {{QStringLiteral("commandOffset"), wantedOffset()}});
    return SettingsHandler::writeSettingsArray(array);
}

// CRC-16/MCRF4XX, the MAVLink checksum.
inline uint16_t crcAccumulate(uint8_t b, uint16_t crc)
{
    uint8_t tmp = b ^ static_cast<uint8_t>(crc & 0xff);
    tmp ^= static_cast<uint8_t>(tmp << 4);
    return static_cast<uint16_t>((crc >> 8) ^ (tmp << 8) ^ (tmp << 3) ^ (tmp >> 4));
}

// One frame from its parts, as the protocol defines it.
inline QByteArray referenceFrame(bool v2, uint8_t seq, uint8_t sys, uint8_t comp, uint32_t msgId,
                                 QByteArray payload, uint8_t crcExtra)
{
    if (v2) {
        while (payload.size() > 1 && payload.endsWith('\0'))
            payload.chop(1);
    }
    QByteArray f;
    if (v2) {
        f.append(char(0xFD));
        f.append(char(payload.size()));
        f.append(char(0));
        f.append(char(0));
        f.append(char(seq));
        f.append(char(sys));
        f.append(char(comp));
        f.append(char(msgId & 0xff));
        f.append(char((msgId >> 8) & 0xff));
        f.append(char((msgId >> 16) & 0xff));
    } else {
        f.append(char(0xFE));
        f.append(char(payload.size()));
        f.append(char(seq));
        f.append(char(sys));
        f.append(char(comp));
        f.append(char(msgId & 0xff));
    }
    f.append(payload);
    uint16_t crc = 0xffff;
    for (int i = 1; i < f.size(); ++i)
        crc = crcAccumulate(static_cast<uint8_t>(f.at(i)), crc);
    crc = crcAccumulate(crcExtra, crc);
    f.append(char(crc & 0xff));
    f.append(char(crc >> 8));
    return f;
}

inline QByteArray masked(QByteArray bytes, int mask)
{
    for (char &c : bytes)
        c = static_cast<char>(c ^ static_cast<char>(mask));
    return bytes;
}

// Little-endian payload builder.
struct Payload
{
    QByteArray bytes;
    Payload &u8(int v) { bytes.append(char(v & 0xff)); return *this; }
    Payload &u16(int v) { u8(v); return u8(v >> 8); }
    Payload &u32(quint32 v) { u16(int(v & 0xffff)); return u16(int(v >> 16)); }
    Payload &f32(float f)
    {
        quint32 v;
        memcpy(&v, &f, 4);
        return u32(v);
    }
    Payload &text(const char *s, int width)
    {
        QByteArray t(s);
        t = t.left(width);
        t.append(QByteArray(width - t.size(), '\0'));
        bytes.append(t);
        return *this;
    }
    Payload &zeros(int n)
    {
        bytes.append(QByteArray(n, '\0'));
        return *this;
    }
};

// An autopilot's heartbeat, unmasked: the autopilot naming itself (by
// default an ArduPilot quadrotor; `type` a MAV_TYPE, `autopilot` a
// MAV_AUTOPILOT), before which nothing it says of its parameters is read.
inline QByteArray autopilotHeartbeat(uint8_t type = 2, uint8_t autopilot = 3)
{
    Payload p;
    p.u32(0).u8(type).u8(autopilot).u8(0x51).u8(3).u8(3);
    return referenceFrame(true, 0, 1, 1, 0, p.bytes, 50);
}

// The autopilot's PARAM_VALUE of one parameter (REAL32, outside any
// download), after its heartbeat (as autopilotHeartbeat), masked with the
// run's link mask: what the link's receive path (MySerialPort::readData)
// takes as the vehicle's word.
inline QByteArray vehicleParamValue(const QString &name, float value, uint8_t type = 2, uint8_t autopilot = 3)
{
    Payload p;
    p.f32(value).u16(1).u16(0xFFFF).text(name.toLatin1().constData(), 16).u8(9);
    return masked(autopilotHeartbeat(type, autopilot) + referenceFrame(true, 0, 1, 1, 22, p.bytes, 220),
                  LinkConstants::linkByteMask());
}

} // namespace linktest
