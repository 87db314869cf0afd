#include "PlainBody.h"

#include <QDebug>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {
const char *const kRefusalProperty = "skyholdReplyRefusal";
const char *const kRefusalKindProperty = "skyholdReplyRefusalKind";

void refuse(QNetworkReply *reply, const QString &what, Refusal kind, const QString &why)
{
    if (!reply->isRunning() || !replyRefusal(reply).isEmpty())
        return;
    reply->setProperty(kRefusalProperty, why);
    reply->setProperty(kRefusalKindProperty, static_cast<int>(kind));
    qWarning().noquote() << QStringLiteral("%1 refused: %2").arg(what, why);
    reply->abort();
}
} // namespace

void askPlainBody(QNetworkRequest &request)
{
    request.setRawHeader(QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("identity"));
}

QString packedBodyProblem(const QNetworkReply *reply)
{
    const QByteArray encoding = reply->rawHeader(QByteArrayLiteral("Content-Encoding")).trimmed().toLower();
    if (encoding.isEmpty() || encoding == "identity")
        return QString();
    return QStringLiteral("the server sent its answer packed (%1) although asked for it unpacked; its size could "
                          "not be bounded, so it was refused")
        .arg(QString::fromLatin1(encoding));
}

QString replyRefusal(const QNetworkReply *reply)
{
    return reply->property(kRefusalProperty).toString();
}

Refusal replyRefusalKind(const QNetworkReply *reply)
{
    return static_cast<Refusal>(reply->property(kRefusalKindProperty).toInt());
}

void boundReply(QNetworkReply *reply, qint64 maxBytes, const QString &what, BodyUse use)
{
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, what] {
        const QString packed = packedBodyProblem(reply);
        if (!packed.isEmpty())
            refuse(reply, what, Refusal::Packed, packed);
    });
    const auto refuseLarge = [reply, what, maxBytes](qint64 received) {
        refuse(reply, what, Refusal::TooLarge,
               QStringLiteral("more than %1 bytes (cut off after %2)").arg(maxBytes).arg(received));
    };
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [refuseLarge, maxBytes](qint64 received, qint64 announced) {
        if (received > maxBytes || announced > maxBytes)
            refuseLarge(received);
    });
    if (use == BodyUse::Streams) {
        // The network thread reads ahead of the reader with no limit of its
        // own: an endless body from a fast server piled up gigabytes in the
        // reply before the count cut it, and the heap kept them afterwards.
        // A bounded buffer makes the server wait for the reader instead.
        reply->setReadBufferSize(kStreamBufferBytes);
        return;
    }
    // The body waits in the reply until it ends, and the network thread
    // reads ahead of the progress count: unbounded, an endless answer fills
    // memory well past the limit before the count reaches it. What the reply
    // holds is judged as it arrives instead. Its buffer is bounded too, at
    // twice the limit: the network thread stops short of a full buffer by up
    // to a read (megabytes), so a bound at the limit itself could stall an
    // answer just under it until the transfer timeout.
    reply->setReadBufferSize(2 * maxBytes);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, refuseLarge, maxBytes] {
        if (reply->isRunning() && reply->bytesAvailable() > maxBytes)
            refuseLarge(reply->bytesAvailable());
    });
}
