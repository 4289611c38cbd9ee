#!/usr/bin/env bash
# "Apply FPS" sets the rate at which the game's main loop runs. The stand-in's engine paces its
# loop by the application's interval, as the engine's Windows build does, and has no director
# export for the interval, so only an interval that reaches the application changes the rate.
# Phase one runs a level at the game's own 60 frames per second; then "Apply FPS" 10, and phase
# two runs the level again. The loop never starts a frame before its interval has passed, so
# every frame of phase two comes at least about 0.1 s after the one before, however busy the
# machine, while phase one has shorter frames.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" frame_rate "$@"

printf 'wait-hooked\nenter short run\nframes 40\nleave\nwait-file fps-applied\nmark slow\nenter short run\nframes 20\nleave\nquit\n' > game.txt
start_game game.txt --load dava.dll
show_overlay

click "${fps_field[@]}"
xdotool key ctrl+a
type_text 10
click "${apply_fps[@]}"
signal fps-applied
finish_game

# The shortest and the median wall-clock gap between frames of one phase (1 or 2), in ms.
gaps() {
  awk -F' [|] ' -v want="$1" '/^event mark slow$/ { phase = 1; next }
    /^row / && (phase + 1) == want { split($6, c, " "); if (seen) gap[n++] = (c[2] - last) * 1000; last = c[2]; seen = 1 }
    END { if (n < 10) { print "none"; exit }
          for (i = 0; i < n; i++) for (j = i + 1; j < n; j++) if (gap[j] < gap[i]) { t = gap[i]; gap[i] = gap[j]; gap[j] = t }
          printf "%d %d\n", gap[0], gap[int(n / 2)] }' trace.txt
}
read -r fast_min fast_median <<<"$(gaps 1)"
read -r slow_min slow_median <<<"$(gaps 2)"
[ "$fast_min" != none ] && [ "$slow_min" != none ] || fail "too few frames: phase one $(gaps 1), phase two $(gaps 2)"
[ "$fast_min" -lt 60 ] || fail "at the game's own rate no frame was shorter than 60 ms (shortest $fast_min ms)"
[ "$slow_min" -ge 90 ] && [ "$slow_median" -ge 95 ] ||
  fail "after Apply FPS 10 frames came $slow_min ms (shortest) and $slow_median ms (median) apart"
console_text | grep -q 'not found' && fail "the bot reported a missing engine entry: $(console_text | grep 'not found')"
echo "frame_rate: frames $fast_min/$fast_median ms apart (shortest/median) at the game's rate, $slow_min/$slow_median ms after Apply FPS 10"
