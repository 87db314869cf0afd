/*
 * Renumbers finished MAVLink frames as they are written. stamp accepts a buffer only if it is
 * exactly one unsigned frame whose checksum holds. It then takes the next number of the frame's
 * (system, component) counter under the mutex, writes that number into the header and computes the
 * checksum again. The old checksum is checked before the number changes, so a partial or damaged
 * buffer is never given a checksum that would make it pass. next reads the same counters without
 * moving them.
 */
#include "OutboundSequence.h"

#include <skyhold/mavlink.h>

namespace {

// Where the fields of the two framings sit, counted from the start byte.
struct Layout
{
    int header; // start byte included
    int seq;
    int sys;
    int comp;
};
constexpr Layout kMavlink1 {1 + MAVLINK_CORE_HEADER_MAVLINK1_LEN, 2, 3, 4};
constexpr Layout kMavlink2 {1 + MAVLINK_CORE_HEADER_LEN, 4, 5, 6};

uint16_t frameChecksum(const uint8_t *frame, int header, int payload, uint32_t msgId)
{
    // The checksum covers everything after the start byte through the payload, then the message's
    // extra byte; an id the dialect does not know adds 0.
    uint16_t crc = crc_calculate(frame + 1, static_cast<uint16_t>(header - 1 + payload));
    const mavlink_msg_entry_t *entry = mavlink_get_msg_entry(msgId);
    crc_accumulate(entry ? entry->crc_extra : 0, &crc);
    return crc;
}

} // namespace

bool OutboundSequence::stamp(char *data, qint64 length)
{
    auto *frame = reinterpret_cast<uint8_t *>(data);
    if (length < 2)
        return false;
    Layout at;
    uint32_t msgId = 0;
    if (frame[0] == MAVLINK_STX_MAVLINK1) {
        at = kMavlink1;
        if (length < at.header)
            return false;
        msgId = frame[5];
    } else if (frame[0] == MAVLINK_STX) {
        at = kMavlink2;
        // A signature covers the sequence number: a signed frame keeps its own.
        if (length < at.header || (frame[2] & MAVLINK_IFLAG_SIGNED))
            return false;
        msgId = frame[7] | (uint32_t(frame[8]) << 8) | (uint32_t(frame[9]) << 16);
    } else {
        return false;
    }
    const int payload = frame[1];
    // The payload length byte must account for every byte given: a buffer with a second frame
    // behind the first, or one cut short, is refused.
    if (length != at.header + payload + MAVLINK_NUM_CHECKSUM_BYTES)
        return false;
    uint8_t *checksum = frame + at.header + payload;
    if (frameChecksum(frame, at.header, payload, msgId) != (checksum[0] | (checksum[1] << 8)))
        return false;

    {
        QMutexLocker lock(&m_mutex);
        // Both ids are packed into one key, e.g. system 1, component 190 gives 446; an unseen
        // identity starts at 0, and the uint8_t increment wraps 255 to 0.
        uint8_t &next = m_next[static_cast<uint16_t>(frame[at.sys] << 8 | frame[at.comp])];
        frame[at.seq] = next;
        ++next;
    }
    const uint16_t crc = frameChecksum(frame, at.header, payload, msgId);
    checksum[0] = static_cast<uint8_t>(crc & 0xFF);
    checksum[1] = static_cast<uint8_t>(crc >> 8);
    return true;
}

uint8_t OutboundSequence::next(uint8_t systemId, uint8_t componentId) const
{
    QMutexLocker lock(&m_mutex);
    return m_next.value(static_cast<uint16_t>(systemId << 8 | componentId), 0);
}
