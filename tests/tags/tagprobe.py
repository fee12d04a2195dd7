"""Reference reads and writes for the tag tests, done with mutagen.

  tagprobe.py probe FILE                      -> JSON: stream info and every tag
  tagprobe.py id3 FILE VERSION ENCODING K=V.. -> writes an ID3v2.3/2.4 tag (frame ids as keys)
  tagprobe.py extras FILE                     -> adds TXXX, APIC and a USLT frame (ID3v2.3)
  tagprobe.py wavid3 FILE K=V..               -> adds an "id3 " chunk to a WAV (frame ids as keys)
"""
import json
import struct
import sys
import zlib

import mutagen
from mutagen import id3


def probe(path):
    f = mutagen.File(path)
    out = {"tags": {}}
    if f is None:
        print(json.dumps(out))
        return
    info = f.info
    for name in ("length", "bitrate", "sample_rate", "channels"):
        out[name] = getattr(info, name, None)
    if f.tags is not None:
        if isinstance(f.tags, id3.ID3):
            out["id3version"] = list(f.tags.version)
            for key, frame in f.tags.items():
                if isinstance(getattr(frame, "text", None), str):
                    out["tags"][key] = [frame.text]
                elif hasattr(frame, "text"):
                    out["tags"][key] = [str(t) for t in frame.text]
                elif hasattr(frame, "url"):
                    out["tags"][key] = [frame.url]
                elif isinstance(frame, id3.APIC):
                    out["tags"][key] = ["%d bytes" % len(frame.data)]
        else:
            for key, values in f.tags.items():
                if not isinstance(values, list):
                    values = [values]
                out["tags"][key] = [str(v) for v in values]
    print(json.dumps(out, ensure_ascii=False))


def write_id3(path, version, encoding, pairs):
    tags = id3.ID3()
    for pair in pairs:
        key, value = pair.split("=", 1)
        if key == "COMM":
            tags.add(id3.COMM(encoding=encoding, lang="eng", desc="", text=[value]))
        else:
            tags.add(getattr(id3, key)(encoding=encoding, text=[value]))
    tags.save(path, v2_version=version, v1=0)


def tiny_png(padding):
    """A valid 1x1 PNG followed by a text chunk of `padding` bytes."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    ihdr = struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)
    pixels = zlib.compress(b"\x00\xff\x00\x00")
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"tEXt", b"c\x00" + b"x" * padding)
            + chunk(b"IDAT", pixels) + chunk(b"IEND", b""))


def extras(path):
    tags = id3.ID3(path)
    tags.add(id3.TXXX(encoding=1, desc="REPLAYGAIN_TRACK_GAIN", text=["-3.20 dB"]))
    tags.add(id3.APIC(encoding=0, mime="image/png", type=3, desc="", data=tiny_png(3000)))
    tags.add(id3.USLT(encoding=1, lang="eng", desc="", text="la la la"))
    tags.save(path, v2_version=3, v1=0)


def wav_id3(path, pairs):
    from mutagen.wave import WAVE
    f = WAVE(path)
    if f.tags is None:
        f.add_tags()
    for pair in pairs:
        key, value = pair.split("=", 1)
        f.tags.add(getattr(id3, key)(encoding=3, text=[value]))
    f.save()


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "probe":
        probe(sys.argv[2])
    elif command == "id3":
        write_id3(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5:])
    elif command == "extras":
        extras(sys.argv[2])
    elif command == "wavid3":
        wav_id3(sys.argv[2], sys.argv[3:])
    else:
        sys.exit("unknown command")
