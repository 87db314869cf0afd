// mavlink-stats FILE [--tlog]: counts the MAVLink frames of a recorded stream
// per message id with the station's own parser.
#include "MavlinkStreamStats.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char **argv)
{
    const char *path = nullptr;
    bool tlog = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--tlog") == 0) {
            tlog = true;
        } else if (!path && argv[i][0] != '-') {
            path = argv[i];
        } else {
            path = nullptr;
            break;
        }
    }
    if (!path) {
        std::fprintf(stderr, "usage: mavlink-stats FILE [--tlog]\n");
        return 2;
    }
    MavlinkStreamStats stats;
    std::string error;
    if (!MavlinkStreamStats::countFile(path, tlog, stats, error)) {
        std::fprintf(stderr, "mavlink-stats: %s\n", error.c_str());
        return 1;
    }
    std::fputs(stats.report().c_str(), stdout);
    return 0;
}
