#!/usr/bin/env bash
# Record through the overlay, then import and play back, as a user does:
#   1. Shift, click "Record"; play a level with a death and a restart, then complete it. The
#      file "replays\short run.qfr" holds the header (1/60 s, speed 1) and exactly the inputs
#      the play script implies for the successful attempt; the bot is Disabled again.
#   2. A new game: Shift, type the name, click "Import", click "Playback", enter the level: the
#      trace of the played attempt equals the recorded successful attempt bit for bit, and the
#      level completes.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" record_playback "$@"

{
  printf 'wait-hooked\nwait-file go-record\nenter short run\n'
  printf '# attempt 1: an early jump, then the first spike\nframes 10\npress\nframes 10\nrelease\n'
  printf 'wait-attempt 2\n'
  cat "$here/clear_level.txt"
  printf 'wait-finish\nframes 5\nwait-file go-quit\nleave\nquit\n'
} > record.txt

start_game record.txt --load dava.dll
show_overlay
select_mode "$radio_record_x" "$radio_y_no_replay"
signal go-record
wait_event finish 60
sleep 0.5
screenshot recorded.png
signal go-quit
finish_game
mv trace.txt record-trace.txt

# The file: header, then the two state inputs of the restart at frame 0 (player one, then
# player two, both released), then every press and release of the successful attempt.
replay="replays/short run.qfr"
[ -f "$replay" ] || fail "no $replay"
expected=$(awk '
  function le32(n) { return sprintf("%02x %02x %02x %02x", n % 256, int(n / 256) % 256, int(n / 65536) % 256, int(n / 16777216)) }
  BEGIN { printf "89 88 88 3c 00 00 80 3f"; printf " %s 30 31 %s 30 30", le32(0), le32(0) }
  /^frames / { frame += $2 }
  /^(press|release) / { printf " %s %s %s", le32(frame), ($1 == "press" ? "31" : "30"), ($2 == "one" ? "31" : "30") }
  END { print "" }' "$here/clear_level.txt")
actual=$(hex_bytes "$replay")
[ "$actual" = "$expected" ] || fail "replay bytes differ:
expected $expected
actual   $actual"

# Disabled again: the "Disable" radio button is the active one (filled), "Record" is not.
disable_colour=$(pixel recorded.png "$radio_disable_x" "$radio_y_replay")
record_colour=$(pixel recorded.png "$radio_record_x" "$radio_y_replay")
[ "$disable_colour" != "$record_colour" ] && [ "$record_colour" = "1a171f" ] ||
  fail "after completion the bot is not Disabled (Disable $disable_colour, Record $record_colour)"

printf 'wait-hooked\nwait-file go-play\nenter short run\nwait-finish\nframes 5\nleave\nquit\n' > play.txt
start_game play.txt --load dava.dll
show_overlay
import_replay "short run"
select_mode "$radio_playback_x" "$radio_y_replay"
signal go-play
wait_event finish 60
finish_game
mv trace.txt play-trace.txt

attempt_rows record-trace.txt 2 > recorded-rows.txt
attempt_rows play-trace.txt 1 > played-rows.txt
rows=$(wc -l < played-rows.txt)
[ "$rows" -gt 600 ] || fail "the playback has only $rows rows"
cmp -s recorded-rows.txt played-rows.txt || fail "playback differs from the recording: $(diff recorded-rows.txt played-rows.txt | head -n 4)"
grep -qxF "event finish" play-trace.txt || fail "the playback did not complete the level"
echo "record_playback: $((($(stat -c %s "$replay") - 8) / 6)) inputs recorded, $rows frames played back bit for bit"
