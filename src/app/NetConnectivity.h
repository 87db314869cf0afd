#pragma once

#include <QObject>
#include <QUrl>

// Whether the internet can be reached: one GET of a well-known page with a
// time limit. Any body counts (an error page too); nothing within the limit
// does not. The body is read through the bounded reader (PlainBody.h): asked
// unpacked, refused packed or past kMaxProbeBytes, and a refused body does
// not count; the time limit caps the wait, this caps the memory. The probe runs a local event loop on the GUI thread, so its
// caller waits up to the limit while timers, link reads and input go on.
//
// The page is the keyed setting "internetProbeUrl" of the settings file,
// read at every probe: an https page by default, since over plain HTTP any
// captive portal would count as the internet. Only http and https are
// accepted; anything else is logged and the default is used.
class NetConnectivity : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultTimeLimitMs = 3000;
    // A home page is some hundred kilobytes; only its first byte matters.
    static constexpr qint64 kMaxProbeBytes = 1024 * 1024;
    static const char *const kProbeUrlKey;
    static const char *const kDefaultProbeUrl;

    static NetConnectivity *getInstance();
    ~NetConnectivity() override;

    // Probes once, keeps and returns the answer.
    Q_INVOKABLE bool checkConnectivity();
    // The answer of the last probe, without probing.
    Q_INVOKABLE bool getNetworkAvailableFlag() const { return m_networkAvailable; }
    // Why the last probe did not count, in words (no answer within the
    // limit, the connection's own error, the bounded reader's refusal, a
    // wait ended before its answer because the station is closing); empty
    // when it counted.
    Q_INVOKABLE QString lastProblem() const { return m_lastProblem; }
    // What a page says when the last probe did not count: the general
    // words ("noInternetConn") and, after them, why.
    Q_INVOKABLE QString unreachableWords() const;

    static QUrl probeUrl();
    // The probe's time limit; tests shorten it before the first use (the
    // object probes once when it is made).
    static void setTimeLimitMs(int ms);
    static int timeLimitMs();

private:
    explicit NetConnectivity(QObject *parent = nullptr);
    static NetConnectivity *s_instance;
    bool m_networkAvailable = false;
    QString m_lastProblem;
};
