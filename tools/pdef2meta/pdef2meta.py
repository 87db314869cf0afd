#!/usr/bin/env python3
"""Converts the autopilot's published parameter documentation into the
station's parameter metadata document.

    pdef2meta.py [--facts-only] --output FILE TYPE=FILE [TYPE=FILE ...]

Each input becomes one section of the output, named by the vehicle type text
given with it ("QuadCopter", "QuadPlane", ...). An input is either
ArduPilot's apm.pdef.xml (<param name humanName documentation> elements,
anywhere below its root, inside <parameters name="GROUP"> lists, with
<field name="..."> children and an optional <values><value code="..."> list)
or PX4's parameters.xml (a <parameters> root of <group name="GROUP"> lists of
<parameter name type [boolean]> elements with <min>, <max>, <unit>,
<increment>, <values>, <bitmask><bit index>, <reboot_required>).
Every parameter becomes one element named after the parameter:

    DisplayName     humanName (PX4: short_desc)
    Description     documentation (PX4: long_desc)
    Range, Units, Increment, ReadOnly, Bitmask, RebootRequired
                    the fields of the same name, text as written (PX4: its
                    min and max as "min max", unit, increment, bits as
                    "index:label" pairs, reboot_required "true" as "True")
    Values          the value list as "code:label" pairs joined by ","
                    (PX4: a boolean as "0:Disabled,1:Enabled")
    Group           the list the parameter is documented in

--facts-only leaves out DisplayName and Description: the document then holds
the documentation's facts alone (names, groups, ranges, units, value and bit
labels, restart and read-only marks), never its prose.

A vehicle prefix ("ArduCopter:") is dropped from the name. When a name occurs
twice in one input (some gains are documented once for multicopters and once
for helicopters) the first occurrence is kept; the number dropped is printed.
Only the Python standard library is used.
"""

import argparse
import os
import re
import sys
import xml.etree.ElementTree as ET

# Fields copied as they are; every other field of the documentation (UnitText,
# Calibration, Volatile, ...) is left out.
COPIED_FIELDS = ('Range', 'Units', 'Increment', 'ReadOnly', 'Bitmask', 'RebootRequired')

# The loader reads each parameter as an element of that name, so a name must be
# a valid XML name; the autopilot's names are letters, digits and "_".
NAME_PATTERN = re.compile(r'^[A-Za-z_][A-Za-z0-9_]*$')
SECTION_PATTERN = NAME_PATTERN


class ConvertError(Exception):
    pass


def parameter_element(param, name, group, facts_only):
    el = ET.Element(name)

    def child(tag, text):
        if text is None:
            return
        ET.SubElement(el, tag).text = text

    if not facts_only:
        child('DisplayName', param.get('humanName'))
        child('Description', param.get('documentation'))
    fields = {}
    for f in param.findall('field'):
        key = f.get('name')
        if key in COPIED_FIELDS and key not in fields:
            fields[key] = (f.text or '').strip()
    for key in ('Range', 'Units', 'Increment'):
        child(key, fields.get(key))
    values = param.find('values')
    if values is not None:
        pairs = ['%s:%s' % (v.get('code', '').strip(), (v.text or '').strip())
                 for v in values.findall('value')]
        if pairs:
            child('Values', ','.join(pairs))
    for key in ('Bitmask', 'RebootRequired', 'ReadOnly'):
        child(key, fields.get(key))
    child('Group', group)
    return el


def px4_element(param, name, group, facts_only):
    el = ET.Element(name)

    def child(tag, text):
        if text is None:
            return
        ET.SubElement(el, tag).text = text

    def text_of(tag):
        found = param.find(tag)
        return None if found is None else (found.text or '').strip()

    if not facts_only:
        child('DisplayName', text_of('short_desc'))
        child('Description', text_of('long_desc'))
    low, high = text_of('min'), text_of('max')
    if low is not None and high is not None:
        child('Range', '%s %s' % (low, high))
    child('Units', text_of('unit'))
    child('Increment', text_of('increment'))
    values = param.find('values')
    if values is not None:
        pairs = ['%s:%s' % (v.get('code', '').strip(), (v.text or '').strip())
                 for v in values.findall('value')]
        if pairs:
            child('Values', ','.join(pairs))
    elif param.get('boolean') == 'true':
        child('Values', '0:Disabled,1:Enabled')
    bits = param.find('bitmask')
    if bits is not None:
        pairs = ['%s:%s' % (b.get('index', '').strip(), (b.text or '').strip())
                 for b in bits.findall('bit')]
        if pairs:
            child('Bitmask', ','.join(pairs))
    if text_of('reboot_required') == 'true':
        child('RebootRequired', 'True')
    child('Group', group)
    return el


def documented(root):
    """(group, parameter element, format) for every parameter of the input."""
    if root.tag == 'parameters':
        for group in root.iter('group'):
            for param in group.findall('parameter'):
                yield group.get('name'), param, px4_element
        return
    parent = {c: p for p in root.iter() for c in p}
    for param in root.iter('param'):
        group = parent.get(param)
        while group is not None and group.tag != 'parameters':
            group = parent.get(group)
        yield None if group is None else group.get('name'), param, parameter_element


def convert_section(vehicle_type, path, facts_only=False):
    """Returns (section element, parameters kept, duplicates dropped, names refused)."""
    try:
        tree = ET.parse(path)
    except (ET.ParseError, OSError) as e:
        raise ConvertError('%s: %s' % (path, e))
    section = ET.Element(vehicle_type)
    seen = set()
    dropped = 0
    refused = 0
    for group, param, element in documented(tree.getroot()):
        name = (param.get('name') or '').strip()
        if ':' in name:
            name = name.split(':', 1)[1]
        if not NAME_PATTERN.match(name):
            refused += 1
            continue
        if name in seen:
            dropped += 1
            continue
        seen.add(name)
        section.append(element(param, name, (group or '').strip() or None, facts_only))
    return section, len(seen), dropped, refused


def indent(el, level=0):
    pad = '\n' + '  ' * level
    if len(el):
        if not (el.text or '').strip():
            el.text = pad + '  '
        for c in el:
            indent(c, level + 1)
        if not (c.tail or '').strip():
            c.tail = pad
    if level and not (el.tail or '').strip():
        el.tail = pad


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--output', required=True)
    parser.add_argument('--facts-only', action='store_true')
    parser.add_argument('inputs', nargs='+', metavar='TYPE=FILE')
    args = parser.parse_args(argv)

    root = ET.Element('Params')
    types = set()
    try:
        for spec in args.inputs:
            vehicle_type, sep, path = spec.partition('=')
            if not sep or not SECTION_PATTERN.match(vehicle_type) or not path:
                raise ConvertError('expected TYPE=FILE, got %r' % spec)
            if vehicle_type in types:
                raise ConvertError('vehicle type %s given twice' % vehicle_type)
            types.add(vehicle_type)
            section, kept, dropped, refused = convert_section(vehicle_type, path, args.facts_only)
            root.append(section)
            print('pdef2meta: %s: %d parameters, %d duplicate names dropped, %d names refused'
                  % (vehicle_type, kept, dropped, refused))
    except ConvertError as e:
        print('pdef2meta: %s' % e, file=sys.stderr)
        return 1

    indent(root)
    data = ET.tostring(root, encoding='unicode')
    # Written beside and renamed, so a failed run never leaves half a document.
    tmp = args.output + '.tmp'
    os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
    with open(tmp, 'w', encoding='utf-8', newline='\n') as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n')
        out.write(data)
        out.write('\n')
    os.replace(tmp, args.output)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
