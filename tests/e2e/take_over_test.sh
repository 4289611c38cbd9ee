#!/usr/bin/env bash
# Take Over in the game, by the hot key and by the player's first press:
#   1. "short run" (the clearing run, written by the test) plays back; while the playback holds
#      player one's button, F8 takes over; the player finishes the level another way. The
#      console names the frame; "replays\short run mended.qfr" holds the inputs before that
#      frame, player one's release at it, and the player's inputs; "short run.qfr" is untouched.
#      Played back in a new game, the mended replay gives the taken-over run frame for frame.
#   2. With "Take over on my first press" on, the player's first press takes over at its frame
#      and is the first input recorded; the mended replay (now "short run mended 2", since the
#      first exists) plays back the run frame for frame.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" take_over "$@"
source "$here/mend_lib.sh"

mkdir -p replays
clearing_inputs > clearing.txt
write_replay "replays/short run.qfr" < clearing.txt
original=$(hex_bytes "replays/short run.qfr")

# The rows of a run's attempt 1, compared with a playback's: check_playback RUN_TRACE PLAY_TRACE WHAT
check_playback() {
  grep -qxF "event finish" "$2" || fail "$3: the playback did not complete the level"
  attempt_rows "$1" 1 > run-rows.txt
  attempt_rows "$2" 1 > played-rows.txt
  [ "$(wc -l < played-rows.txt)" -gt 600 ] || fail "$3: the playback has only $(wc -l < played-rows.txt) rows"
  cmp -s run-rows.txt played-rows.txt ||
    fail "$3: the playback differs from the taken-over run: $(diff run-rows.txt played-rows.txt | head -n 4)"
}

# 1. F8 at frame 267, where the playback presses player one for 3 frames.
other_inputs 300 > new.txt
{
  printf 'wait-hooked\nwait-file go\nenter short run\nwait-frame 267\nkey 119\n'
  script_of < new.txt
  printf 'wait-finish\nframes 5\nleave\nquit\n'
} > hot-key.txt
start_playback_of_short_run hot-key.txt
signal go
wait_event finish 60
finish_game
mv trace.txt hot-key-trace.txt
cp console.txt hot-key-console.txt
switch=$(take_over_frame)
[ -n "$switch" ] || fail "the console does not say where the take over happened: $(console_text | tail -n 5)"
[ "$switch" -ge 267 ] && [ "$switch" -lt 270 ] || fail "the take over at frame $switch missed the held button"
console_text | grep -q 'saved replays\\short run mended.qfr' || fail "the console does not say where the mended replay went"
[ -f "replays/short run mended.qfr" ] || fail "no replays/short run mended.qfr"
[ "$(hex_bytes "replays/short run.qfr")" = "$original" ] || fail "the imported replay was changed"
{ kept_at clearing.txt "$switch"; cat new.txt; } > expected.txt
replay_inputs "replays/short run mended.qfr" > mended.txt
cmp -s expected.txt mended.txt || fail "the mended replay is not the kept part and the new inputs: $(diff expected.txt mended.txt | head -n 6)"
grep -qx "$switch 0 1" mended.txt || fail "no release of the held button at the switch"
play_replay "short run mended" hot-key-play-trace.txt
check_playback hot-key-trace.txt hot-key-play-trace.txt "take over by F8"
echo "take_over: F8 at frame $switch; $(wc -l < mended.txt) inputs mended, played back frame for frame"

# 2. The first press takes over: the other run's first press is at 266.
{
  printf 'wait-hooked\nwait-file go\nenter short run\nwait-frame 200\n'
  script_of < new.txt
  printf 'wait-finish\nframes 5\nleave\nquit\n'
} > first-press.txt
first=$(head -n 1 new.txt | cut -d' ' -f1)
start_playback_of_short_run first-press.txt open
set_option "${first_press_check[@]}" "the first-press check box"
signal go
wait_event finish 60
finish_game
mv trace.txt first-press-trace.txt
switch=$(take_over_frame)
[ "$switch" = "$first" ] || fail "the first press at frame $first took over at '${switch}'"
[ -f "replays/short run mended 2.qfr" ] || fail "no replays/short run mended 2.qfr: $(ls replays)"
{ kept_at clearing.txt "$switch"; cat new.txt; } > expected.txt
replay_inputs "replays/short run mended 2.qfr" > mended.txt
cmp -s expected.txt mended.txt || fail "the replay mended on the first press is not the kept part and the presses: $(diff expected.txt mended.txt | head -n 6)"
play_replay "short run mended 2" first-press-play-trace.txt
check_playback first-press-trace.txt first-press-play-trace.txt "take over on the first press"
echo "take_over: the first press at frame $switch took over; played back frame for frame"
