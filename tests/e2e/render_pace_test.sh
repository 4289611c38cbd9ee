#!/usr/bin/env bash
# A render that runs faster than real time gives the same video as one held to real time: the
# stand-in level played back from a 60 fps replay is rendered twice through the Render section,
# once with "Real time" on and once without, and every decoded frame of the two videos is the
# same (ffmpeg's per-frame MD5 of the decoded pictures). The frames also show the level's own
# states (the stand-in's strip of player one's x bits along the bottom, against the trace), so
# the two cannot agree by both being wrong. The console's end lines say how long each took; the
# fast one must not take longer than the level's real time.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" render_pace "$@"
command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null || fail "ffmpeg and ffprobe are needed"
export WINEPATH='Z:\usr\bin'

render_header_y=434        # the "Render" header below the replay tools
render_switch=(36 465)     # its check box, the first row of the open section
real_time_switch=(113 465) # "Real time", on the switch's line
video="replays/renders/pace run.mp4"

mkdir -p replays
awk '
  function le32(n) { return sprintf("%02x%02x%02x%02x", n % 256, int(n / 256) % 256, int(n / 65536) % 256, int(n / 16777216)) }
  BEGIN { printf "8988883c0000803f"; printf "%s3031%s3030", le32(0), le32(0) }
  /^frames / { frame += $2 }
  /^(press|release) / { printf "%s%s%s", le32(frame), ($1 == "press" ? "31" : "30"), ($2 == "one" ? "31" : "30") }
  END { print "" }' "$here/clear_level.txt" | xxd -r -p > "replays/pace run.qfr"

# One render of the replay: real-time or fast. Leaves the video as NAME.mp4, the trace as
# NAME-trace.txt and the console as NAME-console.txt.
render_once() {
  local name=$1 real_time=$2
  printf 'wait-hooked\nwait-file go-play\nenter pace run\nwait-finish\nframes 5\nwait-file %s\nframes 30\nleave\nquit\n' \
    "$video" > play.txt
  rm -f go-play "$video"
  start_game play.txt --load dava.dll
  show_overlay
  import_replay "pace run"
  select_mode "$radio_playback_x" "$radio_y_replay"
  click 60 "$render_header_y"
  [ "$real_time" = yes ] && click "${real_time_switch[@]}"
  screenshot "$name-section.png"
  click "${render_switch[@]}"
  signal go-play
  wait_event "enter pace run"
  wait_event finish 120
  finish_game
  console_text > "$name-console.txt"
  [ -f "$video" ] || fail "$name: no video; console: $(grep Render "$name-console.txt" | tail -n 3)"
  mv "$video" "$name.mp4"
  mv trace.txt "$name-trace.txt"
}

render_once real-time yes
render_once fast no

said() { tr -d ' ' < "$1" | grep -F "$(tr -d ' ' <<<"$2")" | head -n 1; }
[ -n "$(said real-time-console.txt "in real time")" ] || fail "the first render was not held to real time"
[ -n "$(said fast-console.txt "as fast as the game draws")" ] || fail "the second render was not fast"

framemd5() { ffmpeg -v error -i "$1" -map 0:v:0 -f framemd5 - | grep -v '^#' | awk -F', *' '{ print $2, $6 }'; }
framemd5 real-time.mp4 > real-time.md5
framemd5 fast.mp4 > fast.md5
frames=$(wc -l < fast.md5)
[ "$frames" -gt 500 ] || fail "the fast video has only $frames frames"
cmp -s real-time.md5 fast.md5 ||
  fail "the fast render's frames differ from the real-time one's: $(diff real-time.md5 fast.md5 | head -n 4 | tr '\n' ' ')"

# The frames are the level's: frame k shows the x bits of the level's drawn frame k.
awk '/^event enter pace run$/ { on = 1; next }
     /^event finish$/ { last = 1; next }
     on && /^row / { split($0, part, " [|] "); split(part[2], p1, " "); print p1[1]; if (last) exit }' \
  fast-trace.txt > expected-x.txt
ffmpeg -v error -i fast.mp4 -vf "format=gray,crop=960:1:0:588" -f rawvideo - | od -An -v -tu1 |
  tr -s ' \n' '\n\n' | grep -v '^$' |
  awk '{ column = (NR - 1) % 960; if (column % 30 == 15) { bits = bits ($1 > 127 ? 1 : 0) }
         if (column == 959) { value = 0; for (i = 1; i <= 32; ++i) value = value * 2 + substr(bits, i, 1)
                              printf "%08x\n", value; bits = "" } }' > video-x.txt
cmp -s expected-x.txt video-x.txt ||
  fail "the frames show other states than the trace: $(diff expected-x.txt video-x.txt | head -n 4 | tr '\n' ' ')"

# How long each took, from the end lines ("... N frames in S s, R x real time").
pace() { said "$1" "Render: wrote" | sed -n 's/.*framesin\([0-9.]*\)s,\([0-9.]*\)xrealtime.*/\1 s, \2x real time/p'; }
fast_ratio=$(pace fast-console.txt | sed 's/.*, \([0-9.]*\)x.*/\1/')
[ -n "$fast_ratio" ] || fail "the fast render's end line gives no pace: $(said fast-console.txt "Render: wrote")"
awk -v r="$fast_ratio" 'BEGIN { exit !(r >= 1.0) }' || fail "the fast render was slower than real time ($fast_ratio x)"
echo "render pace: $frames frames equal in both videos; real time: $(pace real-time-console.txt); fast: $(pace fast-console.txt)"
