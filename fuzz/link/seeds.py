#!/usr/bin/env python3
"""Seeds for the receive-path fuzz target, cut from MAVLink captures.

usage: seeds.py OUTDIR CAPTURE...

A .tlog capture has an 8-byte time stamp before each frame: each of its slices
is written twice, once as recorded (the parser must find the frames between
the stamps) and once with the stamps taken out. Any other capture is a plain
byte stream. Every seed starts with the target's scene byte (link kind, how
the bytes arrive, download, listing and checksum flags); the seeds go through
all of them. A capture whose bytes were already seen under another name is skipped.
The inputs of the target's findings are written as well.
"""

import hashlib
import os
import struct
import sys

SLICE = 4096
SLICES_PER_FILE = 48
PARAM_VALUE = 22
FILE_TRANSFER = 110


def frame_length(data, i):
    """Length of the frame starting at i, or 0 when no frame starts there."""
    if i + 2 > len(data):
        return 0
    if data[i] == 0xFE:
        return 6 + data[i + 1] + 2
    if data[i] == 0xFD and i + 3 <= len(data):
        signed = 13 if data[i + 2] & 1 else 0
        return 10 + data[i + 1] + 2 + signed
    return 0


def frame_id(frame):
    if frame[0] == 0xFE:
        return frame[5] if len(frame) > 5 else -1
    if len(frame) > 9:
        return frame[7] | frame[8] << 8 | frame[9] << 16
    return -1


def strip_stamps(data):
    """The frames of a tlog without their time stamps; bytes that start no
    frame are kept as they are, so a damaged stretch stays damaged."""
    out = bytearray()
    i = 0
    while i < len(data):
        n = frame_length(data, i + 8)
        if n:
            out += data[i + 8:i + 8 + n]
            i += 8 + n
        else:
            out.append(data[i])
            i += 1
    return bytes(out)


def slices(stream):
    if len(stream) <= SLICE:
        return [stream]
    count = min(SLICES_PER_FILE, (len(stream) + SLICE - 1) // SLICE)
    step = (len(stream) - SLICE) // max(1, count - 1)
    return [stream[k * step:k * step + SLICE] for k in range(count)]


def ids_in(stream):
    ids = set()
    i = 0
    while i < len(stream):
        n = frame_length(stream, i)
        if n and i + n <= len(stream):
            ids.add(frame_id(stream[i:i + n]))
            i += n
        else:
            i += 1
    return ids


def v1_frame(msgid, payload, sysid=1, compid=1):
    """A MAVLink 1 frame with an empty checksum: the target mends it."""
    return bytes([0xFE, len(payload), 0, sysid, compid, msgid]) + payload + b'\0\0'


def param_value(name, value):
    ident = name.encode()
    return v1_frame(22, struct.pack('<fHH', value, 1, 65535) + ident.ljust(16, b'\0') + b'\x09')


def status_text(text):
    return v1_frame(253, b'\x06' + text.encode().ljust(50, b'\0'))


def rc_channels():
    return v1_frame(65, struct.pack('<I18HBB', 0, *range(1001, 1019), 8, 255))


def finding_seeds():
    """What the target found once, so that every run starts from it: each
    starts with its scene byte (0x40: checksums mended)."""
    heartbeat = v1_frame(0, struct.pack('<IBBBBB', 0, 2, 3, 0x51, 3, 3))
    vibration = v1_frame(241, struct.pack('<Q3f3I', 0, 100.0, 100.0, 100.0, 0, 0, 0))
    return {
        # a heartbeat with no link open, then a frame the station sends (the
        # vibration failsafe): UDP, whole block
        'finding-heartbeat-without-link':
            bytes([0x42]) + param_value('FS_VIBE_ENABLE', 0.0) + heartbeat + vibration,
        'finding-backup-beyond-int': bytes([0x40]) + status_text('backup finished : 1e300'),
        'finding-backup-nan': bytes([0x40]) + status_text('backup finished : nan'),
        'finding-roll-map-beyond-int':
            bytes([0x40]) + param_value('RCMAP_ROLL', 1e30) + rc_channels(),
        'finding-mode-channel-beyond-int':
            bytes([0x40]) + param_value('FLTMODE_CH', 1e30) + rc_channels(),
    }


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    seen = set()
    written = 0
    for name, seed in finding_seeds().items():
        with open(os.path.join(outdir, name), 'wb') as f:
            f.write(seed)
        written += 1
    for path in sys.argv[2:]:
        with open(path, 'rb') as f:
            data = f.read()
        digest = hashlib.sha256(data).hexdigest()
        if not data or digest in seen:
            continue
        seen.add(digest)
        streams = [data]
        if path.endswith('.tlog'):
            streams.append(strip_stamps(data))
        name = os.path.basename(path)
        for s, stream in enumerate(streams):
            for k, piece in enumerate(slices(stream)):
                ids = ids_in(piece)
                scene = written % 16  # link kind and arrival in turn
                if written % 32 >= 16:
                    scene |= 0x40  # checksums mended
                if PARAM_VALUE in ids:
                    scene |= 0x10
                if FILE_TRANSFER in ids:
                    scene |= 0x20
                out = os.path.join(outdir, '%s-%d-%03d' % (name, s, k))
                with open(out, 'wb') as f:
                    f.write(bytes([scene]) + piece)
                written += 1
    print('%d seeds' % written)


if __name__ == '__main__':
    main()
