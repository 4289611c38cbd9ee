#!/usr/bin/env bash
# Renders a part of a played-back level: From frame 300 to To frame 700 typed into the Render
# section (the level's frames as the replay's inputs count them), the level at 120 frames per
# second, the video at 60. Then, from the decoded video and the game's trace:
#   - the video has one frame per 2 level frames of the part, and frame k shows the level's state
#     of frame 300 + 2k (the stand-in draws player one's x as a strip of bit cells);
#   - the clicks are cut with it: the audio has a click at (f - 300) level frames for each input
#     whose effect the trace shows at frame f of the part, and none for the inputs before it;
#   - the render ends at frame 700 while the level plays on.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" render_part "$@"
command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null || fail "ffmpeg and ffprobe are needed"
export WINEPATH='Z:\usr\bin'

render_header_y=434
render_switch=(36 465)
name_field=(110 496)  # the second row; the clickpack is four text fields further, From and To after it
from=300
to=700
video="replays/renders/part run.mp4"
cp "$standin_dir/../tools/dava-replay.exe" dava-replay.exe

burst() { ffmpeg -v error -f lavfi -i "aevalsrc=$1*sgn(sin(2*PI*3000*t)):d=0.003:s=48000" -y "$2"; }
mkdir -p pack/clicks pack/releases
burst 0.8 pack/clicks/press.wav
burst 0.5 pack/releases/release.wav

mkdir -p replays
awk '
  function le32(n) { return sprintf("%02x%02x%02x%02x", n % 256, int(n / 256) % 256, int(n / 65536) % 256, int(n / 16777216)) }
  BEGIN { printf "8988083c0000803f"; printf "%s3031%s3030", le32(0), le32(0) }
  /^frames / { frame += 2 * $2 }
  /^(press|release) / { printf "%s%s%s", le32(frame), ($1 == "press" ? "31" : "30"), ($2 == "one" ? "31" : "30") }
  END { print "" }' "$here/clear_level.txt" | xxd -r -p > "replays/part run.qfr"

printf 'wait-hooked\nwait-file go-play\nenter part run\nwait-finish\nframes 5\nwait-file %s\nframes 30\nleave\nquit\n' \
  "$video" > play.txt
start_game play.txt --load dava.dll
show_overlay
import_replay "part run"
select_mode "$radio_playback_x" "$radio_y_replay"
click 60 "$render_header_y"
# The bot window scrolls in the 600-pixel-high game window: Tab moves through the fields and
# brings each into view, as a player's Tab or mouse wheel would.
tab() { xdotool keydown Tab sleep 0.1 keyup Tab sleep 0.2; }  # held across frames
click "${name_field[@]}"
for _ in 1 2 3 4; do tab; done
type_text pack
tab
type_text "$from"
tab
type_text "$to"
press_key Return
# Back to the window's top with the mouse wheel, where the switch is.
xdotool mousemove 180 300 sleep 0.1 click --repeat 10 --delay 50 4 sleep 0.3
click "${render_switch[@]}"
screenshot switched.png
signal go-play
wait_event "enter part run"
wait_event finish 90
finish_game
console_text > console-clean.txt

[ -f "$video" ] || fail "no video; console: $(grep Render console-clean.txt | tail -n 3)"
[ ! -e "replays/renders/part run.part.mp4" ] || fail "the temporary video is still there"
[ ! -e "replays/renders/part run.part-inputs.qfr" ] || fail "the inputs for the click track are still there"

# The level's rows from its entry to its finish; row n is level frame n.
awk '/^event enter part run$/ { on = 1; next }
     /^event finish$/ { last = 1; next }
     on && /^row / { split($0, part, " [|] "); split(part[2], p1, " "); print p1[1]; if (last) exit }' \
  trace.txt > level-x.txt
level_frames=$(wc -l < level-x.txt)
[ "$level_frames" -gt $((to + 100)) ] || fail "the level had only $level_frames frames"
awk -v from=$from -v to=$to 'NR - 1 >= from && NR - 1 <= to && (NR - 1 - from) % 2 == 0' level-x.txt > expected-x.txt
expected_frames=$(wc -l < expected-x.txt)

probe=$(ffprobe -v error -count_frames -select_streams v:0 \
  -show_entries stream=nb_read_frames,width,height,r_frame_rate -of csv=p=0 "$video")
[ "$probe" = "960,600,60/1,$expected_frames" ] ||
  fail "video is '$probe' (width,height,rate,frames), expected 960,600,60/1,$expected_frames for frames $from to $to"

ffmpeg -v error -i "$video" -vf "format=gray,crop=960:1:0:588" -f rawvideo - | od -An -v -tu1 |
  tr -s ' \n' '\n\n' | grep -v '^$' |
  awk '{ column = (NR - 1) % 960; if (column % 30 == 15) { bits = bits ($1 > 127 ? 1 : 0) }
         if (column == 959) { value = 0; for (i = 1; i <= 32; ++i) value = value * 2 + substr(bits, i, 1)
                              printf "%08x\n", value; bits = "" } }' > video-x.txt
cmp -s expected-x.txt video-x.txt ||
  fail "frames show other states than frames $from..$to of the trace: $(diff expected-x.txt video-x.txt | head -n 6 | tr '\n' ' ')"

# The inputs' rows within the part, as frames of the video's time.
awk '/^event enter part run$/ { on = 1; next }
     /^event finish$/ { last = 1; next }
     on && /^row / { split($0, part, " [|] "); n1 = split(part[2], p1, " "); n2 = split(part[3], p2, " ")
                     if (p1[n1] != h1 || p2[n2] != h2) print row
                     h1 = p1[n1]; h2 = p2[n2]
                     ++row; if (last) exit }' h1=0 h2=0 trace.txt |
  awk -v from=$from -v to=$to '$1 >= from && $1 <= to { print $1 - from }' > expected-onsets.txt
[ "$(wc -l < expected-onsets.txt)" -gt 3 ] || fail "the part holds only $(wc -l < expected-onsets.txt) inputs"
ffmpeg -v error -i "$video" -map 0:a:0 -ac 1 -ar 48000 -f s16le - | od -An -v -td2 -w2 |
  awk '{ s = $1 < 0 ? -$1 : $1
         if (s > 8192) { if (n - loud > 480 || !seen) { frame = int((n + 200) / 400); off = n - frame * 400
                                                       print (off <= 48 && off >= -48 ? frame : "off-frame:" n) }
                        loud = n; seen = 1 }
         ++n }' > audio-onsets.txt
cmp -s expected-onsets.txt audio-onsets.txt ||
  fail "the clicks in the audio are not the part's inputs: $(diff expected-onsets.txt audio-onsets.txt | head -n 6 | tr '\n' ' ')"

echo "render part: frames $from..$to of $level_frames, $expected_frames video frames matching the trace;" \
  "$(wc -l < audio-onsets.txt) clicks on their frames, the earlier ones cut"
