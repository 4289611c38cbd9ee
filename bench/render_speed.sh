#!/usr/bin/env bash
# The render's speed, timed end to end (a measurement, not a test): the stand-in game under Wine
# in a 1280x720 window on Xvfb (Mesa's software OpenGL) renders the stand-in level from a 60 fps
# and a 240 fps replay into a 1280x720 60 fps video with the default encoder command, as fast
# as it can, with the overlay hidden (Shift) once the render is switched on, as a player does to
# render fast, and the 60 fps one again with the overlay shown: under Mesa's software renderer
# the overlay's drawing costs a few milliseconds a frame. Goal: the 60 fps replay in at most half
# the level's length (2x real time or more).
# Where the time goes: the render's end line splits the game thread's time into reading frames
# back from OpenGL, waiting on a full queue for the encoder, and the rest (drawing the level and
# the overlay, the game's own step); the encoder's own speed is measured apart, the default
# command alone on the same 1280x720 frames (the fast video decoded again and piped), without
# the game.
#   bench/render_speed.sh [BUILD_DIR]        (default build/win32; needs dava.dll and the stand-in)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$repo/build/win32}" && pwd)
display=:$((300 + RANDOM % 400))
Xvfb "$display" -screen 0 1600x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
sleep 1
export E2E_DISPLAY=$display
source "$repo/tests/e2e/lib.sh" render_speed "$build/standin" "$build/startup/dava.dll" "$build/bench-render"
export WINEPATH='Z:\usr\bin'

render_header_y=434 render_switch=(36 465)
video="replays/renders/speed.mp4"

# The replay that clears the level, its frames multiplied for the higher rate: REPLAY FACTOR HEADER_HEX
make_replay() {
  awk -v factor="$2" -v header="$3" '
    function le32(n) { return sprintf("%02x%02x%02x%02x", n % 256, int(n / 256) % 256, int(n / 65536) % 256, int(n / 16777216)) }
    BEGIN { printf "%s", header; printf "%s3031%s3030", le32(0), le32(0) }
    /^frames / { frame += factor * $2 }
    /^(press|release) / { printf "%s%s%s", le32(frame), ($1 == "press" ? "31" : "30"), ($2 == "one" ? "31" : "30") }
    END { print "" }' "$repo/tests/e2e/clear_level.txt" | xxd -r -p > "replays/$1.qfr"
}
mkdir -p replays
make_replay speed 1 8988883c0000803f   # 1/60 s
cp replays/speed.qfr replays/speed60.qfr
make_replay speed240 4 8988883b0000803f   # 1/240 s

# One fast render of replays/speed.qfr; with "shown" the overlay stays up. Prints the console's
# end line.
render_once() {
  local overlay=${1:-hidden}
  printf 'wait-hooked\nwait-file go-play\nenter speed\nwait-finish\nframes 5\nwait-file %s\nframes 30\nleave\nquit\n' \
    "$video" > play.txt
  rm -f go-play "$video"
  start_game play.txt --load dava.dll --window 1280x720
  show_overlay
  import_replay speed
  select_mode "$radio_playback_x" "$radio_y_replay"
  click 60 "$render_header_y"
  click "${render_switch[@]}"
  signal go-play
  wait_event "enter speed"
  [ "$overlay" = shown ] || press_key shift
  wait_event finish 150
  finish_game
  console_text | tr -d '\n' | grep -o 'Render: wrote [^:]*: [0-9]* frames in [^)]*)' | tail -n 1
}

ratio_of() { sed -n 's/.*, \([0-9.]*\)x real time.*/\1/p' <<<"$1"; }
verdict() { awk -v r="$1" -v g="$2" 'BEGIN { print (r >= g ? "met" : "NOT met") }'; }

echo "render speed, 1280x720 at 60 fps, the stand-in level, load average $(cut -d' ' -f1 /proc/loadavg) on $(nproc) cores:"
line60=$(render_once)
r60=$(ratio_of "$line60")
echo "  60 fps replay, overlay hidden:  ${line60#Render: wrote } (goal: 2x real time or more: $(verdict "${r60:-0}" 2))"
cp "$video" fast60.mp4
line60shown=$(render_once shown)
echo "  60 fps replay, overlay shown:   ${line60shown#Render: wrote }"
cp replays/speed240.qfr replays/speed.qfr
line240=$(render_once)
echo "  240 fps replay, overlay hidden: ${line240#Render: wrote } (4 level frames drawn per video frame)"

frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 fast60.mp4)
start=$(date +%s.%N)
ffmpeg -v error -i fast60.mp4 -f rawvideo -pix_fmt bgra - |
  ffmpeg -nostdin -y -loglevel error -f rawvideo -pix_fmt bgra -video_size 1280x720 -framerate 60 -i - -s 1280x720 \
    -c:v libx264 -preset veryfast -crf 16 -pix_fmt yuv420p encoder-alone.mp4
end=$(date +%s.%N)
awk -v f="$frames" -v a="$start" -v b="$end" \
  'BEGIN { printf "  the encoder alone on the same %d frames: %.1f s, %.0f frames a second (%.1fx real time)\n", f, b - a, f / (b - a), f / (b - a) / 60 }'
