#include "FirmFileDecoder.h"

#include "JsonCheck.h"
#include "LocalStrings.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cctype>

#include <zlib.h>

namespace {

// Inflates a zlib stream into at most `expected` bytes. Returns the bytes and sets
// `actual` to the full decompressed length (counted past `expected` without
// keeping the excess). A damaged stream gives an empty result.
QByteArray inflateBounded(const QByteArray &compressed, int expected, qint64 &actual)
{
    actual = 0;
    QByteArray out(expected, Qt::Uninitialized);
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return QByteArray();
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.constData()));
    zs.avail_in = static_cast<uInt>(compressed.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());

    int rc = inflate(&zs, Z_FINISH);
    char scratch[16384];
    while (rc == Z_OK || rc == Z_BUF_ERROR) {
        if (zs.avail_out != 0)
            break; // the input ended before the stream did
        // The buffer is full but the stream goes on: count the rest, keep none of it.
        zs.next_out = reinterpret_cast<Bytef *>(scratch);
        zs.avail_out = sizeof(scratch);
        rc = inflate(&zs, Z_FINISH);
    }
    const qint64 produced = static_cast<qint64>(zs.total_out);
    inflateEnd(&zs);
    if (rc != Z_STREAM_END)
        return QByteArray();
    actual = produced;
    out.truncate(static_cast<int>(qMin<qint64>(produced, expected)));
    return out;
}

enum class SaveResult { Saved, OpenFailed, WriteFailed };

// Writes a file whole or not at all. Unbuffered, so that a short write (full
// disk, file size limit) shows in write()'s count instead of vanishing in the
// flush on close; the previous file stays until the new one is complete.
SaveResult saveWhole(const QString &path, const QByteArray &bytes, QString &error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error = file.errorString();
        return SaveResult::OpenFailed;
    }
    if (file.write(bytes) != bytes.size()) {
        error = file.errorString();
        file.cancelWriting();
        return SaveResult::WriteFailed;
    }
    if (!file.commit()) {
        error = file.errorString();
        return SaveResult::WriteFailed;
    }
    return SaveResult::Saved;
}

bool readHexField(QFile &file, int digits, quint32 &value)
{
    const QByteArray text = file.read(digits);
    if (text.size() != digits)
        return false;
    for (char c : text) {
        if (!isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    bool ok = false;
    value = text.toUInt(&ok, 16);
    return ok;
}

} // namespace

FirmFileDecoder::FirmFileDecoder(QObject *parent) : QObject(parent) {}

FirmFileDecoder::~FirmFileDecoder() = default;

bool FirmFileDecoder::load(const QString &path, quint32 boardId)
{
    m_boardId = boardId;
    m_imageSize = 0;

    // Files keep the letter case their maker gave them ("ARDUCOPTER.APJ"
    // off a FAT card): the kind is the same.
    if (path.endsWith(QLatin1String(".bin"), Qt::CaseInsensitive)) {
        m_isBinaryImage = true;
        return _binLoad(path);
    }
    if (path.endsWith(QLatin1String(".px4"), Qt::CaseInsensitive)
        || path.endsWith(QLatin1String(".apj"), Qt::CaseInsensitive)) {
        m_isBinaryImage = true;
        return _jsonLoad(path);
    }
    if (path.endsWith(QLatin1String(".ihx"), Qt::CaseInsensitive)) {
        m_isBinaryImage = false;
        return _ihxLoad(path);
    }
    emit errorMessage(tr("Unsupported file format"));
    return false;
}

bool FirmFileDecoder::check(const QString &path, QString *why)
{
    FirmFileDecoder decoder;
    decoder.m_checkOnly = true;
    QString failure;
    connect(&decoder, &FirmFileDecoder::errorMessage, &decoder,
            [&failure](const QString &text) { failure = text.trimmed(); });
    bool good = decoder.load(path, 0);
    if (good && decoder.imageSize() == 0) {
        good = false;
        failure = tr("the file holds no firmware image (0 bytes to program)");
    }
    if (!good && why)
        *why = failure.isEmpty() ? tr("the file cannot be loaded") : failure;
    return good;
}

bool FirmFileDecoder::blockAt(int index, quint16 &address, QByteArray &bytes) const
{
    address = 0;
    bytes.clear();
    if (index < 0 || index >= m_blocks.size())
        return false;
    address = m_blocks.at(index).address;
    bytes = m_blocks.at(index).bytes;
    return true;
}

bool FirmFileDecoder::_binLoad(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        emit errorMessage(tr("    Unabled to open firmware file %1, %2").arg(path, file.errorString()));
        return false;
    }
    // A flight log is a ".bin" too, and would be written to the board as it
    // stands. A log begins with the format record of its format records (a
    // sync pair, plain or scrambled, and type 128); an image begins with its
    // vector table, whose first word (the initial stack pointer) never reads
    // so.
    const QByteArray head = file.peek(3);
    if (head == QByteArray("\xA3\x95\x80", 3) || head == QByteArray("\xB5\xA2\x80", 3)) {
        emit errorMessage(LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("firmFileIsLog")).arg(path));
        return false;
    }
    m_imageSize = static_cast<quint32>(file.size());
    file.close();
    m_imageFile = path;
    return true;
}

bool FirmFileDecoder::_ihxLoad(const QString &path)
{
    m_blocks.clear();
    m_imageSize = 0;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        emit errorMessage(tr("Unable to open firmware file %1, error: %2").arg(path, file.errorString()));
        return false;
    }

    const QString tooShort = tr("Incorrectly formatted line in .ihx file, line too short");
    while (true) {
        char colon = 0;
        if (!file.getChar(&colon)) {
            // A file cut short ends here: it has no bad line, only no end.
            emit errorMessage(tr("Incorrectly formatted .ihx file, it ends without an end-of-file record"));
            return false;
        }
        if (colon != ':') {
            emit errorMessage(tr("Incorrectly formatted .ihx file, line does not begin with :"));
            return false;
        }

        quint32 count = 0, address = 0, type = 0, checksum = 0;
        if (!readHexField(file, 2, count) || !readHexField(file, 4, address)
            || !readHexField(file, 2, type)) {
            emit errorMessage(tooShort);
            return false;
        }
        QByteArray data;
        data.reserve(static_cast<int>(count));
        for (quint32 i = 0; i < count; ++i) {
            quint32 byte = 0;
            if (!readHexField(file, 2, byte)) {
                emit errorMessage(tooShort);
                return false;
            }
            data.append(static_cast<char>(byte));
        }
        if (!readHexField(file, 2, checksum)) {
            emit errorMessage(tooShort);
            return false;
        }

        // The record's bytes and its checksum sum to zero modulo 256; anything else
        // is a damaged file that must not reach the flash.
        quint32 sum = count + (address >> 8) + (address & 0xFF) + type + checksum;
        for (char c : qAsConst(data))
            sum += static_cast<quint8>(c);
        if ((sum & 0xFF) != 0) {
            emit errorMessage(tr("Checksum mismatch in .ihx file record at address 0x%1")
                                   .arg(address, 4, 16, QLatin1Char('0')));
            return false;
        }

        if (type == 1) {
            qDebug() << "_ihxLoad - EOF";
            file.close();
            return true;
        }
        if (type != 0) {
            emit errorMessage(tr("Unsupported record type in file: %1").arg(type));
            return false;
        }

        if (!m_blocks.isEmpty()
            && static_cast<quint32>(m_blocks.last().address)
                       + static_cast<quint32>(m_blocks.last().bytes.size())
                   == address) {
            m_blocks.last().bytes.append(data);
        } else {
            IhxBlock block;
            block.address = static_cast<quint16>(address);
            block.bytes = data;
            m_blocks.append(block);
        }
        m_imageSize += count;
        file.readLine(); // the rest of the line is not part of the record
    }
}

bool FirmFileDecoder::_jsonLoad(const QString &path)
{
    m_imageSize = 0;
    qDebug() << "Firmware file imageFilename: " << path;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        emit errorMessage(tr("    Unable to open firmware file %1, error: %2").arg(path, file.errorString()));
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        emit errorMessage(tr("    Supplied file is not a valid JSON document"));
        return false;
    }
    const QJsonObject object = doc.object();

    QString errorString;
    const QStringList required = {QStringLiteral("board_id"), QStringLiteral("image"),
                                  QStringLiteral("image_size")};
    if (!JsonCheck::checkRequiredKeys(object, required, errorString)) {
        emit errorMessage(tr("    Firmware file missing required key: %1").arg(errorString));
        return false;
    }

    const QStringList typedKeys = {
        QStringLiteral("board_id"),      QStringLiteral("parameter_xml_size"),
        QStringLiteral("parameter_xml"), QStringLiteral("airframe_xml_size"),
        QStringLiteral("airframe_xml"),  QStringLiteral("image_size"),
        QStringLiteral("image"),         QStringLiteral("mav_autopilot")};
    const QList<QJsonValue::Type> types = {QJsonValue::Double, QJsonValue::Double,
                                           QJsonValue::String, QJsonValue::Double,
                                           QJsonValue::String, QJsonValue::Double,
                                           QJsonValue::String, QJsonValue::Double};
    if (!JsonCheck::checkKeyTypes(object, typedKeys, types, errorString)) {
        emit errorMessage(tr("    Firmware file has invalid key: %1").arg(errorString));
        return false;
    }

    const int fileBoardId = object.value(QStringLiteral("board_id")).toInt();
    const quint32 hw = m_boardId;
    const bool fits = static_cast<quint32>(fileBoardId) == hw
                      || (hw == 1083 && fileBoardId == 22336)
                      || ((hw == 33 || hw == 255) && fileBoardId == 9);
    if (!fits && !m_checkOnly) {
        emit errorMessage(
            tr("    Downloaded firmware board id does not match hardware board id: %1 != %2")
                .arg(fileBoardId)
                .arg(hw));
        return false;
    }

    m_firmwareVersion = object.value(QStringLiteral("version")).toString();

    m_imageSize = static_cast<quint32>(object.value(QStringLiteral("image_size")).toInt());
    QByteArray image;
    if (m_checkOnly)
        return _extract(object, QStringLiteral("image"), QStringLiteral("image_size"), m_maxImageSize, image);

    _writeMetaData(object, QStringLiteral("parameter_xml"),
                   QStringLiteral("parameter_xml_size"), QStringLiteral("ParameterFactMetaData.xml"),
                   tr("    Unable to open parameter meta data file %1 for writing, error: %2"),
                   tr("    Write failed for parameter meta data file, error: %1"));
    _writeMetaData(object, QStringLiteral("airframe_xml"),
                   QStringLiteral("airframe_xml_size"),
                   QStringLiteral("PX4AirframeFactMetaData.xml"),
                   tr("    Unable to open airframe meta data file %1 for writing, error: %2"),
                   tr("    Write failed for airframe meta data file, error: %1"));

    if (!_extract(object, QStringLiteral("image"), QStringLiteral("image_size"),
                  m_maxImageSize, image))
        return false;

    while (image.size() % 4 != 0)
        image.append(static_cast<char>(0xFF));

    // The image goes to a folder of the decoder's own among the temporary
    // files, gone with the decoder: nothing is written beside the
    // operator's file, and no other load's image is overwritten.
    m_scratch.reset(new QTemporaryDir(QDir(QDir::tempPath()).filePath(QStringLiteral("skyhold-image-XXXXXX"))));
    if (!m_scratch->isValid()) {
        emit errorMessage(tr("    Unable to create a temporary folder for the decompressed image, error: %1")
                              .arg(m_scratch->errorString()));
        return false;
    }
    const QString outPath = m_scratch->filePath(QStringLiteral("PX4FlashUpgrade.bin"));
    QString error;
    switch (saveWhole(outPath, image, error)) {
    case SaveResult::OpenFailed:
        emit errorMessage(tr("    Unable to open decompressed file %1 for writing, error: %2")
                               .arg(outPath, error));
        return false;
    case SaveResult::WriteFailed:
        emit errorMessage(tr("    Write failed for decompressed image file, error: %1").arg(error));
        return false;
    case SaveResult::Saved:
        break;
    }
    m_imageFile = outPath;
    return true;
}

void FirmFileDecoder::_writeMetaData(const QJsonObject &object, const QString &dataKey, const QString &sizeKey,
                                     const QString &fileName, const QString &openFailText,
                                     const QString &writeFailText)
{
    QByteArray data;
    if (!_extract(object, dataKey, sizeKey, kDefaultMaxImageSize, data))
        return;
    QString error;
    switch (saveWhole(fileName, data, error)) {
    case SaveResult::OpenFailed:
        emit errorMessage(openFailText.arg(fileName, error));
        break;
    case SaveResult::WriteFailed:
        emit errorMessage(writeFailText.arg(error));
        // No document is better than one left over from another firmware.
        QFile::remove(fileName);
        break;
    case SaveResult::Saved:
        break;
    }
}

bool FirmFileDecoder::_extract(const QJsonObject &object, const QString &dataKey, const QString &sizeKey, quint32 limit,
                               QByteArray &out)
{
    out.clear();
    if (!object.contains(sizeKey))
        return false;

    // A negative size would turn into a huge allocation below.
    const int n = object.value(sizeKey).toInt();
    if (n <= 0) {
        emit errorMessage(tr("    Firmware file has invalid decompressed size for %1").arg(sizeKey));
        return false;
    }
    if (static_cast<quint32>(n) > limit) {
        emit errorMessage(tr("    Firmware file size %1 for %2 exceeds the limit of %3 bytes")
                               .arg(n)
                               .arg(sizeKey)
                               .arg(limit));
        return false;
    }

    // The parsed value, whatever the file's layout (indented by the station,
    // compact by other tools): a text search would depend on the spacing.
    const QJsonValue value = object.value(dataKey);
    if (!value.isString()) {
        emit errorMessage(tr("    Could not find compressed bytes for %1 in Firmware file").arg(dataKey));
        return false;
    }
    const QByteArray compressed = QByteArray::fromBase64(value.toString().toLatin1());
    qint64 actual = 0;
    out = inflateBounded(compressed, n, actual);
    if (actual == 0) {
        out.clear();
        emit errorMessage(tr("    Firmware Image has 0 length %1").arg(dataKey));
        return false;
    }
    if (actual != n) {
        out.clear();
        emit errorMessage(tr("    Extracted image size %1 does not match with stored size: Expected(%2) Actual(%1)")
                               .arg(actual)
                               .arg(n));
        return false;
    }
    emit statusMessage(tr("    Image extraction completed"));
    return true;
}
