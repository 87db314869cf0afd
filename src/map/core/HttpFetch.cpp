#include "HttpFetch.h"

#include "PlainBody.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <atomic>

namespace core {

namespace {
// How often a call looks whether fetches were aborted.
constexpr int kAbortPollMs = 20;
std::atomic<bool> s_aborted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
} // namespace

void AbortAllFetches()
{
    s_aborted.store(true, std::memory_order_relaxed);
}

HttpResult HttpGet(const QString &url, const HttpHeaders &headers, int timeoutMs, qint64 maxBytes)
{
    HttpResult result;
    if (url.isEmpty())
        return result;
    QEventLoop loop;
    QNetworkAccessManager manager;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&manager, &QNetworkAccessManager::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer abortPoll;
    bool aborted = s_aborted.load(std::memory_order_relaxed);
    QObject::connect(&abortPoll, &QTimer::timeout, &loop, [&] {
        if (s_aborted.load(std::memory_order_relaxed)) {
            aborted = true;
            loop.quit();
        }
    });
    abortPoll.start(kAbortPollMs);
    if (aborted) {
        result.outcome = HttpResult::Aborted;
        return result;
    }

    QNetworkRequest request{QUrl(url)};
    for (const auto &header : headers)
        request.setRawHeader(header.first, header.second);
    askPlainBody(request);
    QNetworkReply *reply = manager.get(request);
    reply->setReadBufferSize(kReplyBufferBytes);
    bool tooLarge = false;
    bool packed = false;
    QByteArray body;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        result.answered = true;
        result.errorText = packedBodyProblem(reply);
        if (!result.errorText.isEmpty()) {
            packed = true;
            loop.quit();
            return;
        }
        // A length announced past the limit is refused before its body.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes) {
            tooLarge = true;
            loop.quit();
        }
    });
    QObject::connect(reply, &QIODevice::readyRead, &loop, [&] {
        if (tooLarge || packed)
            return;
        result.answered = true;
        // Never more than one byte past the limit at a time, however much
        // the network thread had buffered when the loop got to it.
        const QByteArray piece = reply->read(maxBytes - result.bytesRead + 1);
        result.bytesRead += piece.size();
        if (result.bytesRead > maxBytes) {
            tooLarge = true;
            body.clear();
            loop.quit();
            return;
        }
        body += piece;
    });
    timer.start(timeoutMs);
    loop.exec();

    abortPoll.stop();
    // The loop ends otherwise only when the program is asked to end (a
    // signal ends every event loop): an answer not finished by then is not
    // taken, whatever part of it came.
    if (!aborted && !tooLarge && !packed && timer.isActive() && !reply->isFinished())
        aborted = true;
    if (aborted || tooLarge || packed || !timer.isActive()) {
        result.outcome = aborted    ? HttpResult::Aborted
                         : packed   ? HttpResult::Packed
                         : tooLarge ? HttpResult::TooLarge
                                    : HttpResult::TimedOut;
        reply->disconnect(&loop);
        reply->abort();
        delete reply;
        return result;
    }
    timer.stop();
    if (reply->error() != QNetworkReply::NoError) {
        result.outcome = HttpResult::Failed;
        result.errorText = reply->errorString();
        result.errorCode = int(reply->error());
    } else {
        const QByteArray rest = reply->readAll();
        result.bytesRead += rest.size();
        if (result.bytesRead > maxBytes) {
            result.outcome = HttpResult::TooLarge;
        } else {
            result.outcome = HttpResult::Finished;
            result.body = body + rest;
        }
    }
    delete reply;
    return result;
}

} // namespace core
