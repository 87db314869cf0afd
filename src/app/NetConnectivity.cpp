#include "NetConnectivity.h"

#include "LocalStrings.h"
#include "PlainBody.h"
#include "SettingsHandler.h"

#include <QDebug>
#include <QEventLoop>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

NetConnectivity *NetConnectivity::s_instance = nullptr;
const char *const NetConnectivity::kProbeUrlKey = "internetProbeUrl";
const char *const NetConnectivity::kDefaultProbeUrl = "https://www.google.com/";

namespace {
int &limitMs()
{
    static int ms = NetConnectivity::kDefaultTimeLimitMs;
    return ms;
}
} // namespace

NetConnectivity *NetConnectivity::getInstance()
{
    if (!s_instance)
        s_instance = new NetConnectivity();
    return s_instance;
}

NetConnectivity::NetConnectivity(QObject *parent) : QObject(parent)
{
    // Set before the probe: a page that asks for the flag while the
    // constructor's probe runs gets this object.
    s_instance = this;
    checkConnectivity();
}

NetConnectivity::~NetConnectivity()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void NetConnectivity::setTimeLimitMs(int ms)
{
    limitMs() = qMax(1, ms);
}

int NetConnectivity::timeLimitMs()
{
    return limitMs();
}

QString NetConnectivity::unreachableWords() const
{
    const QString words = LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("noInternetConn"));
    return m_lastProblem.isEmpty() ? words : QStringLiteral("%1 (%2)").arg(words, m_lastProblem);
}

QUrl NetConnectivity::probeUrl()
{
    const QUrl fallback(QString::fromLatin1(kDefaultProbeUrl));
    const QJsonValue v = SettingsHandler::keyedValue(QString::fromLatin1(kProbeUrlKey));
    if (v.isUndefined())
        return fallback;
    const QUrl url(v.toString(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!v.isString() || !url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        qWarning() << "Internet probe page" << v.toVariant().toString()
                   << "is not an http or https address; using" << fallback.toString();
        return fallback;
    }
    return url;
}

bool NetConnectivity::checkConnectivity()
{
    // Lives for this probe only: a request still under way when the limit
    // passes is abandoned with it.
    QNetworkAccessManager manager;
    QNetworkRequest request(probeUrl());
    askPlainBody(request);
    QNetworkReply *reply = manager.get(request);
    boundReply(reply, kMaxProbeBytes, QStringLiteral("Internet probe answer"));
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    bool timedOut = false;
    connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit, Qt::UniqueConnection);
    limit.start(limitMs());
    if (!reply->isFinished())
        loop.exec();
    // An answer the reader refused (packed, too large) was not taken. The
    // loop ends otherwise only when the station is asked to end (a signal
    // ends every event loop): what came by then is not taken either.
    const QString refusal = replyRefusal(reply);
    if (!refusal.isEmpty())
        m_lastProblem = refusal;
    else if (!reply->isFinished())
        m_lastProblem = timedOut ? QStringLiteral("no answer from %1 within %2 s")
                                       .arg(request.url().host())
                                       .arg(qMax(1, (limitMs() + 999) / 1000))
                                 : QStringLiteral("the wait for %1 ended before its answer: the station is closing")
                                       .arg(request.url().host());
    else if (reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ProxyConnectionRefusedError)
        // The connection failed: nothing (or a cut part) came, and a cut
        // answer proves no more than a middle box that gave up.
        m_lastProblem = QStringLiteral("%1: %2").arg(request.url().host(), reply->errorString());
    else if (reply->bytesAvailable() == 0)
        m_lastProblem = reply->error() != QNetworkReply::NoError
            ? QStringLiteral("%1: %2").arg(request.url().host(), reply->errorString())
            : QStringLiteral("%1 answered with nothing").arg(request.url().host());
    else
        m_lastProblem.clear();
    m_networkAvailable = m_lastProblem.isEmpty();
    return m_networkAvailable;
}
