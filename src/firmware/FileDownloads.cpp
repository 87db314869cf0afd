/*
 * Downloads URLs into local files, keeping one Download entry per live reply in m_downloads. start
 * issues the GET and opens a QSaveFile for it, receiveBody writes each arriving chunk within the
 * size cap, and finish removes the entry, judges the reply and either commits the file or discards
 * it before reporting. Faults found on the way (a refused body encoding, a reached cap, a failed
 * write) are stored as the entry's failure text and the reply aborted, so finish reports that text
 * instead of judging the reply. drop marks the entry so that finish discards it without reporting.
 */
#include "FileDownloads.h"

#include <QRegularExpression>

#include "FirmwareServers.h"
#include "PlainBody.h"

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

QNetworkReply *FileDownloads::start(const QUrl &url, const QString &localFile, ResultHandler handler)
{
    QNetworkReply *reply = start(url, localFile, Handler());
    // The inner start has already inserted the entry; the result handler is added to it here, its
    // plain handler left empty.
    m_downloads[reply].resultHandler = std::move(handler);
    return reply;
}

QNetworkReply *FileDownloads::start(const QUrl &url, const QString &localFile, Handler handler)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(FirmwareServers::transferTimeoutMs());
    askPlainBody(request);
    QNetworkReply *reply = m_network->get(request);
    reply->setReadBufferSize(kReadBufferBytes);

    Download d;
    d.localFile = localFile;
    d.handler = std::move(handler);
    // The save file is the reply's child, so it is freed with the reply; the target file is
    // untouched until commit.
    d.file = new QSaveFile(localFile, reply);
    // A file that cannot be opened does not stop the request: the failure is stored, receiveBody
    // then writes nothing, and finish reports this text.
    if (!d.file->open(QIODevice::WriteOnly))
        d.failure = tr("    Cannot save %1: %2").arg(localFile, d.file->errorString());
    m_downloads.insert(reply, d);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        auto it = m_downloads.find(reply);
        const QString packed = packedBodyProblem(reply);
        if (it == m_downloads.end() || packed.isEmpty() || it->dropped || !it->failure.isEmpty())
            return;
        it->failure = tr("    Download of %1 failed: %2").arg(reply->request().url().toDisplayString(), packed);
        reply->abort();
    });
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
    // The chunk is read even when nothing will be written, so a stopped transfer does not leave
    // data in the bounded read buffer.
    const QByteArray chunk = reply->readAll();
    if (it->dropped || !it->failure.isEmpty())
        return;
    // The cap is checked before writing, so a chunk that would cross it is refused whole: with the
    // file 100 bytes short of the cap, a 200-byte chunk writes nothing.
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

void FileDownloads::judge(QNetworkReply *reply, qint64 received, Result &result)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    result.received = received;
    result.announced = announced.isValid() ? announced.toLongLong() : -1;
    // A compressed body is counted after decoding: its length says nothing.
    const bool lengthCounts = announced.isValid() && reply->rawHeader("Content-Encoding").isEmpty();
    // The status is tested first, so an error reply such as 404 is reported by its status even
    // though the reply also carries a network error.
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
        result.end = End::Status;
        result.status = status.toInt();
        result.reason = QStringLiteral("HTTP %1 %2")
                            .arg(status.toInt())
                            .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
                            .trimmed();
    } else if (reply->error() == QNetworkReply::OperationCanceledError) {
        // Our own aborts are handled before; this is the transfer time-out.
        result.end = End::Silence;
        result.silenceMs = FirmwareServers::transferTimeoutMs();
        result.reason = tr("no data for %1 ms").arg(result.silenceMs);
    } else if (status.isValid() && reply->error() != QNetworkReply::NoError) {
        // The answer began and then the connection went.
        result.end = End::Cut;
        result.reason = lengthCounts ? tr("%1 of %2 bytes received").arg(received).arg(result.announced)
                                     : tr("the connection closed after %1 bytes").arg(received);
    } else if (reply->error() != QNetworkReply::NoError) {
        result.end = End::Network;
        result.reason = reply->errorString();
    } else if (!status.isValid()) {
        result.end = End::Network;
        result.reason = tr("no HTTP reply");
    } else if (lengthCounts && result.announced != received) {
        result.end = End::Cut;
        result.reason = tr("%1 of %2 bytes received").arg(received).arg(result.announced);
    }
}

void FileDownloads::finish(QNetworkReply *reply)
{
    auto it = m_downloads.find(reply);
    if (it == m_downloads.end())
        return;
    // The entry is copied out and erased before anything else, so any later signal for the same
    // reply finds nothing and returns.
    Download d = it.value();
    m_downloads.erase(it);
    // deleteLater, since this runs inside the reply's own finished signal; the reply stays usable
    // to the end of this function.
    reply->deleteLater();
    const QUrl url = reply->request().url();
    // A dropped download discards its partial file and reports to nobody: no signal, no handler.
    if (d.dropped) {
        d.file->cancelWriting();
        return;
    }

    if (d.failure.isEmpty() && reply->bytesAvailable() > 0) {
        const QByteArray rest = reply->readAll();
        if (d.file->size() + rest.size() > kMaxDownloadBytes || d.file->write(rest) != rest.size())
            d.failure = tr("    Cannot save %1: %2").arg(d.localFile, d.file->errorString());
    }
    Result result;
    if (d.failure.isEmpty())
        judge(reply, d.file->size(), result);
    else
        result.end = End::Local;
    QString error = d.failure.isEmpty()
        ? (result.end == End::Done ? QString()
                                   : tr("    Download of %1 failed: %2").arg(url.toDisplayString(), result.reason))
        : d.failure;
    // Only a download with no error is committed; a failed commit turns it into a Local failure.
    if (error.isEmpty() && !d.file->commit()) {
        error = tr("    Cannot save %1: %2").arg(d.localFile, d.file->errorString());
        result.end = End::Local;
    }
    if (!error.isEmpty()) {
        // cancelWriting drops the temporary data, leaving any earlier file at localFile as it was.
        d.file->cancelWriting();
        qDebug() << "Download failed:" << error;
    }

    const QString remote = url.path(QUrl::FullyDecoded);
    const QString local = error.isEmpty() ? d.localFile : QString();
    emit fileDownloaded(remote, local, error);
    if (d.handler)
        d.handler(remote, local, error);
    if (d.resultHandler) {
        result.remotePath = remote;
        result.localFile = local;
        result.error = error;
        // Local failures get no reason from judge, so the error text, trimmed of its leading
        // spaces, becomes the reason.
        if (!error.isEmpty() && result.reason.isEmpty())
            result.reason = error.trimmed();
        d.resultHandler(result);
    }
}
