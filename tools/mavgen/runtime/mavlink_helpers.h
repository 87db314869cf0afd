/* Channel tables, frame finalisation and the byte-at-a-time parser. */
#pragma once

#include "mavlink_types.h"

MAVLINK_HELPER mavlink_status_t *mavlink_get_channel_status(uint8_t chan)
{
    static mavlink_status_t m_mavlink_status[MAVLINK_COMM_NUM_BUFFERS];
    return &m_mavlink_status[chan];
}

MAVLINK_HELPER mavlink_message_t *mavlink_get_channel_buffer(uint8_t chan)
{
    static mavlink_message_t m_mavlink_buffer[MAVLINK_COMM_NUM_BUFFERS];
    return &m_mavlink_buffer[chan];
}

MAVLINK_HELPER void mavlink_reset_channel_status(uint8_t chan)
{
    mavlink_status_t *status = mavlink_get_channel_status(chan);
    status->parse_state = MAVLINK_PARSE_STATE_IDLE;
    status->replay_pos = 0;
    status->replay_len = 0;
}

/* The receive table, sorted by id; NULL for an id it does not hold. The
   generator also emits a direct index of the low ids, which carry nearly all
   of the traffic, so that the parser's lookup per frame stays cheap. */
MAVLINK_HELPER const mavlink_msg_entry_t *mavlink_get_msg_entry(uint32_t msgid)
{
    static const mavlink_msg_entry_t mavlink_message_crcs[] = MAVLINK_MESSAGE_CRCS;
#ifdef MAVLINK_MESSAGE_CRCS_LOW_INDEX
    static const uint16_t low_index[MAVLINK_MESSAGE_CRCS_LOW_IDS] = MAVLINK_MESSAGE_CRCS_LOW_INDEX;
    if (msgid < MAVLINK_MESSAGE_CRCS_LOW_IDS) {
        const uint16_t i = low_index[msgid];
        return i ? &mavlink_message_crcs[i - 1] : NULL;
    }
#endif
    uint32_t low = 0, high = (uint32_t)(sizeof(mavlink_message_crcs) / sizeof(mavlink_message_crcs[0])) - 1;
    while (low < high) {
        uint32_t mid = (low + 1 + high) / 2;
        if (msgid < mavlink_message_crcs[mid].msgid) {
            high = mid - 1;
        } else if (msgid > mavlink_message_crcs[mid].msgid) {
            low = mid;
        } else {
            low = mid;
            break;
        }
    }
    if (mavlink_message_crcs[low].msgid != msgid) {
        return NULL;
    }
    return &mavlink_message_crcs[low];
}

/* MAVLink 2 drops trailing zero bytes of the payload; one byte always stays. */
MAVLINK_HELPER uint8_t _mav_trim_payload(const char *payload, uint8_t length)
{
    while (length > 1 && payload[length - 1] == 0) {
        length--;
    }
    return length;
}

MAVLINK_HELPER void mavlink_start_checksum(mavlink_message_t *msg)
{
    uint16_t crcTmp = 0;
    crc_init(&crcTmp);
    msg->checksum = crcTmp;
}

MAVLINK_HELPER void mavlink_update_checksum(mavlink_message_t *msg, uint8_t c)
{
    uint16_t checksum = msg->checksum;
    crc_accumulate(c, &checksum);
    msg->checksum = checksum;
}

/* Completes the header and checksum of a message whose payload and msgid are
   set; the channel's flags choose MAVLink 1 or 2. Returns the frame length. */
MAVLINK_HELPER uint16_t mavlink_finalize_message_buffer(mavlink_message_t *msg, uint8_t system_id, uint8_t component_id,
                                                        mavlink_status_t *status, uint8_t min_length, uint8_t length,
                                                        uint8_t crc_extra)
{
    const int mavlink1 = (status->flags & MAVLINK_STATUS_FLAG_OUT_MAVLINK1) != 0;
    uint8_t buf[MAVLINK_CORE_HEADER_LEN];
    uint8_t header_len;
    uint16_t checksum;

    if (mavlink1) {
        /* MAVLink 1 has no extension fields and no trimming */
        length = min_length;
        msg->magic = MAVLINK_STX_MAVLINK1;
        header_len = MAVLINK_CORE_HEADER_MAVLINK1_LEN;
    } else {
        length = _mav_trim_payload(_MAV_PAYLOAD(msg), length);
        msg->magic = MAVLINK_STX;
        header_len = MAVLINK_CORE_HEADER_LEN;
    }
    msg->len = length;
    msg->incompat_flags = 0;
    msg->compat_flags = 0;
    msg->sysid = system_id;
    msg->compid = component_id;
    msg->seq = status->current_tx_seq;
    status->current_tx_seq = (uint8_t)(status->current_tx_seq + 1);

    buf[0] = msg->len;
    if (mavlink1) {
        buf[1] = msg->seq;
        buf[2] = msg->sysid;
        buf[3] = msg->compid;
        buf[4] = (uint8_t)(msg->msgid & 0xFF);
    } else {
        buf[1] = msg->incompat_flags;
        buf[2] = msg->compat_flags;
        buf[3] = msg->seq;
        buf[4] = msg->sysid;
        buf[5] = msg->compid;
        buf[6] = (uint8_t)(msg->msgid & 0xFF);
        buf[7] = (uint8_t)((msg->msgid >> 8) & 0xFF);
        buf[8] = (uint8_t)((msg->msgid >> 16) & 0xFF);
    }
    checksum = crc_calculate(buf, header_len);
    crc_accumulate_buffer(&checksum, _MAV_PAYLOAD(msg), msg->len);
    crc_accumulate(crc_extra, &checksum);
    msg->checksum = checksum;
    /* kept apart from the payload, so that getters on a packed message still
       read the trimmed fields as zeros */
    msg->ck[0] = (uint8_t)(checksum & 0xFF);
    msg->ck[1] = (uint8_t)(checksum >> 8);
    return (uint16_t)(MAVLINK_NUM_CHECKSUM_BYTES + 1 + header_len + msg->len);
}

MAVLINK_HELPER uint16_t mavlink_finalize_message_chan(mavlink_message_t *msg, uint8_t system_id, uint8_t component_id,
                                                      uint8_t chan, uint8_t min_length, uint8_t length, uint8_t crc_extra)
{
    mavlink_status_t *status = mavlink_get_channel_status(chan);
    return mavlink_finalize_message_buffer(msg, system_id, component_id, status, min_length, length, crc_extra);
}

MAVLINK_HELPER uint16_t mavlink_finalize_message(mavlink_message_t *msg, uint8_t system_id, uint8_t component_id,
                                                 uint8_t min_length, uint8_t length, uint8_t crc_extra)
{
    return mavlink_finalize_message_chan(msg, system_id, component_id, MAVLINK_COMM_0, min_length, length, crc_extra);
}

/* Writes the frame to buf (at least MAVLINK_MAX_PACKET_LEN bytes); returns its length. */
MAVLINK_HELPER uint16_t mavlink_msg_to_send_buffer(uint8_t *buf, const mavlink_message_t *msg)
{
    uint8_t header_len;
    uint8_t signature_len = 0;
    buf[0] = msg->magic;
    buf[1] = msg->len;
    if (msg->magic == MAVLINK_STX_MAVLINK1) {
        header_len = MAVLINK_CORE_HEADER_MAVLINK1_LEN;
        buf[2] = msg->seq;
        buf[3] = msg->sysid;
        buf[4] = msg->compid;
        buf[5] = (uint8_t)(msg->msgid & 0xFF);
    } else {
        header_len = MAVLINK_CORE_HEADER_LEN;
        buf[2] = msg->incompat_flags;
        buf[3] = msg->compat_flags;
        buf[4] = msg->seq;
        buf[5] = msg->sysid;
        buf[6] = msg->compid;
        buf[7] = (uint8_t)(msg->msgid & 0xFF);
        buf[8] = (uint8_t)((msg->msgid >> 8) & 0xFF);
        buf[9] = (uint8_t)((msg->msgid >> 16) & 0xFF);
        if (msg->incompat_flags & MAVLINK_IFLAG_SIGNED) {
            signature_len = MAVLINK_SIGNATURE_BLOCK_LEN;
        }
    }
    memcpy(&buf[1 + header_len], _MAV_PAYLOAD(msg), msg->len);
    buf[1 + header_len + msg->len] = msg->ck[0];
    buf[2 + header_len + msg->len] = msg->ck[1];
    if (signature_len) {
        memcpy(&buf[3 + header_len + msg->len], msg->signature, signature_len);
    }
    return (uint16_t)(header_len + 1 + msg->len + MAVLINK_NUM_CHECKSUM_BYTES + signature_len);
}

MAVLINK_HELPER uint16_t mavlink_msg_get_send_buffer_length(const mavlink_message_t *msg)
{
    if (msg->magic == MAVLINK_STX_MAVLINK1) {
        return (uint16_t)(msg->len + MAVLINK_CORE_HEADER_MAVLINK1_LEN + 1 + MAVLINK_NUM_CHECKSUM_BYTES);
    }
    return (uint16_t)(msg->len + MAVLINK_NUM_NON_PAYLOAD_BYTES
                      + ((msg->incompat_flags & MAVLINK_IFLAG_SIGNED) ? MAVLINK_SIGNATURE_BLOCK_LEN : 0));
}

/* ---- receive side ---- */

/* A MAVLink 2 frame after its start byte (length, flags, sequence, ids, msgid,
   payload) has the layout of mavlink_message_t from its len field on, so its
   bytes are stored there as they come and the checksum runs over them in one
   pass. */
#define MAVLINK_RX_RAW(msg) ((uint8_t *)(msg) + offsetof(mavlink_message_t, len))
typedef char _mav_rx_layout_check[(offsetof(mavlink_message_t, len) == 3
                                   && offsetof(mavlink_message_t, payload64) == 3 + MAVLINK_CORE_HEADER_LEN) ? 1 : -1];

/* The bytes after the start byte that make up the current candidate. */
MAVLINK_HELPER uint16_t _mav_rx_candidate(const mavlink_message_t *rxmsg, const mavlink_status_t *status,
                                          uint8_t bytes[MAVLINK_MAX_PACKET_LEN])
{
    uint16_t n = status->frame_idx;
    if (status->flags & MAVLINK_STATUS_FLAG_IN_MAVLINK1) {
        uint16_t head = n < MAVLINK_CORE_HEADER_MAVLINK1_LEN ? n : MAVLINK_CORE_HEADER_MAVLINK1_LEN;
        memcpy(bytes, status->header1, head);
        if (n > MAVLINK_CORE_HEADER_LEN) {
            memcpy(bytes + head, MAVLINK_RX_RAW(rxmsg) + MAVLINK_CORE_HEADER_LEN, (size_t)(n - MAVLINK_CORE_HEADER_LEN));
            return (uint16_t)(head + n - MAVLINK_CORE_HEADER_LEN);
        }
        return head;
    }
    memcpy(bytes, MAVLINK_RX_RAW(rxmsg), n);
    return n;
}

/* Puts the bytes of a rejected candidate after its start byte in front of the
   bytes still waiting, so that they are parsed again. */
MAVLINK_HELPER void _mav_replay_candidate(const mavlink_message_t *rxmsg, mavlink_status_t *status)
{
    uint8_t bytes[MAVLINK_MAX_PACKET_LEN];
    const uint16_t n = _mav_rx_candidate(rxmsg, status, bytes);

    if (status->replay_len == 0) {
        status->replay_pos = 0;
    }
    if (status->replay_pos < n) {
        /* make room in front; the waiting bytes never exceed one frame, so
           both fit (the guard only protects the buffer) */
        uint16_t keep = status->replay_len;
        if (keep + n > sizeof(status->replay)) {
            keep = (uint16_t)(sizeof(status->replay) - n);
        }
        memmove(&status->replay[n], &status->replay[status->replay_pos], keep);
        status->replay_pos = n;
        status->replay_len = keep;
    }
    status->replay_pos = (uint16_t)(status->replay_pos - n);
    memcpy(&status->replay[status->replay_pos], bytes, n);
    status->replay_len = (uint16_t)(status->replay_len + n);
}

MAVLINK_HELPER void _mav_replay_push_back(mavlink_status_t *status, uint8_t c)
{
    if (status->replay_pos + status->replay_len >= sizeof(status->replay)) {
        memmove(status->replay, &status->replay[status->replay_pos], status->replay_len);
        status->replay_pos = 0;
    }
    if (status->replay_len < sizeof(status->replay)) {
        status->replay[status->replay_pos + status->replay_len] = c;
        status->replay_len++;
    }
}

/* frame_idx reached frame_stop: the MAVLink 2 header is complete, or the
   whole frame up to its checksum is. */
MAVLINK_HELPER uint8_t _mav_rx_checkpoint(mavlink_message_t *rxmsg, mavlink_status_t *status)
{
    const int mavlink1 = (status->flags & MAVLINK_STATUS_FLAG_IN_MAVLINK1) != 0;
    const mavlink_msg_entry_t *e;
    uint8_t *payload;
    uint16_t checksum;

    if (status->frame_idx == MAVLINK_CORE_HEADER_LEN && !mavlink1) {
        if ((rxmsg->incompat_flags & ~MAVLINK_IFLAG_MASK) != 0) {
            /* a feature we do not understand: not a frame we can read */
            status->parse_state = MAVLINK_PARSE_STATE_IDLE;
            _mav_replay_candidate(rxmsg, status);
            return MAVLINK_FRAMING_BAD_CRC;
        }
        status->frame_stop = (uint16_t)(MAVLINK_CORE_HEADER_LEN + rxmsg->len + MAVLINK_NUM_CHECKSUM_BYTES);
        return MAVLINK_FRAMING_INCOMPLETE;
    }

    /* the checksum bytes were stored right after the payload */
    payload = (uint8_t *)_MAV_PAYLOAD_NON_CONST(rxmsg);
    rxmsg->ck[0] = payload[rxmsg->len];
    rxmsg->ck[1] = payload[rxmsg->len + 1];
    e = mavlink_get_msg_entry(rxmsg->msgid);
    if (mavlink1) {
        checksum = mavlink_crc_bulk(X25_INIT_CRC, status->header1, MAVLINK_CORE_HEADER_MAVLINK1_LEN);
        checksum = mavlink_crc_bulk(checksum, payload, rxmsg->len);
    } else {
        checksum = mavlink_crc_bulk(X25_INIT_CRC, MAVLINK_RX_RAW(rxmsg), MAVLINK_CORE_HEADER_LEN + rxmsg->len);
    }
    /* an id missing from the table is checked with CRC_EXTRA 0 */
    crc_accumulate(e ? e->crc_extra : 0, &checksum);
    rxmsg->checksum = checksum;
    if (rxmsg->ck[0] != (uint8_t)(checksum & 0xFF) || rxmsg->ck[1] != (uint8_t)(checksum >> 8)) {
        status->parse_state = MAVLINK_PARSE_STATE_IDLE;
        _mav_replay_candidate(rxmsg, status);
        return MAVLINK_FRAMING_BAD_CRC;
    }
    /* short (trimmed or MAVLink 1) payloads read as zeros beyond their end */
    status->payload_fill = rxmsg->len;
    if (e && rxmsg->len < e->max_msg_len) {
        memset(payload + rxmsg->len, 0, (size_t)(e->max_msg_len - rxmsg->len));
        status->payload_fill = e->max_msg_len;
    } else {
        payload[rxmsg->len] = 0;
        payload[rxmsg->len + 1] = 0;
    }
    if (rxmsg->incompat_flags & MAVLINK_IFLAG_SIGNED) {
        /* no signing is set up: read the signature so that it does not
           desynchronise the stream, and accept the frame */
        status->parse_state = MAVLINK_PARSE_STATE_SIGNATURE_WAIT;
        status->signature_wait = MAVLINK_SIGNATURE_BLOCK_LEN;
        return MAVLINK_FRAMING_INCOMPLETE;
    }
    status->flags &= (uint8_t)~MAVLINK_STATUS_FLAG_IN_SIGNED;
    status->parse_state = MAVLINK_PARSE_STATE_IDLE;
    return MAVLINK_FRAMING_OK;
}

#if defined(__GNUC__)
#define MAVLINK_ALWAYS_INLINE __attribute__((always_inline))
#define MAVLINK_NOINLINE __attribute__((noinline))
#else
#define MAVLINK_ALWAYS_INLINE
#define MAVLINK_NOINLINE
#endif

/* One byte of the frame state machine; returns a mavlink_framing_t.
   MAVLINK_PARSE_STATE_GOT_MSGID3 is the state of reading a frame body (the
   MAVLink 2 header, the payload and the checksum). */
MAVLINK_HELPER MAVLINK_ALWAYS_INLINE uint8_t _mav_parse_step(mavlink_message_t *rxmsg, mavlink_status_t *status,
                                                             uint8_t c)
{
    switch (status->parse_state) {
    case MAVLINK_PARSE_STATE_GOT_MSGID3:
        MAVLINK_RX_RAW(rxmsg)[status->frame_idx] = c;
        status->frame_idx++;
        if (status->frame_idx == status->frame_stop) {
            return _mav_rx_checkpoint(rxmsg, status);
        }
        return MAVLINK_FRAMING_INCOMPLETE;
    case MAVLINK_PARSE_STATE_UNINIT:
    case MAVLINK_PARSE_STATE_IDLE:
        if (c == MAVLINK_STX) {
            rxmsg->magic = c;
            status->flags &= (uint8_t)~MAVLINK_STATUS_FLAG_IN_MAVLINK1;
            status->frame_idx = 0;
            status->frame_stop = MAVLINK_CORE_HEADER_LEN;
            status->parse_state = MAVLINK_PARSE_STATE_GOT_MSGID3;
        } else if (c == MAVLINK_STX_MAVLINK1) {
            rxmsg->magic = c;
            status->flags |= MAVLINK_STATUS_FLAG_IN_MAVLINK1;
            status->frame_idx = 0;
            status->parse_state = MAVLINK_PARSE_STATE_GOT_STX;
        } else {
            status->parse_error++;
        }
        return MAVLINK_FRAMING_INCOMPLETE;
    case MAVLINK_PARSE_STATE_GOT_STX: {
        /* MAVLink 1 header: length, sequence, system, component, msgid */
        const uint8_t *h = status->header1;
        status->header1[status->frame_idx] = c;
        status->frame_idx++;
        if (status->frame_idx == MAVLINK_CORE_HEADER_MAVLINK1_LEN) {
            rxmsg->len = h[0];
            rxmsg->incompat_flags = 0;
            rxmsg->compat_flags = 0;
            rxmsg->seq = h[1];
            rxmsg->sysid = h[2];
            rxmsg->compid = h[3];
            rxmsg->msgid = h[4];
            /* the payload goes where a MAVLink 2 payload goes */
            status->frame_idx = MAVLINK_CORE_HEADER_LEN;
            status->frame_stop = (uint16_t)(MAVLINK_CORE_HEADER_LEN + rxmsg->len + MAVLINK_NUM_CHECKSUM_BYTES);
            status->parse_state = MAVLINK_PARSE_STATE_GOT_MSGID3;
        }
        return MAVLINK_FRAMING_INCOMPLETE;
    }
    case MAVLINK_PARSE_STATE_SIGNATURE_WAIT:
        rxmsg->signature[MAVLINK_SIGNATURE_BLOCK_LEN - status->signature_wait] = c;
        status->signature_wait--;
        if (status->signature_wait == 0) {
            status->flags |= MAVLINK_STATUS_FLAG_IN_SIGNED;
            status->parse_state = MAVLINK_PARSE_STATE_IDLE;
            return MAVLINK_FRAMING_OK;
        }
        return MAVLINK_FRAMING_INCOMPLETE;
    default:
        break;
    }
    status->parse_state = MAVLINK_PARSE_STATE_IDLE;
    return MAVLINK_FRAMING_INCOMPLETE;
}

/* What a step's result leaves in the status, and the copies for the caller. */
MAVLINK_HELPER uint8_t _mav_frame_result(mavlink_message_t *rxmsg, mavlink_status_t *status, uint8_t res,
                                         mavlink_message_t *r_message, mavlink_status_t *r_mavlink_status)
{
    status->msg_received = res;
    if (res == MAVLINK_FRAMING_INCOMPLETE) {
        if (r_mavlink_status != NULL && r_mavlink_status != status) {
            r_mavlink_status->msg_received = res;
            r_mavlink_status->parse_state = status->parse_state;
        }
        return res;
    }
    status->packet_idx = (uint8_t)(status->frame_idx > MAVLINK_CORE_HEADER_LEN ? status->frame_idx - MAVLINK_CORE_HEADER_LEN : 0);
    if (res == MAVLINK_FRAMING_OK) {
        status->current_rx_seq = rxmsg->seq;
        status->packet_rx_success_count++;
        if (r_message != NULL && r_message != rxmsg) {
            /* header, the payload as far as it is valid, checksum and signature */
            memcpy(r_message, rxmsg, offsetof(mavlink_message_t, payload64) + status->payload_fill);
            r_message->ck[0] = rxmsg->ck[0];
            r_message->ck[1] = rxmsg->ck[1];
            if (rxmsg->incompat_flags & MAVLINK_IFLAG_SIGNED) {
                memcpy(r_message->signature, rxmsg->signature, MAVLINK_SIGNATURE_BLOCK_LEN);
            }
        }
    } else if (res == MAVLINK_FRAMING_BAD_CRC) {
        status->packet_rx_drop_count++;
    }
    if (r_mavlink_status != NULL && r_mavlink_status != status) {
        r_mavlink_status->msg_received = status->msg_received;
        r_mavlink_status->parse_state = status->parse_state;
        r_mavlink_status->packet_idx = status->packet_idx;
        r_mavlink_status->current_rx_seq = status->current_rx_seq;
        r_mavlink_status->packet_rx_success_count = status->packet_rx_success_count;
        r_mavlink_status->packet_rx_drop_count = status->packet_rx_drop_count;
        r_mavlink_status->parse_error = status->parse_error;
        r_mavlink_status->buffer_overrun = status->buffer_overrun;
        r_mavlink_status->flags = status->flags;
    }
    return res;
}

/* Parses the waiting bytes of a rejected candidate until one completes a
   frame or a candidate, or none is left. */
MAVLINK_HELPER uint8_t _mav_replay_run(mavlink_message_t *rxmsg, mavlink_status_t *status)
{
    uint8_t res = MAVLINK_FRAMING_INCOMPLETE;
    while (status->replay_len > 0 && res == MAVLINK_FRAMING_INCOMPLETE) {
        uint8_t b = status->replay[status->replay_pos];
        status->replay_pos++;
        status->replay_len--;
        res = _mav_parse_step(rxmsg, status, b);
    }
    return res;
}

/* Everything but the body bytes of a frame: kept out of line so that the
   caller's loop around the byte-at-a-time parser stays small. */
MAVLINK_HELPER MAVLINK_NOINLINE uint8_t _mav_frame_char_slow(mavlink_message_t *rxmsg, mavlink_status_t *status,
                                                             uint8_t c, mavlink_message_t *r_message,
                                                             mavlink_status_t *r_mavlink_status)
{
    uint8_t res;
    if (MAVLINK_LIKELY(status->replay_len == 0)) {
        res = _mav_parse_step(rxmsg, status, c);
    } else {
        _mav_replay_push_back(status, c);
        res = _mav_replay_run(rxmsg, status);
    }
    return _mav_frame_result(rxmsg, status, res, r_message, r_mavlink_status);
}

/* Feeds one received byte. Returns MAVLINK_FRAMING_OK when a valid frame is
   complete (copied to r_message, zero-extended to its full length), or
   MAVLINK_FRAMING_BAD_CRC when a candidate frame was rejected; the bytes of a
   rejected candidate are parsed again, so resynchronisation loses no frame.
   The copy of the status in r_mavlink_status is brought up to date when a
   frame is accepted or rejected; its msg_received after every byte. */
MAVLINK_HELPER uint8_t mavlink_frame_char_buffer(mavlink_message_t *rxmsg, mavlink_status_t *status, uint8_t c,
                                                 mavlink_message_t *r_message, mavlink_status_t *r_mavlink_status)
{
    if (MAVLINK_LIKELY(status->parse_state == MAVLINK_PARSE_STATE_GOT_MSGID3 && status->replay_len == 0)) {
        const uint16_t idx = status->frame_idx;
        if (MAVLINK_LIKELY((uint16_t)(idx + 1) != status->frame_stop)) {
            /* status->msg_received is already "incomplete" inside a frame body */
            MAVLINK_RX_RAW(rxmsg)[idx] = c;
            status->frame_idx = (uint16_t)(idx + 1);
            if (r_mavlink_status != NULL) {
                r_mavlink_status->msg_received = MAVLINK_FRAMING_INCOMPLETE;
            }
            return MAVLINK_FRAMING_INCOMPLETE;
        }
    }
    return _mav_frame_char_slow(rxmsg, status, c, r_message, r_mavlink_status);
}

MAVLINK_HELPER uint8_t mavlink_frame_char(uint8_t chan, uint8_t c, mavlink_message_t *r_message,
                                          mavlink_status_t *r_mavlink_status)
{
    return mavlink_frame_char_buffer(mavlink_get_channel_buffer(chan), mavlink_get_channel_status(chan), c, r_message,
                                     r_mavlink_status);
}

/* Returns 1 when c completed a valid frame (copied to r_message), else 0. */
MAVLINK_HELPER uint8_t mavlink_parse_char(uint8_t chan, uint8_t c, mavlink_message_t *r_message,
                                          mavlink_status_t *r_mavlink_status)
{
    return mavlink_frame_char(chan, c, r_message, r_mavlink_status) == MAVLINK_FRAMING_OK ? 1 : 0;
}

/* One byte can complete more than one result: after a rejected candidate its
   bytes are parsed again, and whole frames may wait among them. Returns the
   next result of what waits, with no new byte, as mavlink_frame_char_buffer
   does; MAVLINK_FRAMING_INCOMPLETE once nothing waiting completes one. A
   reader calls it after every result until then, so that a frame which came
   just before the link fell quiet is not held until the next byte. */
MAVLINK_HELPER uint8_t mavlink_frame_pending_buffer(mavlink_message_t *rxmsg, mavlink_status_t *status,
                                                    mavlink_message_t *r_message,
                                                    mavlink_status_t *r_mavlink_status)
{
    if (MAVLINK_LIKELY(status->replay_len == 0)) {
        return MAVLINK_FRAMING_INCOMPLETE;
    }
    return _mav_frame_result(rxmsg, status, _mav_replay_run(rxmsg, status), r_message, r_mavlink_status);
}

/* Returns 1 when a frame waiting on the channel completed (copied to
   r_message), else 0: rejected candidates among the waiting bytes are passed
   over. Called after every byte fed with mavlink_parse_char, until it gives 0. */
MAVLINK_HELPER uint8_t mavlink_parse_pending(uint8_t chan, mavlink_message_t *r_message,
                                             mavlink_status_t *r_mavlink_status)
{
    mavlink_message_t *rxmsg = mavlink_get_channel_buffer(chan);
    mavlink_status_t *status = mavlink_get_channel_status(chan);
    while (status->replay_len > 0) {
        if (mavlink_frame_pending_buffer(rxmsg, status, r_message, r_mavlink_status) == MAVLINK_FRAMING_OK) {
            return 1;
        }
    }
    return 0;
}
