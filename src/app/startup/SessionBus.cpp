#include "SessionBus.h"

#include "LocalStrings.h"
#include "SkyholdLoginSecrets.h"

#include <QByteArrayList>
#include <QElapsedTimer>
#include <QUrl>

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace sessionbus {

namespace {

QString text(const char *key)
{
    return LocalStrings::getInstance()->getLocalTextValue(QString::fromLatin1(key));
}

// A key's value of one D-Bus address ("unix:path=/run/user/1000/bus,guid=..."),
// its %xx escapes undone.
QByteArray addressValue(const QByteArray &entry, const QByteArray &key)
{
    const int colon = entry.indexOf(':');
    for (const QByteArray &pair : entry.mid(colon + 1).split(',')) {
        if (pair.startsWith(key + '='))
            return QByteArray::fromPercentEncoding(pair.mid(key.size() + 1));
    }
    return QByteArray();
}

// A socket connected to the bus of the address, or -1 (with why) when it
// cannot be; -2 when its transport is none the station can ask.
int connectTo(const QByteArray &entry, int waitMs, QString *why)
{
    const QByteArray transport = entry.left(entry.indexOf(':'));
    int fd = -1;
    if (transport == "unix") {
        const QByteArray path = addressValue(entry, "path");
        const QByteArray abstract = addressValue(entry, "abstract");
        const QByteArray name = path.isEmpty() ? abstract : path;
        sockaddr_un where {};
        if (name.isEmpty() || name.size() >= int(sizeof where.sun_path))
            return -2;
        where.sun_family = AF_UNIX;
        const int offset = path.isEmpty() ? 1 : 0; // an abstract name starts with a NUL
        std::memcpy(where.sun_path + offset, name.constData(), size_t(name.size()));
        const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + name.size() + (offset ? 0 : 1));
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return -2;
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&where), length) != 0 && errno != EINPROGRESS
            && errno != EAGAIN) {
            *why = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return -1;
        }
    } else if (transport == "tcp") {
        const QByteArray host = addressValue(entry, "host");
        const QByteArray port = addressValue(entry, "port");
        addrinfo hints {};
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
        addrinfo *found = nullptr;
        // Only numeric hosts: a name would be looked up without a bound.
        if (::getaddrinfo(host.isEmpty() ? "127.0.0.1" : host.constData(), port.constData(), &hints, &found) != 0
            || !found)
            return -2;
        fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const int connected = fd < 0 ? -1 : ::connect(fd, found->ai_addr, found->ai_addrlen);
        const int error = errno;
        ::freeaddrinfo(found);
        if (fd < 0)
            return -2;
        if (connected != 0 && error != EINPROGRESS) {
            *why = QString::fromLocal8Bit(std::strerror(error));
            ::close(fd);
            return -1;
        }
    } else {
        return -2;
    }
    pollfd ready {fd, POLLOUT, 0};
    int error = 0;
    socklen_t size = sizeof error;
    if (::poll(&ready, 1, waitMs) != 1 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
        *why = error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : QString();
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the bus answers the opening of the D-Bus handshake within waitMs:
// -1 no answer in time, 0 closed or refused at once (libdbus fails as fast),
// 1 answered.
int answers(int fd, int waitMs)
{
    const QByteArray uid = QByteArray::number(qulonglong(::getuid())).toHex();
    const QByteArray hello = QByteArray(1, '\0') + "AUTH EXTERNAL " + uid + "\r\n";
    QElapsedTimer clock;
    clock.start();
    qint64 sent = 0;
    while (sent < hello.size()) {
        pollfd out {fd, POLLOUT, 0};
        const int left = int(qMax<qint64>(0, waitMs - clock.elapsed()));
        if (::poll(&out, 1, left) != 1)
            return -1;
        const ssize_t n = ::send(fd, hello.constData() + sent, size_t(hello.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return 0;
        sent += qMax<ssize_t>(0, n);
    }
    pollfd in {fd, POLLIN, 0};
    const int left = int(qMax<qint64>(0, waitMs - clock.elapsed()));
    if (::poll(&in, 1, left) != 1)
        return -1;
    char reply[64];
    return ::recv(fd, reply, sizeof reply, 0) > 0 ? 1 : 0;
}

} // namespace

QByteArray offAddress()
{
    // No transport of that name: libdbus refuses it at once, and with an
    // address set it never starts "dbus-launch".
    return QByteArrayLiteral("skyhold-left-off:");
}

Verdict ask(int answerMs)
{
    Verdict verdict;
    QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty()) {
        // Where libdbus looks next; without it, it would start dbus-launch.
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray socketPath = runtime + "/bus";
        struct stat info = {};
        if (runtime.isEmpty() || ::stat(socketPath.constData(), &info) != 0 || !S_ISSOCK(info.st_mode)
            || info.st_uid != ::getuid()) {
            verdict.usable = false;
            return verdict;
        }
        address = "unix:path=" + QUrl::toPercentEncoding(QString::fromLocal8Bit(socketPath), "/");
    }
    QElapsedTimer clock;
    clock.start();
    bool silent = false;
    // libdbus takes the first address it can connect to.
    for (const QByteArray &entry : address.split(';')) {
        if (entry.trimmed().isEmpty())
            continue;
        const int left = int(qMax<qint64>(1, answerMs - clock.elapsed()));
        QString why;
        const int fd = connectTo(entry.trimmed(), left, &why);
        if (fd == -2)
            return verdict; // not a transport the station asks: used as it is
        if (fd < 0) {
            silent = why.isEmpty(); // no connection within the bound
            if (silent)
                break;
            continue; // refused at once, as libdbus would be: the next one
        }
        const int answer = answers(fd, int(qMax<qint64>(1, answerMs - clock.elapsed())));
        ::close(fd);
        silent = answer < 0;
        break;
    }
    // Answered, or failing at once for libdbus as well: nothing waits.
    if (!silent)
        return verdict;
    verdict.usable = false;
    verdict.words = text("busLeftOff").arg(QString::fromLocal8Bit(address).left(200)).arg(answerMs / 1000.0);
    return verdict;
}

void leaveOff(const QString &keyringWords)
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", offAddress());
    SkyholdLoginSecrets::leaveBusOff(keyringWords);
}

} // namespace sessionbus
