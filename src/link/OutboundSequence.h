#pragma once

#include <QHash>
#include <QMutex>

#include <cstdint>

// The MAVLink sequence numbers of everything the station sends: one counter
// per sending identity (system, component), shared by every sender of that
// identity. The vehicle counts each gap in a sender's numbers as lost
// packets, so the numbers are given where frames leave, in the order they
// leave, rather than where each class packs them: a frame packed on another
// thread and handed over to the link's thread is numbered when it is written,
// after the frames written before it. Counters start at 0 and wrap from 255
// to 0.
class OutboundSequence
{
public:
    // Gives one whole, unsigned frame (MAVLink 1 or 2, unmasked, with a valid
    // checksum) the next number of its sender's identity and writes its
    // checksum anew. Anything else (a part of a frame, several frames, a
    // signed frame, a damaged one) is left as it is; false then.
    bool stamp(char *frame, qint64 length);

    // The number the next frame of this identity will carry.
    uint8_t next(uint8_t systemId, uint8_t componentId) const;

private:
    mutable QMutex m_mutex;
    QHash<uint16_t, uint8_t> m_next; // (system << 8 | component) -> next number
};
