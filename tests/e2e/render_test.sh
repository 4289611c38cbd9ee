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
#     background, while a screenshot taken during the render shows the window there;
#   - with the clickpack typed into the section, the click track beside the video (made by the
#     dava-replay.exe beside the bot) is the one `dava-replay clicks` makes of the replay, and the
#     video's audio has one click per input,
#     each starting within a millisecond of the level frame where the trace shows that input
#     taking effect (the video's frame of that level frame starts at the same time).
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" render "$@"
command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null || fail "ffmpeg and ffprobe are needed"
export WINEPATH='Z:\usr\bin'

render_header_y=434                 # the "Render" header below the replay tools
render_switch=(36 465)              # its check box, the first row of the open section
name_field=(110 496)                # the second row; the clickpack is four text fields further
                                    # (frame rate, the size's two), below the window's visible part
video="replays/renders/render run.mp4"
track="replays/renders/render run.wav"
tool="$standin_dir/../tools/dava-replay.exe"
cp "$tool" dava-replay.exe  # the click track's maker, beside the bot as in the release

# The clickpack: a 3 ms burst for presses, a quieter one for releases, silence between them.
burst() { ffmpeg -v error -f lavfi -i "aevalsrc=$1*sgn(sin(2*PI*3000*t)):d=0.003:s=48000" -y "$2"; }
mkdir -p pack/clicks pack/releases
burst 0.8 pack/clicks/press.wav
burst 0.5 pack/releases/release.wav

# The replay: the presses that clear the level at 60 frames per second, at 120 (every frame
# count doubled; the header's frame interval is 1/120 s, the speed 1).
mkdir -p replays
awk '
  function le32(n) { return sprintf("%02x%02x%02x%02x", n % 256, int(n / 256) % 256, int(n / 65536) % 256, int(n / 16777216)) }
  BEGIN { printf "8988083c0000803f"; printf "%s3031%s3030", le32(0), le32(0) }
  /^frames / { frame += 2 * $2 }
  /^(press|release) / { printf "%s%s%s", le32(frame), ($1 == "press" ? "31" : "30"), ($2 == "one" ? "31" : "30") }
  END { print "" }' "$here/clear_level.txt" | xxd -r -p > "replays/render run.qfr"

# The writer says it is done just after the video takes its name: a few frames more for the line.
printf 'wait-hooked\nwait-file go-play\nenter render run\nwait-finish\nframes 5\nwait-file %s\nframes 30\nleave\nquit\n' \
  "$video" > play.txt
start_game play.txt --load dava.dll
show_overlay
import_replay "render run"
select_mode "$radio_playback_x" "$radio_y_replay"
click 60 "$render_header_y"
# The bot window scrolls in the 600-pixel-high game window: Tab moves into the clickpack field
# and brings it into view, as a player's Tab or mouse wheel would.
click "${name_field[@]}"
for _ in 1 2 3 4; do xdotool keydown Tab sleep 0.1 keyup Tab sleep 0.2; done  # held across frames
type_text pack
screenshot section.png
# Back to the window's top with the mouse wheel, where the switch is.
xdotool mousemove 200 300
for _ in 1 2 3 4 5; do xdotool click 4; sleep 0.1; done
sleep 0.3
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

# The click track: the tool's, from the same replay and pack.
[ -f "$track" ] || fail "no click track beside the video"
"$repo/scripts/wine-run" "$tool" clicks "replays/render run.qfr" pack tool.wav -q > tool.log 2>&1 ||
  fail "dava-replay clicks failed: $(cat tool.log)"
cmp -s "$track" tool.wav || fail "the click track differs from the one dava-replay clicks makes"

# Where the inputs take effect: the level rows where a player's held button changes (the last
# field of each player's part of the row), and the press and release at frame 0 of the replay,
# which leave no mark since they happen together.
awk '/^event enter render run$/ { on = 1; next }
     /^event finish$/ { last = 1; next }
     on && /^row / { split($0, part, " [|] "); n1 = split(part[2], p1, " "); n2 = split(part[3], p2, " ")
                     if (p1[n1] != h1 || p2[n2] != h2) print row
                     h1 = p1[n1]; h2 = p2[n2]
                     ++row; if (last) exit }' h1=0 h2=0 trace.txt > input-rows.txt
{ echo 0; cat input-rows.txt; } > expected-onsets.txt
[ "$(wc -l < input-rows.txt)" -gt 10 ] || fail "the trace shows only $(wc -l < input-rows.txt) inputs"

# The audio's clicks: a sample louder than a quarter of full scale after at least 10 ms of quiet
# starts a click; its time in level frames (400 samples each at 48 kHz and 120 fps) is printed
# when it lies within 48 samples (1 ms) of a frame's start.
ffmpeg -v error -i "$video" -map 0:a:0 -ac 1 -ar 48000 -f s16le - | od -An -v -td2 -w2 |
  awk '{ s = $1 < 0 ? -$1 : $1
         if (s > 8192) { if (n - loud > 480 || !seen) { frame = int((n + 200) / 400); off = n - frame * 400
                                                       print (off <= 48 && off >= -48 ? frame : "off-frame:" n) }
                        loud = n; seen = 1 }
         ++n }' > audio-onsets.txt
cmp -s expected-onsets.txt audio-onsets.txt ||
  fail "the clicks in the audio do not fall on the inputs' frames: $(diff expected-onsets.txt audio-onsets.txt | head -n 6 | tr '\n' ' ')"
# The audio lasts as long as the video, to within one AAC frame (1024 samples).
audio_length=$(ffprobe -v error -select_streams a:0 -show_entries stream=duration -of csv=p=0 "$video")
video_length=$(ffprobe -v error -select_streams v:0 -show_entries stream=duration -of csv=p=0 "$video")
awk -v a="$audio_length" -v v="$video_length" 'BEGIN { exit !(a - v < 0.025 && v - a < 0.025) }' ||
  fail "the audio lasts $audio_length s, the video $video_length s"

echo "render: $level_frames level frames, $expected_frames video frames matching the trace, no overlay;" \
  "$(wc -l < audio-onsets.txt) clicks on their inputs' frames"
