#!/usr/bin/env python3
"""The built dava-replay's edits and text form, as the program ships (natively, and the optimised
Windows build under Wine): each edit on replays in every format gives the expected inputs; every
fixture comes back through dump --text and from-text byte for byte, odd floats included, whether
the text went through a file or standard output (CR LF on Windows); edits that make no sense exit
1, bad arguments 2, and nothing is written.

    edits_program_test.py DAVA_REPLAY [RUNNER]   (RUNNER: scripts/wine-run for dava-replay.exe)"""
import os
import struct
import subprocess
import sys
import tempfile

FRAME_FORMATS = ["qfr", "gdr.json", "gdr", "gdr2"]
POSITION_FORMATS = ["dava", "gdr.json", "gdr", "gdr2"]
STEP_60, STEP_240, ONE = 0x3C888889, 0x3B888889, 0x3F800000  # float bits of 1/60, 1/240 and 1


def replay(inputs, interval=STEP_60, speed=ONE):
    """A .qfr or .dava: the header's floats as bits, then (time bits, pressed, player) records."""
    data = struct.pack("<II", interval, speed)
    for time, pressed, player in inputs:
        data += struct.pack("<I", time & 0xFFFFFFFF) + (b"1" if pressed else b"0") + (b"1" if player == 1 else b"0")
    return data


def x(value):
    return struct.unpack("<I", struct.pack("<f", value))[0]


EDITS = [
    # name, command and options, A, B (or None), the expected .qfr
    ("merge: player one of A, player two of B", ["merge"],
     replay([(10, 1, 1), (15, 1, 2), (20, 0, 1), (25, 0, 2)]),
     replay([(12, 1, 2), (100, 1, 1), (30, 0, 2)]),
     replay([(10, 1, 1), (12, 1, 2), (20, 0, 1), (30, 0, 2)])),
    ("splice: a button held in A only is released at the frame", ["splice", "--at", "20"],
     replay([(5, 1, 2), (6, 0, 2), (10, 1, 1), (30, 0, 1)]),
     replay([(25, 1, 1), (27, 0, 1), (40, 1, 2)]),
     replay([(5, 1, 2), (6, 0, 2), (10, 1, 1), (20, 0, 1), (25, 1, 1), (27, 0, 1), (40, 1, 2)])),
    ("cut: later inputs move up", ["cut", "--from", "40", "--to", "60"],
     replay([(10, 1, 1), (12, 0, 1), (50, 1, 1), (55, 0, 1), (70, 1, 2), (80, 0, 2)]), None,
     replay([(10, 1, 1), (12, 0, 1), (50, 1, 2), (60, 0, 2)])),
    ("shift: player two alone, merged again", ["shift", "--by", "10", "--player", "2"],
     replay([(10, 1, 1), (12, 1, 2), (20, 0, 1), (22, 0, 2)]), None,
     replay([(10, 1, 1), (20, 0, 1), (22, 1, 2), (32, 0, 2)])),
    ("shift: earlier", ["shift", "--by=-10"],
     replay([(10, 1, 1), (12, 0, 1)]), None,
     replay([(0, 1, 1), (2, 0, 1)])),
    ("retime: 240 to 60 fps, to the nearest", ["retime", "--fps", "60"],
     replay([(2, 1, 1), (6, 0, 1), (9, 1, 2), (14, 0, 2)], STEP_240), None,
     replay([(1, 1, 1), (2, 0, 1), (2, 1, 2), (4, 0, 2)])),
]

POSITION_EDITS = [
    ("merge by x", ["merge"],
     replay([(x(10.5), 1, 1), (x(11), 1, 2), (x(12.25), 0, 1)]),
     replay([(x(5), 1, 2), (x(11.5), 0, 2)]),
     replay([(x(5), 1, 2), (x(10.5), 1, 1), (x(11.5), 0, 2), (x(12.25), 0, 1)])),
    ("shift by an x distance", ["shift", "--by", "0.75"],
     replay([(x(10.5), 1, 1), (x(12.25), 0, 1)]), None,
     replay([(x(11.25), 1, 1), (x(13), 0, 1)])),
]

# Fixtures of the text round trip: odd frames, a header of a signalling NaN and negative zero
# (every step with --force), x positions of negative zero, NaNs with payloads, infinity, the
# smallest denormal and the two floats whose shortest text rounds to another through a double.
ODD_X = [0x80000000, 0x7F800001, 0xFFA00123, 0x7FC00001, 0xFF800000, 0x00000001, 0x15AE43FD, 0x95AE43FD]
TEXT_FIXTURES = [
    ("frames.qfr", replay([(0, 1, 1), (17, 0, 2), (2147483647, 1, 2), (5, 0, 1)]), [], FRAME_FORMATS),
    ("header.qfr", replay([(0, 1, 1), (9, 0, 1)], 0x7F800001, 0x80000000), ["--force"], FRAME_FORMATS),
    ("positions.dava", replay([(bits, i % 2, 1 + i % 3 // 2) for i, bits in enumerate(ODD_X)]), [],
     POSITION_FORMATS),
]


def main():
    program = os.path.abspath(sys.argv[1])
    runner = [os.path.abspath(sys.argv[2])] if len(sys.argv) > 2 else []
    failures = []
    with tempfile.TemporaryDirectory(prefix="dava-edits-") as folder:
        def run(*arguments):
            done = subprocess.run(runner + [program, *arguments], cwd=folder, capture_output=True)
            return done.returncode, done.stdout, done.stderr.decode("utf-8", "replace").replace("\r", "")

        def must(*arguments):
            status, out, err = run(*arguments)
            if status != 0:
                failures.append(f"{' '.join(arguments)}: exit {status}: {err.strip()}")
            return status == 0, out

        def path(name):
            return os.path.join(folder, name)

        def write(name, data):
            with open(path(name), "wb") as file:
                file.write(data)

        def read(name):
            with open(path(name), "rb") as file:
                return file.read()

        def edits(cases, formats, own):
            for name, command, a, b, expected in cases:
                for form in formats:
                    write(f"A.{own}", a)
                    if b is not None:
                        write(f"B.{own}", b)
                    if form != own:
                        must("convert", f"A.{own}", f"A.{form}")
                        if b is not None:
                            must("convert", f"B.{own}", f"B.{form}")
                    inputs = [f"A.{form}"] + ([f"B.{form}"] if b is not None else [])
                    if not must(command[0], *inputs, f"out.{form}", *command[1:])[0]:
                        continue
                    if form != own and not must("convert", f"out.{form}", f"out.{own}")[0]:
                        continue
                    if read(f"out.{own}") != expected:
                        failures.append(f"{name} in .{form}: {read(f'out.{own}').hex()} instead of {expected.hex()}")

        edits(EDITS, FRAME_FORMATS, "qfr")
        edits(POSITION_EDITS, POSITION_FORMATS, "dava")

        for name, data, options, formats in TEXT_FIXTURES:
            write(name, data)
            stem, own = name.split(".", 1)
            for form in formats:
                source = f"{stem}.{form}"
                if form != own and not must("convert", name, source, *options)[0]:
                    continue
                if not must("dump", "--text", source, "-o", "text.txt", *options)[0]:
                    continue
                ok, printed = must("dump", "--text", source, *options)
                if ok and printed.replace(b"\r\n", b"\n") != read("text.txt"):
                    failures.append(f"{source}: the text on standard output is not the text written to a file")
                write("printed.txt", printed)
                for text in ["text.txt", "printed.txt"]:
                    back = f"back.{form}"
                    if must("from-text", text, back, *options)[0] and read(back) != read(source):
                        failures.append(f"{source} through {text}: {read(back).hex()} instead of {read(source).hex()}")

        write("A.qfr", replay([(10, 1, 1), (20, 0, 1)]))
        write("fast.qfr", replay([(10, 1, 2)], STEP_240))
        write("out.qfr", b"previous")
        refusals = [
            (["cut", "A.qfr", "out.qfr", "--from", "20", "--to", "20"], 1, "a cut of nothing"),
            (["cut", "A.qfr", "out.qfr", "--from", "21", "--to", "30"], 1, "frame 21 is past the end"),
            (["merge", "A.qfr", "fast.qfr", "out.qfr"], 1, "give --retime"),
            (["shift", "A.qfr", "out.qfr", "--by", "1", "--player", "3"], 2, "--player 3: 1 or 2"),
            (["shift", "A.qfr", "A.qfr", "--by", "1"], 2, "--overwrite replaces it"),
            (["retime", "A.qfr", "out.qfr", "--fps", "60"], 1, "already at 60 fps"),
        ]
        before = sorted(os.listdir(folder))
        for arguments, expected_status, words in refusals:
            status, out, err = run(*arguments)
            if status != expected_status or words not in err or out or err.count("\n") != 1:
                failures.append(f"{' '.join(arguments)}: exit {status}, {err!r} (expected exit {expected_status}, {words!r})")
        if sorted(os.listdir(folder)) != before or read("out.qfr") != b"previous" or read("A.qfr") != replay(
                [(10, 1, 1), (20, 0, 1)]):
            failures.append(f"a refused edit wrote something: {sorted(os.listdir(folder))}")
    for failure in failures:
        print(failure)
    if failures:
        sys.exit(1)
    print(f"{len(EDITS) + len(POSITION_EDITS)} edits in every format, {len(TEXT_FIXTURES)} fixtures through the "
          f"text in every format, {len(refusals)} refusals: as expected")


main()
