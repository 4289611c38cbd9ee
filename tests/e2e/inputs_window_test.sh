#!/usr/bin/env bash
# The Inputs window mends a replay in the running game, as a player does:
#   1. A replay that only states player one's button up at frame 0 is imported and played with
#      Frame Advance on. Stepped with C to frame 12, the window's "Press 1" puts a press in at
#      that frame; stepped on to frame 18, "Release 1" a release. "Save as" writes them under a
#      new name: the file holds the three inputs at frames 0, 12 and 18, and the imported file
#      is as it was.
#   2. A new game imports the saved replay and plays it without frame advance: player one's
#      button goes down in the frame step that begins at frame 12 and up in the one at 18, and
#      the level's rows of frames 1 to 40 are those of the game where the inputs were put in.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" inputs_window "$@"

# The Inputs window and its buttons (the bot window's "Inputs" is on its rate line; the window
# stands at (385, 340) in the 13-pixel font). Found once from a screenshot.
inputs_button=(221 73)
press_one=(518 420); release_one=(596 420)
save_name_field=(712 451); save_as=(824 451)

mkdir -p replays
# 1/60 s, speed 1; one input: frame 0, a release ("0") of player one ("1").
printf '\x89\x88\x88\x3c\x00\x00\x80\x3f\x00\x00\x00\x00\x30\x31' > replays/edit.qfr

printf 'wait-hooked\nwait-file go-enter\nenter short run\nwait-file go-run\nwait-frame 40\nleave\nquit\n' > edit.txt
start_game edit.txt --load dava.dll
show_overlay
import_replay edit
click "${check_frame_advance[@]}"
select_mode "$radio_playback_x" "$radio_y_replay"
signal go-enter
wait_event "enter short run"

last_frame() { awk '/^row / { frame = $3 } END { print frame }' trace.txt; }
frame_is() { [ "$(last_frame)" = "$1" ]; }
# Steps with C until the trace's last row is frame N.
step_to() {
  sleep 0.6
  frame_is 0 || [ "$(last_frame)" -gt 0 ] || fail "the level did not start"
  while [ "$(last_frame)" -lt "$1" ]; do
    local before
    before=$(last_frame)
    press_key c
    eventually test "$(last_frame)" -gt "$before" || fail "C left the level at frame $before"
  done
  frame_is "$1" || fail "stepped past frame $1 to $(last_frame)"
}
said() { console_text | grep -qxF "$1"; }

step_to 12
# Shown: the window's colour where the game's picture was.
click_until "${inputs_button[@]}" 900 560 0f0d12 "the Inputs button"
click "${press_one[@]}"
eventually said "Inputs: put in a press of player 1 at frame 12 (input 1)" ||
  fail "no press put in at frame 12: $(console_text | grep Inputs | tail -n 2)"
step_to 18
click "${release_one[@]}"
eventually said "Inputs: put in a release of player 1 at frame 18 (input 2)" ||
  fail "no release put in at frame 18: $(console_text | grep Inputs | tail -n 2)"
click "${save_name_field[@]}"   # selects the suggested name
type_text "edit mended"
click "${save_as[@]}"
eventually said 'saved replays\edit mended.qfr: 3 inputs' || fail "not saved: $(console_text | tail -n 3)"
click "${check_frame_advance[@]}"   # off: the level runs on to frame 40
signal go-run
wait_event leave 60
finish_game
mv trace.txt edit-trace.txt

saved="replays/edit mended.qfr"
expected="89 88 88 3c 00 00 80 3f 00 00 00 00 30 31 0c 00 00 00 31 31 12 00 00 00 30 31"
[ "$(hex_bytes "$saved")" = "$expected" ] || fail "saved bytes differ:
expected $expected
actual   $(hex_bytes "$saved")"
[ "$(hex_bytes replays/edit.qfr)" = "89 88 88 3c 00 00 80 3f 00 00 00 00 30 31" ] || fail "the imported replay changed"

printf 'wait-hooked\nwait-file go-play\nenter short run\nwait-frame 40\nleave\nquit\n' > play.txt
start_game play.txt --load dava.dll
show_overlay
import_replay "edit mended"
select_mode "$radio_playback_x" "$radio_y_replay"
signal go-play
wait_event leave 60
finish_game
mv trace.txt play-trace.txt

# The frames of attempt 1 at which player one's button changes: "frame down|up", in order.
button_changes() {
  awk -F' [|] ' 'BEGIN { last = 0 }
    /^row / { split($1, head, " "); if (head[2] != 1) next
              n = split($2, p, " "); if (p[n] != last) print head[3] " " (p[n] == 1 ? "down" : "up"); last = p[n] }' "$1"
}
played=$(button_changes play-trace.txt | tr '\n' ' ')
# A row is written after its frame's step: a press played in the step that begins at frame 12
# shows first in the row of frame 13.
[ "$played" = "13 down 19 up " ] || fail "in the playback the button went down and up at rows '$played', not 13 and 19"
# Held by frame advance, the game writes a row each game frame without stepping, and the bot plays
# an input put in at the current frame in the next of them, before the step: the button goes down
# in a row of frame 12. The first row of each frame is the one written after its step, as in the
# playback: both games' first rows of frames 1 to 40 are the same bit for bit.
edited=$(button_changes edit-trace.txt | tr '\n' ' ')
[ "$edited" = "12 down 18 up " ] || fail "while held the button went down and up at rows '$edited', not 12 and 18"
first_rows() {
  awk -F' [|] ' '/^row / { split($1, head, " "); f = head[3]
    if (head[2] == 1 && f >= 1 && f <= 40 && !(f in seen)) { seen[f] = 1; print f " | " $2 " | " $3 " | " $4 } }' "$1"
}
first_rows edit-trace.txt > edited-rows.txt
first_rows play-trace.txt > played-rows.txt
[ "$(wc -l < played-rows.txt)" = 40 ] || fail "the playback has $(wc -l < played-rows.txt) of the rows of frames 1 to 40"
cmp -s edited-rows.txt played-rows.txt || fail "the playback differs from the edited run: $(diff edited-rows.txt played-rows.txt | head -n 4)"
echo "inputs_window: a press put in at frame 12 and a release at 18, saved, played back on those frames bit for bit"
