#!/usr/bin/env python3
"""Makes the zip archives that the cloud firmware download suite serves.

Run once from this folder; the archives are committed beside it:
  firmware.apj            the firmware the good archives hold
  nested.zip              sub/arducopter.apj
  no-firmware.zip         readme.txt only
  parent-entry.zip        ../generalSettings.json (a station file, outside)
  absolute-entry.zip      /tmp/skyhold-absolute/arducopter.apj
  backslash-entry.zip     ..\\arducopter.apj (a Windows path, one name here)
  huge-entry.zip          arducopter.apj declaring 65 MiB of zeros
"""
import base64
import json
import zipfile
import zlib

# A firmware the station's image loader takes (its image compressed with
# zlib at level 9, in base64, with its true size), written as the station
# writes firmware files: indented, a blank after every colon.
IMAGE = bytes((i * 31 + 7) & 0xFF for i in range(3000))
FIRMWARE = (json.dumps({
    'board_id': 9,
    'magic': 'APJFWv1',
    'description': 'Cloud fixture firmware',
    'image': base64.b64encode(zlib.compress(IMAGE, 9)).decode('ascii'),
    'image_size': len(IMAGE),
    'version': '4.5.1',
}, indent=4) + '\n').encode('ascii')


def archive(name, entries):
    with zipfile.ZipFile(name, 'w', zipfile.ZIP_DEFLATED) as z:
        for entry, data in entries:
            info = zipfile.ZipInfo(entry, date_time=(2026, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)


with open('firmware.apj', 'wb') as f:
    f.write(FIRMWARE)
archive('nested.zip', [('readme.txt', b'cloud firmware\n'), ('sub/arducopter.apj', FIRMWARE)])
archive('no-firmware.zip', [('readme.txt', b'nothing to flash\n')])
archive('parent-entry.zip', [('../generalSettings.json', b'[{"hostile": 1}]\n')])
archive('absolute-entry.zip', [('/tmp/skyhold-absolute/arducopter.apj', FIRMWARE)])
archive('backslash-entry.zip', [('..\\arducopter.apj', FIRMWARE)])
archive('huge-entry.zip', [('arducopter.apj', bytes(65 * 1024 * 1024))])
