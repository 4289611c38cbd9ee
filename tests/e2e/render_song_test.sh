#!/usr/bin/env bash
# The level's music as the bot learns it from the game's audio library, against the stand-in's
# own record of what it played. The stand-in's level has a song (a synthesised WAV file whose name
# has letters beyond ASCII, handed to the library in the ANSI code page) that every attempt plays
# paused, moves to 2.5 s, gives the player's volume and starts. A replay is rendered, with a
# restart by the player 90 frames into the first attempt, so that the song starts twice:
#   - the console names the file, the position and the drawn frame of each start, as the
#     stand-in's trace says the library played them;
#   - the song's channel is silent from the render's start and has the game's volume back once
#     the render has ended.
# Then, with a library that lacks ChannelControl::setPaused, the bot names the missing function
# when it starts and a render says that the music cannot be known.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" render_song "$@"
command -v ffmpeg >/dev/null || fail "ffmpeg is needed"
export WINEPATH='Z:\usr\bin'

render_header_y=434  # the "Render" header below the replay tools
render_switch=(36 465)
song="songs/chanson d'été.wav"
video="replays/renders/song run.mp4"

mkdir -p songs replays
ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=40:sample_rate=44100" -ac 2 -c:a pcm_s16le -y "$song"
# The replay: the presses that clear the level, at 120 frames per second.
awk '
  function le32(n) { return sprintf("%02x%02x%02x%02x", n % 256, int(n / 256) % 256, int(n / 65536) % 256, int(n / 16777216)) }
  BEGIN { printf "8988083c0000803f"; printf "%s3031%s3030", le32(0), le32(0) }
  /^frames / { frame += 2 * $2 }
  /^(press|release) / { printf "%s%s%s", le32(frame), ($1 == "press" ? "31" : "30"), ($2 == "one" ? "31" : "30") }
  END { print "" }' "$here/clear_level.txt" | xxd -r -p > "replays/song run.qfr"

render_level() {  # PLAY_SCRIPT: imports the replay, switches Render on and lets the script enter
  start_game "$1" --load dava.dll
  show_overlay
  import_replay "song run"
  select_mode "$radio_playback_x" "$radio_y_replay"
  click 60 "$render_header_y"
  click "${render_switch[@]}"
  signal go-play
}
# The console's spaces arrive as cursor moves, which console_text drops, and it wraps lines at 80
# columns: compare without spaces and line breaks. The bot writes UTF-8; where its lines reach the
# console through its code page (437) the UTF-8 bytes show as the letters of that page, so the
# text is also compared with those undone.
said() {
  local want
  want=$(tr -d ' \n' <<<"$1")
  tr -d ' \n' < console-clean.txt | grep -qF "$want" ||
    tr -d ' \n' < console-clean.txt | iconv -c -f UTF-8 -t CP437 | grep -qF "$want"
}

printf 'wait-hooked\nsong 2500 %s\nwait-file go-play\nenter song run\nwait-frame 90\nrestart\nwait-finish\nframes 5\nwait-file %s\nframes 30\nleave\nquit\n' \
  "$song" "$video" > play.txt
render_level play.txt
wait_event "enter song run"
wait_event finish 90
finish_game
console_text > console-clean.txt
grep -q '^event error' trace.txt && fail "the stand-in: $(grep '^event error' trace.txt | head -n 1)"
[ -f "$video" ] || fail "no video; console: $(grep Render console-clean.txt | tail -n 3)"

# Each start as the library played it, and as the bot says it.
grep '^event music start' trace.txt > played.txt
[ "$(wc -l < played.txt)" -eq 2 ] || fail "the stand-in played its song $(wc -l < played.txt) times, not twice"
while read -r _ _ _ file_and_rest; do
  file=${file_and_rest% from *}
  ms=$(sed -E 's/.* from ([0-9.]+) ms at frame ([0-9]+)$/\1/' <<<"$file_and_rest")
  frame=$(sed -E 's/.* at frame ([0-9]+)$/\1/' <<<"$file_and_rest")
  [ "$file" = "$song" ] || fail "the stand-in played '$file'"
  seconds=$(awk -v ms="$ms" 'BEGIN { printf "%.3f", ms / 1000 }')
  said "Render: the level's music: $file from $seconds s at frame $frame" ||
    fail "the console does not say the music started at frame $frame from $seconds s: $(grep -a "music" console-clean.txt | tr '\n' ' ')"
done < played.txt
second=$(sed -n 2p played.txt | sed -E 's/.* at frame ([0-9]+)$/\1/')
[ "$second" -ge 90 ] || fail "the second start was at drawn frame $second, before the restart 90 frames into the attempt"

# The song's volume: 0.7 as the game set it, silent from the render's start, back after its end.
volumes=$(grep -E '^event (song volume|finish|enter)' trace.txt | tr '\n' '/')
case "$volumes" in
  "event enter song run/event song volume 0.00/event song volume 0.00/event finish/event song volume 0.70/") ;;
  *) fail "the song's volume went: $volumes" ;;
esac

# A library without ChannelControl::setPaused: the game starts its song at once, then moves it.
cp "$standin_dir/without-set-paused/fmod.dll" fmod.dll
rm -f go-play
printf 'wait-hooked\nsong 2500 %s\nwait-file go-play\nenter song run\nwait-frame 30\nleave\nframes 30\nquit\n' "$song" > play.txt
render_level play.txt
wait_event leave 60
finish_game
console_text > console-clean.txt
grep -q '^event music start .* from 0.000 ms at frame 0$' trace.txt || fail "the stand-in did not start its song at once"
missing='?setPaused@ChannelControl@FMOD@@QAG?AW4FMOD_RESULT@@_N@Z'
said "cannot be followed through $missing" || fail "the missing function is not named: $(grep -a -m 3 fmod console-clean.txt)"
said "Render: the level's music cannot be known: the audio library cannot be followed ($missing)" ||
  fail "the render does not say why it cannot know the music: $(grep -a Render console-clean.txt | tr '\n' ' ')"
said "Render: the level's music: " && fail "the render claims to know the music"

echo "render song: the bot saw the song start at frames 0 and $second as the stand-in played it; muted and restored;" \
  "a missing setPaused named"
