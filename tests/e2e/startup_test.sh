#!/usr/bin/env bash
# Start-up as a user sees it: the bot loaded into the game opens its console "Dava Console",
# and every key event reaches it as the key code on a line of its own, key down and key up
# alike, while the keys still reach the game (the overlay is hidden).
#
# The console is checked twice: under a pseudo-terminal (the process's console is then that
# terminal; the title arrives as the terminal's title sequence and the echo as its text), and
# on the display alone, where the console is a window of its own titled "Dava Console".
source "$(dirname "$0")/lib.sh" startup "$@"

cat > keys.txt <<'SCRIPT'
wait-hooked
wait-file go
quit
SCRIPT

start_game keys.txt --load dava.dll
wait_event hooked
press_key c
press_key shift
press_key shift
press_key x
signal go
finish_game

grep -q $'\e]0;Dava Console\a' console.txt || fail "the console title is not 'Dava Console'"
echoed=$(console_text | grep -E '^[0-9]+$' | tr '\n' ' ')
[ "$echoed" = "67 67 16 16 16 16 88 88 " ] || fail "console echo was '$echoed'"
for key in "67 down" "67 up" "88 down" "88 up"; do
  grep -qxF "event key $key" trace.txt || fail "the game did not get key $key"
done

# On the display without a terminal the console is a window of its own.
rm -f go
"$repo/scripts/wine-run" standin.exe --script keys.txt --trace window-trace.txt --max-seconds 60 --load dava.dll \
  </dev/null >/dev/null 2>&1 &
game_pid=$!
found=""
for _ in $(seq 1 200); do
  found=$(xdotool search --name '^Dava Console$' 2>/dev/null | head -n 1 || true)
  [ -n "$found" ] && break
  sleep 0.1
done
signal go
finish_game
[ -n "$found" ] || fail "no window titled 'Dava Console'"
echo "startup: console title and key echo as expected"
