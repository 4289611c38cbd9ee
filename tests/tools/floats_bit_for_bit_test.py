#!/usr/bin/env python3
"""The Windows build of dava-replay, under Wine, converts a position replay and a frame replay
through each GDR form and back with every float as it was, bit for bit: x positions of negative
zero, signalling and quiet NaNs with their payloads, infinity and the two floats whose shortest
text rounds to another through a double; header floats that are signalling NaNs (converted with
--force, as such a header cannot time a frame).

    floats_bit_for_bit_test.py DAVA_REPLAY_EXE WINE_RUN"""
import os
import struct
import subprocess
import sys
import tempfile

ODD_X = [0x80000000, 0x7F800001, 0xFFA00123, 0x7FC00001, 0xFF800000, 0x00000001, 0x15AE43FD, 0x95AE43FD]
GDR_FORMS = ["gdr.json", "gdr", "gdr2"]


def replay(interval_bits, speed_bits, times):
    """A .qfr or .dava: the header's two floats as bits, then a press by player one per time."""
    data = struct.pack("<II", interval_bits, speed_bits)
    for time in times:
        data += struct.pack("<I", time) + b"11"
    return data


def main():
    program, wine_run = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    failures = []
    with tempfile.TemporaryDirectory(prefix="dava-floats-") as folder:
        def convert(source, target, *options):
            run = subprocess.run([wine_run, program, "convert", source, target, *options], cwd=folder,
                                 capture_output=True, text=True)
            if run.returncode != 0:
                failures.append(f"convert {source} {target}: exit {run.returncode}: {run.stderr.strip()}")
            return run.returncode == 0

        def read(name):
            with open(os.path.join(folder, name), "rb") as file:
                return file.read()

        cases = [
            ("positions.dava", replay(0x3C888889, 0x3F800000, ODD_X), []),  # 1/60 s, speed 1
            ("header.qfr", replay(0x7F800001, 0xFFA00123, [0, 5, 9]), ["--force"]),
        ]
        for name, data, options in cases:
            with open(os.path.join(folder, name), "wb") as file:
                file.write(data)
            stem, extension = name.split(".")
            for form in GDR_FORMS:
                middle, back = f"{stem}.{form}", f"{stem}-back-{form.replace('.', '-')}.{extension}"
                if not (convert(name, middle, *options) and convert(middle, back, *options)):
                    continue
                if read(back) != data:
                    failures.append(f"{name} through .{form}: {read(back).hex()} instead of {data.hex()}")
    for failure in failures:
        print(failure)
    if failures:
        sys.exit(1)
    print(f"{len(ODD_X)} x positions and 2 header floats through {', '.join(GDR_FORMS)}: bit for bit")


main()
