/*
 * Answers the demo tracking routes and keeps uploaded files in m_files, which links them: an
 * upload stores the first file part under its file name, the download request turns a stored name
 * into an absolute URL on this same server, and /files/<name> returns the stored bytes, so a
 * download is found only after its upload. Every matched route sets *reply and returns true; any
 * other request returns false.
 */
#include "DemoTracking.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {
SimCloud::Reply jsonOf(int status, const QJsonObject &object)
{
    return SimCloud::Reply::json(status, QJsonDocument(object).toJson(QJsonDocument::Compact));
}
} // namespace

bool DemoTracking::handle(const SimCloud::Request &r, SimCloud::Reply *reply, const QString &scheme)
{
    if (r.method == "POST" && r.path == "/Marovine/oem/trackingFile") {
        for (const SimCloud::Part &part : r.parts) {
            if (part.name == "file" && !part.fileName.isEmpty()) {
                m_files.insert(QString::fromUtf8(part.fileName), part.data);
                *reply = jsonOf(200, {{QStringLiteral("message"), QStringLiteral("File uploaded")}});
                return true;
            }
        }
        *reply = jsonOf(400, {{QStringLiteral("message"), QStringLiteral("No file part")}});
        return true;
    }
    if (r.method == "GET" && r.path == "/Marovine/oem/trackingFile/download") {
        const QString name = r.queryValue(QStringLiteral("fileName"));
        if (!m_files.contains(name)) {
            *reply = jsonOf(404, {{QStringLiteral("message"), QStringLiteral("No tracking file")}});
            return true;
        }
        const QString url = scheme + QStringLiteral("://") + QString::fromLatin1(r.header("Host")) + QStringLiteral("/files/")
                          + QString::fromLatin1(QUrl::toPercentEncoding(name));
        *reply = jsonOf(200, {{QStringLiteral("fileUrl"), url}});
        return true;
    }
    if (r.method == "GET" && r.segments().value(0) == QLatin1String("files") && r.segments().size() == 2) {
        const QString name = r.segments().at(1);
        *reply = m_files.contains(name) ? SimCloud::Reply::json(200, m_files.value(name))
                                        : SimCloud::Reply::text(404, "not found");
        return true;
    }
    if (r.method == "POST" && r.segments().value(0) == QLatin1String("Marovine")
        && r.segments().value(1) == QLatin1String("gcstrack")) {
        *reply = jsonOf(200, {{QStringLiteral("message"), QStringLiteral("Tracked")}});
        return true;
    }
    return false;
}
