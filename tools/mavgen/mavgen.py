#!/usr/bin/env python3
"""Generates the station's MAVLink C headers from XML message definitions.

    mavgen.py --output DIR [-I DIR ...] ROOT.xml

ROOT.xml and every file it includes (resolved beside the including file, then
in the -I folders) are read; DIR receives one folder per definition file with a
header per message, the dialect headers, and the shared runtime headers
(framing, checksum, parser) copied from runtime/ beside this script.

A message may state crc_extra="N" and length="N": the stated CRC_EXTRA is used
as given and the field layout must add up to the stated length. A message of a
later file replaces one of an included file with the same id (or name).
The root file may hold <receive_table> (ids and runs "a-b"): the parser's table
then holds exactly those ids; ids no definition provides are reported.
"""

import argparse
import os
import re
import shutil
import sys
import xml.etree.ElementTree as ET

TYPE_SIZES = {
    'char': 1, 'uint8_t': 1, 'int8_t': 1,
    'uint16_t': 2, 'int16_t': 2,
    'uint32_t': 4, 'int32_t': 4, 'float': 4,
    'uint64_t': 8, 'int64_t': 8, 'double': 8,
}

C_KEYWORDS = {'auto', 'break', 'case', 'char', 'const', 'continue', 'default', 'do', 'double', 'else', 'enum',
              'extern', 'float', 'for', 'goto', 'if', 'int', 'long', 'register', 'return', 'short', 'signed',
              'sizeof', 'static', 'struct', 'switch', 'typedef', 'union', 'unsigned', 'void', 'volatile', 'while',
              'class', 'new', 'delete', 'this', 'namespace', 'template', 'operator', 'private', 'public',
              'protected', 'virtual', 'friend', 'bool', 'true', 'false'}


class GenError(Exception):
    pass


def x25crc(data, crc=0xFFFF):
    for b in data:
        tmp = b ^ (crc & 0xFF)
        tmp = (tmp ^ (tmp << 4)) & 0xFF
        crc = ((crc >> 8) ^ (tmp << 8) ^ (tmp << 3) ^ (tmp >> 4)) & 0xFFFF
    return crc


class Field:
    def __init__(self, el, extension):
        self.name = el.get('name')
        if not self.name or not re.match(r'^[A-Za-z_][A-Za-z0-9_]*$', self.name):
            raise GenError('bad field name %r' % self.name)
        self.raw_type = el.get('type')
        self.extension = extension
        self.description = ' '.join((el.text or '').split())
        t = self.raw_type
        self.is_version = False
        if t == 'uint8_t_mavlink_version':
            t = 'uint8_t'
            self.is_version = True
        m = re.match(r'^([a-z0-9_]+)\[(\d+)\]$', t)
        if m:
            self.type = m.group(1)
            self.array_length = int(m.group(2))
        else:
            self.type = t
            self.array_length = 0
        if self.type not in TYPE_SIZES:
            raise GenError('unknown type %r of field %s' % (self.raw_type, self.name))
        self.type_size = TYPE_SIZES[self.type]
        self.wire_length = self.type_size * max(1, self.array_length)
        self.offset = 0
        self.c_name = self.name + '_' if self.name in C_KEYWORDS else self.name


class Message:
    def __init__(self, el, dialect):
        self.dialect = dialect
        self.id = int(el.get('id'))
        self.name = el.get('name')
        self.description = ' '.join((el.findtext('description') or '').split())
        self.fields = []  # definition order
        extension = False
        for child in el:
            if child.tag == 'extensions':
                extension = True
            elif child.tag == 'field':
                self.fields.append(Field(child, extension))
        if not self.fields:
            raise GenError('message %s has no fields' % self.name)
        base = [f for f in self.fields if not f.extension]
        ext = [f for f in self.fields if f.extension]
        # wire order: base fields by element size, largest first (stable), then extensions as written
        self.wire_fields = sorted(base, key=lambda f: -f.type_size) + ext
        offset = 0
        for f in self.wire_fields:
            f.offset = offset
            offset += f.wire_length
        self.length = offset
        self.min_length = sum(f.wire_length for f in base)
        if self.length > 255:
            raise GenError('message %s is longer than 255 bytes' % self.name)
        crc = x25crc((self.name + ' ').encode())
        for f in sorted(base, key=lambda f: -f.type_size):
            crc = x25crc((f.type + ' ').encode(), crc)
            crc = x25crc((f.name + ' ').encode(), crc)
            if f.array_length:
                crc = x25crc(bytes([f.array_length]), crc)
        self.crc_extra = (crc & 0xFF) ^ (crc >> 8)
        stated_crc = el.get('crc_extra')
        if stated_crc is not None:
            self.crc_extra = int(stated_crc, 0)
        stated_len = el.get('length')
        if stated_len is not None and int(stated_len, 0) != self.length:
            raise GenError('message %s: fields add up to %d bytes, %s stated' % (self.name, self.length, stated_len))
        self.target_system_ofs = 0
        self.target_component_ofs = 0
        self.flags = 0
        for f in self.wire_fields:
            if f.name == 'target_system' and not f.array_length:
                self.flags |= 1
                self.target_system_ofs = f.offset
            if f.name == 'target_component' and not f.array_length:
                self.flags |= 2
                self.target_component_ofs = f.offset

    @property
    def lower(self):
        return self.name.lower()


class Enum:
    def __init__(self, name):
        self.name = name
        self.bitmask = False
        self.description = ''
        self.entries = []  # (name, value, description)


class Dialect:
    def __init__(self, path):
        self.path = path
        self.name = os.path.splitext(os.path.basename(path))[0]
        self.includes = []
        self.version = None
        self.messages = []
        self.enum_defs = []  # (name, element) in file order
        self.receive_table = None


def parse_id_list(text):
    ids = []
    for part in re.split(r'[,\s]+', text.strip()):
        if not part:
            continue
        m = re.match(r'^(\d+)-(\d+)$', part)
        if m:
            a, b = int(m.group(1)), int(m.group(2))
            if b < a:
                raise GenError('bad run %s' % part)
            ids.extend(range(a, b + 1))
        elif part.isdigit():
            ids.append(int(part))
        else:
            raise GenError('bad id %r in receive_table' % part)
    return ids


def load(path, search, loaded, order):
    real = os.path.realpath(path)
    if real in loaded:
        return loaded[real]
    d = Dialect(real)
    loaded[real] = d
    try:
        root = ET.parse(real).getroot()
    except ET.ParseError as e:
        raise GenError('%s: %s' % (path, e))
    for inc in root.findall('include'):
        name = (inc.text or '').strip()
        candidates = [os.path.join(os.path.dirname(real), name)] + [os.path.join(s, name) for s in search]
        found = next((c for c in candidates if os.path.isfile(c)), None)
        if found is None:
            raise GenError('%s: include %s not found' % (path, name))
        d.includes.append(load(found, search, loaded, order))
    v = root.findtext('version')
    if v is not None:
        d.version = int(v)
    rt = root.find('receive_table')
    if rt is not None:
        d.receive_table = parse_id_list(rt.text or '')
    enums = root.find('enums')
    if enums is not None:
        for e in enums.findall('enum'):
            d.enum_defs.append((e.get('name'), e))
    msgs = root.find('messages')
    if msgs is not None:
        for m in msgs.findall('message'):
            d.messages.append(Message(m, d))
    order.append(d)  # included files come before the files that include them
    return d


def collect(order):
    """Resolves messages (later files replace earlier ones) and merges enums."""
    by_id = {}
    for d in order:
        for m in d.messages:
            old = by_id.get(m.id)
            if old is not None and old.dialect is d:
                raise GenError('%s: message id %d defined twice' % (d.name, m.id))
            for other_id, other in list(by_id.items()):
                if other.name == m.name and other_id != m.id:
                    del by_id[other_id]
            by_id[m.id] = m
    names = {}
    for m in by_id.values():
        if m.name in names:
            raise GenError('message name %s used twice' % m.name)
        names[m.name] = m
    enums = {}
    enum_home = {}
    for d in order:
        for name, el in d.enum_defs:
            e = enums.get(name)
            if e is None:
                e = Enum(name)
                enums[name] = e
                enum_home[name] = d
            if el.get('bitmask') == 'true':
                e.bitmask = True
            desc = ' '.join((el.findtext('description') or '').split())
            if desc and not e.description:
                e.description = desc
            last = e.entries[-1][1] if e.entries else -1
            for entry in el.findall('entry'):
                ename = entry.get('name')
                val = entry.get('value')
                value = int(val, 0) if val is not None else last + 1
                last = value
                if any(x[0] == ename for x in e.entries):
                    continue
                e.entries.append((ename, value, ' '.join((entry.findtext('description') or '').split())))
    return by_id, enums, enum_home


def comment(text):
    return text.replace('*/', '* /')


def c_arg(f):
    if f.array_length:
        return 'const %s *%s' % (f.type, f.c_name)
    return '%s %s' % (f.type, f.c_name)


def gen_message(m):
    U = m.name
    L = m.lower
    o = []
    w = o.append
    w('/* MAVLink message %s (%d): generated, do not edit. */' % (U, m.id))
    w('#pragma once')
    w('')
    w('#define MAVLINK_MSG_ID_%s %d' % (U, m.id))
    w('')
    w('#pragma pack(push, 1)')
    if m.description:
        w('/** %s */' % comment(m.description))
    w('typedef struct __mavlink_%s_t {' % L)
    for f in m.wire_fields:
        dim = '[%d]' % f.array_length if f.array_length else ''
        w('    %s %s%s; /*< %s */' % (f.type, f.c_name, dim, comment(f.description)))
    w('} mavlink_%s_t;' % L)
    w('#pragma pack(pop)')
    w('')
    w('#define MAVLINK_MSG_ID_%s_LEN %d' % (U, m.length))
    w('#define MAVLINK_MSG_ID_%s_MIN_LEN %d' % (U, m.min_length))
    w('#define MAVLINK_MSG_ID_%d_LEN %d' % (m.id, m.length))
    w('#define MAVLINK_MSG_ID_%d_MIN_LEN %d' % (m.id, m.min_length))
    w('#define MAVLINK_MSG_ID_%s_CRC %d' % (U, m.crc_extra))
    w('#define MAVLINK_MSG_ID_%d_CRC %d' % (m.id, m.crc_extra))
    for f in m.fields:
        if f.array_length:
            w('#define MAVLINK_MSG_%s_FIELD_%s_LEN %d' % (U, f.name.upper(), f.array_length))
    w('')
    args = [c_arg(f) for f in m.fields if not f.is_version]
    argtext = ''.join(', ' + a for a in args)
    # pack_chan does the work; the other packers call it
    w('static inline uint16_t mavlink_msg_%s_pack_chan(uint8_t system_id, uint8_t component_id, uint8_t chan,'
      ' mavlink_message_t *msg%s)' % (L, argtext))
    w('{')
    w('    mavlink_%s_t packet;' % L)
    for f in m.wire_fields:
        if f.is_version:
            w('    packet.%s = MAVLINK_VERSION;' % f.c_name)
        elif f.array_length:
            w('    mav_array_memcpy(packet.%s, %s, sizeof(%s) * %d);' % (f.c_name, f.c_name, f.type, f.array_length))
        else:
            w('    packet.%s = %s;' % (f.c_name, f.c_name))
    w('    memcpy(_MAV_PAYLOAD_NON_CONST(msg), &packet, MAVLINK_MSG_ID_%s_LEN);' % U)
    w('    msg->msgid = MAVLINK_MSG_ID_%s;' % U)
    w('    return mavlink_finalize_message_chan(msg, system_id, component_id, chan, MAVLINK_MSG_ID_%s_MIN_LEN,'
      ' MAVLINK_MSG_ID_%s_LEN, MAVLINK_MSG_ID_%s_CRC);' % (U, U, U))
    w('}')
    w('')
    names = ''.join(', ' + f.c_name for f in m.fields if not f.is_version)
    w('static inline uint16_t mavlink_msg_%s_pack(uint8_t system_id, uint8_t component_id,'
      ' mavlink_message_t *msg%s)' % (L, argtext))
    w('{')
    w('    return mavlink_msg_%s_pack_chan(system_id, component_id, MAVLINK_COMM_0, msg%s);' % (L, names))
    w('}')
    w('')
    snames = ''.join(', %s%s->%s' % ('' if f.array_length else '', L, f.c_name) for f in m.fields if not f.is_version)
    w('static inline uint16_t mavlink_msg_%s_encode_chan(uint8_t system_id, uint8_t component_id, uint8_t chan,'
      ' mavlink_message_t *msg, const mavlink_%s_t *%s)' % (L, L, L))
    w('{')
    w('    return mavlink_msg_%s_pack_chan(system_id, component_id, chan, msg%s);' % (L, snames))
    w('}')
    w('')
    w('static inline uint16_t mavlink_msg_%s_encode(uint8_t system_id, uint8_t component_id,'
      ' mavlink_message_t *msg, const mavlink_%s_t *%s)' % (L, L, L))
    w('{')
    w('    return mavlink_msg_%s_pack_chan(system_id, component_id, MAVLINK_COMM_0, msg%s);' % (L, snames))
    w('}')
    w('')
    for f in m.fields:
        if f.array_length:
            w('static inline uint16_t mavlink_msg_%s_get_%s(const mavlink_message_t *msg, %s *%s)'
              % (L, f.name, f.type, f.c_name))
            w('{')
            w('    return _MAV_RETURN_%s_array(msg, %s, %d, %d);' % (f.type, f.c_name, f.array_length, f.offset))
            w('}')
        else:
            w('static inline %s mavlink_msg_%s_get_%s(const mavlink_message_t *msg)' % (f.type, L, f.name))
            w('{')
            w('    return _MAV_RETURN_%s(msg, %d);' % (f.type, f.offset))
            w('}')
        w('')
    w('/* A payload shorter than the message (trimmed, or MAVLink 1 without')
    w('   extensions) reads as zeros in the missing fields. */')
    w('static inline void mavlink_msg_%s_decode(const mavlink_message_t *msg, mavlink_%s_t *%s)' % (L, L, L))
    w('{')
    w('    uint8_t len = msg->len < MAVLINK_MSG_ID_%s_LEN ? msg->len : MAVLINK_MSG_ID_%s_LEN;' % (U, U))
    w('    memset(%s, 0, MAVLINK_MSG_ID_%s_LEN);' % (L, U))
    w('    memcpy(%s, _MAV_PAYLOAD(msg), len);' % L)
    w('}')
    w('')
    return '\n'.join(o)


def enum_value_literal(v):
    if v > 0x7FFFFFFF:
        return '%du' % v if v <= 0xFFFFFFFF else '%dull' % v
    return str(v)


def gen_enums(enums):
    o = []
    for e in enums:
        if e.description:
            o.append('/** %s */' % comment(e.description))
        o.append('#ifndef HAVE_ENUM_%s' % e.name)
        o.append('#define HAVE_ENUM_%s' % e.name)
        o.append('typedef enum %s {' % e.name)
        for name, value, desc in e.entries:
            line = '    %s = %s,' % (name, enum_value_literal(value))
            if desc:
                line += ' /* %s */' % comment(desc)
            o.append(line)
        end = (max(v for _, v, _ in e.entries) + 1) if e.entries else 0
        o.append('    %s_ENUM_END = %s' % (e.name, enum_value_literal(end)))
        o.append('} %s;' % e.name)
        o.append('#endif')
        o.append('')
    return '\n'.join(o)


def write_if_changed(path, text):
    if os.path.exists(path):
        with open(path, encoding='utf-8') as f:
            if f.read() == text:
                return
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--output', required=True)
    ap.add_argument('-I', dest='include', action='append', default=[])
    ap.add_argument('--stamp', help='file touched after a successful run')
    ap.add_argument('--list', action='store_true', help='print the files that would be written (one per line) and stop')
    ap.add_argument('root')
    a = ap.parse_args()
    try:
        loaded = {}
        order = []
        root = load(a.root, a.include, loaded, order)
        by_id, enums, enum_home = collect(order)
    except GenError as e:
        print('mavgen: error: %s' % e, file=sys.stderr)
        return 1

    out = a.output
    runtime = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'runtime')
    if a.list:
        files = [n for n in sorted(os.listdir(runtime)) if n.endswith('.h')]
        for d in order:
            files += ['%s/mavlink_msg_%s.h' % (d.name, m.lower) for m in by_id.values() if m.dialect is d]
            files.append('%s/%s.h' % (d.name, d.name))
        files.append('%s/mavlink.h' % root.name)
        print('\n'.join(os.path.join(out, f) for f in sorted(files)))
        return 0
    os.makedirs(out, exist_ok=True)
    for name in sorted(os.listdir(runtime)):
        if name.endswith('.h'):
            with open(os.path.join(runtime, name), encoding='utf-8') as f:
                write_if_changed(os.path.join(out, name), f.read())

    version = None
    for d in reversed(order):  # the root first, then what it includes
        if d.version is not None:
            version = d.version
            break

    table_ids = sorted(by_id) if root.receive_table is None else sorted(set(root.receive_table))
    missing = [i for i in table_ids if i not in by_id]
    table = [by_id[i] for i in table_ids if i in by_id]
    for i in missing:
        print('mavgen: note: id %d of the receive table has no definition and is left out' % i, file=sys.stderr)

    for d in order:
        ddir = os.path.join(out, d.name)
        os.makedirs(ddir, exist_ok=True)
        mine = sorted((m for m in by_id.values() if m.dialect is d), key=lambda m: m.id)
        for m in mine:
            write_if_changed(os.path.join(ddir, 'mavlink_msg_%s.h' % m.lower), gen_message(m))
        h = ['/* MAVLink definitions of %s.xml: generated, do not edit. */' % d.name, '#pragma once', '']
        if d is root:
            h.append('#ifndef MAVLINK_VERSION')
            h.append('#define MAVLINK_VERSION %d' % (version if version is not None else 3))
            h.append('#endif')
            h.append('')
            h.append('/* receive table: {msgid, crc_extra, min_len, max_len, flags, target_system_ofs,'
                     ' target_component_ofs} */')
            h.append('#define MAVLINK_MESSAGE_CRCS { \\')
            h.append(', \\\n'.join('    {%d, %d, %d, %d, %d, %d, %d}' % (
                m.id, m.crc_extra, m.min_length, m.length, m.flags, m.target_system_ofs, m.target_component_ofs)
                for m in table) + ' \\')
            h.append('}')
            h.append('#define MAVLINK_MESSAGE_TABLE_SIZE %d' % len(table))
            low_ids = 512
            index = [0] * low_ids
            for i, m in enumerate(table):
                if m.id < low_ids:
                    index[m.id] = i + 1
            h.append('/* position + 1 in the table of each id below %d, 0 when absent */' % low_ids)
            h.append('#define MAVLINK_MESSAGE_CRCS_LOW_IDS %d' % low_ids)
            h.append('#define MAVLINK_MESSAGE_CRCS_LOW_INDEX { \\')
            for k in range(0, low_ids, 16):
                h.append('    ' + ', '.join(str(x) for x in index[k:k + 16]) + (', \\' if k + 16 < low_ids else ' \\'))
            h.append('}')
            h.append('')
            h.append('#include "../protocol.h"')
            h.append('')
        for inc in d.includes:
            h.append('#include "../%s/%s.h"' % (inc.name, inc.name))
        h.append('')
        own = []
        for n, _ in d.enum_defs:
            if enum_home[n] is d and n not in own:
                own.append(n)
        h.append(gen_enums([enums[n] for n in own]))
        for m in mine:
            h.append('#include "./mavlink_msg_%s.h"' % m.lower)
        h.append('')
        write_if_changed(os.path.join(ddir, '%s.h' % d.name), '\n'.join(h))
        if d is root:
            write_if_changed(os.path.join(ddir, 'mavlink.h'),
                             '/* Entry header of the %s dialect: generated, do not edit. */\n'
                             '#pragma once\n#ifndef MAVLINK_H\n#define MAVLINK_H\n'
                             '#include "%s.h"\n#endif\n' % (d.name, d.name))
    if a.stamp:
        with open(a.stamp, 'w') as f:
            f.write('%d messages, %d in the receive table\n' % (len(by_id), len(table)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
