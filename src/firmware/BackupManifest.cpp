/*
 * Writes and checks the record a backup firmware file carries about itself. toJson builds the
 * record and seals it with canonicalHash, the SHA-256 hex of its compact JSON without the seal
 * key. read recomputes that seal, checks the drone id and the board against the file, then
 * inflates both base64 zlib images through inflate and compares their SHA-256 with the hashes the
 * record names. A check that fails gives a Damaged reading with a reason, an absent record or
 * unparsable text a Missing one, and only a reading that passes every check carries the FRAM
 * image.
 */
#include "BackupManifest.h"

#include "FirmFileDecoder.h"
#include "MySerialPort.h"

#include <QCryptographicHash>
#include <QJsonDocument>

#include <zlib.h>

namespace {

const char *const kDroneId = "drone_id";
const char *const kBoardId = "board_id";
const char *const kBoard = "board";
const char *const kImageSha = "image_sha256";
const char *const kFramSha = "extf_image_sha256";
const char *const kOwnSha = "manifest_sha256";

QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// The hash covers every key but its own, in the one order Qt writes them.
QByteArray canonicalHash(QJsonObject record)
{
    // Removing the seal key lets toJson (key not yet in) and read (key present) hash the same
    // content; QJsonObject keeps its keys sorted, so both sides serialise identical bytes.
    record.remove(QLatin1String(kOwnSha));
    return sha256(QJsonDocument(record).toJson(QJsonDocument::Compact)).toHex();
}

BackupManifest::Reading damaged(const QString &why)
{
    BackupManifest::Reading r;
    r.status = BackupManifest::Status::Damaged;
    r.why = why;
    return r;
}

} // namespace

QJsonObject BackupManifest::toJson() const
{
    QJsonObject record;
    record.insert(QLatin1String(kDroneId), droneId);
    record.insert(QLatin1String(kBoardId), boardId);
    record.insert(QLatin1String(kBoard), board);
    record.insert(QLatin1String(kImageSha), QString::fromLatin1(imageSha256.toHex()));
    record.insert(QLatin1String(kFramSha), QString::fromLatin1(framSha256.toHex()));
    // Inserted last, so the seal covers the five keys above and any edit to them changes the hash
    // read recomputes.
    record.insert(QLatin1String(kOwnSha), QString::fromLatin1(canonicalHash(record)));
    return record;
}

bool BackupManifest::inflate(const QJsonObject &apj, const char *dataKey, const char *sizeKey, QByteArray *out,
                             QString *why)
{
    const QJsonValue data = apj.value(QLatin1String(dataKey));
    if (!data.isString()) {
        *why = QStringLiteral("it holds no %1").arg(QLatin1String(dataKey));
        return false;
    }
    // The declared size is the file's word: it is checked before anything
    // that large is allocated.
    const double declared = apj.value(QLatin1String(sizeKey)).toDouble(-1);
    if (declared < 0 || declared > double(FirmFileDecoder::kDefaultMaxImageSize)) {
        *why = QStringLiteral("its %1 %2 is beyond the image limit").arg(QLatin1String(sizeKey)).arg(declared);
        return false;
    }
    const QByteArray packed = QByteArray::fromBase64(data.toString().toLatin1());
    uLongf size = uLongf(declared);
    QByteArray image(int(size), '\0');
    // The buffer is exactly the declared size: a stream that inflates to more makes uncompress
    // fail for want of room, and one that inflates to less shrinks size; 4096 declared and 4000
    // produced leaves size at 4000, and the image is refused.
    if (uncompress(reinterpret_cast<Bytef *>(image.data()), &size, reinterpret_cast<const Bytef *>(packed.constData()),
                   uLong(packed.size()))
            != Z_OK
        || size != uLongf(declared)) {
        *why = QStringLiteral("its %1 does not decompress to its declared size").arg(QLatin1String(dataKey));
        return false;
    }
    *out = image;
    return true;
}

BackupManifest::Reading BackupManifest::read(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    // Unparsable text or a top-level array keeps the reading's default Missing status, not
    // Damaged.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        Reading r;
        r.why = QStringLiteral("it is no backup firmware file");
        return r;
    }
    return read(doc.object());
}

BackupManifest::Reading BackupManifest::read(const QJsonObject &apj)
{
    const QJsonValue value = apj.value(QLatin1String(kKey));
    // Only an absent key means Missing; a key present with any other content is judged Damaged
    // below.
    if (value.isUndefined()) {
        Reading r;
        r.why = QStringLiteral("it carries no record of its drone");
        return r;
    }
    const QJsonObject record = value.toObject();
    if (!value.isObject() || record.value(QLatin1String(kOwnSha)).toString().toLatin1() != canonicalHash(record))
        return damaged(QStringLiteral("its record of its drone was changed after the backup was made"));

    BackupManifest m;
    m.droneId = record.value(QLatin1String(kDroneId)).toString();
    m.boardId = record.value(QLatin1String(kBoardId)).toInt();
    m.board = record.value(QLatin1String(kBoard)).toString();
    m.imageSha256 = QByteArray::fromHex(record.value(QLatin1String(kImageSha)).toString().toLatin1());
    m.framSha256 = QByteArray::fromHex(record.value(QLatin1String(kFramSha)).toString().toLatin1());
    // The id names files and goes to the vehicle's checks: the link's pattern.
    if (!MySerialPort::isAcceptableDroneId(m.droneId))
        return damaged(QStringLiteral("its record names no usable drone id"));
    // The record's board must equal the board_id the file itself declares, so a record copied onto
    // another board's file is refused.
    if (m.boardId != apj.value(QLatin1String("board_id")).toInt())
        return damaged(QStringLiteral("its record names board %1, the file board %2")
                           .arg(m.boardId)
                           .arg(apj.value(QLatin1String("board_id")).toInt()));

    QByteArray image, fram;
    QString why;
    // Short-circuiting keeps the reason of the first image that fails; the FRAM image is not
    // inflated after a bad firmware image.
    if (!inflate(apj, "image", "image_size", &image, &why) || !inflate(apj, "extf_image", "extf_image_size", &fram, &why))
        return damaged(why);
    if (sha256(image) != m.imageSha256)
        return damaged(QStringLiteral("its firmware image is not the one its record names"));
    if (sha256(fram) != m.framSha256)
        return damaged(QStringLiteral("its FRAM image is not the one its record names"));

    Reading r;
    r.status = Status::Valid;
    r.manifest = m;
    r.fram = fram;
    return r;
}
