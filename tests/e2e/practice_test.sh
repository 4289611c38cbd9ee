#!/usr/bin/env bash
# A practice-mode recording played back in normal mode:
#   record: practice on; checkpoint A at frame 300 and B at frame 440 of the run that clears the
#   level; a death after B, a restart at B, B dropped, a second death, a restart at A, and the
#   rest of the run from A to the end. The file holds the run's inputs before A, the two state
#   inputs at A and the inputs after A: the deaths and the dropped checkpoint left nothing.
#   play back: a new game imports the replay, plays the level in normal mode from its start and
#   completes it; its last frames equal the recorded attempt from A to the end, bit for bit.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" practice "$@"
name="the longer practice level"  # longer than 15 characters: the game keeps it out of line
checkpoint_a=300
checkpoint_b=440

# The clearing run's actions from frame `from` to frame `to` (exclusive), timed from `base`.
run_part() {
  awk -v from="$1" -v to="$2" -v base="$3" '
    /^frames / { frame += $2; next }
    /^(press|release) / { if (frame >= from && frame < to) { printf "frames %d\n%s\n", frame - last, $0; last = frame } }
    BEGIN { last = base }' "$here/clear_level.txt"
}
{
  printf 'wait-hooked\nwait-file go-record\nenter %s\npractice on\n' "$name"
  run_part 0 "$checkpoint_a" 0
  printf 'wait-frame %d\ncheckpoint\n' "$checkpoint_a"
  run_part "$checkpoint_a" "$checkpoint_b" "$checkpoint_a"
  printf 'wait-frame %d\ncheckpoint\n' "$checkpoint_b"
  printf '# no more presses: a death after B\nwait-attempt 3\ndrop\n# again no presses: a death, then A\nwait-attempt 4\n'
  run_part "$checkpoint_a" 100000 "$checkpoint_a"
  printf 'wait-finish\nframes 5\nleave\nquit\n'
} > record.txt

start_game record.txt --load dava.dll
show_overlay
select_mode "$radio_record_x" "$radio_y_no_replay"
signal go-record
wait_event finish 90
finish_game
mv trace.txt record-trace.txt

replay="replays/$name.qfr"
[ -f "$replay" ] || fail "no $replay"
expected=$(awk -v a="$checkpoint_a" '
  function le32(n) { return sprintf("%02x %02x %02x %02x", n % 256, int(n / 256) % 256, int(n / 65536) % 256, int(n / 16777216)) }
  function states() { if (!stated) printf " %s 30 31 %s 30 30", le32(a), le32(a); stated = 1 }
  BEGIN { printf "89 88 88 3c 00 00 80 3f" }
  /^frames / { frame += $2 }
  /^(press|release) / { if (frame >= a) states(); printf " %s %s %s", le32(frame), ($1 == "press" ? "31" : "30"), ($2 == "one" ? "31" : "30") }
  END { states(); print "" }' "$here/clear_level.txt")
actual=$(hex_bytes "$replay")
[ "$actual" = "$expected" ] || fail "replay bytes differ:
expected $expected
actual   $actual"

printf 'wait-hooked\nwait-file go-play\nenter %s\nwait-finish\nframes 5\nleave\nquit\n' "$name" > play.txt
start_game play.txt --load dava.dll
show_overlay
import_replay "$name"
select_mode "$radio_playback_x" "$radio_y_replay"
signal go-play
wait_event finish 90
finish_game
mv trace.txt play-trace.txt

grep -qxF "event finish" play-trace.txt || fail "the playback did not complete the level"
awk '/^row / && $2 != 1 { bad = 1 } END { exit bad }' play-trace.txt || fail "the playback died"
motion_rows record-trace.txt 4 > recorded-tail.txt
motion_rows play-trace.txt 1 > played.txt
tail_rows=$(wc -l < recorded-tail.txt)
# The last attempt began at A: after the drop, the second death went back to A, not B.
[ "$tail_rows" -eq $(($(wc -l < played.txt) - checkpoint_a)) ] ||
  fail "the last recorded attempt has $tail_rows frames: it did not resume at A"
tail -n "$tail_rows" played.txt | cmp -s - recorded-tail.txt ||
  fail "the playback's last $tail_rows frames differ from the recorded attempt from A"
echo "practice: $((($(stat -c %s "$replay") - 8) / 6)) inputs kept; the last $tail_rows of $(wc -l < played.txt) frames match bit for bit"
