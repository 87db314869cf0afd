#include "PlainBody.h"

#include <QNetworkReply>
#include <QNetworkRequest>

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
