/*
 * Builds DataFlash byte streams in memory for tests and appends every piece to the public bytes
 * array in call order. fmt writes an 89-byte FMT record, data writes the two sync bytes and a type
 * byte followed by the packed values, and raw appends bytes as given. fieldSize gives each format
 * character's width. packetLength and pack both use it, so a row's declared length and its packed
 * body agree.
 */
#pragma once

// Writes small DataFlash logs for tests, byte by byte as a flight controller would.

#include "BinLogParser.h"

#include <QByteArray>
#include <QVariantList>
#include <QtEndian>

#include <cstring>

class DataFlashWriter
{
public:
    // Unknown characters give 0, so they add nothing to a length and pack writes no bytes for
    // them.
    static int fieldSize(char c)
    {
        switch (c) {
        case 'b': case 'B': case 'M': return 1;
        case 'h': case 'H': case 'c': case 'C': return 2;
        case 'i': case 'I': case 'e': case 'E': case 'L': case 'f': case 'n': return 4;
        case 'q': case 'Q': case 'd': return 8;
        case 'N': return 16;
        case 'Z': case 'a': return 64;
        default: return 0;
        }
    }

    static int packetLength(const QByteArray &format)
    {
        // Three covers the two sync bytes and the type byte; for example, "Qf" gives 3 + 8 + 4 =
        // 15.
        int length = 3;
        for (char c : format)
            length += fieldSize(c);
        return length;
    }

    // An FMT record; scrambled records use the parser's own keys.
    void fmt(int type, const QByteArray &name, const QByteArray &format, const QByteArray &labels,
             bool scrambled = false, int length = -1)
    {
        // An explicit length lets a test declare a length that differs from what the format
        // implies.
        if (length < 0)
            length = packetLength(format);
        // 89 = 3 header bytes + type + length + 4 name + 16 format + 64 labels.
        QByteArray record(89, '\0');
        record[0] = char(scrambled ? 0xB5 : 0xA3);
        record[1] = char(scrambled ? 0xA2 : 0x95);
        // 0x80 is 128, the type id that valueLog and unitHeader give the FMT format itself.
        record[2] = char(0x80);
        // Writes exactly width bytes: text longer than width is cut, and shorter text is padded
        // with zeros. When scrambled, the padding is XORed with the key too.
        auto put = [&](int at, int width, const QByteArray &text, quint8 key) {
            for (int i = 0; i < width; ++i) {
                const char plain = i < text.size() ? text.at(i) : '\0';
                record[at + i] = scrambled ? char(plain ^ key) : plain;
            }
        };
        put(3, 1, QByteArray(1, char(type)), BinLogParser::ScrambleKey::type);
        // Only the low 8 bits survive, so a length above 255 wraps.
        put(4, 1, QByteArray(1, char(length)), BinLogParser::ScrambleKey::length);
        put(5, 4, name, BinLogParser::ScrambleKey::name);
        put(9, 16, format, BinLogParser::ScrambleKey::format);
        put(25, 64, labels, BinLogParser::ScrambleKey::labels);
        bytes += record;
    }

    // scrambledHeader changes only the sync bytes; the type byte and values are written plain.
    void data(int type, const QByteArray &format, const QVariantList &values, bool scrambledHeader = false)
    {
        bytes += char(scrambledHeader ? 0xB5 : 0xA3);
        bytes += char(scrambledHeader ? 0xA2 : 0x95);
        bytes += char(type);
        bytes += pack(format, values);
    }

    void raw(const QByteArray &junk) { bytes += junk; }

    static QByteArray pack(const QByteArray &format, const QVariantList &values)
    {
        QByteArray body;
        for (int i = 0; i < format.size(); ++i) {
            // Missing values come back as an invalid QVariant, which converts to zero or empty, so
            // the field is written as zero bytes.
            const QVariant v = values.value(i);
            const char c = format.at(i);
            // Zeroed and as large as the widest field, so short text ends up zero-padded.
            char buf[64] = {};
            switch (c) {
            case 'b': case 'B': case 'M': buf[0] = char(v.toInt()); break;
            case 'h': case 'H': case 'c': case 'C': qToLittleEndian<quint16>(quint16(v.toInt()), buf); break;
            case 'i': case 'e': case 'L': qToLittleEndian<qint32>(qint32(v.toLongLong()), buf); break;
            case 'I': case 'E': qToLittleEndian<quint32>(quint32(v.toULongLong()), buf); break;
            case 'q': qToLittleEndian<qint64>(v.toLongLong(), buf); break;
            case 'Q': qToLittleEndian<quint64>(v.toULongLong(), buf); break;
            // Float and double are copied in the machine's byte order, unlike the integer cases.
            case 'f': { const float f = v.toFloat(); std::memcpy(buf, &f, 4); break; }
            case 'd': { const double d = v.toDouble(); std::memcpy(buf, &d, 8); break; }
            // 'a' is not handled here, so an 'a' field gets 64 zero bytes.
            case 'n': case 'N': case 'Z': {
                const QByteArray text = v.toByteArray();
                std::memcpy(buf, text.constData(), size_t(std::min<int>(text.size(), fieldSize(c))));
                break;
            }
            default: break;
            }
            // Always appends fieldSize bytes, whatever the switch wrote.
            body.append(buf, fieldSize(c));
        }
        return body;
    }

    QByteArray bytes;
};
