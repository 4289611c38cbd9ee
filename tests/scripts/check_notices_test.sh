#!/usr/bin/env bash
# scripts/check-notices on the win32 build as it stands and on a small made-up build: the notices
# that name what each binary holds pass, and each way in which they and the build disagree is
# reported with the binary and the library, however the library came in (an archive on the link
# line, a header-only library compiled in).
#
#   check_notices_test.sh REPOSITORY BUILD_FOLDER
set -uo pipefail
repo=$1
build=$2
check=$repo/scripts/check-notices
notices=$repo/package/THIRD-PARTY-NOTICES.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passes=0

# A build of two programs, each of which brings in one library of others: tiny-zlib.exe links
# zlib's archive, tiny-json.exe compiles in RapidJSON's headers from a folder of the build (as
# gdr/ does). The sources lie in the build folder, so the check counts them as the project's own.
tiny=$work/tiny
mkdir -p "$tiny/src" "$tiny/third_party"
cp -r /usr/include/rapidjson "$tiny/third_party/"
cat >"$tiny/src/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(tiny CXX)
add_executable(tiny-zlib zlib_user.cpp)
target_link_libraries(tiny-zlib PRIVATE /usr/i686-w64-mingw32/lib/libz.a)
add_executable(tiny-json json_user.cpp)
target_include_directories(tiny-json PRIVATE ${CMAKE_BINARY_DIR}/third_party)
foreach(binary tiny-zlib tiny-json)
  target_link_options(${binary} PRIVATE "-Wl,-Map=$<TARGET_FILE:${binary}>.map")
endforeach()
CMAKE
printf '#include <zlib.h>\nint main() { return zlibVersion()[0] == 0; }\n' >"$tiny/src/zlib_user.cpp"
printf '#include "rapidjson/document.h"\nint main() { rapidjson::Document d; d.Parse("[1]"); return d.HasParseError(); }\n' \
  >"$tiny/src/json_user.cpp"
if ! { cmake -G Ninja -S "$tiny/src" -B "$tiny" -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Release && ninja -C "$tiny"; } >"$work/tiny.log" 2>&1; then
  cat "$work/tiny.log"
  echo "FAILED: the made-up build did not build"
  exit 1
fi
# Another build's binary and link map inside the build folder (as the package test's copies lie
# in build/win32): not one of this build's binaries.
mkdir -p "$tiny/copy/build"
cp "$tiny/tiny-zlib.exe" "$tiny/copy/build/other.exe"
cp "$tiny/tiny-zlib.exe.map" "$tiny/copy/build/other.exe.map"
runtime='  The GCC runtime, in tiny-zlib.exe and tiny-json.exe
      licenses\gcc-runtime.txt

  The mingw-w64 runtime, in tiny-zlib.exe and tiny-json.exe
      licenses\mingw-w64.txt
'
printf '%s\n  zlib, in tiny-zlib.exe\n      licenses\\zlib.txt\n\n  RapidJSON, in tiny-json.exe\n      licenses\\rapidjson.txt\n' \
  "$runtime" >"$work/tiny-all.txt"
printf '%s\n  RapidJSON, in tiny-json.exe\n      licenses\\rapidjson.txt\n' "$runtime" >"$work/tiny-no-zlib.txt"
printf '%s\n  zlib, in tiny-zlib.exe\n      licenses\\zlib.txt\n' "$runtime" >"$work/tiny-no-rapidjson.txt"

# Edits of the project's notices, checked against the win32 build.
edited() {  # NAME SED-SCRIPT: a copy of the notices edited by the script (none if it changed nothing)
  sed "$2" "$notices" >"$work/$1.txt"
  if cmp -s "$notices" "$work/$1.txt"; then echo "$work/$1-unchanged.txt"; else echo "$work/$1.txt"; fi
}

# name | build | notices | expected exit status | what the report must say
cases=(
  "the project's notices pass on its build|$build|$notices|0|names what each of the 3 binaries holds"
  "the made-up build passes with both libraries named, another build's binary in it left alone|$tiny|$work/tiny-all.txt|0|names what each of the 2 binaries holds"
  "a linked archive that is not named|$tiny|$work/tiny-no-zlib.txt|1|tiny-zlib.exe holds code of libz-mingw-w64 (e.g. /usr/i686-w64-mingw32/lib/libz.a("
  "a header-only library compiled in and not named|$tiny|$work/tiny-no-rapidjson.txt|1|tiny-json.exe holds code of rapidjson (e.g. third_party/rapidjson/"
  "a library named for a binary that does not hold it|$build|$(edited imgui-in-tool 's/^  Dear ImGui 1.86 (the overlay), in dava.dll$/&, dava-replay.exe/')|1|names imgui (licenses\\imgui.txt) in dava-replay.exe, which holds none of its code"
  "a library named for one of the two binaries that hold it|$build|$(edited msgpack-tool-only 's/^\(  msgpack-cxx.*\), in dava.dll and dava-replay.exe$/\1, in dava-replay.exe/')|1|dava.dll holds code of msgpack-cxx"
  "the runtime's entry without one binary|$build|$(edited runtime-without-injector '/^  The GCC 12 runtime/s/ dava-inject.exe and/ and/')|1|dava-inject.exe holds code of gcc-mingw-w64"
  "a licence text that the release does not carry|$build|$(edited unknown-text 's/licenses\\zlib.txt/licenses\\zlib-1.txt/')|1|names licenses\\zlib-1.txt, which package/licences.txt lacks"
  "a binary that the release does not ship|$build|$(edited unshipped 's/^  CLI11 2.1.2 (the command line), in dava-replay.exe$/&, dava-cli.exe/')|1|names dava-cli.exe, which the release does not ship"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name folder notices_file expected_status expected_text <<<"$row"
  output=$(python3 "$check" "$folder" "$notices_file" 2>&1)
  status=$?
  if [ "$status" -eq "$expected_status" ] && [[ "$output" == *"$expected_text"* ]]; then
    passes=$((passes + 1))
  else
    failures=$((failures + 1))
    printf 'FAILED: %s\n  expected status %s and "%s"\n  got status %s:\n%s\n' "$name" "$expected_status" \
      "$expected_text" "$status" "$output"
  fi
done

echo "check-notices: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
