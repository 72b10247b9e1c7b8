#!/usr/bin/env python3
"""Writes a link time stamp and an image size into a PE file's headers.

usage: patch_pe_header.py IN OUT --time-stamp HEX --image-size HEX
The image size may only grow: the sections must still fit in it.
"""
import argparse
import struct
import sys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("input")
    parser.add_argument("output")
    parser.add_argument("--time-stamp", required=True, type=lambda v: int(v, 16))
    parser.add_argument("--image-size", required=True, type=lambda v: int(v, 16))
    args = parser.parse_args()
    with open(args.input, "rb") as f:
        data = bytearray(f.read())
    if data[:2] != b"MZ":
        sys.exit("not a PE file: no MZ")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        sys.exit("not a PE file: no PE signature")
    size_at = pe + 24 + 56
    old_size = struct.unpack_from("<I", data, size_at)[0]
    if args.image_size < old_size:
        sys.exit(f"the image needs {old_size:#x} bytes, more than {args.image_size:#x}")
    struct.pack_into("<I", data, pe + 8, args.time_stamp)
    struct.pack_into("<I", data, size_at, args.image_size)
    with open(args.output, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
