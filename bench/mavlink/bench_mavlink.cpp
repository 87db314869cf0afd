// Throughput of the generated MAVLink parser over a mixed telemetry and
// parameter stream (MAVLink 1 and 2), and the cost of packing PARAM_SET.
#include <skyhold/mavlink.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Frames one packed message and appends its wire bytes; the buffer holds the largest possible
// frame, so any message fits.
void append(std::vector<uint8_t> &out, const mavlink_message_t &msg)
{
    uint8_t buf[MAVLINK_MAX_PACKET_LEN];
    const uint16_t n = mavlink_msg_to_send_buffer(buf, &msg);
    out.insert(out.end(), buf, buf + n);
}

// About what an autopilot streams at its usual rates, plus a parameter download.
std::vector<uint8_t> mixedStream(size_t minBytes)
{
    std::vector<uint8_t> out;
    mavlink_message_t msg;
    // The packers take sequence numbers and the wire version from this channel's status, so the
    // version flag below is set on the same channel the messages are packed for.
    const uint8_t chan = MAVLINK_COMM_1;
    unsigned i = 0;
    // The stream grows only by whole rounds, so it can overshoot minBytes by up to one round of
    // messages.
    while (out.size() < minBytes) {
        mavlink_status_t *st = mavlink_get_channel_status(chan);
        // one tenth of the stream from a MAVLink 1 vehicle
        if (i % 10 == 0)
            st->flags |= MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
        else
            st->flags &= ~MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
        const float f = float(i) * 0.01f;
        mavlink_msg_attitude_pack_chan(1, 1, chan, &msg, i * 20, f, -f, 2 * f, 0.01f, 0.02f, 0.03f);
        append(out, msg);
        mavlink_msg_global_position_int_pack_chan(1, 1, chan, &msg, i * 20, 473977418, 85455939, 120000 + int(i), 20000,
                                                  12, -5, 3, uint16_t(i % 36000));
        append(out, msg);
        mavlink_msg_vfr_hud_pack_chan(1, 1, chan, &msg, 12.5f, 13.0f, 270, 55, 20.0f, 0.5f);
        append(out, msg);
        // These three messages go into every second round, at half the rate of attitude, position
        // and HUD.
        if (i % 2 == 0) {
            mavlink_msg_gps_raw_int_pack_chan(1, 1, chan, &msg, uint64_t(i) * 200000, 3, 473977418, 85455939, 120000,
                                              90, 110, 1250, 27000, 14, 0, 0, 0, 0, 0, 0);
            append(out, msg);
            const uint16_t ch = uint16_t(1500 + i % 100);
            mavlink_msg_rc_channels_pack_chan(1, 1, chan, &msg, i * 20, 16, ch, ch, 1000, ch, 1100, 1900, 1500, 1500, 0,
                                              0, 0, 0, 0, 0, 0, 0, 0, 0, 200);
            append(out, msg);
            mavlink_msg_sys_status_pack_chan(1, 1, chan, &msg, 0x3fffff, 0x3fffff, 0x3fffff, 350, 15800, 1200, 87, 0, 0,
                                             0, 0, 0, 0, 0, 0, 0);
            append(out, msg);
        }
        // The heartbeat falls in the same rounds as the MAVLink 1 frames (i = 0, 10, 20, ...), so
        // heartbeats always go out as MAVLink 1.
        if (i % 10 == 0) {
            mavlink_msg_heartbeat_pack_chan(1, 1, chan, &msg, MAV_TYPE_QUADROTOR, MAV_AUTOPILOT_ARDUPILOTMEGA, 0x51, 5,
                                            MAV_STATE_STANDBY);
            append(out, msg);
        }
        char id[16] = {};
        // The ids cycle through 900 names, so i = 905 gives "PARAM_5" with index 5 of a count of
        // 900.
        std::snprintf(id, sizeof id, "PARAM_%u", i % 900);
        mavlink_msg_param_value_pack_chan(1, 1, chan, &msg, id, float(i), MAV_PARAM_TYPE_REAL32, 900, uint16_t(i % 900));
        append(out, msg);
        ++i;
    }
    return out;
}

void BM_ParseMixedStream(benchmark::State &state)
{
    // 4 << 20 is 4 MiB, built once so that packing stays outside the timed loop.
    const std::vector<uint8_t> stream = mixedStream(4 << 20);
    mavlink_message_t msg;
    mavlink_status_t status;
    size_t frames = 0;
    for (auto _ : state) {
        for (uint8_t c : stream)
            frames += mavlink_parse_char(MAVLINK_COMM_0, c, &msg, &status);
        benchmark::DoNotOptimize(msg);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
    state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseMixedStream)->Unit(benchmark::kMillisecond);

void BM_PackParamSet(benchmark::State &state)
{
    mavlink_message_t msg;
    uint8_t buf[MAVLINK_MAX_PACKET_LEN];
    char id[16] = "FS_VIBE_ENABLE";
    float value = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        mavlink_msg_param_set_pack_chan(255, 190, MAVLINK_COMM_2, &msg, 1, 1, id, value, MAV_PARAM_TYPE_INT8);
        bytes += mavlink_msg_to_send_buffer(buf, &msg);
        benchmark::DoNotOptimize(buf);
        // The value changes on every iteration, so the packed frame differs each time.
        value += 1.0f;
    }
    state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_PackParamSet);

} // namespace

BENCHMARK_MAIN();
