#!/usr/bin/env bash
# Letters of any script typed into the overlay reach it as typed: while recording, a replay name
# holding Cyrillic, Greek, accented Latin, Japanese and an emoji is typed into the override field
# (real X key events, which Wine turns into WM_CHAR in UTF-16), applied and saved by hand; the
# replays folder then holds exactly that name, and the bot window shows it.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" overlay_text "$@"

name="лог ελ é ラン 🎮"  # 26 bytes: the field takes 29
override_field_x=138; override_field_dy=190   # "##override", below the radio row once a Replay exists
apply_button_x=47; save_button_x=160; tools_buttons_dy=221  # "Apply", "Manually Save to File"

printf 'wait-hooked\nwait-file go-enter\nenter short run\nwait-file go-quit\nleave\nquit\n' > game.txt
start_game game.txt --load dava.dll
show_overlay
select_mode "$radio_record_x" "$radio_y_no_replay"
signal go-enter
wait_event "enter short run"
sleep 0.5

click "$override_field_x" $((radio_y_replay + override_field_dy))
# Slower than type_text: xdotool types a letter outside the keyboard's map by mapping it to a
# spare key for a moment, and under load Wine can read the key after the map has moved on, which
# loses the letter (seen once at 60 ms a letter: "ラン" arrived as "ラ").
xdotool type --delay 150 "$name"
sleep 0.3
click "$apply_button_x" $((radio_y_replay + tools_buttons_dy))
click "$save_button_x" $((radio_y_replay + tools_buttons_dy))
screenshot saved.png
saved() { [ -f "replays/$name.qfr" ]; }
eventually saved || fail "no file 'replays/$name.qfr'; the replays folder holds: $(ls replays 2>/dev/null | tr '\n' '|')"
signal go-quit
finish_game

# Only that name: a garbled copy beside it would mean part of the text went another way.
[ "$(ls replays)" = "$name.qfr" ] || fail "the replays folder holds: $(ls replays | tr '\n' '|')"
console_text | grep -qF "saved " || fail "the save was not reported on the console"
echo "overlay_text: a name typed in five scripts was saved under exactly that name"
