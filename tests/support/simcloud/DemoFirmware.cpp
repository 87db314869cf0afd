/*
 * Serves the demo firmware catalogue: the drone list, the assigned-firmware record, the firmware
 * file itself, the station installer with its detached signature, and the software-version lists.
 * Bearer checks for drones and firmware are delegated to the callback passed in, while the version
 * catalogue compares against its own token. setFirmwareFile() and setSigningKey() both end in
 * sign(), which rebuilds m_served, so whichever is called last, the served bytes and the SHA-256
 * that the firmware record advertises follow the current file and key. handle() returns false for
 * any request it does not recognise so the caller can try another service.
 */
#include "DemoFirmware.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <zlib.h>

namespace {
// Compact JSON of the object with the given status.
SimCloud::Reply jsonOf(int status, const QJsonObject &object)
{
    return SimCloud::Reply::json(status, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Only name, id and board vary between drones; every other field is fixed.
QJsonObject drone(const char *name, const char *id, const char *board)
{
    return {{QStringLiteral("drone_name"), QString::fromLatin1(name)},
            {QStringLiteral("drone_id"), QString::fromLatin1(id)},
            {QStringLiteral("vehicle_type"), QStringLiteral("Copter")},
            {QStringLiteral("frame_type"), QStringLiteral("Quad X")},
            {QStringLiteral("application_type"), QStringLiteral("Survey")},
            {QStringLiteral("model_number"), QStringLiteral("OX-1")},
            {QStringLiteral("board_name"), QString::fromLatin1(board)},
            {QStringLiteral("registration_date"), QStringLiteral("2026-01-15")}};
}

// Turns ["4.5.0","4.5.1"] into
// {"versions":[{"version_number":"4.5.0"},{"version_number":"4.5.1"}]}, keeping order; an empty
// list gives an empty array.
QJsonObject versionsOf(const QStringList &versions)
{
    QJsonArray list;
    for (const QString &v : versions)
        list.append(QJsonObject {{QStringLiteral("version_number"), v}});
    return {{QStringLiteral("versions"), list}};
}
} // namespace

DemoFirmware::DemoFirmware(std::function<bool(const QByteArray &)> authorised, const QString &catalogueToken)
    : m_authorised(std::move(authorised)), m_catalogueToken(catalogueToken)
{
    // Default assignment: a generated .apj for board 9; with no signing key yet, sign() serves it
    // unchanged.
    setFirmwareFile(QStringLiteral("ox-demo-4.5.1.apj"), demoApj(9, QStringLiteral("4.5.1")), QStringLiteral("4.5.1"));
    m_firmwareVersions = QStringList {QStringLiteral("4.5.0"), QStringLiteral("4.5.1")};
    // Station versions start empty, so the OxPlusPlusConfig catalogue answers an empty list until
    // they are set.
    m_installer = QByteArrayLiteral("Demo installer of the simulated cloud (a Windows program would be here).\n");
}

void DemoFirmware::setFirmwareFile(const QString &name, const QByteArray &bytes, const QString &version)
{
    m_fileName = name;
    m_file = bytes;
    m_version = version;
    sign();
}

bool DemoFirmware::setSigningKey(const QByteArray &privateKeyPem)
{
    // A trial signature of a tiny JSON file proves the PEM parses as an RSA key; on failure the
    // previous key and served file stay as they were.
    if (DemoSigning::signFirmware(QByteArray("{\n}\n"), privateKeyPem).isEmpty())
        return false;
    m_signingKey = privateKeyPem;
    sign();
    return true;
}

// Only an .apj carries a signature line; a zip is served as it is.
void DemoFirmware::sign()
{
    // Reset first so a .zip, or any file while no key is set, is served byte for byte.
    m_served = m_file;
    if (!m_signingKey.isEmpty() && m_fileName.endsWith(QLatin1String(".apj"), Qt::CaseInsensitive))
        m_served = DemoSigning::signFirmware(m_file, m_signingKey);
}

QByteArray DemoFirmware::demoApj(int boardId, const QString &version)
{
    // A fixed 4096-byte pattern, so the file is the same on every run for the same board id and
    // version.
    QByteArray image(4096, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char((i * 7 + 3) & 0xff);
    // compressBound gives the worst-case output size; compress2 then writes the real length back
    // into size, which the truncate applies.
    uLongf size = compressBound(uLong(image.size()));
    QByteArray packed(int(size), '\0');
    compress2(reinterpret_cast<Bytef *>(packed.data()), &size, reinterpret_cast<const Bytef *>(image.constData()),
              uLong(image.size()), 9);
    packed.truncate(int(size));
    QJsonObject o;
    o.insert(QStringLiteral("board_id"), boardId);
    o.insert(QStringLiteral("magic"), QStringLiteral("APJFWv1"));
    o.insert(QStringLiteral("description"), QStringLiteral("Demo firmware of the simulated cloud"));
    o.insert(QStringLiteral("image"), QString::fromLatin1(packed.toBase64()));
    // image_size is the uncompressed length, 4096, not the length of the Base64 field.
    o.insert(QStringLiteral("image_size"), image.size());
    o.insert(QStringLiteral("version"), version);
    // Indented output puts "{" alone on the first line, which is where withSignatureLine inserts
    // the signature entry.
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

bool DemoFirmware::handle(const SimCloud::Request &r, SimCloud::Reply *reply, const QString &scheme)
{
    const QStringList segments = r.segments();
    if (r.method == "GET" && r.path == "/Marovine/OEM/drones") {
        if (!m_authorised(r.header("Authorization"))) {
            *reply = jsonOf(401, {{QStringLiteral("message"), QStringLiteral("Unauthorized")}});
            return true;
        }
        const QJsonArray drones {drone(kOxDroneName, kOxDroneId, "Ox++"),
                                 drone("Bench Hexa", kOtherDroneId, "Pixhawk1")};
        *reply = jsonOf(200, {{QStringLiteral("drones"), drones}});
        return true;
    }
    // Five segments: Marovine, OEM, firmware, v2 and the drone id at index 4.
    if (r.method == "GET" && segments.size() == 5 && r.path.startsWith("/Marovine/OEM/firmware/v2/")) {
        if (!m_authorised(r.header("Authorization"))) {
            *reply = jsonOf(401, {{QStringLiteral("message"), QStringLiteral("Unauthorized")}});
            return true;
        }
        if (segments.at(4) != QLatin1String(kOxDroneId)) {
            *reply = jsonOf(404, {{QStringLiteral("message"), QStringLiteral("No firmware assigned")}});
            return true;
        }
        // The download URL reuses the scheme and the request's Host header, so it points back at
        // this server however the client reached it; the file name is percent-encoded.
        const QString url = scheme + QStringLiteral("://") + QString::fromLatin1(r.header("Host"))
                            + QStringLiteral("/firmwarefiles/") + QString::fromLatin1(QUrl::toPercentEncoding(m_fileName));
        // sha256_signature is the hex SHA-256 of the served bytes, or of the substitute bytes when
        // setCatalogueHashOf() set any; the record is then given both alone and as a one-element
        // array.
        const QJsonObject firmware {
            {QStringLiteral("url"), url},
            {QStringLiteral("version"), m_version},
            {QStringLiteral("build"), QStringLiteral("ox-") + m_version},
            {QStringLiteral("code_checksum"), QStringLiteral("c0de")},
            {QStringLiteral("data_checksum"), QStringLiteral("da7a")},
            {QStringLiteral("sha256_signature"),
             QString::fromLatin1(QCryptographicHash::hash(m_catalogueHashOf.isEmpty() ? m_served : m_catalogueHashOf,
                                                          QCryptographicHash::Sha256)
                                     .toHex())}};
        *reply = jsonOf(200, {{QStringLiteral("firmware"), firmware},
                              {QStringLiteral("firmwares"), QJsonArray {firmware}}});
        return true;
    }
    // File downloads need no Authorization header.
    if (r.method == "GET" && segments.size() == 2 && segments.at(0) == QLatin1String("firmwarefiles")) {
        if (segments.at(1) != m_fileName) {
            *reply = SimCloud::Reply::text(404, "not found");
            return true;
        }
        *reply = SimCloud::Reply::text(200, m_served);
        reply->headers = {qMakePair(QByteArray("Content-Type"), QByteArray("application/octet-stream"))};
        return true;
    }
    if (r.method == "GET" && segments.size() == 2 && segments.at(0) == QLatin1String("downloads")) {
        const QString installerName = QStringLiteral("Skyhold_CONFIG_for_Ox++.exe");
        // The .sig answer is signed on each request from the current installer bytes, so it
        // follows setInstaller().
        if (segments.at(1) == installerName)
            *reply = SimCloud::Reply::text(200, m_installer);
        else if (segments.at(1) == installerName + QStringLiteral(".sig"))
            *reply = SimCloud::Reply::text(200, m_installerKey.sign(m_installer));
        else
            *reply = SimCloud::Reply::text(404, "not found");
        // The octet-stream type is set on the 404 answer as well.
        reply->headers = {qMakePair(QByteArray("Content-Type"), QByteArray("application/octet-stream"))};
        return true;
    }
    if (r.method == "GET" && r.path == "/Marovine/getSoftwareVersions") {
        // Needs "Bearer " followed by exactly the catalogue token; the authorised callback plays
        // no part here.
        if (r.header("Authorization") != "Bearer " + m_catalogueToken.toLatin1()) {
            *reply = jsonOf(401, {{QStringLiteral("message"), QStringLiteral("Unauthorized")}});
            return true;
        }
        const QString type = r.queryValue(QStringLiteral("softwareType"));
        if (type == QLatin1String("OxPlusPlus"))
            *reply = jsonOf(200, versionsOf(m_firmwareVersions));
        else if (type == QLatin1String("OxPlusPlusConfig"))
            *reply = jsonOf(200, versionsOf(m_stationVersions));
        else
            *reply = jsonOf(400, {{QStringLiteral("message"), QStringLiteral("Unknown software type")}});
        return true;
    }
    // Unknown routes are left to the caller.
    return false;
}
