#!/usr/bin/python3
"""Times Python's zlib over every entry of an "O3SP" skin package (the same work as
bench_skins' BM_OpenAndInflate20MB), for a side-by-side figure.
Usage: ORVA3_BENCH_PACKAGE_OUT=/tmp/p.o3sp bench_skins --benchmark_filter=Inflate
       /usr/bin/python3 bench/skins/inflate_python.py /tmp/p.o3sp"""
import struct
import sys
import time
import zlib


def inflate_all(data):
    if data[:4] != b"O3SP":
        raise SystemExit("not a compressed skin package")
    (count,) = struct.unpack_from("<i", data, 4)
    pos, total = 8, 0
    for _ in range(max(count, 0)):
        stored, _second = struct.unpack_from("<II", data, pos + 32)
        pos += 40
        total += len(zlib.decompress(data[pos:pos + stored]))
        pos += stored
    return total


def main():
    data = open(sys.argv[1], "rb").read()
    runs, best = 10, float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        total = inflate_all(data)
        best = min(best, time.perf_counter() - start)
    print(f"python zlib: package {len(data) / 1e6:.1f} MB, inflated {total / 1e6:.1f} MB, "
          f"best of {runs}: {best * 1000:.1f} ms = {total / 1e6 / best:.0f} MB/s inflated")


if __name__ == "__main__":
    main()
