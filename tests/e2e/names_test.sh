#!/usr/bin/env bash
# The injector run from a game folder whose name holds Japanese, Cyrillic, accented Latin and an
# emoji, as a player's folders do:
#   - dava-inject.exe loads dava.dll from there into the running game (the hooks appear) and
#     names it in UTF-8; --unload finds it there and takes it out again;
#   - a library that cannot be loaded, of such a name, is refused with its name and Windows'
#     reason, and the game runs on without the bot.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" "names ラン Téléchargements Кириллица 🎮" "$@"
inject() { "$repo/scripts/wine-run" dava-inject.exe "$@" </dev/null; }

printf 'enter short run\nwait-hooked\nwait-file go-unload\nwait-unloaded\nmodule\nwait-file go-quit\nleave\nquit\n' \
  > game.txt
start_game game.txt
wait_event "enter short run"
inject standin.exe dava.dll >inject.txt 2>&1 || fail "injection failed: $(cat inject.txt)"
wait_event hooked 20
tr -d '\r' <inject.txt | grep -qF "loaded Z:${work//\//\\}\\dava.dll at 0x" ||
  fail "the injector did not name the library it loaded: $(cat inject.txt)"
inject --unload standin.exe >unload.txt 2>&1 || fail "unload failed: $(cat unload.txt)"
signal go-unload
wait_event "module absent unhooked" 10

# Not a library: refused with its name and the reason, the game untouched.
broken="ラン не DLL 🎮.dll"
echo "not a library" >"$broken"
code=0
inject standin.exe "$broken" >broken.txt 2>&1 || code=$?
[ "$code" = 3 ] || fail "injecting a file that is not a library gave exit code $code: $(cat broken.txt)"
message=$(tr -d '\r' <broken.txt)
[[ "$message" == "dava-inject: Z:${work//\//\\}\\$broken could not be loaded in the target: "*" (error "[0-9]*")" ]] ||
  fail "the refusal does not name the library and the reason: $message"
missing="нет ラン.dll"
code=0
inject standin.exe "$missing" >missing.txt 2>&1 || code=$?
[ "$code" = 3 ] || fail "injecting a missing library gave exit code $code: $(cat missing.txt)"
grep -qF "$missing could not be loaded in the target: " missing.txt || fail "a missing library: $(cat missing.txt)"
signal go-quit
finish_game
grep -qxF 'event exit 0' trace.txt || fail "the game did not end normally"
echo "names: injected from, and unloaded in, a folder named in four scripts; a library that cannot load named with its reason"
