#!/usr/bin/env bash
# A build of the game the bot was not made for: standin-shifted.exe has the same code three
# bytes before the offsets the bot knows. Loaded into it, the bot says on its console that this
# build is not supported and places nothing: the game's code stays byte for byte as it was, no
# hook appears, and a level runs; the bot then unloads without touching the code, and the game
# quits normally.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" other_build "$@"
cp "$standin_dir/standin-shifted.exe" standin.exe

printf 'wait-file checked\nenter short run\nframes 90\ncode\nmodule\nunload\nwait-unloaded\nmodule\ncode\nleave\nquit\n' > game.txt
start_game game.txt --load dava.dll
refused() { console_text | tr -d '\n' | grep -q 'not supported'; }
for _ in $(seq 1 400); do
  refused && break
  kill -0 "$game_pid" 2>/dev/null || fail "the game ended before the bot's console line"
  sleep 0.1
done
refused || fail "no console line about an unsupported build: $(console_text | tail -n 3)"
sleep 1  # anything the bot would still do after its line
signal checked
finish_game

# The console wraps at 80 columns: the bot's lines are looked for in the text joined up.
said=$(console_text | tr -d '\n')
lines=$(grep -o 'Dava: ' <<<"$said" | wc -l)
[ "$lines" = 1 ] || fail "the bot printed $lines lines: $said"
grep -q 'Dava: this build of the game is not supported (Dava is made for Geometry Dash 2\.[0-9]*).*openLevel at offset 0x1FB780' <<<"$said" ||
  fail "the console line does not name the build's first misplaced function: $said"
[ "$(grep -cxF 'event code unchanged' trace.txt)" = 2 ] || fail "the game's code changed: $(grep '^event code' trace.txt)"
[ "$(grep '^event module' trace.txt | tr '\n' ,)" = "event module present unhooked,event module absent unhooked," ] ||
  fail "$(grep '^event module' trace.txt)"
rows=$(grep -c '^row ' trace.txt || true)
[ "$rows" -ge 90 ] || fail "the level ran only $rows frames"
grep -qxF 'event exit 0' trace.txt || fail "the game did not end normally"
echo "other_build: refused with one console line; the game's code unchanged, $rows frames played, unloaded"
