#!/usr/bin/env node
// Cross-check of the station's MAVLink framing against node-mavlink, an
// independent implementation.
//
//   node crosscheck.js count FILE        frames per message id, node-mavlink's splitter (JSON)
//   node crosscheck.js scan FILE         every frame with a valid checksum, per message id (JSON)
//   node crosscheck.js decode FILE.json  decodes the hex frames listed in FILE
//   node crosscheck.js pack              frames packed here, with their fields
//   node crosscheck.js ftp-decode FILE   every FILE_TRANSFER_PROTOCOL frame of a raw stream, decoded
//   node crosscheck.js ftp-pack SEQ      vehicle FTP replies packed here, numbered from SEQ + 1
//   node crosscheck.js param-bytewise FILE.json  the integers in bytewise PARAM_VALUE frames
'use strict';

const fs = require('fs');
const path = require('path');
const { Readable } = require('stream');

function loadMavlink() {
  // resolved from tests/node_modules, where the setup step installs it
  const here = path.resolve(__dirname, '..', 'node_modules', 'node-mavlink');
  return require(here);
}

const mav = loadMavlink();
const { minimal, common, ardupilotmega } = mav;
const REGISTRY = { ...minimal.REGISTRY, ...common.REGISTRY, ...ardupilotmega.REGISTRY };

function count(file) {
  return new Promise((resolve, reject) => {
    const splitter = new mav.MavLinkPacketSplitter();
    const counts = {};
    let total = 0;
    splitter.on('data', (chunk) => {
      const buffer = chunk.buffer;
      const v2 = buffer[0] === 0xfd;
      const msgid = v2 ? buffer.readUIntLE(7, 3) : buffer[5];
      counts[msgid] = (counts[msgid] || 0) + 1;
      total++;
    });
    splitter.on('end', () => resolve({ counts, total, invalid: splitter.invalidPackages,
                                       unknown: splitter.unknownPackagesCount }));
    splitter.on('error', reject);
    Readable.from([fs.readFileSync(file)]).pipe(splitter);
  });
}

// The station's own messages carry CRC_EXTRA values of their own.
const OWN_CRC_EXTRA = { 227: 0, 228: 206, 229: 204, 311: 178, 371: 145 };

// node-mavlink's splitter skips a whole frame of an id it does not know without
// checking it, so a false start byte (say, in a tlog time stamp) can hide the
// real frame behind it. This scan tries every start byte instead: a frame whose
// checksum holds (node-mavlink's CRC and CRC_EXTRA table) is taken whole,
// anything else moves on by one byte.
function scan(file) {
  const data = fs.readFileSync(file);
  const counts = {};
  let total = 0;
  let i = 0;
  while (i < data.length) {
    const stx = data[i];
    if (stx !== 0xfd && stx !== 0xfe) { i++; continue; }
    const v2 = stx === 0xfd;
    const headerLen = v2 ? 10 : 6;
    if (i + headerLen > data.length) break;
    const len = data[i + 1];
    const signed = v2 && (data[i + 2] & 1) !== 0;
    const frameLen = headerLen + len + 2 + (signed ? 13 : 0);
    const msgid = v2 ? data.readUIntLE(i + 7, 3) : data[i + 5];
    const magic = OWN_CRC_EXTRA[msgid] !== undefined ? OWN_CRC_EXTRA[msgid] : mav.MSG_ID_MAGIC_NUMBER[msgid];
    if (i + frameLen <= data.length && magic !== undefined && (!v2 || (data[i + 2] & ~1) === 0)) {
      const frame = data.subarray(i, i + frameLen);
      const crcAt = headerLen + len;
      const crc = frame.readUInt16LE(crcAt);
      if (crc === mav.x25crc(frame, 1, frameLen - crcAt, magic)) {
        counts[msgid] = (counts[msgid] || 0) + 1;
        total++;
        i += frameLen;
        continue;
      }
    }
    i++;
  }
  return { counts, total };
}

function plain(value) {
  if (typeof value === 'bigint') return value.toString();
  if (Array.isArray(value)) return value.map(plain);
  if (value instanceof Uint8Array) return Array.from(value);
  if (value && typeof value === 'object') {
    const out = {};
    for (const key of Object.keys(value)) out[key] = plain(value[key]);
    return out;
  }
  return value;
}

function decode(buffer) {
  const v2 = buffer[0] === 0xfd;
  const Protocol = v2 ? mav.MavLinkProtocolV2 : mav.MavLinkProtocolV1;
  const protocol = new Protocol();
  const header = protocol.header(buffer);
  const clazz = REGISTRY[header.msgid];
  if (!clazz) throw new Error('unknown message id ' + header.msgid);
  const payload = protocol.payload(buffer);
  const crc = protocol.crc(buffer);
  const trim = v2 && (buffer[2] & 1) ? 15 : 2;
  const expected = mav.x25crc(buffer, 1, trim, clazz.MAGIC_NUMBER);
  return {
    version: v2 ? 2 : 1, msgid: header.msgid, seq: header.seq, sysid: header.sysid, compid: header.compid,
    crcOk: crc === expected, fields: plain(protocol.data(payload, clazz)),
  };
}

// Messages packed here for the station's parser to decode.
function packed() {
  const out = [];
  const add = (version, seq, message) => {
    const Protocol = version === 2 ? mav.MavLinkProtocolV2 : mav.MavLinkProtocolV1;
    const buffer = new Protocol(1, 1).serialize(message, seq);
    out.push({ version, name: message.constructor.MSG_NAME, msgid: message.constructor.MSG_ID,
               hex: buffer.toString('hex'), fields: plain(message) });
  };
  const hb = new minimal.Heartbeat();
  hb.type = 2; hb.autopilot = 3; hb.baseMode = 0xd9; hb.customMode = 4; hb.systemStatus = 4; hb.mavlinkVersion = 3;
  add(1, 7, hb);
  add(2, 8, hb);
  const pv = new common.ParamValue();
  pv.paramId = 'RC1_MIN'; pv.paramValue = 1100.5; pv.paramType = 9; pv.paramCount = 900; pv.paramIndex = 17;
  add(1, 9, pv);
  add(2, 10, pv);
  const att = new common.Attitude();
  att.timeBootMs = 123456; att.roll = 0.25; att.pitch = -0.5; att.yaw = 3.0;
  att.rollspeed = 0.01; att.pitchspeed = 0; att.yawspeed = 0;
  add(2, 11, att);
  const ack = new common.CommandAck();
  ack.command = 400; ack.result = 0; ack.progress = 0; ack.resultParam2 = 0; ack.targetSystem = 0; ack.targetComponent = 0;
  add(2, 12, ack);
  const st = new common.StatusText();
  st.severity = 6; st.text = 'Skyhold check'; st.id = 0; st.chunkSeq = 0;
  add(1, 13, st);
  add(2, 14, st);
  // all-zero payload: node-mavlink trims it to nothing (length 0)
  const prl = new common.ParamRequestList();
  prl.targetSystem = 0; prl.targetComponent = 0;
  add(2, 16, prl);
  // a signed frame: the signature is read past and not checked
  const signedHb = new mav.MavLinkProtocolV2(1, 1, 1).serialize(hb, 15);
  const signed = new mav.MavLinkProtocolV2(1, 1).sign(signedHb, 1, Buffer.alloc(32, 7), 1700000000000);
  out.push({ version: 2, name: 'HEARTBEAT', msgid: 0, hex: signed.toString('hex'), fields: plain(hb), signed: true });
  return out;
}

// The FTP request or reply inside FILE_TRANSFER_PROTOCOL's 251-byte payload,
// laid out as the published MAVLink FTP protocol defines it.
function ftpHeader(payload) {
  const b = Buffer.from(payload);
  const size = b[4];
  return {
    seq: b.readUInt16LE(0), session: b[2], opcode: b[3], size, reqOpcode: b[5],
    burstComplete: b[6], offset: b.readUInt32LE(8),
    data: b.subarray(12, 12 + Math.min(size, 239)).toString('hex'),
  };
}

function ftpPayload(h) {
  const b = Buffer.alloc(251);
  b.writeUInt16LE(h.seq & 0xffff, 0);
  b[2] = h.session; b[3] = h.opcode; b[4] = h.size; b[5] = h.reqOpcode; b[6] = h.burstComplete;
  b.writeUInt32LE(h.offset >>> 0, 8);
  Buffer.from(h.data, 'hex').copy(b, 12);
  return b;
}

// Every frame of id 110 in a stream (start bytes tried one by one, as in
// scan), decoded by node-mavlink.
function ftpDecode(file) {
  const data = fs.readFileSync(file);
  const out = [];
  let i = 0;
  while (i < data.length) {
    if (data[i] !== 0xfd) { i++; continue; }
    if (i + 10 > data.length) break;
    const len = data[i + 1];
    const frameLen = 10 + len + 2;
    const msgid = data.readUIntLE(i + 7, 3);
    if (msgid === 110 && i + frameLen <= data.length && data[i + 2] === 0) {
      const frame = data.subarray(i, i + frameLen);
      const d = decode(frame);
      if (d.crcOk) {
        d.ftp = ftpHeader(d.fields.payload);
        out.push(d);
        i += frameLen;
        continue;
      }
    }
    i++;
  }
  return out;
}

// Replies as a vehicle (system 1, component 1) sends them to the station
// (system 255, component 190): a listing page, the end of the listing, and a
// burst's last data packet.
function ftpPacked(seq) {
  const out = [];
  const add = (h) => {
    const m = new common.FileTransferProtocol();
    m.targetNetwork = 0; m.targetSystem = 255; m.targetComponent = 190;
    m.payload = Array.from(ftpPayload(h));
    const buffer = new mav.MavLinkProtocolV2(1, 1).serialize(m, out.length);
    out.push({ hex: buffer.toString('hex'), ftp: h, targetSystem: 255, targetComponent: 190 });
  };
  const listing = Buffer.from('Fterrain.dat\t2048\0DTERRAIN\0', 'latin1');
  add({ seq: seq + 1, session: 0, opcode: 128, size: listing.length, reqOpcode: 3, burstComplete: 0,
        offset: 0, data: listing.toString('hex') });
  add({ seq: seq + 3, session: 0, opcode: 129, size: 1, reqOpcode: 3, burstComplete: 0, offset: 2,
        data: '06' });
  const block = Buffer.alloc(239);
  for (let k = 0; k < block.length; k++) block[k] = (k * 13 + 1) & 0xff;
  add({ seq: seq + 5, session: 2, opcode: 128, size: 239, reqOpcode: 15, burstComplete: 1,
        offset: 0x01020304, data: block.toString('hex') });
  return out;
}

// A PX4 vehicle lays an integer parameter's bytes into the float field; the
// integer is read back from the field that node-mavlink decoded, by the type
// it decoded.
function paramBytewise(buffer) {
  const frame = decode(buffer);
  const field = Buffer.alloc(4);
  field.writeFloatLE(frame.fields.paramValue, 0);
  const readers = {
    1: () => field.readUInt8(0), 2: () => field.readInt8(0),
    3: () => field.readUInt16LE(0), 4: () => field.readInt16LE(0),
    5: () => field.readUInt32LE(0), 6: () => field.readInt32LE(0),
  };
  const type = frame.fields.paramType;
  const read = readers[type];
  return { crcOk: frame.crcOk, paramType: type, value: read ? read() : frame.fields.paramValue };
}

async function main() {
  const [cmd, arg] = process.argv.slice(2);
  if (cmd === 'count') {
    process.stdout.write(JSON.stringify(await count(arg)) + '\n');
  } else if (cmd === 'scan') {
    process.stdout.write(JSON.stringify(scan(arg)) + '\n');
  } else if (cmd === 'decode') {
    const frames = JSON.parse(fs.readFileSync(arg, 'utf8'));
    process.stdout.write(JSON.stringify(frames.map((hex) => decode(Buffer.from(hex, 'hex')))) + '\n');
  } else if (cmd === 'pack') {
    process.stdout.write(JSON.stringify(packed()) + '\n');
  } else if (cmd === 'ftp-decode') {
    process.stdout.write(JSON.stringify(ftpDecode(arg)) + '\n');
  } else if (cmd === 'ftp-pack') {
    process.stdout.write(JSON.stringify(ftpPacked(Number(arg))) + '\n');
  } else if (cmd === 'param-bytewise') {
    const frames = JSON.parse(fs.readFileSync(arg, 'utf8'));
    process.stdout.write(JSON.stringify(frames.map((hex) => paramBytewise(Buffer.from(hex, 'hex')))) + '\n');
  } else {
    process.stderr.write('usage: crosscheck.js count FILE | scan FILE | decode FILE.json | pack | ftp-decode FILE | ftp-pack SEQ | param-bytewise FILE.json\n');
    process.exit(2);
  }
}

main().catch((e) => { process.stderr.write(String(e && e.stack || e) + '\n'); process.exit(1); });
