#!/usr/bin/env bash
# The switches of the "hacks" window and the speed of the "utilities" window change what the
# game does, and switching them off puts it back. The player runs into the first spike again
# and again in practice mode, so every attempt shows the respawn delay, the death effect and
# the music the attempt plays:
#   - Fast Respawn: the restart follows the death at once instead of after a second;
#   - Disable Death Effect: the game's death effect is not played;
#   - Practice Music: a practice attempt plays the level's song (0), not the practice song (1);
#   - "Apply Speedhack" 2.0: the game's clock (QueryPerformanceCounter) runs at twice the wall
#     clock; with "Speedhack Audio" on the channels play at pitch 2; 1.0 runs the clock at the
#     wall clock's rate again from where it stands, so the game goes on without standing still,
#     and puts the last channel to pitch 1.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" hacks "$@"

printf 'wait-hooked\nwait-file go-enter\nenter short run\npractice on\nwait-file go-quit\nleave\nquit\n' > game.txt
start_game game.txt --load dava.dll
show_overlay
signal go-enter
wait_event "enter short run"

current_attempt() { awk '/^row / { attempt = $2 } END { print attempt + 0 }' trace.txt; }
# Waits until attempt N has begun (at most 30 s).
wait_attempt() {
  for _ in $(seq 1 300); do
    [ "$(current_attempt)" -ge "$1" ] && return 0
    sleep 0.1
  done
  fail "attempt $1 did not begin"
}
# One attempt, once the next has begun: "dead-rows music death-effects".
attempt_summary() {
  wait_attempt $(($1 + 1))
  awk -F' [|] ' -v want="$1" '
    /^event death effect$/ { pending = 1; next }
    /^row / { split($1, head, " "); split($4, tail, " ")
              if (head[2] == want) { if (tail[1] == 0) dead++; if (!music_seen) { music = tail[2]; music_seen = 1 }
                                     if (pending) effects++ }
              pending = 0 }
    END { print dead + 0, music, effects + 0 }' trace.txt
}
expect_attempt() {  # attempt, what, dead-rows test, music, death effects
  read -r dead music effects <<<"$(attempt_summary "$1")"
  [ "$dead" $3 ] || fail "$2: attempt $1 had $dead frames dead"
  [ "$music" = "$4" ] || fail "$2: attempt $1 played track $music"
  [ "$effects" = "$5" ] || fail "$2: attempt $1 had $effects death effects"
}

# Practice mode began with a restart: attempt 2 is the first whole practice attempt. A second
# of respawn delay is about 60 frames dead, and at least 6 on a machine busy enough to slow the
# game to 6 frames per second; Fast Respawn leaves at most 2.
expect_attempt 2 "at load" "-ge 6" 1 1
toggle_hacks() {
  click "${check_fast_respawn[@]}"
  click "${check_disable_death[@]}"
  click "${check_practice_music[@]}"
}
toggle_hacks
on=$(($(current_attempt) + 1))
expect_attempt "$on" "hacks on" "-le 2" 0 0
toggle_hacks
off=$(($(current_attempt) + 1))
expect_attempt "$off" "hacks off" "-ge 6" 1 1

# The clock rate over the last 1.5 s of frames since the game last stood still (a wall-clock gap
# of more than 0.25 s between two rows), or nothing while those span less.
clock_rate() {
  awk -F' [|] ' '/^row / { split($6, c, " "); game[n] = c[1]; wall[n] = c[2]; n++ }
    END { last = n - 1; first = last
          while (first > 0 && wall[first] - wall[first - 1] <= 0.25 && wall[last] - wall[first] < 1.5) first--
          if (wall[last] - wall[first] >= 1.5) printf "%.3f\n", (game[last] - game[first]) / (wall[last] - wall[first]) }' trace.txt
}
row_count() { grep -c '^row ' trace.txt || true; }
# The longest time the game stood still between two frames after the first N rows.
longest_stall_after() {
  awk -F' [|] ' -v skip="$1" '/^row / { split($6, c, " "); n++; if (n > skip && n > 1 && c[2] - wall > stall) stall = c[2] - wall
                                        wall = c[2] }
    END { printf "%.2f\n", stall }' trace.txt
}
pitches() { awk -F' [|] ' '/^row / { p = $5 } END { print p }' trace.txt; }
click_apply_speed() {
  click "${speed_field[@]}"
  xdotool key ctrl+a
  type_text "$1"
  click "${apply_speed[@]}"
}
apply_speed() {
  click_apply_speed "$1"
  sleep 1.6
}
rate_between() {  # low high what: waits (at most 30 s) for a rate measured over 1.5 s
  local measured=""
  for _ in $(seq 1 60); do
    measured=$(clock_rate)
    [ -n "$measured" ] && awk -v r="$measured" -v lo="$1" -v hi="$2" 'BEGIN { exit !(r >= lo && r <= hi) }' && break
    sleep 0.5
  done
  [ -n "$measured" ] && awk -v r="$measured" -v lo="$1" -v hi="$2" 'BEGIN { exit !(r >= lo && r <= hi) }' ||
    fail "$3: clock rate $measured"
}

rate_between 0.9 1.1 "at load"
apply_speed 2
rate_between 1.8 2.2 "speed 2"
[ "$(pitches)" = "1 1" ] || fail "speed 2 without Speedhack Audio changed the pitch: $(pitches)"
click "${check_speedhack_audio[@]}"
pitches_are() { [ "$(pitches)" = "$1" ]; }
eventually pitches_are "2 2" || fail "Speedhack Audio at speed 2 gave pitches $(pitches)"
# Seconds of play at 2.0 put the game's clock seconds ahead of the wall clock. Had 1.0 set it
# back, the game's frame limiter would stand still that long; instead the frames keep coming
# right after the click (within a second, at 6 frames per second even on a busy machine), and
# no pause after it comes near the seconds gained.
rows_before=$(row_count)
click_apply_speed 1
rows_applied=$(row_count)
frames_came() { [ "$(row_count)" -gt "$rows_applied" ]; }
for _ in $(seq 1 10); do
  frames_came && break
  sleep 0.1
done
frames_came || fail "speed 1 after 2: no frame within a second of applying"
rate_between 0.9 1.1 "speed 1 again"
stall=$(longest_stall_after "$rows_before")
awk -v s="$stall" 'BEGIN { exit !(s < 1.5) }' || fail "speed 1 after 2: the game stood still $stall s"
read -r music_pitch effects_pitch <<<"$(pitches)"
[ "$effects_pitch" = 1 ] || fail "speed 1 left the last channel at pitch $effects_pitch"
click "${check_speedhack_audio[@]}"

signal go-quit
finish_game
echo "hacks: respawn, death effect, music and speed follow their switches" \
  "(after 1.0: the longest pause between frames $stall s, the music channel kept pitch $music_pitch)"
