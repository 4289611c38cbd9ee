#!/usr/bin/env bash
# The release as a player gets it:
#   1. scripts/package, run in two copies of the sources in different folders, each building its
#      own audio libraries, writes the same zip byte for byte, prints its SHA-256, and no binary
#      holds a path of the folders it was built in;
#   2. the zip holds the three binaries, each with the project version in its version
#      resource, and the README, licence and notices with every licence text they name (that the
#      notices name what each binary holds, scripts/package has checked);
#   3. unzipped as README.txt says, into the game's folder in a fresh Wine prefix
#      (C:\Games\Geometry Dash, the stand-in as GeometryDash.exe): every command that README.txt
#      gives is run as written, from the folder it names, taken from README.txt itself: the
#      injector's load command loads dava.dll from the zip into the running game, the console
#      names the version and the game build, a level recorded through the overlay is saved in
#      the replays folder, the unload command takes the bot out; then each command of the tool,
#      in the README's order, on replays of the names the README uses (the one just recorded,
#      and a few made here), and the results are checked.
#
#   package_test.sh STANDIN_DIR WORK_ROOT VERSION
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
standin_dir=$1
root=$2
version=$3
name=dava-$version-win32

# Two copies of the source tree (what git tracks, as it stands), at paths of different lengths
# and names, each set up on its own: its own audio libraries built from the same sources, its
# own build folder. A path of either that reached a binary would differ between the zips.
mkdir -p "$root"
copies=("$root/clone-a/dava" "$root/elsewhere/copy-number-b/src")
for i in 0 1; do
  copy=${copies[i]}
  rm -rf "$copy"
  mkdir -p "$copy/build/_deps/windows-audio"
  git -C "$repo" ls-files -z | (cd "$repo" && tar --null -T - -cf -) | tar -xf - -C "$copy"
  # The sources that scripts/setup would fetch again; the libraries are built anew from them.
  cp -a "$repo/build/_deps/imgui" "$copy/build/_deps/"
  cp -a "$repo/build/_deps/windows-audio/src" "$copy/build/_deps/windows-audio/"
  (cd "$copy" && bash scripts/package) >"$root/package-$i.txt" 2>&1 || {
    cat "$root/package-$i.txt" >&2
    echo "FAIL (package): scripts/package failed in $copy" >&2
    exit 1
  }
done
zip=${copies[0]}/build/package/$name.zip
other_zip=${copies[1]}/build/package/$name.zip
staged=${copies[0]}/build/package/$name

# No binary holds a path of the folders it was built in, as bytes or as UTF-16.
for i in 0 1; do
  for binary in "${copies[i]}/build/package/$name"/*.{dll,exe}; do
    for form in -a -el; do
      # Read whole (no grep -q, which would end strings early and fail the pipe instead).
      found=$(strings "$form" "$binary" | grep -F -e "$root" -e "${copies[i]}" || true)
      if [ -n "$found" ]; then
        echo "FAIL (package): $(basename "$binary") holds $(wc -l <<<"$found") build paths, e.g.:" >&2
        head -n 3 <<<"$found" >&2
        exit 1
      fi
    done
  done
done

# A fresh prefix: nothing from earlier runs or other tests.
rm -rf "$root/wineprefix" "$root/wineprefix.lock"
source "$here/lib.sh" package "$standin_dir" "$staged/dava.dll" "$root"
# The game's folder as a player has it, on the prefix's C: drive: the game (the stand-in under the
# game's file name) and its two libraries, nothing of the bot's.
work="$WINEPREFIX/drive_c/Games/Geometry Dash"
rm -rf "$work"
mkdir -p "$work"
cp "$standin_dir/standin.exe" "$work/GeometryDash.exe"
cp "$standin_dir/libcocos2d.dll" "$standin_dir/fmod.dll" "$work/"
cd "$work"
game_exe=GeometryDash.exe
windows_game_dir='C:\Games\Geometry Dash'

[ -f "$zip" ] || fail "no $zip"
cmp "$zip" "$other_zip" || fail "two copies of one commit in different folders gave different zips"
sha=$(sha256sum "$zip" | cut -d ' ' -f 1)
grep -qxF "package: sha256 $sha" "$root/package-0.txt" || fail "scripts/package did not print the SHA-256 $sha"

unzip -q "$zip"
bot=$name
listed=$(cd "$bot" && find . -type f | LC_ALL=C sort | tr '\n' ' ')
texts=$(grep -v '^#' "$repo/package/licences.txt" | awk 'NF { print "./licenses/" $1 }')
expected=$(printf '%s\n' ./LICENSE.txt ./README.txt ./THIRD-PARTY-NOTICES.txt ./dava-inject.exe ./dava-replay.exe ./dava.dll \
  $texts | LC_ALL=C sort | tr '\n' ' ')
[ "$listed" = "$expected" ] || fail "the zip holds: $listed"
# The notices name every licence text in the zip, and the zip holds every text they name.
named=$(grep -o 'licenses\\[A-Za-z0-9_.-]*' "$bot/THIRD-PARTY-NOTICES.txt" | sed 's|^licenses\\|./licenses/|' | LC_ALL=C sort -u)
[ "$named" = "$(LC_ALL=C sort <<<"$texts")" ] ||
  fail "the notices name the texts $(tr '\n' ' ' <<<"$named"), the zip holds $(tr '\n' ' ' <<<"$texts")"
grep -q "Version $version\." "$bot/README.txt" || fail "the README does not name version $version"
game_build=$(sed -n 's/^constexpr const char\* gameBuildName = "\(.*\)";.*/\1/p' "$repo/host/game_build.h")
[ -n "$game_build" ] || fail "no game build in host/game_build.h"
tr '\n' ' ' <"$bot/README.txt" | grep -q "Geometry Dash $game_build" ||
  fail "the README does not name the game build $game_build"
! grep -q "@[A-Z_]*@" "$bot/README.txt" || fail "the README keeps a placeholder: $(grep "@[A-Z_]*@" "$bot/README.txt")"
tr -d '\r' <"$bot/licenses/imgui.txt" | cmp -s - "$repo/build/_deps/imgui/LICENSE.txt" ||
  fail "licenses/imgui.txt is not ImGui's licence text"

# Each binary's version resource: every key of the string table followed by its value.
for file in dava.dll dava-inject.exe dava-replay.exe; do
  resource=$(strings -el "$bot/$file" | tr '\n' '|')
  for pair in "FileVersion|$version" "ProductVersion|$version" "ProductName|Dava" "OriginalFilename|$file"; do
    [[ "|$resource" == *"|$pair|"* ]] || fail "$file: no '$pair' in its version resource"
  done
  [[ "|$resource" == *"|FileDescription|Dava "* ]] || fail "$file: no FileDescription"
done

readme=$bot/README.txt
# What README.txt tells the player about the folders, which the steps below follow.
said() { tr -d '\r' <"$readme" | tr '\n' ' ' | tr -s ' ' | grep -qF "$1" || fail "README.txt no longer says: $1"; }
said "Unzip the release into the game's folder, the one that holds GeometryDash.exe."
said "Every command in this README is typed in a command prompt in the bot's folder"
# Its commands: the lines indented by four that start with a program of the zip, each up to the
# two spaces before its description.
mapfile -t commands < <(tr -d '\r' <"$readme" | sed -En 's/^    (dava-(inject|replay)\.exe( .*)?)$/\1/p' | sed -E 's/ {2,}.*$//')
load_command="" unload_command=""
tool_commands=()
for command in "${commands[@]}"; do
  case $command in
    "dava-inject.exe --unload "*) [ -z "$unload_command" ] || fail "two unload commands"; unload_command=$command ;;
    dava-inject.exe*) [ -z "$load_command" ] || fail "two load commands"; load_command=$command ;;
    *) tool_commands+=("$command") ;;
  esac
done
[ -n "$load_command" ] && [ -n "$unload_command" ] || fail "README.txt gives no load or no unload command"
[ "${#tool_commands[@]}" -ge 10 ] || fail "README.txt gives only ${#tool_commands[@]} commands of the tool"

# Runs one command as the player types it at a command prompt in the bot's folder: as the line of
# a batch file there, through cmd.exe, which does the quoting as the prompt does.
#   run_as_written COMMAND OUTPUT_FILE
run_as_written() {
  printf '@%s\r\n' "$1" >"$bot/readme-command.bat"
  local code=0
  (cd "$bot" && "$repo/scripts/wine-run" cmd /c readme-command.bat </dev/null 2>&1 | tr -d '\r' >"$work/$2") || code=$?
  rm -f "$bot/readme-command.bat"
  return "$code"
}

{
  printf 'mark running\nwait-hooked\nwait-file go-record\nenter short run\n'
  cat "$here/clear_level.txt"
  printf 'wait-finish\nframes 5\nleave\nwait-unloaded\nmodule\nquit\n'
} >record.txt
start_game record.txt
wait_event "mark running"
run_as_written "$load_command" inject.txt || fail "'$load_command' failed: $(cat inject.txt)"
[[ "$(cat inject.txt)" == "loaded $windows_game_dir\\$name\\dava.dll at 0x"???????? ]] ||
  fail "'$load_command' did not load the bot's dava.dll: $(cat inject.txt)"
wait_event hooked
console_text | grep -qxF "Dava $version, for Geometry Dash $game_build" ||
  fail "the console does not show 'Dava $version, for Geometry Dash $game_build': $(console_text | head -n 3)"
show_overlay
select_mode "$radio_record_x" "$radio_y_no_replay"
signal go-record
wait_event finish 90
replay="replays/short run.qfr"
saved() { [ -f "$replay" ] && console_text | grep -q '^saved replays\\short run\.qfr: '; }
eventually saved || fail "the recorded level was not saved as $replay"
run_as_written "$unload_command" unload.txt || fail "'$unload_command' failed: $(cat unload.txt)"
[ "$(cat unload.txt)" = "unload requested" ] || fail "'$unload_command' printed: $(cat unload.txt)"
wait_event "module absent unhooked" 20
finish_game
inputs=$((($(stat -c %s "$replay") - 8) / 6))
console_text | grep -qxF "saved replays\\short run.qfr: $inputs inputs" ||
  fail "the console does not say where the recording went: $(console_text | tail -n 3)"

# The replays the README's examples name: the recording under the example's name, and a 240 fps
# run of a two-player level with the press at 9120 that its worked example mends; in the bot's
# folder the placeholders of the edits (IN.qfr at 60 fps, so that a retime to 240 changes it), the
# run recorded again and a clickpack.
cp "$replay" "replays/my run.qfr"
python3 - "$work/replays" "$bot" <<'PYTHON'
import os, struct, sys, wave
replays, bot = sys.argv[1:]
def write(path, fps, inputs):  # inputs: (frame, pressed, player)
    with open(path, "wb") as out:
        out.write(struct.pack("<ff", 1.0 / fps, 1.0))
        for frame, pressed, player in inputs:
            out.write(struct.pack("<i", frame) + (b"1" if pressed else b"0") + (b"1" if player == 1 else b"0"))
one = [(100, 1, 1), (130, 0, 1), (9400, 1, 1), (9430, 0, 1), (9600, 1, 1), (9620, 0, 1)]
two = [(5000, 1, 2), (5030, 0, 2), (9120, 1, 2), (9150, 0, 2), (9700, 1, 2), (9720, 0, 2)]
level = sorted(one + two)
write(f"{replays}/MyLevel.qfr", 240, level)
write(f"{replays}/MyLevel p1.qfr", 240, one)
write(f"{replays}/MyLevel p2.qfr", 240, two)
for name in ("ONE", "TWO", "OLD", "NEW"):
    write(f"{bot}/{name}.qfr", 240, level)
write(f"{bot}/retry.qfr", 240, level + [(9800, 1, 1), (9810, 0, 1)])
write(f"{bot}/IN.qfr", 60, sorted((frame // 4, pressed, player) for frame, pressed, player in level))
for kind in ("clicks", "releases"):
    os.makedirs(f"{bot}/MY-CLICKPACK/player1/{kind}")
    with wave.open(f"{bot}/MY-CLICKPACK/player1/{kind}/1.wav", "wb") as sound:
        sound.setnchannels(1)
        sound.setsampwidth(2)
        sound.setframerate(48000)
        sound.writeframes(b"".join(struct.pack("<h", 12000 if i % 20 < 10 else -12000) for i in range(480)))
PYTHON

# The tool's commands in the README's order. Between the two steps of the worked example the
# player edits a line of the text, as the README says.
ran=0
for command in "${tool_commands[@]}"; do
  if [ "$command" = "dava-replay.exe from-text step1.txt step2.qfr" ]; then
    said 'In step1.txt the line "9118 press 2" becomes "9115 press 2"'
    grep -qx '9118 press 2' "$bot/step1.txt" || fail "step1.txt has no line '9118 press 2': $(grep press "$bot/step1.txt")"
    sed -i 's/^9118 press 2$/9115 press 2/' "$bot/step1.txt"
  fi
  ran=$((ran + 1))
  run_as_written "$command" "tool-$ran.txt" || fail "'$command', run in the bot's folder, failed: $(cat "tool-$ran.txt")"
  ! grep -q 'dava-replay: error' "tool-$ran.txt" || fail "'$command' said: $(cat "tool-$ran.txt")"
  case $command in
    "dava-replay.exe --version") [ "$(cat "tool-$ran.txt")" = "dava-replay $version" ] ||
      fail "'$command' printed: $(cat "tool-$ran.txt")" ;;
    "dava-replay.exe info "*"my run.qfr\"") grep -qxF "inputs: $inputs" "tool-$ran.txt" ||
      fail "'$command' does not count the $inputs inputs recorded: $(cat "tool-$ran.txt")" ;;
  esac
done
# What the commands made, where the README says they go (both.qfr is BOTH.qfr again: Windows
# names are case-insensitive).
for made in my-run.gdr run.svg BOTH.qfr OUT.qfr IN.txt step1.qfr step2.qfr clicks.wav ../replays/"MyLevel mended.qfr"; do
  [ -s "$bot/$made" ] || fail "no $made after the README's commands"
done
[ "$(head -c 4 "$bot/clicks.wav")" = RIFF ] || fail "clicks.wav is no WAV file"
run_as_written 'dava-replay.exe dump "..\replays\MyLevel mended.qfr"' mended.txt || fail "no dump of the mended replay"
grep -qx '[0-9]*: frame 9115 press player 2' mended.txt && ! grep -q 'frame 9118 press' mended.txt ||
  fail "the mended replay does not have the edited press at 9115: $(cat mended.txt)"
echo "package: $name.zip ($(stat -c %s "$zip") bytes, sha256 $sha) is reproducible and works from the zip;" \
  "the $((ran + 2)) commands of its README work as written"
