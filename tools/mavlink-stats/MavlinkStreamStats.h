#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

// Counts the MAVLink frames of a recorded byte stream with the station's own
// generated parser (channel 0, no link mask).
class MavlinkStreamStats
{
public:
    // tlog: each frame is preceded by an 8-byte time stamp, which is skipped
    // rather than parsed.
    explicit MavlinkStreamStats(bool tlog = false);

    void feed(const uint8_t *data, size_t size);

    const std::map<uint32_t, uint64_t> &counts() const { return m_counts; }
    uint64_t crcErrors() const { return m_crcErrors; }
    uint64_t total() const { return m_total; }
    // Bytes fed: what a pipe held, which its size does not tell.
    uint64_t bytes() const { return m_bytes; }

    // The report: "<msgid> <count>" per id in ascending order, then
    // "crc_errors <n>" and "total <n>", one per line.
    std::string report() const;

    // Reads and counts a whole file; false (with a message in error) when it cannot be read.
    static bool countFile(const std::string &path, bool tlog, MavlinkStreamStats &stats, std::string &error);

private:
    bool m_tlog;
    unsigned m_skip;
    std::map<uint32_t, uint64_t> m_counts;
    uint64_t m_crcErrors = 0;
    uint64_t m_total = 0;
    uint64_t m_bytes = 0;
};
