#!/usr/bin/env bash
# Player two live over player one's playback, then both played back:
#   "short run" plays back with "Record live: player two" chosen. Player two misses its first
#   jump (a death: the level restarts, player one's inputs stay as the replay has them), then
#   plays the level another way. At completion "replays\short run mended.qfr" holds player one's
#   inputs of the replay and player two's as pressed, merged by frame. Played back with both
#   players from the replay, it gives the live run's successful attempt frame for frame.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" live_player "$@"
source "$here/mend_lib.sh"

mkdir -p replays
clearing_inputs > clearing.txt
write_replay "replays/short run.qfr" < clearing.txt
other_inputs 0 0 > player-two.txt
{
  printf 'wait-hooked\nwait-file go\nenter short run\n# attempt 1: player two never jumps\nwait-attempt 2\n'
  script_of < player-two.txt
  printf 'wait-finish\nframes 5\nleave\nquit\n'
} > live.txt
start_playback_of_short_run live.txt open
set_option "$live_two_x" "$live_radio_y" "the radio button of player two"
signal go
wait_event finish 90
finish_game
mv trace.txt live-trace.txt
console_text | grep -q 'saved replays\\short run mended.qfr' || fail "the console does not say where the replay went"

awk '$3 == 1' clearing.txt > player-one.txt
merge_inputs player-one.txt player-two.txt > expected.txt
replay_inputs "replays/short run mended.qfr" > mended.txt
cmp -s expected.txt mended.txt || fail "the merged replay: $(diff expected.txt mended.txt | head -n 6)"

play_replay "short run mended" play-trace.txt
grep -qxF "event finish" play-trace.txt || fail "the playback did not complete the level"
attempt_rows live-trace.txt 2 > live-rows.txt
attempt_rows play-trace.txt 1 > played-rows.txt
[ "$(wc -l < played-rows.txt)" -gt 600 ] || fail "the playback has only $(wc -l < played-rows.txt) rows"
cmp -s live-rows.txt played-rows.txt || fail "the playback differs from the live run: $(diff live-rows.txt played-rows.txt | head -n 4)"
echo "live_player: $(wc -l < player-two.txt) live inputs of player two merged; $(wc -l < played-rows.txt) frames played back as run"
