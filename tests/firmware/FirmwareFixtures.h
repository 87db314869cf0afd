#pragma once

// Small firmware files written by the tests: JSON firmware files as the station
// writes them, Intel-HEX text and recognisable byte patterns.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>

#include <zlib.h>

namespace fixtures {

inline QByteArray zlibCompress(const QByteArray &data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    QByteArray out(static_cast<int>(size), '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size,
              reinterpret_cast<const Bytef *>(data.constData()), static_cast<uLong>(data.size()), 9);
    out.truncate(static_cast<int>(size));
    return out;
}

inline QByteArray pattern(int size, int seed = 1)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = static_cast<char>((i * 31 + i / 251 + seed) & 0xFF);
    return b;
}

inline QJsonObject firmwareObject(int boardId, const QByteArray &image)
{
    QJsonObject o;
    o.insert("board_id", boardId);
    o.insert("image", QString::fromLatin1(zlibCompress(image).toBase64()));
    o.insert("image_size", image.size());
    o.insert("version", "4.5.1");
    return o;
}

// Indented, a blank after every colon: the layout the loader searches in.
inline QByteArray indented(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

inline QByteArray firmwareJson(int boardId, const QByteArray &image)
{
    return indented(firmwareObject(boardId, image));
}

// One Intel-HEX record; checksumDelta != 0 damages its checksum.
inline QString hexRecord(quint16 address, quint8 type, const QByteArray &data, int checksumDelta = 0)
{
    QByteArray rec;
    rec.append(static_cast<char>(data.size()));
    rec.append(static_cast<char>(address >> 8));
    rec.append(static_cast<char>(address & 0xFF));
    rec.append(static_cast<char>(type));
    rec.append(data);
    int sum = 0;
    for (char c : rec)
        sum += static_cast<quint8>(c);
    rec.append(static_cast<char>((-sum + checksumDelta) & 0xFF));
    return QStringLiteral(":") + QString::fromLatin1(rec.toHex().toUpper()) + QStringLiteral("\n");
}

// Data records from `address` on, then the end-of-file record.
inline QByteArray ihxText(quint16 address, const QByteArray &data, int perRecord = 16)
{
    QString text;
    for (int off = 0; off < data.size(); off += perRecord)
        text += hexRecord(static_cast<quint16>(address + off), 0, data.mid(off, perRecord));
    return (text + hexRecord(0, 1, QByteArray())).toLatin1();
}

// A temporary working folder: the loader writes its metadata files into the
// working folder and the unpacked image beside the firmware file.
class ScratchFolder
{
public:
    bool enter()
    {
        m_oldCwd = QDir::currentPath();
        return m_dir.isValid() && QDir::setCurrent(m_dir.path());
    }
    void leave() { QDir::setCurrent(m_oldCwd); }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    QString write(const QString &name, const QByteArray &bytes) const
    {
        QFile f(path(name));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(bytes);
        return f.fileName();
    }

    // A copy of a shared firmware fixture, or an empty text when it is absent.
    QString copyShared(const QString &name) const
    {
        const QString source = QStringLiteral(SKYHOLD_TESTDATA_DIR "/firmware/") + name;
        if (!QFile::exists(source))
            return QString();
        QFile::remove(path(name));
        return QFile::copy(source, path(name)) ? path(name) : QString();
    }

private:
    QTemporaryDir m_dir;
    QString m_oldCwd;
};

} // namespace fixtures
