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
  saved_state.py setting SETTINGS name value       sets a plain value of the settings file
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


def main():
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
        entry.set("val", val)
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
    for k, v in pairs:
        # Edit the text in place so that everything else stays byte for byte.
        xml_text, count = re.subn(r'(<State\b[^>]*\s%s=")[^"]*(")' % re.escape(k), r"\g<1>%s\g<2>" % v, xml_text, 1)
        if count != 1:
            sys.exit("no attribute " + k)
    value.set("val", encode(wrap(xml_text)))
    tree.write(path, encoding="UTF-8", xml_declaration=True)


main()
