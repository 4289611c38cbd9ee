#!/usr/bin/env bash
# The game clamps a long frame's step to 0.05 s inside stepFrame; the bot's clock hooks write
# the jump at 0x202AAA that skips the clamp. A frame held 250 ms: without the bot the level
# steps 0.05 s (bits 3d4ccccd), with the bot it steps the whole measured time (over 0.2 s).
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" step_clamp "$@"

# The step of the frame after the stall: the stall holds the frame of the mark between its
# script actions and its step, so the next frame measures it.
step_after_stall() {
  awk -F' [|] ' '/^event mark stall$/ { marked = 1; next }
    /^row / && marked && ++rows == 2 { split($4, tail, " "); print tail[3]; exit }' trace.txt
}

printf 'enter short run\nframes 30\nmark stall\nstall 250\nframes 5\nleave\nquit\n' > alone.txt
start_game alone.txt
finish_game
[ "$(step_after_stall)" = 3d4ccccd ] || fail "without the bot a long frame stepped $(step_after_stall), not 0.05"

printf 'wait-hooked\nenter short run\nframes 30\nmark stall\nstall 250\nframes 5\nleave\nquit\n' > bot.txt
start_game bot.txt --load dava.dll
finish_game
step=$(step_after_stall)
# Positive floats order as their bit patterns; 3e4ccccd is 0.2.
[ ${#step} -eq 8 ] && [[ "$step" > 3e4ccccd ]] || fail "with the bot a long frame stepped $step"
echo "step_clamp: a 250 ms frame steps 0.05 s alone and $step (bits) with the bot"
