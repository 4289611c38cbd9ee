#!/usr/bin/env bash
# Renders a played-back level into a video through the bot window's Render section, with
# Debian's ffmpeg started from the Windows side as the encoder (found on the game's PATH, which
# WINEPATH extends with /usr/bin). The replay runs at 120 frames per second and the video at 60,
# so every 2nd drawn frame is kept. The overlay is shown throughout. Then, from the decoded video
# and the game's trace:
#   - the file is complete under its final name, with no temporary file left;
#   - it has one frame per 2 drawn frames of the level, from its first to the one it finished in;
#   - frame k shows the level's state of drawn frame 2k: the stand-in draws player one's x as a
#     strip of 32 bit cells along the bottom, which must equal the trace's x bits of that row;
#   - the overlay is absent: where the bot window stood, every frame shows the game's
#     background, while a screenshot taken during the render shows the window there.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" render "$@"
command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null || fail "ffmpeg and ffprobe are needed"
export WINEPATH='Z:\usr\bin'

render_header_y=434                 # the "Render" header below the replay tools
render_switch=(36 465)              # its check box, the first row of the open section
video="replays/renders/render run.mp4"

# The replay: the presses that clear the level at 60 frames per second, at 120 (every frame
# count doubled; the header's frame interval is 1/120 s, the speed 1).
mkdir -p replays
awk '
  function le32(n) { return sprintf("%02x%02x%02x%02x", n % 256, int(n / 256) % 256, int(n / 65536) % 256, int(n / 16777216)) }
  BEGIN { printf "8988083c0000803f"; printf "%s3031%s3030", le32(0), le32(0) }
  /^frames / { frame += 2 * $2 }
  /^(press|release) / { printf "%s%s%s", le32(frame), ($1 == "press" ? "31" : "30"), ($2 == "one" ? "31" : "30") }
  END { print "" }' "$here/clear_level.txt" | xxd -r -p > "replays/render run.qfr"

printf 'wait-hooked\nwait-file go-play\nenter render run\nwait-finish\nframes 5\nwait-file %s\nleave\nquit\n' \
  "$video" > play.txt
start_game play.txt --load dava.dll
show_overlay
import_replay "render run"
select_mode "$radio_playback_x" "$radio_y_replay"
click 60 "$render_header_y"
screenshot section.png
click "${render_switch[@]}"
screenshot switched.png
signal go-play
wait_event "enter render run"
sleep 2
screenshot during.png
wait_event finish 90
finish_game
console_text > console-clean.txt

[ -f "$video" ] || fail "no video; console: $(grep Render console-clean.txt | tail -n 3)"
[ ! -e "replays/renders/render run.part.mp4" ] || fail "the temporary video is still there"
# The console's spaces arrive as cursor moves, which console_text drops: compare without them.
said() { tr -d ' ' < console-clean.txt | grep -qF "$(tr -d ' ' <<<"$1")"; }
said "Render: wrote $video" || fail "the console does not say the video was written"

# The level's drawn frames: the trace rows from the entry to the row of the finishing frame.
awk '/^event enter render run$/ { on = 1; next }
     /^event finish$/ { last = 1; next }
     on && /^row / { split($0, part, " [|] "); split(part[2], p1, " "); print p1[1]; if (last) exit }' \
  trace.txt > level-x.txt
level_frames=$(wc -l < level-x.txt)
[ "$level_frames" -gt 1000 ] || fail "the level had only $level_frames frames"
awk 'NR % 2 == 1' level-x.txt > expected-x.txt
expected_frames=$(wc -l < expected-x.txt)

probe=$(ffprobe -v error -count_frames -select_streams v:0 \
  -show_entries stream=nb_read_frames,width,height,r_frame_rate -of csv=p=0 "$video")
[ "$probe" = "960,600,60/1,$expected_frames" ] ||
  fail "video is '$probe' (width,height,rate,frames), expected 960,600,60/1,$expected_frames for $level_frames level frames"

# The strip of every frame: the bottom row's centre line as grey levels, one cell per 30 pixels.
ffmpeg -v error -i "$video" -vf "format=gray,crop=960:1:0:588" -f rawvideo - | od -An -v -tu1 |
  tr -s ' \n' '\n\n' | grep -v '^$' |
  awk '{ column = (NR - 1) % 960; if (column % 30 == 15) { bits = bits ($1 > 127 ? 1 : 0) }
         if (column == 959) { value = 0; for (i = 1; i <= 32; ++i) value = value * 2 + substr(bits, i, 1)
                              printf "%08x\n", value; bits = "" } }' > video-x.txt
cmp -s expected-x.txt video-x.txt ||
  fail "frames show other states than the trace: $(diff expected-x.txt video-x.txt | head -n 6 | tr '\n' ' ')"

# The overlay: in the screenshot during the render the bot window covers the band (20..340,
# 20..120), above the level's ceiling; in the video that band is the game's background, one
# grey level throughout and the same as at (930, 60), right of every overlay window.
background=$(pixel during.png 930 60)
[ "$(pixel during.png 200 100)" != "$background" ] || fail "the overlay was not shown during the render"
grey_levels() {  # CROP [ffmpeg output options] -> one line of grey levels per picture row
  local crop=$1; shift
  ffmpeg -v error -i "$video" -vf "format=gray,crop=$crop" "$@" -f rawvideo - | od -An -v -tu1 -w"${crop%%:*}"
}
spot=$(grey_levels 2:2:930:60 -frames:v 1 | awk 'NR == 1 { print $1 }')
band=$(grey_levels 320:100:20:20 | awk '{ for (i = 1; i <= NF; ++i) { if ($i < low || NR == 1 && i == 1) low = $i
                                                                  if ($i > high) high = $i } }
                                      END { print low, high }')
read -r low high <<<"$band"
[ $((high - low)) -le 6 ] && [ $((low - spot)) -le 3 ] && [ $((spot - high)) -le 3 ] ||
  fail "the overlay shows in the video: grey levels $low..$high where the background is $spot"
echo "render: $level_frames level frames, $expected_frames video frames matching the trace, no overlay"
