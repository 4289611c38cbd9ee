#!/usr/bin/env bash
# Take Over in practice mode, with a death and a checkpoint respawn, as Record handles them:
#   "short run" plays back in practice mode; F8 takes over near frame 200; the player plays on,
#   places a checkpoint at frame 300, dies after it, respawns there and finishes. The mended
#   replay holds the inputs before the switch, the player's up to the checkpoint, the two state
#   inputs at 300 (the death's attempt cut away) and the player's from there. Played back in
#   normal mode from the level's start it completes without dying, and its frames equal the run
#   up to the checkpoint and the respawned attempt after it.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" take_over_practice "$@"
source "$here/mend_lib.sh"
checkpoint=300

mkdir -p replays
clearing_inputs > clearing.txt
write_replay "replays/short run.qfr" < clearing.txt
awk -v c="$checkpoint" '$1 >= 210 && $1 < c' clearing.txt > before-checkpoint.txt
awk -v c="$checkpoint" '$1 >= c' clearing.txt > after-checkpoint.txt
{
  printf 'wait-hooked\nwait-file go\nenter short run\npractice on\nwait-frame 200\nkey 119\n'
  script_of < before-checkpoint.txt
  printf 'wait-frame %d\ncheckpoint\n# no presses: a death after the checkpoint (attempt 2 began with practice mode)\nwait-attempt 3\n' "$checkpoint"
  script_after "$checkpoint" < after-checkpoint.txt
  printf 'wait-finish\nframes 5\nleave\nquit\n'
} > practice.txt
start_playback_of_short_run practice.txt
signal go
wait_event finish 90
finish_game
mv trace.txt run-trace.txt
switch=$(take_over_frame)
[ -n "$switch" ] && [ "$switch" -lt 210 ] || fail "no take over before frame 210: '${switch}'"
grep -q '^row 3 ' run-trace.txt || fail "the run did not die after the checkpoint"

{
  kept_at clearing.txt "$switch"
  cat before-checkpoint.txt
  printf '%d 0 1\n%d 0 0\n' "$checkpoint" "$checkpoint"
  cat after-checkpoint.txt
} > expected.txt
replay_inputs "replays/short run mended.qfr" > mended.txt
cmp -s expected.txt mended.txt || fail "the mended replay: $(diff expected.txt mended.txt | head -n 6)"

play_replay "short run mended" play-trace.txt
grep -qxF "event finish" play-trace.txt || fail "the playback did not complete the level"
awk '/^row / && $2 != 1 { bad = 1 } END { exit bad }' play-trace.txt || fail "the playback died"
{
  motion_rows run-trace.txt 2 | awk -v n="$checkpoint" 'NR <= n'  # the whole list read: no broken pipe
  motion_rows run-trace.txt 3
} > run-rows.txt
motion_rows play-trace.txt 1 > played-rows.txt
cmp -s run-rows.txt played-rows.txt ||
  fail "the playback differs from the run: $(diff run-rows.txt played-rows.txt | head -n 4)"
echo "take_over_practice: taken over at frame $switch, respawned at $checkpoint; $(wc -l < played-rows.txt) frames played back as run"
