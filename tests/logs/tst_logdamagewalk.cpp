// The damage walk: logs written by DataFlashWriter and the real logs of
// ../shared/testdata (skipped without them), each damaged at known places
// (bad time stamps, flipped bytes, reboots, many boots, no banner), read by
// each of the station's readers (the parser into the window's store, the
// analysis window, dflog-stats and log-analysis). The expectation is built
// from the undamaged log and the places changed: every record whose own
// header is whole is a row of its type; a bad stamp costs its own row's time
// only; nothing is drawn outside the log's own span; every loss is said with
// its cause, and every boot is a part of its own.

#include "BinLogParser.h"
#include "LogWindowSupport.h"
#include "LogdataStorage.h"
#include "ParsedLog.h"
#include "VehicleModes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace logwindow;

namespace {

using Parsed = logtest::ParsedLog;

Parsed parse(const QByteArray &bytes, bool countedOnly = false)
{
    return logtest::parseLog(bytes, countedOnly);
}

const QStringList kDescriptionTypes{"FMT", "FMTU", "UNIT", "MULT"};

QMap<QString, int> rowsPerType(const LogdataStorage &store)
{
    QMap<QString, int> counts;
    for (const auto &f : store.messageFormats()) {
        const int n = store.typeRowCount(f.name);
        if (n > 0 && !kDescriptionTypes.contains(f.name))
            counts.insert(f.name, n);
    }
    return counts;
}

// One record of an undamaged log, found by walking it as its FMT records say.
struct Record
{
    int at = 0;
    int length = 0;
    QString type;
    int clockAt = -1; // offset of the clock field in the record
    int clockWidth = 0;
};

QVector<Record> walk(const QByteArray &log)
{
    struct Format
    {
        QString name;
        int length = 0;
        int clockAt = -1;
        int clockWidth = 0;
    };
    QHash<int, Format> formats;
    QVector<Record> records;
    const auto *d = reinterpret_cast<const uchar *>(log.constData());
    int at = 0;
    while (at + 3 <= log.size()) {
        if (d[at] != 0xA3 || d[at + 1] != 0x95) {
            ++at;
            continue;
        }
        const int type = d[at + 2];
        if (type == 128) {
            if (at + 89 > log.size())
                break;
            Format f;
            f.length = d[at + 4];
            f.name = QString::fromLatin1(log.mid(at + 5, 4)).remove(QChar(0));
            const QByteArray format = log.mid(at + 9, 16).replace('\0', "");
            const QList<QByteArray> labels = log.mid(at + 25, 64).replace('\0', "").split(',');
            int offset = 3;
            for (int i = 0; i < format.size() && i < labels.size(); ++i) {
                const int width = DataFlashWriter::fieldSize(format.at(i));
                // An old GPS record's TimeMS is the receiver's time of week, not the log's clock.
                if ((labels.at(i) == "TimeUS" || (labels.at(i) == "TimeMS" && f.name != "GPS")) && f.clockAt < 0) {
                    f.clockAt = offset;
                    f.clockWidth = width;
                }
                offset += width;
            }
            formats.insert(d[at + 3], f);
            records.append(Record{at, 89, QStringLiteral("FMT"), -1, 0});
            at += 89;
            continue;
        }
        const auto f = formats.constFind(type);
        if (f == formats.constEnd() || f->length < 3 || at + f->length > log.size()) {
            ++at;
            continue;
        }
        records.append(Record{at, f->length, f->name, f->clockAt, f->clockWidth});
        at += f->length;
    }
    return records;
}

// The expectation of one damaged log.
struct Case
{
    QByteArray bytes;
    QMap<QString, int> rows;      // per type
    QMap<QString, int> untimed;   // rows per type whose time must leave the plot
    QMap<QString, int> stampsHit; // rows per type whose stamp a flipped byte changed
    int total = 0;                // rows of the undamaged log
    int boots = 1;
    double start = 0.0;           // the log's own span on the time axis
    double end = 0.0;
    QStringList words;            // in the report, each with its cause
    // Without its banner and VER rows the log's kind is read from names only
    // one kind has: this kind, or none (mode numbers), never another kind.
    int bannerKind = -1;          // the vehicle type the banner gave; -1: not checked
};

// The records of `type` in file order.
QVector<Record> recordsOf(const QVector<Record> &records, const QString &type)
{
    QVector<Record> out;
    for (const Record &r : records) {
        if (r.type == type)
            out.append(r);
    }
    return out;
}

// The top byte of each stamp turned over (the first `count` rows from `first`).
// Every damaged stamp lands by the same amount far from the clock, so the
// damaged rows agree with each other.
bool corruptStamps(Case &c, const QVector<Record> &records, const QString &type, int first, int count)
{
    const QVector<Record> rows = recordsOf(records, type);
    // From row 300, or a third into a shorter log.
    first = std::min(first, rows.size() / 3);
    if (rows.size() < first + count + 50 || rows.first().clockAt < 0)
        return false;
    for (int i = first; i < first + count; ++i) {
        const Record &r = rows.at(i);
        // The fifth byte of a 64-bit stamp (hours), the top one of a 32-bit one (days).
        const int byte = r.clockWidth == 8 ? 4 : r.clockWidth - 1;
        c.bytes[r.at + r.clockAt + byte] = char(c.bytes.at(r.at + r.clockAt + byte) ^ 0xFF);
    }
    c.untimed.insert(type, count);
    c.words << QStringLiteral("%1 rows whose time stamp disagrees with the rows around it").arg(count)
            << QStringLiteral("%1 %2").arg(type).arg(count);
    return true;
}

// Bytes flipped at random inside data records (the format records stay
// whole); a record whose header is hit is no longer a record of its type.
void flipBytes(Case &c, const QVector<Record> &records, double fraction, quint32 seed)
{
    QVector<const Record *> data;
    qint64 dataBytes = 0;
    for (const Record &r : records) {
        if (!kDescriptionTypes.contains(r.type)) {
            data.append(&r);
            dataBytes += r.length;
        }
    }
    QRandomGenerator rng(seed);
    const int flips = std::max(1, int(std::llround(double(dataBytes) * fraction)));
    QSet<int> hitHeaders;
    const QMap<QString, int> before = c.rows;
    for (int i = 0; i < flips; ++i) {
        const Record *r = data.at(int(rng.bounded(data.size())));
        const int offset = int(rng.bounded(r->length));
        c.bytes[r->at + offset] = char(c.bytes.at(r->at + offset) ^ (1 << rng.bounded(8)));
        if (offset >= r->clockAt && offset < r->clockAt + r->clockWidth)
            ++c.stampsHit[r->type];
        if (offset < 3 && !hitHeaders.contains(r->at)) {
            hitHeaders.insert(r->at);
            if (c.rows.contains(r->type))
                --c.rows[r->type];
        }
    }
    // Records gone are said as bytes skipped; a body hit alone may cost nothing.
    if (c.rows != before)
        c.words << QStringLiteral("bytes could not be read as records");
}

// A flight as a multirotor logs it at its own rates from one clock, with its
// banner, modes and events; `boot` rows from `startSeconds` on.
QByteArray writerFlight(bool banner, double startSeconds, int steps, bool formats = true)
{
    DataFlashWriter w;
    if (formats) {
        w.fmt(128, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
        w.fmt(35, "ATT", "QccccCC", "TimeUS,DesRoll,Roll,DesPitch,Pitch,DesYaw,Yaw");
        w.fmt(36, "AHR2", "QccCfLL", "TimeUS,Roll,Pitch,Yaw,Alt,Lat,Lng");
        w.fmt(37, "EKF1", "QccCfffffffccf", "TimeUS,Roll,Pitch,Yaw,VN,VE,VD,dPD,PN,PE,PD,GX,GY,GZ");
        w.fmt(38, "RATE", "Qffffffffffff", "TimeUS,RDes,R,ROut,PDes,P,POut,YDes,Y,YOut,ADes,A,AOut");
        w.fmt(39, "RCIN", "QHHHHHHHHHHHHHH", "TimeUS,C1,C2,C3,C4,C5,C6,C7,C8,C9,C10,C11,C12,C13,C14");
        w.fmt(41, "MODE", "QMBB", "TimeUS,Mode,ModeNum,Rsn");
        w.fmt(43, "EV", "QB", "TimeUS,Id");
        w.fmt(44, "MSG", "QZ", "TimeUS,Message");
    }
    const quint64 t0 = quint64(std::llround(startSeconds * 1e6));
    if (banner)
        w.data(44, "QZ", {t0, QByteArray("ArduCopter V4.5.1 (abcdef12)")});
    for (int i = 0; i < steps; ++i) {
        const quint64 t = t0 + 1000 + quint64(i) * 20000; // 50 Hz
        w.data(35, "QccccCC", {t, i % 300, (i * 7) % 18000 - 9000, -i % 100, 3, 4, 5});
        w.data(38, "Qffffffffffff", {t + 100, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        if (i % 2 == 0)
            w.data(36, "QccCfLL", {t + 200, i % 100, -i % 100, 100, 12.5, 516400000, -25300000});
        if (i % 5 == 0)
            w.data(37, "QccCfffffffccf", {t + 300, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
        if (i % 10 == 0)
            w.data(39, "QHHHHHHHHHHHHHH", {t + 400, 1500, 1500, 1000, 1500, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        if (i == 10)
            w.data(43, "QB", {t + 500, 10}); // armed
        if (i == steps / 3)
            w.data(41, "QMBB", {t + 600, 5, 5, 1});
        if (i == steps - 5)
            w.data(43, "QB", {t + 500, 11}); // disarmed
    }
    return w.bytes;
}

// The log without the records that name its firmware: the banner among its
// text messages and its VER rows, as a logger that lost or never wrote them.
// The rows taken out leave the expectation too.
QByteArray withoutBanner(const QByteArray &log, const QVector<Record> &records, Case &c)
{
    static const QRegularExpression banner(
        QStringLiteral("(ArduCopter|ArduPlane|ArduRover|APMrover2|ArduSub)\\s+V?\\d"));
    QByteArray out;
    for (const Record &r : records) {
        const QByteArray bytes = log.mid(r.at, r.length);
        const bool names = r.type == QLatin1String("VER")
                           || (r.type == QLatin1String("MSG")
                               && banner.match(QString::fromLatin1(QByteArray(bytes).replace('\0', ' '))).hasMatch());
        if (!names) {
            out += bytes;
            continue;
        }
        if (--c.rows[r.type] == 0)
            c.rows.remove(r.type);
        --c.total;
    }
    // What follows the last whole record (a cut one) stays as it was.
    if (!records.isEmpty())
        out += log.mid(records.last().at + records.last().length);
    return out;
}

// The log without its format records: what a reboot logs when the logger
// does not write the formats again.
QByteArray withoutFormats(const QByteArray &log, const QVector<Record> &records)
{
    QByteArray out;
    for (const Record &r : records) {
        if (r.type != QLatin1String("FMT"))
            out += log.mid(r.at, r.length);
    }
    return out;
}

QByteArray realLog(const QString &name)
{
    QFile f(testdata(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QStringList kRealLogs{"plane-4.2.3.bin", "sub-4.1.0.bin", "copter-3.1.3-oldformat.bin",
                            "copter-4.6.2-truncated.bin"};

const QStringList kDamages{"1 corrupt stamp", "2 agreeing corrupt stamps", "run of 50", "0.01 % flipped",
                           "0.1 % flipped",   "1 % flipped",               "reboot, formats again",
                           "reboot, no formats", "many boots",            "no banner",
                           "format records damaged"};

// Byte offset of the format record that describes `name` among the walked records, or -1.
int formatRecordOf(const QByteArray &log, const QVector<Record> &records, const QString &name)
{
    for (const Record &r : records) {
        if (r.type == QLatin1String("FMT") && QString::fromLatin1(log.mid(r.at + 5, 4)).remove(QChar(0)) == name)
            return r.at;
    }
    return -1;
}

// The damaged log and what each reader must make of it; false when the log
// cannot take this damage (too few rows of the damaged type).
bool buildCase(const QString &log, const QString &damage, Case &c)
{
    const bool writer = log == QLatin1String("writer");
    QByteArray whole = writer ? writerFlight(damage != QLatin1String("no banner"), 40.0, 3000) : realLog(log);
    if (whole.isEmpty())
        return false;
    const Parsed base = parse(whole);
    const QVector<Record> records = walk(whole);
    c.bytes = whole;
    c.rows = rowsPerType(*base.store);
    for (int n : qAsConst(c.rows))
        c.total += n;
    c.start = base.store->startSeconds();
    c.end = base.store->endSeconds();
    // What the undamaged log loses already (a cut last record) is not this damage's.
    if (damage == QLatin1String("1 corrupt stamp"))
        return corruptStamps(c, records, QStringLiteral("ATT"), 300, 1);
    if (damage == QLatin1String("2 agreeing corrupt stamps"))
        return corruptStamps(c, records, QStringLiteral("ATT"), 300, 2);
    if (damage == QLatin1String("run of 50"))
        return corruptStamps(c, records, QStringLiteral("ATT"), 300, 50);
    if (damage.endsWith(QLatin1String("flipped"))) {
        const double percent = damage.section(QLatin1Char(' '), 0, 0).toDouble();
        flipBytes(c, records, percent / 100.0, 7);
        return true;
    }
    if (damage == QLatin1String("format records damaged")) {
        // One byte in each of two format records, as a card that flips bytes
        // leaves them: the length of the busiest type after ATT becomes 0
        // (no record has it: the type is lost, and said with its rows), and
        // the first comma of ATT's field names another byte (its rows are
        // read all the same, and the words say its names were damaged).
        QString busiest;
        for (auto it = c.rows.constBegin(); it != c.rows.constEnd(); ++it) {
            if (it.key() != QLatin1String("ATT") && (busiest.isEmpty() || it.value() > c.rows.value(busiest)))
                busiest = it.key();
        }
        const int lying = formatRecordOf(whole, records, busiest);
        const int att = formatRecordOf(whole, records, QStringLiteral("ATT"));
        const int comma = att < 0 ? -1 : whole.indexOf(',', att + 25);
        if (lying < 0 || comma < 0 || comma >= att + 89)
            return false;
        c.bytes[lying + 4] = char(0);
        c.bytes[comma] = char(0xD3);
        c.words << QStringLiteral("%1: not read, %2 rows left out (its format record gives each row 0 bytes")
                       .arg(busiest, QLocale(QLocale::English).toString(c.rows.value(busiest)))
                << QStringLiteral("ATT: its format record's field names hold a damaged byte");
        c.rows.remove(busiest);
        return true;
    }
    if (damage == QLatin1String("no banner")) {
        c.bannerKind = writer ? VehicleModes::mavTypeOf(VehicleModes::Kind::Copter) : base.status.vehicleType();
        if (writer)
            return true; // written without its banner row
        const int before = c.total;
        c.bytes = withoutBanner(whole, records, c);
        // A real log that names no firmware is that log already.
        return c.total < before;
    }
    // A boot is told from rows written late by its clock going back more
    // than a second: a log shorter than that cannot show a reboot without
    // the header written again.
    if (damage == QLatin1String("reboot, no formats") && c.end - c.start < 2.0)
        return false;
    // A boot's log ends at its last whole record: a cut one would take the
    // next boot's first bytes as its own.
    if (!records.isEmpty())
        whole = whole.left(records.last().at + records.last().length);
    int copies = 2;
    QByteArray next = whole;
    if (damage == QLatin1String("reboot, no formats"))
        next = withoutFormats(whole, records);
    if (damage == QLatin1String("many boots")) {
        copies = writer ? 340 : 3;
        if (writer) {
            whole = writerFlight(true, 2.0, 200);
            next = whole;
            c.rows = rowsPerType(*parse(whole).store);
        }
    }
    c.bytes = whole;
    for (int i = 1; i < copies; ++i)
        c.bytes += next;
    for (auto it = c.rows.begin(); it != c.rows.end(); ++it)
        it.value() *= copies;
    c.boots = copies;
    c.words << QStringLiteral("%1 boots in this log").arg(copies);
    // Each boot follows the one before on the axis: the span is the log's own.
    const Parsed joined = parse(c.bytes);
    c.start = joined.store->startSeconds();
    c.end = joined.store->endSeconds();
    return true;
}

// Rows per type within 1 % of the expectation. A damaged type byte that
// names another type of the same length makes a record of that type, which
// no reader can tell from its own: a few such rows (one in 5,000 of the log's
// rows) are allowed to any type.
QString compareRows(const QMap<QString, int> &got, const QMap<QString, int> &expected, int total)
{
    const int stray = 1 + total / 5000;
    QStringList off;
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        const int n = got.value(it.key());
        if (std::abs(n - it.value()) > std::max(stray, it.value() / 100))
            off << QStringLiteral("%1 %2 (expected %3)").arg(it.key()).arg(n).arg(it.value());
    }
    for (auto it = got.constBegin(); it != got.constEnd(); ++it) {
        if (!expected.contains(it.key()) && it.value() > stray)
            off << QStringLiteral("%1 %2 (expected none)").arg(it.key()).arg(it.value());
    }
    return off.join(QStringLiteral(", "));
}

// Every point of every type on the time axis, within [start, end]: a stamp
// damaged in its low bits may stand up to the clock's lag (a second) beyond
// the log's first or last row, never further.
QString plottedOutside(const LogdataStorage &store, double start, double end, QMap<QString, int> *plotted)
{
    const double slack = 1.0;
    for (const auto &f : store.messageFormats()) {
        if (kDescriptionTypes.contains(f.name) || store.typeRowCount(f.name) == 0)
            continue;
        QString numeric;
        for (int i = 0; i < f.format.size() && i < f.labels.size(); ++i) {
            if (QByteArray("bBhHiIfdqQcCeELM").contains(f.format.at(i).toLatin1()) && i != f.timeFieldIndex) {
                numeric = f.labels.at(i);
                break;
            }
        }
        if (numeric.isEmpty())
            continue;
        QVector<double> x, y;
        if (!store.fetchPlotSeries(f.name + QLatin1Char('.') + numeric, true, x, y))
            continue;
        if (plotted)
            plotted->insert(f.name, x.size());
        for (double t : qAsConst(x)) {
            if (t < start - slack || t > end + slack)
                return QStringLiteral("%1 drawn at %2 s, the log spans %3 .. %4 s").arg(f.name).arg(t, 0, 'f', 3)
                    .arg(start, 0, 'f', 3).arg(end, 0, 'f', 3);
        }
    }
    return QString();
}

QString said(const QStringList &words, const QString &text)
{
    QStringList missing;
    for (const QString &w : words) {
        if (!text.contains(w))
            missing << w;
    }
    return missing.isEmpty() ? QString() : QStringLiteral("not said: ") + missing.join(QStringLiteral(" | "))
                                               + QStringLiteral("\nsaid:\n") + text;
}

// Format records damaged as a firmware change or a flipped byte leaves them,
// in a copy of the log. "a type byte lends a later id": the type byte of a
// format record takes the id of a type whose own format record comes later
// in the log (a flipped bit turned a battery cell record into IMU batch
// rows' id). "format bytes flipped": one bit turned over in the type, length,
// name or field characters of five format records. "field names flipped":
// one bit turned over in the field names of every format record. "redefined
// in a second boot": the log again after itself, the type with the most rows
// laid out anew (its last field gone, as firmware that changed a record) in
// the second copy. False when the log has no such place.
bool damageFormats(const QByteArray &log, const QString &damage, QByteArray &out)
{
    const QVector<Record> records = walk(log);
    QVector<Record> formats;
    for (const Record &r : records) {
        if (r.type == QLatin1String("FMT"))
            formats.append(r);
    }
    if (formats.size() < 3)
        return false;
    out = log;
    if (damage == QLatin1String("a type byte lends a later id")) {
        // The format record just before the last one takes the last one's id.
        const Record &lender = formats.at(formats.size() - 1);
        const Record &taker = formats.at(formats.size() - 2);
        out[taker.at + 3] = log.at(lender.at + 3);
        return true;
    }
    if (damage == QLatin1String("field names flipped")) {
        // One bit of one byte of each record's field names (of every type
        // but the format record's own), as a card that flips bytes leaves
        // them: a comma turned into another byte merges two names.
        QRandomGenerator rng(7);
        for (int i = 1; i < formats.size(); ++i) {
            const int names = out.mid(formats.at(i).at + 25, 64).indexOf('\0');
            const int length = names < 0 ? 64 : names;
            if (length == 0)
                continue;
            const int at = formats.at(i).at + 25 + int(rng.bounded(length));
            out[at] = char(out.at(at) ^ (1 << rng.bounded(8)));
        }
        return true;
    }
    if (damage == QLatin1String("format bytes flipped")) {
        QRandomGenerator rng(11);
        for (int i = 0; i < 5; ++i) {
            const Record &f = formats.at(1 + int(rng.bounded(formats.size() - 1))); // not FMT's own
            const int at = f.at + 3 + int(rng.bounded(22));
            out[at] = char(out.at(at) ^ (1 << rng.bounded(8)));
        }
        return true;
    }
    // The type with the most rows, whose last field is not its clock.
    QMap<QString, int> counts;
    for (const Record &r : records)
        ++counts[r.type];
    QString busiest;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        if (!kDescriptionTypes.contains(it.key()) && (busiest.isEmpty() || it.value() > counts.value(busiest)))
            busiest = it.key();
    }
    const Record *format = nullptr;
    for (const Record &f : formats) {
        if (QString::fromLatin1(log.mid(f.at + 5, 4)).remove(QChar(0)) == busiest)
            format = &f;
    }
    if (!format)
        return false;
    const QByteArray fields = log.mid(format->at + 9, 16).replace('\0', "");
    QByteArray labels = log.mid(format->at + 25, 64).replace('\0', "");
    const int cut = DataFlashWriter::fieldSize(fields.back());
    const int length = uchar(log.at(format->at + 4));
    if (fields.size() < 3 || cut == 0 || labels.count(',') != fields.size() - 1)
        return false;
    QByteArray second;
    for (const Record &r : records) {
        QByteArray bytes = log.mid(r.at, r.length);
        if (r.at == format->at) {
            bytes[4] = char(length - cut);
            bytes.replace(9, 16, fields.left(fields.size() - 1).leftJustified(16, '\0'));
            bytes.replace(25, 64, labels.left(labels.lastIndexOf(',')).leftJustified(64, '\0'));
        } else if (r.type == busiest) {
            bytes.chop(cut);
        }
        second += bytes;
    }
    if (!records.isEmpty())
        out = log.left(records.last().at + records.last().length);
    out += second;
    return true;
}

// A type name with each byte that no name holds (a flipped bit: beyond
// ASCII, a control character, a space or a comma) as '?': the readers show
// such a byte each their own way.
QMap<QString, int> asciiNames(const QMap<QString, int> &counts)
{
    QMap<QString, int> out;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        QString name = it.key();
        for (QChar &c : name) {
            if (c.unicode() <= 0x20 || c.unicode() >= 0x7F || c == QLatin1Char(','))
                c = QLatin1Char('?');
        }
        out[name] += it.value();
    }
    return out;
}

// Rows per type as tests/logs/dfreader.py (an independent reader) reads the
// file, description records left out; empty when it could not run.
QMap<QString, int> referenceRows(const QString &path, QString &error)
{
    QProcess reader;
    reader.start(QStringLiteral("python3"),
                 {QStringLiteral(SKYHOLD_SOURCE_DIR "/tests/logs/dfreader.py"), path, QStringLiteral("--counts")});
    QMap<QString, int> counts;
    if (!reader.waitForFinished(120000) || reader.exitCode() != 0) {
        error = QString::fromUtf8(reader.readAllStandardError());
        return counts;
    }
    const QJsonObject all = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
        if (!kDescriptionTypes.contains(it.key()))
            counts.insert(it.key(), it.value().toInt());
    }
    return asciiNames(counts);
}

} // namespace

class TestLogDamageWalk : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void walk_data();
    void walk();
    void formatsAsTheReferenceReader_data();
    void formatsAsTheReferenceReader();

private:
    QTemporaryDir dir;
};

void TestLogDamageWalk::initTestCase()
{
    installQuietHandler();
    QVERIFY(dir.isValid());
}

void TestLogDamageWalk::walk_data()
{
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("reader");
    for (const QString &log : QStringList{"writer"} + kRealLogs) {
        for (const QString &damage : kDamages) {
            for (const char *reader : {"parser", "window", "dflog-stats", "log-analysis"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3").arg(log, damage, QLatin1String(reader))))
                    << log << damage << QString::fromLatin1(reader);
        }
    }
}

void TestLogDamageWalk::walk()
{
    QFETCH(QString, log);
    QFETCH(QString, damage);
    QFETCH(QString, reader);
    if (log != QLatin1String("writer") && !QFile::exists(testdata(log)))
        QSKIP("real logs not present (../shared/testdata/dataflash)");
    Case c;
    if (!buildCase(log, damage, c))
        QSKIP("this log cannot take this damage (too few rows of the damaged type, too short a log)");
    const QString path = writeLog(dir, QStringLiteral("damaged.bin"), c.bytes);
    QVERIFY(!path.isEmpty());

    if (reader == QLatin1String("parser") || reader == QLatin1String("window")) {
        QSharedPointer<LogdataStorage> store;
        LogDataStatus status;
        double shift = 0.0; // the window's clock time of day
        QString boxes;
        std::unique_ptr<LogAnalysis> window;
        Parsed p;
        if (reader == QLatin1String("parser")) {
            p = parse(c.bytes);
            store = p.store;
            status = p.status;
        } else {
            Operator op;
            window = openLog(path);
            QVERIFY(waitLoaded(*window));
            store = window->logStore();
            status = window->loadStatus();
            for (const auto &box : op.seen)
                boxes += box.text + QLatin1Char('\n');
            boxes += window->form().selectedFileLable->text();
            QCOMPARE(window->bootSeparators().size(), c.boots - 1);
            shift = double(window->timeOffset());
        }
        const QString rows = compareRows(rowsPerType(*store), c.rows, c.total);
        QVERIFY2(rows.isEmpty(), qPrintable(rows));
        QMap<QString, int> plotted;
        const QString outside = plottedOutside(*store, c.start + shift, c.end + shift, &plotted);
        QVERIFY2(outside.isEmpty(), qPrintable(outside));
        // A bad stamp costs its own row's time, never the rows after it.
        for (auto it = c.untimed.constBegin(); it != c.untimed.constEnd(); ++it)
            QCOMPARE(plotted.value(it.key()), c.rows.value(it.key()) - it.value());
        // Under flipped bytes, only rows whose own stamp was hit lose their time.
        for (auto it = status.untrustedTimes().constBegin(); it != status.untrustedTimes().constEnd(); ++it) {
            if (c.untimed.isEmpty())
                QVERIFY2(it.value() <= c.stampsHit.value(it.key()) + std::max(1, c.rows.value(it.key()) / 100),
                         qPrintable(QStringLiteral("%1: %2 rows without time, %3 stamps hit")
                                        .arg(it.key()).arg(it.value()).arg(c.stampsHit.value(it.key()))));
        }
        QCOMPARE(status.bootCount(), c.boots);
        if (c.bannerKind >= 0)
            QVERIFY2(status.vehicleType() == c.bannerKind || status.vehicleType() == 0,
                     qPrintable(QStringLiteral("read as vehicle type %1, its banner says %2")
                                    .arg(status.vehicleType()).arg(c.bannerKind)));
        const QString text = status.lossLines().join(QLatin1Char('\n')) + QLatin1Char('\n') + status.bootLine()
                             + QLatin1Char('\n') + boxes;
        const QString missing = said(c.words, text);
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        // An undamaged boot is no loss: the only lines are what was lost.
        if (c.untimed.isEmpty() && !damage.endsWith(QLatin1String("flipped")))
            QVERIFY2(status.untrustedTimeCount() == 0, qPrintable(status.lossReport()));
        if (damage.startsWith(QLatin1String("reboot")) || damage == QLatin1String("many boots")) {
            // Values are the log's own: each boot's stamps read back as logged.
            const auto first = store->rowsOfType(QStringLiteral("ATT"));
            const int perBoot = first.size() / c.boots;
            const int k = store->format(QStringLiteral("ATT")).timeFieldIndex;
            if (perBoot > 0 && k >= 0) {
                for (int boot = 1; boot < c.boots; ++boot)
                    QCOMPARE(first.at(boot * perBoot).second.at(k), first.at(0).second.at(k));
            }
        }
        return;
    }

    const QString tool = QStringLiteral(SKYHOLD_BINARY_DIR "/") + reader;
    if (!QFile::exists(tool))
        QSKIP("the tools are not built");
    QProcess run;
    QStringList args{path};
    if (reader == QLatin1String("log-analysis")) {
        // The field as the window's tree names it (with its unit where the log gives one).
        const QStringList fields = parse(c.bytes).store->fieldTree(true).value(QStringLiteral("ATT"));
        const QStringList roll = fields.filter(QRegularExpression(QStringLiteral("^Roll( |$)")));
        QVERIFY(!roll.isEmpty());
        args << QStringLiteral("--plot") << QStringLiteral("ATT.") + roll.first();
    }
    run.start(tool, args);
    QVERIFY(run.waitForFinished(300000));
    const QString out = QString::fromUtf8(run.readAllStandardOutput());
    QVERIFY2(run.exitCode() == 0, qPrintable(out + QString::fromUtf8(run.readAllStandardError())));
    if (reader == QLatin1String("dflog-stats")) {
        QMap<QString, int> got;
        for (const QString &line : out.split(QLatin1Char('\n'))) {
            const QStringList parts = line.split(QLatin1Char(' '));
            if (parts.size() == 2 && parts.at(0) != QLatin1String("total") && parts.at(1).toInt() > 0)
                got.insert(parts.at(0), parts.at(1).toInt());
        }
        const QString rows = compareRows(got, c.rows, c.total);
        QVERIFY2(rows.isEmpty(), qPrintable(rows + QLatin1Char('\n') + out));
        const QString missing = said(c.words, out);
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        return;
    }
    // log-analysis: the boots, the plotted points of ATT and the x range.
    QVERIFY2(out.contains(QStringLiteral("boots: %1\n").arg(c.boots)), qPrintable(out));
    const QRegularExpression range(QStringLiteral("x range: (-?\\d+) (-?\\d+)"));
    const auto m = range.match(out);
    QVERIFY2(m.hasMatch(), qPrintable(out));
    const QRegularExpression offset(QStringLiteral("clock offset: (-?\\d+)"));
    const double shift = double(offset.match(out).captured(1).toLongLong());
    QVERIFY2(m.captured(1).toLongLong() >= qint64(std::floor(c.start + shift)) - 1
                 && m.captured(2).toLongLong() <= qint64(std::ceil(c.end + shift)) + 1,
             qPrintable(out));
    const QRegularExpression points(QStringLiteral("graph ATT.Roll[^:]*: (\\d+) points"));
    const auto pm = points.match(out);
    QVERIFY2(pm.hasMatch(), qPrintable(out));
    // As many points as the parser gives ATT rows with a time.
    const Parsed own = parse(c.bytes);
    const int expected = own.store->typeRowCount(QStringLiteral("ATT"))
                         - int(own.status.untrustedTimes().value(QStringLiteral("ATT")));
    QVERIFY(std::abs(expected + c.untimed.value(QStringLiteral("ATT")) - c.rows.value(QStringLiteral("ATT")))
            <= std::max(1 + c.total / 5000, c.rows.value(QStringLiteral("ATT")) / 100)
                   + c.stampsHit.value(QStringLiteral("ATT")));
    QVERIFY2(std::abs(pm.captured(1).toInt() - expected) <= std::max(1, expected / 100), qPrintable(out));
    for (const QString &w : qAsConst(c.words)) {
        if (w.contains(QLatin1String("boots in this log")))
            continue; // said in the window, counted above
        QVERIFY2(out.contains(w), qPrintable(QStringLiteral("not said: ") + w + QLatin1Char('\n') + out));
    }
}

void TestLogDamageWalk::formatsAsTheReferenceReader_data()
{
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("damage");
    for (const QString &log : QStringList{"writer"} + kRealLogs) {
        for (const char *damage : {"a type byte lends a later id", "format bytes flipped", "field names flipped",
                                   "redefined in a second boot"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(log, QLatin1String(damage))))
                << log << QString::fromLatin1(damage);
    }
}

// A later format record of an id holds for the rows after it, as the
// reference reader takes it: rows per type within 1 % of its count, and no
// row of a type it does not read.
void TestLogDamageWalk::formatsAsTheReferenceReader()
{
    QFETCH(QString, log);
    QFETCH(QString, damage);
    if (log != QLatin1String("writer") && !QFile::exists(testdata(log)))
        QSKIP("real logs not present (../shared/testdata/dataflash)");
    const QByteArray whole = log == QLatin1String("writer") ? writerFlight(true, 40.0, 3000) : realLog(log);
    QByteArray damaged;
    if (!damageFormats(whole, damage, damaged))
        QSKIP("this log has no format record to damage so");
    const QString path = writeLog(dir, QStringLiteral("formats.bin"), damaged);
    QVERIFY(!path.isEmpty());
    QString error;
    const QMap<QString, int> expected = referenceRows(path, error);
    if (expected.isEmpty() && error.isEmpty())
        QSKIP("python3 is not available");
    QVERIFY2(!expected.isEmpty(), qPrintable(error));
    const Parsed p = parse(damaged);
    const QMap<QString, int> got = asciiNames(rowsPerType(*p.store));
    QStringList off;
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        if (std::abs(got.value(it.key()) - it.value()) > it.value() / 100)
            off << QStringLiteral("%1 %2 (reference %3)").arg(it.key()).arg(got.value(it.key())).arg(it.value());
    }
    for (auto it = got.constBegin(); it != got.constEnd(); ++it) {
        if (!expected.contains(it.key()))
            off << QStringLiteral("%1 %2 (reference none)").arg(it.key()).arg(it.value());
    }
    QVERIFY2(off.isEmpty(), qPrintable(off.join(QStringLiteral(", "))));
    if (damage == QLatin1String("redefined in a second boot")) {
        // Both boots read, each a part of its own.
        QCOMPARE(p.status.bootCount(), 2);
        QCOMPARE(p.store->partCount(), 2);
    }
}

int main(int argc, char *argv[])
{
    prepareSuiteProcess();
    QApplication app(argc, argv);
    TestLogDamageWalk test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_logdamagewalk.moc"
