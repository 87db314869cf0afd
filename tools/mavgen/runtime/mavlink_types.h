/* Core MAVLink types of the station's generated headers. */
#pragma once

#include <stdint.h>
#include <stddef.h>

#define MAVLINK_MAX_PAYLOAD_LEN 255
#define MAVLINK_CORE_HEADER_LEN 9
#define MAVLINK_CORE_HEADER_MAVLINK1_LEN 5
#define MAVLINK_NUM_HEADER_BYTES (MAVLINK_CORE_HEADER_LEN + 1)
#define MAVLINK_NUM_CHECKSUM_BYTES 2
#define MAVLINK_NUM_NON_PAYLOAD_BYTES (MAVLINK_NUM_HEADER_BYTES + MAVLINK_NUM_CHECKSUM_BYTES)
#define MAVLINK_SIGNATURE_BLOCK_LEN 13
#define MAVLINK_MAX_PACKET_LEN (MAVLINK_MAX_PAYLOAD_LEN + MAVLINK_NUM_NON_PAYLOAD_BYTES + MAVLINK_SIGNATURE_BLOCK_LEN)

#define MAVLINK_STX 0xFD
#define MAVLINK_STX_MAVLINK1 0xFE

/* incompat_flags: only "signed" is understood */
#define MAVLINK_IFLAG_SIGNED 0x01
#define MAVLINK_IFLAG_MASK 0x01

#define MAVLINK_LITTLE_ENDIAN 1

#ifndef MAVLINK_COMM_NUM_BUFFERS
#define MAVLINK_COMM_NUM_BUFFERS 16
#endif

typedef enum {
    MAVLINK_COMM_0,
    MAVLINK_COMM_1,
    MAVLINK_COMM_2,
    MAVLINK_COMM_3
} mavlink_channel_t;

#pragma pack(push, 1)
typedef struct __mavlink_message {
    uint16_t checksum;      /* sent at the end of the packet */
    uint8_t magic;          /* protocol magic marker */
    uint8_t len;            /* length of payload */
    uint8_t incompat_flags; /* flags that must be understood */
    uint8_t compat_flags;   /* flags that can be ignored if not understood */
    uint8_t seq;            /* sequence of packet */
    uint8_t sysid;          /* ID of message sender system/aircraft */
    uint8_t compid;         /* ID of the message sender component */
    uint32_t msgid : 24;    /* ID of message in payload */
    uint64_t payload64[(MAVLINK_MAX_PAYLOAD_LEN + MAVLINK_NUM_CHECKSUM_BYTES + 7) / 8];
    uint8_t ck[2];          /* incoming checksum bytes */
    uint8_t signature[MAVLINK_SIGNATURE_BLOCK_LEN];
} mavlink_message_t;
#pragma pack(pop)

typedef enum {
    MAVLINK_TYPE_CHAR = 0,
    MAVLINK_TYPE_UINT8_T = 1,
    MAVLINK_TYPE_INT8_T = 2,
    MAVLINK_TYPE_UINT16_T = 3,
    MAVLINK_TYPE_INT16_T = 4,
    MAVLINK_TYPE_UINT32_T = 5,
    MAVLINK_TYPE_INT32_T = 6,
    MAVLINK_TYPE_UINT64_T = 7,
    MAVLINK_TYPE_INT64_T = 8,
    MAVLINK_TYPE_FLOAT = 9,
    MAVLINK_TYPE_DOUBLE = 10
} mavlink_message_type_t;

typedef enum {
    MAVLINK_PARSE_STATE_UNINIT = 0,
    MAVLINK_PARSE_STATE_IDLE,
    MAVLINK_PARSE_STATE_GOT_STX,
    MAVLINK_PARSE_STATE_GOT_LENGTH,
    MAVLINK_PARSE_STATE_GOT_INCOMPAT_FLAGS,
    MAVLINK_PARSE_STATE_GOT_COMPAT_FLAGS,
    MAVLINK_PARSE_STATE_GOT_SEQ,
    MAVLINK_PARSE_STATE_GOT_SYSID,
    MAVLINK_PARSE_STATE_GOT_COMPID,
    MAVLINK_PARSE_STATE_GOT_MSGID1,
    MAVLINK_PARSE_STATE_GOT_MSGID2,
    MAVLINK_PARSE_STATE_GOT_MSGID3,
    MAVLINK_PARSE_STATE_GOT_PAYLOAD,
    MAVLINK_PARSE_STATE_GOT_CRC1,
    MAVLINK_PARSE_STATE_GOT_BAD_CRC1,
    MAVLINK_PARSE_STATE_SIGNATURE_WAIT
} mavlink_parse_state_t;

typedef enum {
    MAVLINK_FRAMING_INCOMPLETE = 0,
    MAVLINK_FRAMING_OK = 1,
    MAVLINK_FRAMING_BAD_CRC = 2,
    MAVLINK_FRAMING_BAD_SIGNATURE = 3
} mavlink_framing_t;

#define MAVLINK_STATUS_FLAG_IN_MAVLINK1 1  /* last incoming packet was MAVLink 1 */
#define MAVLINK_STATUS_FLAG_OUT_MAVLINK1 2 /* send MAVLink 1 packets */
#define MAVLINK_STATUS_FLAG_IN_SIGNED 4    /* last incoming packet was signed */
#define MAVLINK_STATUS_FLAG_IN_BADSIG 8    /* last incoming packet had a bad signature */

/* Signing is never set up by the station; the pointers exist so that the
   status layout and code written against it stay the usual ones. */
struct __mavlink_signing;
struct __mavlink_signing_streams;

typedef struct __mavlink_status {
    uint8_t msg_received;             /* a mavlink_framing_t value for the last byte */
    uint8_t buffer_overrun;
    uint8_t parse_error;              /* bytes dropped while looking for a frame */
    mavlink_parse_state_t parse_state;
    uint8_t packet_idx;               /* payload bytes read of the current frame */
    uint8_t current_rx_seq;
    uint8_t current_tx_seq;
    uint16_t packet_rx_success_count;
    uint16_t packet_rx_drop_count;
    uint8_t flags;                    /* MAVLINK_STATUS_FLAG_* */
    uint8_t signature_wait;           /* signature bytes still to read */
    struct __mavlink_signing *signing;
    struct __mavlink_signing_streams *signing_streams;
    /* Resynchronisation: when a candidate frame fails, the bytes after its
       start byte are parsed again from here, so that a frame hidden behind a
       false start byte (noise, a corrupt frame) is still found. */
    uint8_t payload_fill;             /* payload bytes valid in the frame buffer (zero-extended) */
    uint16_t frame_idx;               /* bytes read after the start byte */
    uint16_t frame_stop;              /* frame_idx at which the parser looks at what it has read */
    uint8_t header1[MAVLINK_CORE_HEADER_MAVLINK1_LEN]; /* raw header of a MAVLink 1 frame */
    uint16_t replay_pos;
    uint16_t replay_len;
    uint8_t replay[2 * MAVLINK_MAX_PACKET_LEN];
} mavlink_status_t;

#define MAV_MSG_ENTRY_FLAG_HAVE_TARGET_SYSTEM 1
#define MAV_MSG_ENTRY_FLAG_HAVE_TARGET_COMPONENT 2

typedef struct __mavlink_msg_entry {
    uint32_t msgid;
    uint8_t crc_extra;
    uint8_t min_msg_len;
    uint8_t max_msg_len;
    uint8_t flags;
    uint8_t target_system_ofs;
    uint8_t target_component_ofs;
} mavlink_msg_entry_t;

#define _MAV_PAYLOAD(msg) ((const char *)(&((msg)->payload64[0])))
#define _MAV_PAYLOAD_NON_CONST(msg) ((char *)(&((msg)->payload64[0])))

/* checksum is stored immediately after the payload, as in MAVLink 1 */
#define mavlink_ck_a(msg) *((msg)->len + (uint8_t *)_MAV_PAYLOAD_NON_CONST(msg))
#define mavlink_ck_b(msg) *(((msg)->len + (uint16_t)1) + (uint8_t *)_MAV_PAYLOAD_NON_CONST(msg))

#ifndef MAVLINK_HELPER
#define MAVLINK_HELPER static inline
#endif
