#!/usr/bin/env bash
# The overlay in the running game:
#   - a screenshot shows the three windows at their positions and sizes, in the style's window
#     colour (0.06, 0.05, 0.07), with the game's picture around them;
#   - frame advance: with "Frame Advance" on, the level holds; each C moves it by one frame
#     step; switched off, it runs on;
#   - a click on an overlay window does not reach the game as a touch, a click outside does;
#   - keys typed into a text field do not reach the game (the console still echoes them);
#     once the field is left, keys reach the game again.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" overlay "$@"

printf 'wait-hooked\nwait-file go-enter\nenter short run\nwait-file go-quit\nleave\nquit\n' > game.txt
start_game game.txt --load dava.dll
show_overlay
screenshot overlay.png

# Each window as x0 y0 x1 y1 (exclusive), and a row and a column to probe its edges on.
window_bg=0f0d12
windows=(
  "10 10 360 535 300 185"     # info: 350 x 525 at (10, 10)
  "385 10 585 330 200 485"    # utilities: 200 x 320 at (385, 10)
  "610 10 910 410 300 760"    # hacks: 300 x 400 at (610, 10)
)
for window in "${windows[@]}"; do
  read -r x0 y0 x1 y1 row column <<<"$window"
  for inside in "$((x0 + 2)) $row" "$((x1 - 3)) $row" "$column $((y0 + 2))" "$column $((y1 - 3))"; do
    [ "$(pixel overlay.png $inside)" = "$window_bg" ] || fail "window ($window): no window colour at $inside"
  done
  for outside in "$((x0 - 3)) $row" "$((x1 + 2)) $row" "$column $((y0 - 3))" "$column $((y1 + 2))"; do
    [ "$(pixel overlay.png $outside)" != "$window_bg" ] || fail "window ($window): window colour outside at $outside"
  done
done

# The frame of the trace's last row.
last_frame() { awk '/^row / { frame = $3 } END { print frame }' trace.txt; }
frame_is() { [ "$(last_frame)" = "$1" ]; }

click "${check_frame_advance[@]}"
signal go-enter
wait_event "enter short run"
sleep 0.6
frame_is 0 || fail "with frame advance on the level moved to frame $(last_frame)"
for step in 1 2 3; do
  press_key c
  eventually frame_is "$step" || fail "C number $step left the level at frame $(last_frame)"
  sleep 0.3
  frame_is "$step" || fail "C number $step moved the level on to frame $(last_frame)"
done

touches() { grep -c '^event touch down$' trace.txt || true; }
touches_are() { [ "$(touches)" = "$1" ]; }
[ "$(touches)" = 0 ] || fail "clicks on the overlay reached the game"
click 100 450                       # the bot window, below its widgets
[ "$(touches)" = 0 ] || fail "a click on the bot window reached the game"
click "${neutral_spot[@]}"
eventually touches_are 1 || fail "a click outside the overlay did not reach the game"

click "${speed_field[@]}"
type_text "7"
grep -qE '^event key 55 ' trace.txt && fail "a key typed into the speed field reached the game"
echoed() { console_text | grep -qx 55; }
eventually echoed || fail "the typed key was not echoed"
click 100 450                       # leaves the field
press_key x
eventually grep -qxF 'event key 88 down' trace.txt || fail "after leaving the field keys did not reach the game"

click "${check_frame_advance[@]}"
runs_on() { [ "$(last_frame)" -gt 10 ]; }
eventually runs_on || fail "with frame advance off the level did not run on"
signal go-quit
finish_game
echo "overlay: three windows in place, frame advance steps one frame per C, input gating holds"
