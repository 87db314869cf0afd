#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include "SimCloud.h"

// The demo cloud's keeping of tracking files and action logs: a multipart
// upload to "/Marovine/oem/trackingFile" is kept by its file name; the
// tracking-file request answers with a "fileUrl" on this same server
// ("/files/<name>") for a kept file, 404 otherwise; "/files/<name>" serves
// it without any credential; an installation report is taken with a 200.
class DemoTracking
{
public:
    // `scheme` of the server ("http" or "https").
    bool handle(const SimCloud::Request &request, SimCloud::Reply *reply, const QString &scheme);

    QHash<QString, QByteArray> files() const { return m_files; }

private:
    QHash<QString, QByteArray> m_files;  // file name -> bytes
};
