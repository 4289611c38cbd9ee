#!/usr/bin/env bash
# Loading the bot into a running game with the injector, and unloading it while a level runs:
#   - dava-inject.exe loads dava.dll into the running standin.exe; the hooks appear in the
#     game's code and Shift shows the overlay;
#   - Fast Respawn and Practice Music are switched on (the game then reads the bot's respawn
#     value and runs its patched jumps);
#   - dava-inject.exe --unload: the module is gone, the game's code is byte for byte what it was
#     before the injection (prologues, step clamp, respawn operand, jumps), the overlay is gone,
#     keys and clicks reach the game directly, no key is echoed any more, the game waits its own
#     respawn delay again, and the level runs on until the game quits normally;
#   - the injector refuses a process that does not run, and an unload with nothing loaded.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" unload "$@"
inject() { "$repo/scripts/wine-run" dava-inject.exe "$@" </dev/null; }

printf 'enter short run\nwait-hooked\nwait-file go-check\nwait-unloaded\nmodule\ncode\nwait-file go-quit\nleave\nquit\n' > game.txt
start_game game.txt
wait_event "enter short run"
inject standin.exe dava.dll >inject.txt 2>&1 || fail "injection failed: $(cat inject.txt)"
show_overlay
screenshot loaded.png
[ "$(pixel loaded.png 200 300)" = 0f0d12 ] || fail "no overlay after the injection"
click "${check_fast_respawn[@]}"
click "${check_practice_music[@]}"
click "${neutral_spot[@]}"   # the pointer outside the overlay: the clicks reach the game again

inject --unload standin.exe >unload.txt 2>&1 || fail "unload failed: $(cat unload.txt)"
echoed=$(console_text | grep -cE '^[0-9]+$' || true)
signal go-check
wait_event "module absent unhooked" 10
wait_event "code unchanged" 5
sleep 0.5
screenshot unloaded.png
[ "$(pixel unloaded.png 200 300)" != 0f0d12 ] || fail "the overlay is still drawn after the unload"
shifts_before=$(grep -c '^event key 16 down$' trace.txt || true)
press_key shift
touches_before=$(grep -c '^event touch down$' trace.txt || true)
click 100 450                       # where the bot window was
touched() { [ "$(grep -c '^event touch down$' trace.txt)" -gt "$touches_before" ]; }
eventually touched || fail "a click did not reach the game"
shifted() { [ "$(grep -c '^event key 16 down$' trace.txt)" -gt "$shifts_before" ]; }
eventually shifted || fail "Shift did not reach the game"
[ "$(console_text | grep -cE '^[0-9]+$' || true)" = "$echoed" ] || fail "keys are still echoed after the unload"

# One whole attempt after the unload: the game's own respawn delay of a second (about 60 frames
# dead; at least 6 on a machine slow enough to run the game at 6 frames per second).
after=$(awk '/^row / { attempt = $2 } END { print attempt + 1 }' trace.txt)
for _ in $(seq 1 100); do
  [ "$(awk '/^row / { attempt = $2 } END { print attempt + 0 }' trace.txt)" -gt "$after" ] && break
  sleep 0.1
done
dead=$(awk -F' [|] ' -v want="$after" '/^row / { split($1, h, " "); split($4, t, " "); if (h[2] == want && t[1] == 0) dead++ }
  END { print dead + 0 }' trace.txt)
[ "$dead" -ge 6 ] || fail "after the unload attempt $after stayed dead only $dead frames"
# The injector's refusals: no such process, and nothing to unload any more.
code=0; inject nosuch.exe dava.dll >/dev/null 2>&1 || code=$?
[ "$code" = 2 ] || fail "injecting into a missing process gave exit code $code"
code=0; inject --unload standin.exe >/dev/null 2>&1 || code=$?
[ "$code" = 2 ] || fail "unloading twice gave exit code $code"
signal go-quit
finish_game
grep -qxF 'event exit 0' trace.txt || fail "the game did not end normally"
echo "unload: injected, unloaded mid-level; the game ran on with its own code and quit normally"
