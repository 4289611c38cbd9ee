#!/usr/bin/env bash
# The release as a player gets it:
#   1. scripts/package, run in two copies of the sources in different folders, each building its
#      own audio libraries, writes the same zip byte for byte, prints its SHA-256, and no binary
#      holds a path of the folders it was built in;
#   2. the zip holds the three binaries, each with the project version in its version
#      resource, and the README, licence and notices;
#   3. unzipped next to the stand-in game, in a fresh Wine prefix: the injector from the zip
#      loads dava.dll from the zip into the running game, the console shows the version, and
#      a level recorded through the overlay is saved in the replays folder;
#   4. dava-replay.exe from the zip prints the version and reads that replay.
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
rm -f dava.dll dava-inject.exe  # the game folder keeps only the game; the bot comes from the zip

[ -f "$zip" ] || fail "no $zip"
cmp "$zip" "$other_zip" || fail "two copies of one commit in different folders gave different zips"
sha=$(sha256sum "$zip" | cut -d ' ' -f 1)
grep -qxF "package: sha256 $sha" "$root/package-0.txt" || fail "scripts/package did not print the SHA-256 $sha"

unzip -q "$zip"
bot=$name
listed=$(cd "$bot" && find . -type f | LC_ALL=C sort | tr '\n' ' ')
expected="./LICENSE.txt ./README.txt ./THIRD-PARTY-NOTICES.txt ./dava-inject.exe ./dava-replay.exe ./dava.dll \
./licenses/LGPL-2.1.txt ./licenses/LGPL-2.txt ./licenses/cli11.txt ./licenses/flac.txt ./licenses/gcc-runtime.txt ./licenses/imgui.txt ./licenses/lame.txt \
./licenses/libogg.txt ./licenses/libsndfile.txt ./licenses/libsoxr.txt ./licenses/libvorbis.txt ./licenses/mingw-w64.txt \
./licenses/mpg123.txt ./licenses/nlohmann-json.txt ./licenses/opus.txt ./licenses/zlib.txt "
[ "$listed" = "$expected" ] || fail "the zip holds: $listed"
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

{
  printf 'mark running\nwait-hooked\nwait-file go-record\nenter short run\n'
  cat "$here/clear_level.txt"
  printf 'wait-finish\nframes 5\nleave\nquit\n'
} >record.txt
start_game record.txt
inject() { "$repo/scripts/wine-run" "$bot/dava-inject.exe" "$@" </dev/null; }
wait_event "mark running"
inject standin.exe "$bot/dava.dll" >inject.txt 2>&1 || fail "the injector failed: $(cat inject.txt)"
wait_event hooked
console_text | grep -qxF "Dava $version, for Geometry Dash $game_build" ||
  fail "the console does not show 'Dava $version, for Geometry Dash $game_build': $(console_text | head -n 3)"
show_overlay
select_mode "$radio_record_x" "$radio_y_no_replay"
signal go-record
wait_event finish 90
finish_game
replay="replays/short run.qfr"
[ -f "$replay" ] || fail "the recorded level was not saved as $replay"
inputs=$((($(stat -c %s "$replay") - 8) / 6))
console_text | grep -qxF "saved replays\\short run.qfr: $inputs inputs" ||
  fail "the console does not say where the recording went: $(console_text | tail -n 3)"

tool() { "$repo/scripts/wine-run" "$bot/dava-replay.exe" "$@" </dev/null 2>&1 | tr -d '\r'; }
shown=$(tool --version)
[ "$shown" = "dava-replay $version" ] || fail "dava-replay.exe --version printed '$shown'"
info=$(tool info "$replay") || fail "dava-replay.exe info failed: $info"
grep -qxF "inputs: $inputs" <<<"$info" || fail "dava-replay.exe info does not count $inputs inputs: $info"
echo "package: $name.zip ($(stat -c %s "$zip") bytes, sha256 $sha) is reproducible and works from the zip"
