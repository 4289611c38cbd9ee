#!/usr/bin/env bash
# dava.dll, which runs inside the game, holds no audio codec and no LGPL code: none of the audio
# libraries' functions is among its symbols (the render's click track is dava-replay.exe's work).
# Run on the unstripped DLL, whose symbol table names everything linked in.
#   no_audio_codec_test.sh DAVA_DLL NM
set -euo pipefail
dll=$1
nm=$2
# One function of each: libsndfile, libsoxr, mpg123, LAME, libFLAC, libogg, libvorbis, Opus, zlib.
found=$("$nm" "$dll" | grep -oE '\b_?(sf_open|soxr_create|mpg123_init|lame_init|FLAC__stream_encoder_new|ogg_sync_init|vorbis_info_init|opus_decoder_create|deflateInit_)\b' | sort -u || true)
[ -z "$found" ] || { echo "FAIL: $dll links audio libraries: $(echo $found)" >&2; exit 1; }
count=$("$nm" "$dll" | wc -l)
[ "$count" -gt 1000 ] || { echo "FAIL: $dll has only $count symbols: is it stripped?" >&2; exit 1; }
echo "$dll: $count symbols, none of an audio library"
