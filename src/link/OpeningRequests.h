#pragma once

#include <functional>
#include <utility>

// The requests a connection opens with: the vehicle's version, the data
// streams, the listing of the maker folder and the parameter list. Over a
// serial port, TCP or Bluetooth they are released as soon as the link is
// open; the link manager holds them until the autopilot's first heartbeat
// (nothing it answers can be read before it named itself).
// Over UDP nobody can hear them then: the station sends only to the peers it
// has learned, and it learns a peer only from the vehicle's own datagrams.
// There they wait for the link's first peer and go out to it at once, after
// a heartbeat, so that a UDP connection starts as soon as the vehicle speaks
// instead of at the parameter watchdog's retry, and the folder listing,
// which the watchdog does not repeat, is not lost.
class OpeningRequests
{
public:
    using Send = std::function<void()>;
    OpeningRequests(Send heartbeat, Send requests)
        : m_heartbeat(std::move(heartbeat)), m_requests(std::move(requests))
    {
    }

    // A link was opened: the requests go out now, or wait for its first peer.
    void linkOpened(bool waitForPeer)
    {
        m_waiting = waitForPeer;
        if (!waitForPeer)
            m_requests();
    }

    // A peer was learned. The first one after an open is sent the heartbeat
    // and the requests; later ones, and peers learned again after the socket
    // was bound anew within the same connection, are not.
    void peerLearned()
    {
        if (!m_waiting)
            return;
        m_waiting = false;
        m_heartbeat();
        m_requests();
    }

    void linkClosed() { m_waiting = false; }
    bool waitingForPeer() const { return m_waiting; }

private:
    Send m_heartbeat;
    Send m_requests;
    bool m_waiting = false;
};
