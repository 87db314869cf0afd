/* Framing, packing and parsing of MAVLink 1 and 2 frames.

   Include through a dialect's mavlink.h, which defines MAVLINK_MESSAGE_CRCS
   (the receive table) first.

   As with every MAVLINK_HELPER, the channel tables below are function-local
   statics of static inline functions: each translation unit that packs or
   parses has a channel-status table of its own. */
#pragma once

#include <string.h>
#include "mavlink_types.h"
#include "checksum.h"

#ifndef MAVLINK_MESSAGE_CRCS
#error "include the dialect's mavlink.h, not protocol.h"
#endif

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the generated headers copy payloads as in-memory structs and need a little-endian target"
#endif

#if defined(__GNUC__)
#define MAVLINK_LIKELY(x) __builtin_expect(!!(x), 1)
#define MAVLINK_UNLIKELY(x) __builtin_expect(!!(x), 0)
#else
#define MAVLINK_LIKELY(x) (x)
#define MAVLINK_UNLIKELY(x) (x)
#endif

/* ---- field access on a payload (little-endian wire order) ---- */

#define _MAV_PUT_FIELD(TYPE) \
    static inline void _mav_put_##TYPE(char *buf, uint8_t wire_offset, TYPE b) { memcpy(&buf[wire_offset], &b, sizeof(TYPE)); }
_MAV_PUT_FIELD(uint8_t)
_MAV_PUT_FIELD(int8_t)
_MAV_PUT_FIELD(char)
_MAV_PUT_FIELD(uint16_t)
_MAV_PUT_FIELD(int16_t)
_MAV_PUT_FIELD(uint32_t)
_MAV_PUT_FIELD(int32_t)
_MAV_PUT_FIELD(uint64_t)
_MAV_PUT_FIELD(int64_t)
_MAV_PUT_FIELD(float)
_MAV_PUT_FIELD(double)
#undef _MAV_PUT_FIELD

#define _MAV_RETURN_FIELD(TYPE) \
    static inline TYPE _MAV_RETURN_##TYPE(const mavlink_message_t *msg, uint8_t wire_offset) \
    { TYPE r; memcpy(&r, &_MAV_PAYLOAD(msg)[wire_offset], sizeof(TYPE)); return r; }
_MAV_RETURN_FIELD(uint8_t)
_MAV_RETURN_FIELD(int8_t)
_MAV_RETURN_FIELD(char)
_MAV_RETURN_FIELD(uint16_t)
_MAV_RETURN_FIELD(int16_t)
_MAV_RETURN_FIELD(uint32_t)
_MAV_RETURN_FIELD(int32_t)
_MAV_RETURN_FIELD(uint64_t)
_MAV_RETURN_FIELD(int64_t)
_MAV_RETURN_FIELD(float)
_MAV_RETURN_FIELD(double)
#undef _MAV_RETURN_FIELD

/* A NULL source packs zeros, so callers may omit an array they do not use. */
static inline void mav_array_memcpy(void *dest, const void *src, size_t n)
{
    if (src == NULL) {
        memset(dest, 0, n);
    } else {
        memcpy(dest, src, n);
    }
}

static inline void _mav_put_char_array(char *buf, uint8_t wire_offset, const char *b, uint8_t array_length)
{
    mav_array_memcpy(&buf[wire_offset], b, array_length);
}

#define _MAV_ARRAY_FIELD(TYPE) \
    static inline void _mav_put_##TYPE##_array(char *buf, uint8_t wire_offset, const TYPE *b, uint8_t array_length) \
    { mav_array_memcpy(&buf[wire_offset], b, array_length * sizeof(TYPE)); } \
    static inline uint16_t _MAV_RETURN_##TYPE##_array(const mavlink_message_t *msg, TYPE *value, uint8_t array_length, uint8_t wire_offset) \
    { memcpy(value, &_MAV_PAYLOAD(msg)[wire_offset], array_length * sizeof(TYPE)); return array_length; }
_MAV_ARRAY_FIELD(uint8_t)
_MAV_ARRAY_FIELD(int8_t)
_MAV_ARRAY_FIELD(uint16_t)
_MAV_ARRAY_FIELD(int16_t)
_MAV_ARRAY_FIELD(uint32_t)
_MAV_ARRAY_FIELD(int32_t)
_MAV_ARRAY_FIELD(uint64_t)
_MAV_ARRAY_FIELD(int64_t)
_MAV_ARRAY_FIELD(float)
_MAV_ARRAY_FIELD(double)
#undef _MAV_ARRAY_FIELD

static inline uint16_t _MAV_RETURN_char_array(const mavlink_message_t *msg, char *value, uint8_t array_length, uint8_t wire_offset)
{
    memcpy(value, &_MAV_PAYLOAD(msg)[wire_offset], array_length);
    return array_length;
}

#include "mavlink_helpers.h"
