/*
 * Binds a loopback TCP socket to a port the system picks, never calls listen(), and leaves the
 * socket open; refusingTcpPort() does this once per process and gives every caller the same port.
 */
#include "RefusingPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

quint16 bindWithoutListening()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    // Port zero lets the system choose the port, and getsockname() reads back which one it chose.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(fd);
        return 0;
    }
    // The socket stays open until the process ends: that holds the port.
    return ntohs(address.sin_port);
}

} // namespace

quint16 refusingTcpPort()
{
    static const quint16 port = bindWithoutListening();
    return port;
}
