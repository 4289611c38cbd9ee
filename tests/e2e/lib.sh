# Shared steps of the end-to-end tests: the stand-in game with dava.dll under Wine on a virtual
# display of the test's own, driven by a play script and by real X input (xdotool).
#
# Sourced as: source lib.sh NAME STANDIN_DIR DAVA_DLL WORK_ROOT
# Every wait is bounded; a test never hangs. The test's Xvfb and its wineserver are stopped on
# exit. The e2e tests share one Wine prefix and run one at a time (ctest RESOURCE_LOCK).
# With E2E_DISPLAY set, that display is used instead of a virtual one of the test's own.
set -euo pipefail

e2e_name=$1
standin_dir=$2
dava_dll=$3
work=$4/$e2e_name
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

export WINEPREFIX=$4/wineprefix
export DAVA_WINEPREFIX=$WINEPREFIX
export WINEDEBUG=-all,err+module

# The overlay's widgets, in screen coordinates (the game window is borderless at 0,0, so client
# and screen coordinates agree). The windows stand at (10,10), (385,10) and (610,10), drawn in
# ImGui's built-in 13-pixel font (Micross is absent under Wine) with WindowPadding 15 and
# FramePadding 5: a widget row is 13 + 2*5 = 23 pixels high and rows are 8 apart. In the bot
# window the radio buttons are row 2; once a Replay exists the two lines "Current Replay Name"
# and "Replay FPS" (21 pixels each) come before them. Found once from a screenshot. The text
# fields have no visible label; each is named by the overlay's hidden identity ("##import").
radio_disable_x=37; radio_record_x=129; radio_playback_x=214
radio_y_no_replay=57; radio_y_replay=99
import_field_x=138; import_field_dy=86   # "##import", below the radio row
import_button_x=51; import_button_dy=118
speed_field=(464 224); apply_speed=(457 256)  # "##speed" and "Apply Speedhack"
fps_field=(464 120); apply_fps=(437 152)      # "##fps" and "Apply FPS"
check_speedhack_audio=(636 36); check_fast_respawn=(636 67); check_disable_death=(636 98)
check_practice_music=(636 129); check_frame_advance=(636 160)
neutral_spot=(930 580)   # inside the game window, outside every overlay window

fail() {
  echo "FAIL ($e2e_name): $*" >&2
  exit 1
}

xvfb_pid=""
game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" >/dev/null 2>&1 || true
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" >/dev/null 2>&1 || true
}
trap cleanup EXIT

# A fresh game folder with the game, its two libraries and the bot.
rm -rf "$work"
mkdir -p "$work"
cp "$standin_dir/standin.exe" "$standin_dir/libcocos2d.dll" "$standin_dir/fmod.dll" "$standin_dir/dava-inject.exe" "$work/"
cp "$dava_dll" "$work/dava.dll"
cd "$work"

start_display() {
  if [ -n "${E2E_DISPLAY:-}" ]; then
    export DISPLAY=$E2E_DISPLAY
    return 0
  fi
  local n
  for _ in $(seq 1 50); do
    n=$((200 + RANDOM % 700))
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=:$n
  for _ in $(seq 1 50); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "Xvfb on $DISPLAY did not come up"
}
start_display

# The prefix is made once (about 15 s) and reused.
"$repo/scripts/wine-run" cmd /c exit >/dev/null 2>&1 || true

# Starts the game in the background under a pseudo-terminal, so that the bot's console is that
# terminal (AllocConsole fails, CONOUT$ reaches it) and no console window covers the game.
# The console output goes to console.txt, the trace to trace.txt. The game is the stand-in in
# the current folder, by the file name game_exe (standin.exe unless a test sets another).
#   start_game SCRIPT [standin options...]
game_exe=standin.exe
start_game() {
  local script_file=$1; shift
  rm -f trace.txt console.txt
  script -qfec "timeout 150 $repo/scripts/wine-run $game_exe --script $script_file --trace trace.txt --max-seconds 120 $*" \
    console.txt </dev/null >/dev/null 2>&1 &
  game_pid=$!
}

# Waits for the game to end; fails unless it exited with code 0.
finish_game() {
  local code=0
  wait "$game_pid" || code=$?
  game_pid=""
  [ "$code" -eq 0 ] || fail "the game ended with code $code; trace: $(tail -n 3 trace.txt 2>/dev/null | cut -c1-200)"
}

# Waits until the trace holds the line "event TEXT" (at most SECONDS, default 40).
wait_event() {
  local text=$1 limit=${2:-40}
  for _ in $(seq 1 $((limit * 10))); do
    grep -qxF "event $text" trace.txt 2>/dev/null && return 0
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended before event '$text'"
    sleep 0.1
  done
  fail "no event '$text' within $limit s"
}

signal() { touch "$work/$1"; }

# Retries a test command for up to 10 s: the game may lag behind the test on a busy machine.
eventually() {
  for _ in $(seq 1 100); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# A key typed on the game window (the pointer rests on the game outside the overlay).
press_key() {
  xdotool mousemove "${neutral_spot[0]}" "${neutral_spot[1]}" sleep 0.1 key "$1"
  sleep 0.3
}

# A click held across frames, so that the overlay sees it.
click() {
  xdotool mousemove "$1" "$2" sleep 0.3 mousedown 1 sleep 0.25 mouseup 1 sleep 0.1
  sleep 0.3
}

type_text() {
  xdotool type --delay 60 "$1"
  sleep 0.3
}

screenshot() { xwd -root -silent | convert xwd:- "png:$1"; }

# The colour of one pixel of a screenshot as rrggbb.
pixel() {
  convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1 | tr -d '#' | tr 'A-F' 'a-f'
}

# The console's text without the terminal's control sequences, one line per line (it wraps lines
# at 80 columns). Wine's console draws a run of spaces as a cursor move forward, which becomes the
# spaces again.
console_text() {
  perl -pe 's/\e\[(\d*)C/" " x ($1 || 1)/ge' console.txt |
    sed 's/\x1b\][^\x07]*\x07//g; s/\x1b\[[0-9;?]*[A-Za-z]//g' | tr -d '\r'
}

# Trace rows of one attempt up to the frame that completed the level, without the attempt
# number, the pitches and the clocks: "frame | p1 | p2 | alive music step". The row of frame 0
# (written in the frame whose step restarted the level) is left out: a level entered afresh
# has none.
#   attempt_rows TRACE ATTEMPT
attempt_rows() {
  awk -F' [|] ' -v attempt="$2" '
    /^event finish$/ { finished = 1; next }
    /^row / { split($1, head, " "); if (head[2] != attempt || head[3] == 0 || done) next
              print head[3] " | " $2 " | " $3 " | " $4; if (finished) done = 1 }' "$1"
}

# The players and the step of the rows of attempt_rows: what a replay must reproduce.
motion_rows() {
  attempt_rows "$1" "$2" | awk -F' [|] ' '{ split($4, tail, " "); print $2 " | " $3 " | " tail[3] }'
}

# A replay file as one line of hex bytes.
hex_bytes() { od -An -v -tx1 "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

# The overlay is shown with Shift once the hooks are in.
show_overlay() {
  wait_event hooked
  press_key shift
  sleep 0.5
}

# Colours of the style at a radio button's centre: active (CheckMark over FrameBg), inactive
# (FrameBg).
radio_active=514f57
radio_inactive=1a171f

# Clicks until PIXEL_X PIXEL_Y of a screenshot shows COLOUR (a click can go unseen when the
# game is starved of time): click_until X Y PIXEL_X PIXEL_Y COLOUR WHAT
click_until() {
  for _ in 1 2 3; do
    click "$1" "$2"
    screenshot check.png
    [ "$(pixel check.png "$3" "$4")" = "$5" ] && return 0
  done
  fail "$6: the click at $1,$2 had no effect"
}

# Selects Record or Playback with its radio button, seen by "Disable" no longer being the
# active one (the clicked button itself shows the hover colour under the pointer):
#   select_mode X Y
select_mode() { click_until "$1" "$2" "$radio_disable_x" "$2" "$radio_inactive" "radio button at $1,$2"; }

# Types a name into the import field and clicks "Import" (no Replay exists yet); the bot
# window's rows move down once the Replay is there.
import_replay() {
  click "$import_field_x" $((radio_y_no_replay + import_field_dy))
  type_text "$1"
  click_until "$import_button_x" $((radio_y_no_replay + import_button_dy)) \
    "$radio_record_x" "$radio_y_replay" "$radio_inactive" "import of '$1'"
}
