#!/usr/bin/python3
"""Winamp equalizer library files from the public layout, for the preset tests.

  eqffile.py write OUT NAME=B0,...,B9,PREAMP [NAME=...]   one entry per argument, in order
  eqffile.py read IN                                       prints the entries as JSON
"""
import json
import struct
import sys

HEADER = b"Winamp EQ library file v1.1\x1a!--"
ENTRY = struct.Struct("<257s10BB")


def write(path, specs):
    out = bytearray(HEADER)
    for spec in specs:
        name, values = spec.split("=", 1)
        numbers = [int(v) for v in values.split(",")]
        if len(numbers) != 11 or not all(0 <= n <= 63 for n in numbers):
            raise SystemExit("need ten band bytes and a preamp byte, each 0..63")
        out += ENTRY.pack(name.encode("latin-1"), *numbers)
    with open(path, "wb") as f:
        f.write(out)


def read(path):
    data = open(path, "rb").read()
    if not data.startswith(HEADER):
        raise SystemExit("bad header")
    body = data[len(HEADER):]
    if len(body) % ENTRY.size:
        raise SystemExit("body is not whole entries")
    entries = []
    for off in range(0, len(body), ENTRY.size):
        fields = ENTRY.unpack_from(body, off)
        entries.append({"name": fields[0].split(b"\0", 1)[0].decode("latin-1"),
                        "bands": list(fields[1:11]), "preamp": fields[11]})
    print(json.dumps(entries))


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2], sys.argv[3:])
    elif sys.argv[1] == "read":
        read(sys.argv[2])
    else:
        raise SystemExit(__doc__)
