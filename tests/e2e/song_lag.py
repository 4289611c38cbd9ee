#!/usr/bin/env python3
"""Where a stretch of a song landed in a video's audio.

Usage: song_lag.py VIDEO_PCM SONG_PCM VIDEO_SECONDS SONG_SECONDS
Both files are mono 16-bit little-endian PCM at 48 kHz. Takes 0.1 s of the song from
SONG_SECONDS, searches the video's audio around VIDEO_SECONDS (5 ms either way) for it, and
prints the lag of the best match in samples (positive: the song came late) and its normalised
correlation."""
import array
import math
import sys

RATE = 48000
WINDOW = RATE // 10
REACH = RATE // 200


def samples(path):
    data = array.array("h")
    with open(path, "rb") as f:
        data.frombytes(f.read())
    if sys.byteorder != "little":
        data.byteswap()
    return data


def main():
    video, song = samples(sys.argv[1]), samples(sys.argv[2])
    at, source = round(float(sys.argv[3]) * RATE), round(float(sys.argv[4]) * RATE)
    piece = song[source:source + WINDOW]
    if len(piece) < WINDOW or at - REACH < 0 or at + REACH + WINDOW > len(video):
        sys.exit("the stretch lies outside the audio")
    piece_energy = sum(x * x for x in piece)
    best = (0.0, 0)
    for lag in range(-REACH, REACH + 1):
        stretch = video[at + lag:at + lag + WINDOW]
        product = sum(a * b for a, b in zip(stretch, piece))
        energy = sum(x * x for x in stretch)
        correlation = product / math.sqrt(energy * piece_energy + 1e-30)
        if correlation > best[0]:
            best = (correlation, lag)
    print(best[1], "%.3f" % best[0])


main()
