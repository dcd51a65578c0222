#!/usr/bin/env python3
"""Reads and edits the processor state that JUCE's standalone wrapper keeps in
its settings file (the "filterState" value: a MemoryBlock in JUCE's own
base64 form "<size>.<chars>", holding "VC2!", a 32-bit little-endian length,
the XML text and a NUL).

  saved_state.py check SETTINGS [attr=value ...]  exits 0 when the state parses
                                                   and its root has these values
                                                   (Child.attr: an attribute of the
                                                   root's first child of that tag)
  saved_state.py edit SETTINGS attr=value ...      sets root attributes
  saved_state.py setting SETTINGS name value       sets a value of the settings file as the
                                                   program writes it: XML text as the VALUE's
                                                   element, anything else as its "val"
  saved_state.py cut-patch SETTINGS                 cuts 40 characters of the first bank
                                                   patch's text (its record fails its check)
  saved_state.py temp-name FILE [HEX8]             prints the name of a temporary file a save
                                                   of FILE makes (what a save killed part way
                                                   leaves beside it)

An edit drops the file's check sum (the root's "check" attribute), as an edit
by hand must: the program takes any change under a check sum for damage.
"""
import re
import struct
import sys
import xml.etree.ElementTree as ET

TABLE = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def decode(text):
    size, chars = text.split(".", 1)
    n = 0
    for i, c in enumerate(chars):
        n |= TABLE.index(c) << (6 * i)
    return (n & ((1 << (8 * int(size))) - 1)).to_bytes(int(size), "little")


def encode(data):
    n = int.from_bytes(data, "little")
    count = (len(data) * 8 + 5) // 6
    return "%d.%s" % (len(data), "".join(TABLE[(n >> (6 * i)) & 63] for i in range(count)))


def unwrap(blob):
    if blob[:4] != b"VC2!":
        sys.exit("no VC2! magic")
    length = struct.unpack("<I", blob[4:8])[0]
    return blob[8 : 8 + length].decode("utf-8")


def wrap(xml_text):
    body = xml_text.encode("utf-8")
    return b"VC2!" + struct.pack("<I", len(body)) + body + b"\0"


def temp_name(path, random_hex):
    """The program's temporary name: "<name>.saving-", eight random hex digits
    and eight of a 32-bit FNV-1a check over a phrase, the name and them."""
    name = path.rsplit("/", 1)[-1]
    h = 2166136261
    for b in ("Norva V unfinished save\n%s\n%s" % (name, random_hex)).encode("utf-8"):
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return "%s.saving-%s%08x" % (path, random_hex, h)


def set_value(entry, val):
    """A VALUE holds one value: XML text as its one element (as the program's
    writer stores the audio setup), anything else as its "val". The value it
    held goes, whichever form it had: both at once is a damaged file."""
    entry.attrib.pop("val", None)
    for child in list(entry):
        entry.remove(child)
    element = None
    if val.lstrip().startswith("<"):
        try:
            element = ET.fromstring(val)
        except ET.ParseError:
            element = None
    if element is not None:
        entry.append(element)
    else:
        entry.set("val", val)


def self_test():
    """The cases the smoke tests meet: a value held as an element (the audio
    setup once the program saved one) or as "val", or not there yet."""
    import os
    import tempfile
    setup = '<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system"/>'
    saved = ('<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES check="0123">\n'
             '  <VALUE name="audioSetup">\n    <DEVICESETUP deviceType="ALSA" audioOutputDeviceName="x"/>\n'
             '  </VALUE>\n  <VALUE name="shouldMuteInput" val="1"/>\n</PROPERTIES>\n')
    cases = [  # name, value, "element" or "val", what it reads back as
        ("audioSetup", setup, "element", "JACK"),
        ("audioSetup", "plain", "val", "plain"),
        ("shouldMuteInput", "0", "val", "0"),
        ("shouldMuteInput", setup, "element", "JACK"),
        ("newValue", setup, "element", "JACK"),
        ("newValue", "<not xml", "val", "<not xml"),
    ]
    failures = 0
    for name, val, form, reads in cases:
        fd, path = tempfile.mkstemp(suffix=".settings")
        with os.fdopen(fd, "w") as f:
            f.write(saved)
        sys.argv = ["saved_state.py", "setting", path, name, val]
        main()
        root = ET.parse(path).getroot()
        os.unlink(path)
        entries = [v for v in root if v.get("name") == name]
        ok = len(entries) == 1 and "check" not in root.attrib
        if ok:
            e = entries[0]
            children = list(e)
            if form == "element":
                ok = "val" not in e.attrib and len(children) == 1 and children[0].get("deviceType") == reads
            else:
                ok = not children and e.get("val") == reads
        # Every VALUE keeps exactly one value.
        ok = ok and all(("val" in v.attrib) != (len(list(v)) == 1) for v in root)
        if not ok:
            failures += 1
            print("FAIL: setting %s=%r: %s" % (name, val, ET.tostring(root, encoding="unicode")))
    print("%d of %d cases passed" % (len(cases) - failures, len(cases)))
    sys.exit(1 if failures else 0)


def main():
    if sys.argv[1:] == ["self-test"]:
        self_test()
    mode, path = sys.argv[1], sys.argv[2]
    if mode == "temp-name":
        print(temp_name(path, sys.argv[3] if len(sys.argv) > 3 else "0badc0de"))
        return
    tree = ET.parse(path)
    if mode != "check":
        tree.getroot().attrib.pop("check", None)
    if mode == "setting":
        name, val = sys.argv[3], sys.argv[4]
        entry = next((v for v in tree.getroot().iter("VALUE") if v.get("name") == name), None)
        if entry is None:
            entry = ET.SubElement(tree.getroot(), "VALUE", name=name)
        set_value(entry, val)
        tree.write(path, encoding="UTF-8", xml_declaration=True)
        return
    pairs = [a.split("=", 1) for a in sys.argv[3:]]
    value = next((v for v in tree.getroot().iter("VALUE") if v.get("name") == "filterState"), None)
    if value is None:
        sys.exit("no filterState")
    xml_text = unwrap(decode(value.get("val")))
    state = ET.fromstring(xml_text)
    if state.tag != "State":
        sys.exit("root is not State")
    if mode == "check":
        for k, v in pairs:
            element, attr = state, k
            if "." in k:
                tag, attr = k.split(".", 1)
                element = state.find(tag)
            found = element.get(attr) if element is not None else None
            if found != v:
                sys.exit("%s is %s, expected %s" % (k, found, v))
        return
    if mode == "cut-patch":
        start = xml_text.index(">", xml_text.index("<Patch ")) + 1
        xml_text = xml_text[:start] + xml_text[start + 40 :]
        pairs = []
    for k, v in pairs:
        # Edit the text in place so that everything else stays byte for byte.
        xml_text, count = re.subn(r'(<State\b[^>]*\s%s=")[^"]*(")' % re.escape(k), r"\g<1>%s\g<2>" % v, xml_text, 1)
        if count != 1:
            sys.exit("no attribute " + k)
    value.set("val", encode(wrap(xml_text)))
    tree.write(path, encoding="UTF-8", xml_declaration=True)


main()
