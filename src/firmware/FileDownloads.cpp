#include "FileDownloads.h"

#include <QRegularExpression>

#include "FirmwareServers.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

FileDownloads::FileDownloads(QObject *parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this))
{
}

FileDownloads::~FileDownloads()
{
    // Replies must not call back into a half-destroyed owner.
    for (QNetworkReply *reply : m_downloads.keys())
        reply->disconnect(this);
    delete m_network;
    m_network = nullptr;
}

QNetworkReply *FileDownloads::start(const QUrl &url, const QString &localFile, Handler handler)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(FirmwareServers::transferTimeoutMs());
    QNetworkReply *reply = m_network->get(request);

    Download d;
    d.localFile = localFile;
    d.handler = std::move(handler);
    d.file = new QSaveFile(localFile, reply);
    if (!d.file->open(QIODevice::WriteOnly))
        d.failure = tr("    Cannot save %1: %2").arg(localFile, d.file->errorString());
    m_downloads.insert(reply, d);
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { receiveBody(reply); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
    return reply;
}

void FileDownloads::drop(QNetworkReply *reply)
{
    auto it = m_downloads.find(reply);
    if (it == m_downloads.end())
        return;
    it->dropped = true;
    reply->abort();
}

bool FileDownloads::isSuccessStatus(QNetworkReply *reply)
{
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return code >= 200 && code <= 299;
}

void FileDownloads::receiveBody(QNetworkReply *reply)
{
    auto it = m_downloads.find(reply);
    if (it == m_downloads.end())
        return;
    const QByteArray chunk = reply->readAll();
    if (it->dropped || !it->failure.isEmpty())
        return;
    if (it->file->size() + chunk.size() > kMaxDownloadBytes) {
        it->failure = tr("    Download of %1 failed: more than %2 bytes")
                          .arg(reply->request().url().toDisplayString())
                          .arg(kMaxDownloadBytes);
        reply->abort(); // finishes the reply, and removes the entry
        return;
    }
    if (it->file->write(chunk) != chunk.size()) {
        it->failure = tr("    Cannot save %1: %2").arg(it->localFile, it->file->errorString());
        reply->abort();
    }
}

bool FileDownloads::isServerFailure(const QString &errorText)
{
    // errorText() gives the status as "failed: HTTP <code> <phrase>".
    static const QRegularExpression kServerStatus(QStringLiteral(" failed: HTTP 5\\d\\d\\b"));
    return kServerStatus.match(errorText).hasMatch();
}

QString FileDownloads::errorText(QNetworkReply *reply, const QUrl &url)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    QString reason;
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
        reason = QStringLiteral("HTTP %1 %2")
                     .arg(status.toInt())
                     .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    } else if (reply->error() == QNetworkReply::OperationCanceledError) {
        // Our own aborts are handled before; this is the transfer time-out.
        reason = tr("no data for %1 ms").arg(FirmwareServers::transferTimeoutMs());
    } else if (reply->error() != QNetworkReply::NoError) {
        reason = reply->errorString();
    } else if (!status.isValid()) {
        reason = tr("no HTTP reply");
    }
    if (reason.isEmpty())
        return QString();
    return tr("    Download of %1 failed: %2").arg(url.toDisplayString(), reason.trimmed());
}

void FileDownloads::finish(QNetworkReply *reply)
{
    auto it = m_downloads.find(reply);
    if (it == m_downloads.end())
        return;
    Download d = it.value();
    m_downloads.erase(it);
    reply->deleteLater();
    const QUrl url = reply->request().url();
    if (d.dropped) {
        d.file->cancelWriting();
        return;
    }

    if (d.failure.isEmpty() && reply->bytesAvailable() > 0) {
        const QByteArray rest = reply->readAll();
        if (d.file->size() + rest.size() > kMaxDownloadBytes || d.file->write(rest) != rest.size())
            d.failure = tr("    Cannot save %1: %2").arg(d.localFile, d.file->errorString());
    }
    QString error = d.failure.isEmpty() ? errorText(reply, url) : d.failure;
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (error.isEmpty() && announced.isValid() && announced.toLongLong() != d.file->size()
        && !reply->rawHeader("Content-Encoding").size()) {
        error = tr("    Download of %1 failed: %2 of %3 bytes received")
                    .arg(url.toDisplayString())
                    .arg(d.file->size())
                    .arg(announced.toLongLong());
    }
    if (error.isEmpty() && !d.file->commit())
        error = tr("    Cannot save %1: %2").arg(d.localFile, d.file->errorString());
    if (!error.isEmpty()) {
        d.file->cancelWriting();
        qDebug() << "Download failed:" << error;
    }

    const QString remote = url.path(QUrl::FullyDecoded);
    const QString local = error.isEmpty() ? d.localFile : QString();
    emit fileDownloaded(remote, local, error);
    if (d.handler)
        d.handler(remote, local, error);
}
