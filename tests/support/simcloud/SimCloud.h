#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include <functional>

class QTcpServer;
class QTcpSocket;

// The maker's cloud as the station's tests meet it: an HTTP/1.1 server on
// 127.0.0.1 (a free port) in the caller's thread, optionally over TLS with a
// certificate made at build time. It reads Content-Length and chunked
// bodies, keeps connections alive, and records every request whole: method,
// target, path, decoded query, headers, body and, for multipart bodies, the
// parts in order.
//
// Replies are scripted per method and path (the path as sent, still
// percent-encoded): a queue of replies of which the last one stays, or a
// handler that answers whatever the script does not. A reply may instead be
// a fault: the connection closed without an answer, or silence with the
// connection left open, or a body cut halfway (the full length announced,
// half of it sent, then the connection closed).
//
// Growing it: a later cloud suite adds a handler (see DemoCloud) or scripts
// its paths; the faults and the record stay as they are.
class SimCloud : public QObject
{
    Q_OBJECT
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    enum class Fault { None, Close, Silent, Cut };

    struct Reply {
        int status = 200;
        Headers headers;
        QByteArray body;
        bool chunked = false;  // body sent with Transfer-Encoding: chunked
        Fault fault = Fault::None;

        static Reply json(int status, const QByteArray &body);
        static Reply text(int status, const QByteArray &body);
        static Reply failing(Fault fault);
    };

    struct Part {
        Headers headers;
        QByteArray name;
        QByteArray fileName;
        QByteArray contentType;
        QByteArray data;
    };

    struct Request {
        QByteArray method;
        QByteArray target;  // as sent
        QByteArray path;    // target without the query, still encoded
        QList<QPair<QString, QString>> query;  // decoded, in order
        Headers headers;
        QByteArray body;
        QList<Part> parts;

        QByteArray header(const QByteArray &name) const;
        QString queryValue(const QString &key) const;
        // The path's segments, each decoded.
        QStringList segments() const;
    };

    using Handler = std::function<bool(const Request &, Reply *)>;

    // Which certificate an HTTPS server shows: the one the tests trust, or a
    // stranger made the same way that nobody trusts.
    enum class Certificate { Trusted, Untrusted };

    explicit SimCloud(QObject *parent = nullptr);
    ~SimCloud() override;

    // Listens on 127.0.0.1 (port 0: any free one); over TLS when asked.
    bool start(quint16 port = 0);
    bool startTls(Certificate certificate = Certificate::Trusted, quint16 port = 0);
    void stop();
    quint16 port() const;
    bool isTls() const { return m_tls; }
    QString scheme() const { return m_tls ? QStringLiteral("https") : QStringLiteral("http"); }

    // Scripted replies: each request to the method and path takes the next
    // reply of its queue; the last one answers every later request.
    void setReply(const QByteArray &method, const QByteArray &path, const Reply &reply);
    void queueReply(const QByteArray &method, const QByteArray &path, const Reply &reply);
    void clearReplies();
    // Answers what no script covers (returns false to leave it to a 404).
    void setHandler(const Handler &handler) { m_handler = handler; }

    QList<Request> requests() const { return m_requests; }
    QList<Request> requestsTo(const QByteArray &path) const;
    void clearRequests() { m_requests.clear(); }

    // Trusts the build's test certificate in this process only (the default
    // TLS configuration of the process gains it as an authority).
    static bool trustTestCertificate();
    static QString certificateDir();

signals:
    void requestReceived();

private:
    struct Connection;
    void accept();
    void readFrom(QTcpSocket *socket);
    bool parseOne(Connection &c, Request *out);
    void answer(QTcpSocket *socket, const Request &request);

    QTcpServer *m_server = nullptr;
    bool m_tls = false;
    QSslCertificate m_certificate;
    QSslKey m_key;
    QHash<QByteArray, QList<Reply>> m_script;
    Handler m_handler;
    QList<Request> m_requests;
    QHash<QTcpSocket *, Connection *> m_connections;
};
