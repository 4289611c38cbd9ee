#!/usr/bin/env bash
# The bot imports GDR replays by name, in each of the three forms, and plays them as frame
# replays: the inputs that clear the level, written by hand as another bot's GDR JSON (players
# by "2p", 60 ticks per second, and one press of "left" that the bot cannot play), made into
# GDR MessagePack and GDR 2 by dava-replay. Each form is imported through the overlay's field
# and played back; every row of the attempt must equal that of the same inputs played from a
# .qfr, and the console must say that one input of another button was left out.
#   gdr_import_test.sh STANDIN_DIR DAVA_DLL WORK_ROOT DAVA_REPLAY_EXE
here=$(cd "$(dirname "$0")" && pwd)
tool=$4
source "$here/lib.sh" gdr_import "$1" "$2" "$3"

write_hex() { printf "$(sed 's/ *\([0-9a-f][0-9a-f]\)/\\x\1/g' <<<"$1")" > "$2"; }

mkdir -p replays
header="89 88 88 3c 00 00 80 3f"  # 1/60 s, speed 1
frame_records=$(awk '
  function le32(n) { return sprintf("%02x %02x %02x %02x", n % 256, int(n / 256) % 256, int(n / 65536) % 256, int(n / 16777216)) }
  /^frames / { frame += $2 }
  /^(press|release) / { printf " %s %s %s", le32(frame), ($1 == "press" ? "31" : "30"), ($2 == "one" ? "31" : "30") }' \
  "$here/clear_level.txt")
write_hex "$header$frame_records" replays/clear.qfr

# The same inputs as another writer's GDR 1 JSON: no "dava" key, so the header comes from the
# frame rate; the left press stands between the first two inputs.
awk '
  BEGIN { printf "{\"bot\": {\"name\": \"other\", \"version\": \"2\"}, \"framerate\": 60, \"platformer\": true,\n \"inputs\": [" }
  /^frames / { frame += $2 }
  /^(press|release) / {
    printf "%s\n  {\"frame\": %d, \"btn\": 1, \"2p\": %s, \"down\": %s}", (n++ ? "," : ""), frame,
      ($2 == "two" ? "true" : "false"), ($1 == "press" ? "true" : "false")
    if (n == 1) printf ",\n  {\"frame\": %d, \"btn\": 2, \"2p\": false, \"down\": true}", frame + 1 }
  END { print "\n]}" }' "$here/clear_level.txt" > "replays/clear gj.gdr.json"
# The second by paths from the root ("/..."), which must be taken as paths, not as options.
folder=""
for form in "gm.gdr" "g2.gdr2"; do
  "$repo/scripts/wine-run" "$tool" convert "${folder}replays/clear gj.gdr.json" "${folder}replays/clear $form" \
    >convert.txt 2>&1 || fail "dava-replay could not make clear $form: $(cat convert.txt)"
  folder="$PWD/"
done

# Imports NAME through the overlay, selects Playback and plays the level to its end.
play_imported() {
  printf 'wait-hooked\nwait-file go-play\nenter short run\nwait-finish\nframes 5\nleave\nquit\n' > play.txt
  rm -f go-play
  start_game play.txt --load dava.dll
  show_overlay
  import_replay "$1"
  select_mode "$radio_playback_x" "$radio_y_replay"
  signal go-play
  wait_event finish 60
  finish_game
}

play_imported clear
attempt_rows trace.txt 1 > qfr-rows.txt
[ "$(wc -l < qfr-rows.txt)" -gt 600 ] || fail "the frame replay did not play the level"

for file in "clear gj.gdr.json" "clear gm.gdr" "clear g2.gdr2"; do
  play_imported "${file%%.*}"
  attempt_rows trace.txt 1 > gdr-rows.txt
  cmp -s qfr-rows.txt gdr-rows.txt || fail "$file did not play as the .qfr did: $(diff qfr-rows.txt gdr-rows.txt | head -n 4)"
  # The terminal draws spaces as cursor moves and wraps at 80 columns: compared without either.
  expected="Import: replays\\$file: 1 input of buttons other than jump left out"
  console_text | tr -d ' \n' | grep -qF "${expected// /}" ||
    fail "the console did not say that $file's left press was left out: $(console_text | tail -n 3)"
done
echo "gdr import: .gdr.json, .gdr and .gdr2 each played the level as its .qfr ($(wc -l < qfr-rows.txt) rows)"
