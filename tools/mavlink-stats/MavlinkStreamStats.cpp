/*
 * Counts the MAVLink frames of a byte stream per message id, along with CRC failures, total frames
 * and bytes fed, using the generated parser on channel 0. feed passes each byte to
 * mavlink_frame_char; in tlog mode it first skips the 8-byte stamp before each record. countFile
 * resets the object, then reads the file in 64 KiB chunks through feed. Channel 0's status is one
 * table per translation unit, so each new instance resets it.
 */
#include "MavlinkStreamStats.h"

#include <skyhold/mavlink.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace {
constexpr unsigned kTlogStampBytes = 8;
constexpr uint8_t kChannel = MAVLINK_COMM_0;
}

// In tlog mode m_skip starts at 8, so the first record's stamp is skipped too.
MavlinkStreamStats::MavlinkStreamStats(bool tlog)
    : m_tlog(tlog), m_skip(tlog ? kTlogStampBytes : 0)
{
    // every counter starts from a clean channel, even when several run in one process
    mavlink_status_t *status = mavlink_get_channel_status(kChannel);
    *status = mavlink_status_t();
    mavlink_reset_channel_status(kChannel);
}

void MavlinkStreamStats::feed(const uint8_t *data, size_t size)
{
    m_bytes += size;
    mavlink_message_t msg;
    mavlink_status_t status;
    const mavlink_status_t *channel = mavlink_get_channel_status(kChannel);
    for (size_t i = 0; i < size; ++i) {
        if (m_skip > 0) {
            --m_skip;
            continue;
        }
        // msg holds a whole frame only when the result is MAVLINK_FRAMING_OK.
        const uint8_t result = mavlink_frame_char(kChannel, data[i], &msg, &status);
        if (result == MAVLINK_FRAMING_OK) {
            ++m_counts[msg.msgid];
            ++m_total;
            // The next record's time stamp follows unless the parser still
            // holds bytes of a resynchronisation: those are parsed as they come.
            if (m_tlog && channel->replay_len == 0)
                m_skip = kTlogStampBytes;
        } else if (result == MAVLINK_FRAMING_BAD_CRC) {
            ++m_crcErrors;
        }
    }
}

std::string MavlinkStreamStats::report() const
{
    std::ostringstream out;
    for (const auto &entry : m_counts)
        out << entry.first << ' ' << entry.second << '\n';
    out << "crc_errors " << m_crcErrors << '\n';
    out << "total " << m_total << '\n';
    return out.str();
}

bool MavlinkStreamStats::countFile(const std::string &path, bool tlog, MavlinkStreamStats &stats, std::string &error)
{
    // Building the fresh object also clears the parser state left by any earlier stream.
    stats = MavlinkStreamStats(tlog);
    FILE *file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        stats.feed(buffer, n);
    // fread returns 0 both at end of file and on error; ferror tells them apart.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = path + ": read error";
        return false;
    }
    return true;
}
