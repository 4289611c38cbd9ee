#!/usr/bin/env bash
# The built dava-replay program renders a click track as a script would run it: the summary on
# standard output and nothing on standard error (not a terminal, so no progress bar), the same
# bytes from two runs with one seed, nothing printed with --quiet, and on bad input one error line
# (and nothing a library prints), exit status 1 and the previous output kept. Natively also on a terminal: a progress bar that
# reaches 100 % and is cleared before the summary, and none with --quiet.
#   clicks_program_test.sh PROGRAM [RUNNER]   (RUNNER: scripts/wine-run for dava-replay.exe)
set -euo pipefail
program=$(realpath "$1")
runner=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

le32() {  # the four bytes of a little-endian 32-bit number, as printf escapes
  printf '\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255))
}

# sample PATH VALUE_BYTES FRAMES: a 48 kHz mono 16-bit WAV whose every frame is VALUE_BYTES.
sample() {
  local path=$1 value=$2 frames=$3
  local data=$((frames * 2))
  mkdir -p "$(dirname "$path")"
  {
    printf 'RIFF'
    printf "$(le32 $((36 + data)))"
    printf 'WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x80\xbb\x00\x00\x00\x77\x01\x00\x02\x00\x10\x00data'
    printf "$(le32 $data)"
    for _ in $(seq "$frames"); do printf "$value"; done
  } >"$path"
}

run() {  # arguments...: runs the program, stdout to out.txt and stderr to err.txt; prints the status
  local status=0
  $runner "$program" "$@" >out.txt 2>err.txt || status=$?
  tr -d '\r' <out.txt >out.lf && mv out.lf out.txt
  tr -d '\r' <err.txt >err.lf && mv err.lf err.txt
  echo "$status"
}

sample pack/clicks/a.wav '\x00\x20' 480
sample pack/clicks/b.wav '\x00\x30' 240
sample pack/releases/a.wav '\x00\xe0' 480
cat >level.gdr.json <<'EOF'
{"framerate": 240, "inputs": [{"frame": 24, "down": true}, {"frame": 30, "down": false},
 {"frame": 240, "down": true, "2p": true}, {"frame": 480, "down": false, "2p": true}]}
EOF

[ "$(run clicks level.gdr.json pack a.wav --seed 5 --pitch-variation 3)" = 0 ] || fail "render: $(cat err.txt)"
grep -q '^dava-replay: a.wav: placed 2 clicks (0 micro, 0 soft, 0 normal, 2 hard) and 2 releases' out.txt ||
  fail "summary: $(cat out.txt)"
[ "$(wc -l <out.txt)" -eq 1 ] || fail "more than the summary line: $(cat out.txt)"
[ ! -s err.txt ] || fail "standard error is not a terminal, yet: $(cat err.txt)"
[ "$(head -c 4 a.wav)" = RIFF ] || fail "a.wav is not a WAV"
# 2 s (frame 480 at 240 fps) and the release's 480 frames, 4 bytes a stereo frame, and a header.
size=$(stat -c %s a.wav)
[ "$size" -gt $((96480 * 4)) ] && [ "$size" -lt $((96480 * 4 + 200)) ] || fail "a.wav has $size bytes"

[ "$(run clicks level.gdr.json pack b.wav --seed 5 --pitch-variation 3 --quiet)" = 0 ] || fail "quiet: $(cat err.txt)"
[ ! -s out.txt ] && [ ! -s err.txt ] || fail "--quiet printed: $(cat out.txt err.txt)"
cmp -s a.wav b.wav || fail "two runs with seed 5 wrote different files"

cp a.wav kept.wav
[ "$(run clicks level.gdr.json nowhere a.wav)" = 1 ] || fail "a missing pack is not refused"
[ "$(cat err.txt)" = "dava-replay: error: nowhere: no such clickpack folder" ] || fail "error: $(cat err.txt)"
[ ! -s out.txt ] || fail "output on error: $(cat out.txt)"
cmp -s a.wav kept.wav || fail "the previous track was changed by a refused render"
# The MPEG decoder would take a text for a damaged stream and print notes of its own.
printf 'a text, not a sound\n' >pack/clicks/c.mp3
[ "$(run clicks level.gdr.json pack a.wav)" = 1 ] || fail "a text named .mp3 is not refused"
[ "$(tr '\\' / <err.txt)" = "dava-replay: error: pack/clicks/c.mp3: not a readable sample (its contents are in no audio format this build reads); this build reads $(sed 's/.*this build reads //' err.txt)" ] ||
  fail "not one line with the reason: $(cat err.txt)"
rm pack/clicks/c.mp3
cmp -s a.wav kept.wav || fail "the previous track was changed by a refused render"
[ "$(ls)" = "$(printf '%s\n' a.wav b.wav err.txt kept.wav level.gdr.json out.txt pack)" ] ||
  fail "files left: $(ls | tr '\n' ' ')"

# A render stopped mid-way by Ctrl-C (under Wine: SIGINT, which Wine passes on as Ctrl-C) or,
# natively, SIGTERM removes its temporary file and keeps the previous track. An hour-long track
# takes seconds to write; the request comes as soon as the temporary file exists.
cat >hour.gdr.json <<'EOF2'
{"framerate": 240, "inputs": [{"frame": 24, "down": true}, {"frame": 864000, "down": false}]}
EOF2
stop_render() {  # SIGNAL NAME: renders hour.gdr.json into a.wav and sends SIGNAL once it writes
  local signal=$1 name=$2 status=0 pid
  # A shell's background job ignores SIGINT unless told otherwise; one in the foreground does not.
  env --default-signal=INT $runner "$program" clicks hour.gdr.json pack a.wav >out.txt 2>err.txt &
  pid=$!
  for _ in $(seq 3000); do
    compgen -G 'a.wav.*.part' >/dev/null && break
    sleep 0.01
  done
  compgen -G 'a.wav.*.part' >/dev/null || fail "no temporary file while rendering: $(cat err.txt)"
  kill -s "$signal" "$pid"
  wait "$pid" || status=$?
  [ "$status" = 1 ] || fail "$signal: exit status $status: $(cat err.txt)"
  [ "$(tr -d '\r' <err.txt)" = "dava-replay: error: a.wav: interrupted ($name): nothing was written" ] ||
    fail "$signal: $(cat err.txt)"
  ! compgen -G 'a.wav.*.part' >/dev/null || fail "$signal: left $(ls a.wav.*.part)"
  cmp -s a.wav kept.wav || fail "$signal: the previous track was changed"
}
if [ -z "$runner" ]; then
  stop_render INT SIGINT
  stop_render TERM SIGTERM
else
  stop_render INT Ctrl-C
fi

# Temporary files of a.wav left by processes that no longer run go with the next render, and one of
# a running process stays (natively: under Wine the Linux process is no Windows process). Under Wine
# a render killed by SIGTERM leaves its file: Windows has no such request to tell it of.
if [ -n "$runner" ]; then
  $runner "$program" clicks hour.gdr.json pack a.wav >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 3000); do
    compgen -G 'a.wav.*.part' >/dev/null && break
    sleep 0.01
  done
  kill -s TERM "$pid"
  wait "$pid" || true
  compgen -G 'a.wav.*.part' >/dev/null || fail "no file left by a killed render: $(ls)"
fi
sh -c 'exit 0' &
dead=$!
wait "$dead"
printf 'left' >"a.wav.$dead.part"
printf 'left' >"A.WAV.$dead.part"
printf 'other' >"b.wav.$dead.part"
expected=""
if [ -z "$runner" ]; then
  sleep 30 &
  alive=$!
  printf 'busy' >"a.wav.$alive.part"
  expected="a.wav.$alive.part "
fi
[ "$(run clicks level.gdr.json pack a.wav --seed 5 --pitch-variation 3 --quiet)" = 0 ] ||
  fail "render after stale files: $(cat err.txt)"
[ -z "$runner" ] && kill "$alive"
[ "$(compgen -G '[aA].[wW][aA][vV].*.part' | tr '\n' ' ')" = "$expected" ] || fail "temporary files: $(ls)"
[ -f "b.wav.$dead.part" ] || fail "the temporary file of another output was removed"
rm -f "a.wav.${alive:-}.part" "b.wav.$dead.part"
cmp -s a.wav b.wav || fail "the render after the stale files differs"

if [ -z "$runner" ]; then
  # script(1) gives the program a terminal and keeps what it wrote there.
  script -qec "'$program' clicks level.gdr.json pack c.wav" /dev/null | tr '\r' '\n' >terminal.txt ||
    fail "render on a terminal: $(cat terminal.txt)"
  grep -q 'rendering \[#*\.*\] [0-9]*%' terminal.txt || fail "no progress bar: $(cat terminal.txt)"
  grep -q 'rendering \[#\{30\}\] 100%' terminal.txt || fail "the bar does not reach 100 %: $(cat terminal.txt)"
  grep -q '^ *dava-replay: c.wav: placed 2 clicks' terminal.txt || fail "no summary after the bar: $(cat terminal.txt)"
  script -qec "'$program' clicks level.gdr.json pack d.wav -q" /dev/null >terminal.txt || fail "quiet on a terminal"
  [ ! -s terminal.txt ] || fail "--quiet on a terminal printed: $(cat terminal.txt)"
fi
echo "clicks program: ok"
