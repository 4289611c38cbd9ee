#!/usr/bin/env bash
# A position replay made by the test, played by player one's x position and saved as a frame
# replay at completion:
#   1. "clear.qfr", written by the test from the clearing run, is imported and played back:
#      the trace gives player one's x at the start of every frame that has an input.
#   2. "clear pos.dava" holds the same inputs at those x positions. Importing it switches the
#      bot to Playback by itself; the level is entered and completed exactly as in 1, and the
#      completion saves "clear pos.qfr" with the frames at which the inputs fired: those of
#      the clearing run.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" position "$@"

# Hex bytes ("89 88 ...") into a file.
write_hex() { printf "$(sed 's/ *\([0-9a-f][0-9a-f]\)/\\x\1/g' <<<"$1")" > "$2"; }

header="89 88 88 3c 00 00 80 3f"  # 1/60 s, speed 1
frame_records=$(awk '
  function le32(n) { return sprintf("%02x %02x %02x %02x", n % 256, int(n / 256) % 256, int(n / 65536) % 256, int(n / 16777216)) }
  /^frames / { frame += $2 }
  /^(press|release) / { printf " %s %s %s", le32(frame), ($1 == "press" ? "31" : "30"), ($2 == "one" ? "31" : "30") }' \
  "$here/clear_level.txt")
mkdir -p replays
write_hex "$header$frame_records" replays/clear.qfr

# Imports NAME through the overlay and plays the level to its end; PLAYBACK_CLICK says whether
# the Playback radio button is clicked after the import.
play_imported() {
  printf 'wait-hooked\nwait-file go-play\nenter short run\nwait-finish\nframes 5\nleave\nquit\n' > play.txt
  rm -f go-play
  start_game play.txt --load dava.dll
  show_overlay
  import_replay "$1"
  if [ "$2" = yes ]; then
    select_mode "$radio_playback_x" "$radio_y_replay"
  else
    screenshot imported.png
    [ "$(pixel imported.png "$radio_playback_x" "$radio_y_replay")" = "$radio_active" ] ||
      fail "importing the position replay did not switch the bot to Playback"
  fi
  signal go-play
  wait_event finish 60
  finish_game
}

play_imported clear yes
mv trace.txt frame-trace.txt
attempt_rows frame-trace.txt 1 > frame-rows.txt
[ "$(wc -l < frame-rows.txt)" -gt 600 ] || fail "the frame replay did not play the level"

# Player one's x before the step of frame k is its x in the row of frame k (after k steps).
position_records=$(awk '
  NR == FNR { if ($1 == "row" && $2 == 1) x[$3] = $5; next }
  /^frames / { frame += $2 }
  /^(press|release) / {
    bits = x[frame]; if (bits == "") bits = "0"
    bits = sprintf("%08s", bits); gsub(/ /, "0", bits)
    printf " %s %s %s %s %s %s", substr(bits, 7, 2), substr(bits, 5, 2), substr(bits, 3, 2), substr(bits, 1, 2),
      ($1 == "press" ? "31" : "30"), ($2 == "one" ? "31" : "30") }' frame-trace.txt "$here/clear_level.txt")
write_hex "$header$position_records" "replays/clear pos.dava"

play_imported "clear pos" no
mv trace.txt position-trace.txt
attempt_rows position-trace.txt 1 > position-rows.txt
cmp -s frame-rows.txt position-rows.txt || fail "the position replay did not play as the frame replay did"

saved="replays/clear pos.qfr"
[ -f "$saved" ] || fail "the completion did not save $saved"
actual=$(hex_bytes "$saved")
[ "$actual" = "$header$frame_records" ] || fail "saved frames differ:
expected $header$frame_records
actual   $actual"
echo "position: $(($(wc -w <<<"$frame_records") / 6)) inputs fired by x position, saved as frames"
