#!/usr/bin/env python3
"""The Windows build of dava-replay is marked large-address-aware in its PE header, so that a
JSON replay of over 600 MB can be read whole (without the mark Wine finds no free run of that
size in the 2 GB a 32-bit process then has)."""
import struct
import sys

LARGE_ADDRESS_AWARE = 0x0020

with open(sys.argv[1], "rb") as exe:
    image = exe.read(4096)
header_at = struct.unpack_from("<I", image, 0x3C)[0]
if image[header_at:header_at + 4] != b"PE\0\0":
    sys.exit(f"{sys.argv[1]}: not a PE image")
characteristics = struct.unpack_from("<H", image, header_at + 4 + 18)[0]
if not characteristics & LARGE_ADDRESS_AWARE:
    sys.exit(f"{sys.argv[1]}: not large-address-aware (characteristics 0x{characteristics:04x})")
print(f"large-address-aware (characteristics 0x{characteristics:04x})")
