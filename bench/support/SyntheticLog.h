/*
 * Writes a synthetic DataFlash-style log to a file, up to a requested size, for benchmarks that
 * need a large real file to parse. synthesiseLog first builds a header in memory: one 89-byte FMT
 * record per type (the FMT type first), then UNIT, MULT and FMTU packets that give every field a
 * unit and a multiplier. It then loops over 2.5 ms ticks and appends a row for each type whose
 * period divides the tick. Rows are buffered and flushed to disk about once per MiB. fieldWidth is
 * shared by putFmt, which derives each type's declared length, and by Packet, which advances its
 * cursor, so the two always agree on where each field sits.
 */
#pragma once

// A DataFlash log shaped like a real flight, of any size: the usual fast and
// slow message types in their usual proportions, a running clock, values that
// move (sines of different periods with a little deterministic noise), GPS
// rows with a real week and milliseconds of week, unit and multiplier records
// for every type (so the parse ends clean), and a few mode changes, events
// and text messages. IMU runs at 400 Hz: about 100 MB hold a million rows of
// instance 0, so "IMU.I:0.GyrX [rad/s]" reaches a million points.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QVector>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace benchsupport {

struct SyntheticLog
{
    QString path;
    qint64 bytes = 0;
    qint64 ticks = 0;       // IMU rows
    QString fieldPath;      // the field with a point per tick
};

namespace detail {

// Byte width of one format code. Unknown codes give 0, so they add nothing to a record's length
// and Packet neither writes nor advances for them.
inline int fieldWidth(char c)
{
    switch (c) {
    case 'b': case 'B': case 'M': return 1;
    case 'h': case 'H': case 'c': case 'C': return 2;
    case 'i': case 'I': case 'e': case 'E': case 'L': case 'f': case 'n': return 4;
    case 'q': case 'Q': case 'd': return 8;
    case 'N': return 16;
    case 'Z': return 64;
    default: return 0;
    }
}

// units and multipliers hold one character per field, aligned with format by index; the tick loop
// reads units at each field index, so they must be at least as long as format.
struct Type
{
    int id;
    QByteArray name, format, labels, units, multipliers;
    // The tick loop takes the tick modulo this for every type from the fourth on, so only the
    // first three types may hold 0.
    int every; // ticks between rows; 0: only where the writer puts one
};

inline void putFmt(QByteArray &out, const Type &t)
{
    // 89 bytes is the layout FMT declares for itself ("BBnNZ" is 1+1+4+16+64 = 86 bytes, plus 3
    // header bytes). name goes at offset 5 (4 bytes), format at 9 (16 bytes) and labels at 25 (64
    // bytes); unused bytes stay zero, and each string must fit its slot.
    QByteArray record(89, '\0');
    record[0] = char(0xA3);
    record[1] = char(0x95);
    // 0x80 is 128, the id the FMT type is given when it describes itself below.
    record[2] = char(0x80);
    record[3] = char(t.id);
    // The length counts the 3 header bytes. For IMU, "QBffffffIIfBBHH" is 8+1+24+8+4+2+4 = 51
    // bytes, so its length is 54.
    int length = 3;
    for (char c : t.format)
        length += fieldWidth(c);
    record[4] = char(length);
    std::memcpy(record.data() + 5, t.name.constData(), size_t(t.name.size()));
    std::memcpy(record.data() + 9, t.format.constData(), size_t(t.format.size()));
    std::memcpy(record.data() + 25, t.labels.constData(), size_t(t.labels.size()));
    out += record;
}

// One packet, field by field.
class Packet
{
public:
    // length must be the type's length from its FMT record, and the widths of the fields put must
    // not add up to more than that. The buffer starts zeroed, so fields that are skipped read as
    // 0.
    Packet(int id, int length) : bytes(length, '\0')
    {
        bytes[0] = char(0xA3);
        bytes[1] = char(0x95);
        bytes[2] = char(id);
    }
    // Integer codes are rounded to nearest (100.6 becomes 101) and stored little-endian; 'f' and
    // 'd' copy the host's bytes. Text codes ('n', 'N', 'Z') write nothing here but still advance
    // the cursor.
    void put(char c, double v)
    {
        char *p = bytes.data() + at;
        switch (c) {
        case 'b': *p = char(qint8(std::lround(v))); break;
        case 'B': case 'M': *p = char(quint8(std::lround(v))); break;
        case 'h': case 'c': qToLittleEndian<qint16>(qint16(std::lround(v)), p); break;
        case 'H': case 'C': qToLittleEndian<quint16>(quint16(std::lround(v)), p); break;
        case 'i': case 'e': case 'L': qToLittleEndian<qint32>(qint32(std::llround(v)), p); break;
        case 'I': case 'E': qToLittleEndian<quint32>(quint32(std::llround(v)), p); break;
        case 'q': qToLittleEndian<qint64>(qint64(std::llround(v)), p); break;
        case 'Q': qToLittleEndian<quint64>(quint64(std::llround(v)), p); break;
        case 'f': { const float f = float(v); std::memcpy(p, &f, 4); break; }
        case 'd': std::memcpy(p, &v, 8); break;
        default: break;
        }
        at += fieldWidth(c);
    }
    // Copies at most the field's width and truncates longer text; shorter text keeps the zero
    // padding. For example, "ATC_RAT_RLL_P" takes 13 of the 16 bytes of an 'N' field.
    void putText(char c, const QByteArray &text)
    {
        std::memcpy(bytes.data() + at, text.constData(), size_t(std::min<int>(text.size(), fieldWidth(c))));
        at += fieldWidth(c);
    }
    QByteArray bytes;
    // Write cursor, starting just past the 3 header bytes.
    int at = 3;
};

} // namespace detail

// Writes the log to folder/name until it is about targetBytes long.
inline SyntheticLog synthesiseLog(const QString &folder, qint64 targetBytes,
                                  const QString &name = QStringLiteral("synthetic.bin"))
{
    using detail::Type;
    // The first three types, ids 1, 2 and 3, appear only in the header; their ids must match the
    // ids the UNIT, MULT and FMTU packets are built with.
    const QVector<Type> types = {
        {1, "UNIT", "QbZ", "TimeUS,Id,Label", "s--", "F--", 0},
        {2, "MULT", "Qbd", "TimeUS,Id,Mult", "s--", "F--", 0},
        {3, "FMTU", "QBNN", "TimeUS,FmtType,UnitIds,MultIds", "s---", "F---", 0},
        {60, "IMU", "QBffffffIIfBBHH", "TimeUS,I,GyrX,GyrY,GyrZ,AccX,AccY,AccZ,EG,EA,T,GH,AH,GHz,AHz",
         "s#EEEooo--O--zz", "F-000000-----00", 1},
        {61, "ATT", "QccccCCCCB", "TimeUS,DesRoll,Roll,DesPitch,Pitch,DesYaw,Yaw,ErrRP,ErrYaw,AEKF",
         "sddddhhdh-", "FBBBBBBBB-", 2},
        {62, "RATE", "Qfffffffffffff", "TimeUS,RDes,R,ROut,PDes,P,POut,YDes,Y,YOut,ADes,A,AOut,AOutSlew",
         "skk-kk-kk-oo--", "F?????????BB--", 8},
        {63, "XKF1", "QBccCfffffffccce", "TimeUS,C,Roll,Pitch,Yaw,VN,VE,VD,dPD,PN,PE,PD,GX,GY,GZ,OH",
         "s#ddhnnnnmmmkkkm", "F-BBB0000000BBBB", 8},
        {64, "RCOU", "QHHHHHHHHHHHHHH", "TimeUS,C1,C2,C3,C4,C5,C6,C7,C8,C9,C10,C11,C12,C13,C14",
         "sYYYYYYYYYYYYYY", "F--------------", 8},
        {65, "BARO", "QBffcfIffB", "TimeUS,I,Alt,Press,Temp,CRt,SMS,Offset,GndTemp,Health",
         "s#mPOnsmO-", "F-00B0C?0-", 8},
        {66, "GPS", "QBBIHBcLLeffffB", "TimeUS,I,Status,GMS,GWk,NSats,HDop,Lat,Lng,Alt,Spd,GCrs,VZ,Yaw,U",
         "s#-s-S-DUmnhnh-", "F--C--0GGB000--", 20},
        {67, "MSG", "QZ", "TimeUS,Message", "s-", "F-", 40000},
        {68, "PARM", "QNf", "TimeUS,Name,Value", "s--", "F--", 500},
        {69, "MODE", "QMBB", "TimeUS,Mode,ModeNum,Rsn", "s---", "F---", 100000},
        {70, "EV", "QB", "TimeUS,Id", "s-", "F-", 150000},
    };
    // Every unit character used in the types' unit strings, each with its label.
    const QVector<QPair<char, QByteArray>> units = {
        {'-', ""}, {'#', "instance"}, {'s', "s"}, {'E', "rad/s"}, {'o', "m/s/s"}, {'O', "degC"},
        {'z', "Hz"}, {'d', "deg"}, {'h', "degheading"}, {'k', "deg/s"}, {'n', "m/s"}, {'m', "m"},
        {'Y', "us"}, {'P', "Pa"}, {'S', "satellites"}, {'D', "deglatitude"}, {'U', "deglongitude"}};
    const QVector<QPair<char, double>> multipliers = {
        {'F', 1e-6}, {'0', 1.0}, {'B', 1e-2}, {'C', 1e-3}, {'G', 1e-7}, {'?', 1.0}};

    QByteArray head;
    // FMT's own record goes first, before the records it describes.
    detail::putFmt(head, {128, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns", "", "", 0});
    QVector<int> lengths;
    for (const Type &t : types) {
        detail::putFmt(head, t);
        // Reads back the length byte at offset 4 of the record just appended, so lengths[k]
        // belongs to types[k].
        lengths << uchar(head.at(head.size() - 89 + 4));
    }
    // Linear search by name; it gives 0 for an unknown name.
    auto lengthOf = [&](const QByteArray &typeName) {
        for (int k = 0; k < types.size(); ++k) {
            if (types.at(k).name == typeName)
                return lengths.at(k);
        }
        return 0;
    };
    for (const auto &u : units) {
        // Header rows carry TimeUS 0; the unit character is stored as its byte value.
        detail::Packet p(1, lengthOf("UNIT"));
        p.put('Q', 0);
        p.put('b', u.first);
        p.putText('Z', u.second);
        head += p.bytes;
    }
    for (const auto &m : multipliers) {
        detail::Packet p(2, lengthOf("MULT"));
        p.put('Q', 0);
        p.put('b', m.first);
        p.put('d', m.second);
        head += p.bytes;
    }
    // One FMTU row per type; putText cuts the unit and multiplier strings at 16 characters.
    for (const Type &t : types) {
        detail::Packet p(3, lengthOf("FMTU"));
        p.put('Q', 0);
        p.put('B', t.id);
        p.putText('N', t.units);
        p.putText('N', t.multipliers);
        head += p.bytes;
    }

    SyntheticLog log;
    log.path = QDir(folder).filePath(name);
    log.fieldPath = QStringLiteral("IMU.I:0.GyrX [rad/s]");
    QFile out(log.path);
    // An empty SyntheticLog (empty path, 0 bytes) signals that the file could not be opened.
    if (!out.open(QIODevice::WriteOnly))
        return SyntheticLog();
    out.write(head);
    qint64 written = head.size();

    // GPS week 2300, starting at 10:00:00 UTC of its Wednesday.
    const quint32 gpsStartMs = 3u * 86400000u + 36000000u + 18000u;
    // The clock starts at 1 s.
    const quint64 startUs = 1000000;
    // Fixed seed, so every run writes the same bytes.
    quint32 noise = 12345;
    QByteArray chunk;
    // Reserved at the flush threshold so the buffer does not reallocate between flushes.
    chunk.reserve(1 << 20);
    qint64 tick = 0;
    static const char *const modeTexts[] = {"Mode changed", "EKF3 IMU0 is using GPS", "Arming motors"};
    // Stops once written plus buffered bytes reach the target, so the file can pass the target by
    // up to one tick's rows. A header already at the target gives zero ticks.
    for (; written + chunk.size() < targetBytes; ++tick) {
        // 2500 µs per tick; tick 4 is at 1,010,000 µs.
        const quint64 timeUs = startUs + quint64(tick) * 2500; // 400 Hz
        const double t = double(timeUs) / 1e6;
        for (int k = 3; k < types.size(); ++k) {
            const Type &type = types.at(k);
            // A type is written on multiples of its period: ATT every 2 ticks (200 Hz), GPS every
            // 20 ticks (20 Hz).
            if (tick % type.every)
                continue;
            detail::Packet p(type.id, lengths.at(k));
            p.put('Q', double(timeUs));
            if (type.name == "MSG") {
                // Cycles through the three texts, one per MSG row.
                p.putText('Z', modeTexts[(tick / type.every) % 3]);
            } else if (type.name == "PARM") {
                p.putText('N', QByteArray("ATC_RAT_RLL_P"));
                p.put('f', 0.135);
            } else if (type.name == "MODE") {
                // Modes cycle through 0 to 6.
                const int mode = int((tick / type.every) % 7);
                p.put('M', mode);
                p.put('B', mode);
                p.put('B', 1);
            } else if (type.name == "EV") {
                p.put('B', 10 + (tick / type.every) % 20);
            } else if (type.name == "GPS") {
                // Milliseconds of week advance with the clock: after 400 ticks (1 s), ms is
                // gpsStartMs + 1000.
                const quint32 ms = gpsStartMs + quint32((timeUs - startUs) / 1000);
                const double wander = std::sin(t / 60.0);
                // 14 values, one for each field after TimeUS, in format order; Lat and Lng use
                // multiplier G (1e-7), so a wander of ±20000 is ±0.002 of a unit.
                const QVector<double> v = {0, 3, double(ms), 2300, 14, 70, 516415774 + wander * 20000,
                                           -25256618 + std::cos(t / 60.0) * 20000, 12000 + wander * 3000,
                                           8 + 4 * wander, std::fmod(t * 3, 360.0), 0.3 * wander, 0, 1};
                for (int f = 1; f < type.format.size(); ++f)
                    p.put(type.format.at(f), v.at(f - 1));
            } else {
                for (int f = 1; f < type.format.size(); ++f) {
                    const char c = type.format.at(f);
                    // Instance fields stay 0, so every row is instance 0, as fieldPath's "I:0"
                    // expects.
                    if (type.units.at(f) == '#') {
                        p.put(c, 0);
                        continue;
                    }
                    // Linear congruential step; jitter falls in [-0.5, 0.5).
                    noise = noise * 1664525u + 1013904223u;
                    const double jitter = double(noise >> 8) / double(1u << 24) - 0.5;
                    // Each field gets its own frequency (from f) and phase (from k), so fields
                    // differ. shape stays within about ±1.03.
                    const double shape = std::sin(t * (0.3 + 0.17 * f) + k) + 0.05 * jitter;
                    double v;
                    // Each range keeps rounded values inside their type: 'B' spans about 48 to
                    // 152, and 'c'/'h' about ±3075, which fits int16.
                    switch (c) {
                    case 'H': case 'C': v = 1500 + 400 * shape; break;
                    case 'B': case 'M': v = 100 + 50 * shape; break;
                    case 'I': case 'E': v = 1000000 + 100000 * shape; break;
                    case 'c': case 'h': case 'i': case 'e': v = 3000 * shape; break;
                    default: v = 2.5 * shape; break;
                    }
                    p.put(c, v);
                }
            }
            chunk += p.bytes;
        }
        // Flush once the buffer passes 1 MiB less 1 KiB.
        if (chunk.size() > (1 << 20) - 1024) {
            written += out.write(chunk);
            chunk.clear();
        }
    }
    written += out.write(chunk);
    log.bytes = written;
    // IMU has a period of 1, so the tick count is its row count.
    log.ticks = tick;
    return log;
}

} // namespace benchsupport
