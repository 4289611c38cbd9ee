#!/usr/bin/env bash
# Every command of the built dava-replay with paths whose folders and file names hold Japanese,
# Cyrillic, accented Latin and an emoji, as a player's folders do: given relative and from the
# root, the files are read and written under exactly those names, the names come out as UTF-8 on
# standard output and error (and in the plot's SVG, which must parse as XML), and on a terminal
# too. Natively the names are bytes all the way; under Wine they cross the wide API.
#   tool_names_test.sh PROGRAM [RUNNER]   (RUNNER: scripts/wine-run for dava-replay.exe)
set -euo pipefail
program=$(realpath "$1")
runner=${2:-}
base=$(mktemp -d)
trap 'rm -rf "$base"' EXIT
# The working folder's own name is outside every code page too.
work="$base/作業 Téléchargements"
mkdir -p "$work"
cd "$work"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

run() {  # arguments...: runs the program, stdout to out.txt and stderr to err.txt; prints the status
  local status=0
  $runner "$program" "$@" >out.txt 2>err.txt || status=$?
  tr -d '\r' <out.txt >out.lf && mv out.lf out.txt
  tr -d '\r' <err.txt >err.lf && mv err.lf err.txt
  echo "$status"
}

folder="ラン/Téléchargements/Кириллица 🎮"
name="ラン é Ж 🎮"
mkdir -p "$folder"
# A frame replay: 1/60 s, speed 1; player one presses at 10 and releases at 20.
printf '\x89\x88\x88\x3c\x00\x00\x80\x3f\x0a\x00\x00\x00\x31\x31\x14\x00\x00\x00\x30\x31' >"$folder/$name.qfr"
cp "$folder/$name.qfr" original.qfr

# Each command on the file by a relative path and by its path from the root.
for path in "$folder/$name.qfr" "$work/$folder/$name.qfr"; do
  [ "$(run info "$path")" = 0 ] || fail "info $path: $(cat err.txt)"
  grep -qxF "file: $path (20 bytes)" out.txt || fail "info did not name $path: $(head -n 2 out.txt)"
  [ ! -s err.txt ] || fail "info $path printed on standard error: $(cat err.txt)"

  [ "$(run dump "$path")" = 0 ] || fail "dump $path: $(cat err.txt)"
  [ "$(grep -c 'press\|release' out.txt)" -ge 2 ] || fail "dump $path: $(cat out.txt)"

  [ "$(run dump --json "$path")" = 0 ] || fail "dump --json $path: $(cat err.txt)"
  python3 -c 'import json, sys; sys.exit(json.load(open("out.txt", encoding="utf-8"))["file"] != sys.argv[1])' "$path" ||
    fail "dump --json did not name $path: $(head -c 200 out.txt)"
done

# convert: through every format and back, each file under the name it was given.
previous="$folder/$name.qfr"
for extension in gdr.json gdr gdr2; do
  target="$folder/$name.$extension"
  [ "$(run convert "$previous" "$target")" = 0 ] || fail "convert $previous $target: $(cat err.txt)"
  [ -s "$target" ] || fail "convert wrote no $target: $(ls "$folder")"
  previous=$target
done
[ "$(run convert "$previous" "$work/$folder/back $name.qfr")" = 0 ] || fail "convert back: $(cat err.txt)"
cmp -s "$folder/back $name.qfr" original.qfr || fail "the replay changed on its way through the formats"
leftover=$(find . -name '*.part' -o -name '*.tmp')
[ -z "$leftover" ] || fail "temporary files left: $leftover"

# plot: an SVG under the given name, valid XML in UTF-8, titled with the replay's name.
for output in "$folder/$name.svg" "$work/$folder/$name 2.svg"; do
  [ "$(run plot "$folder/$name.qfr" -o "$output")" = 0 ] || fail "plot -o $output: $(cat err.txt)"
  python3 - "$output" "$name" <<'PYTHON' || fail "the SVG $output is not valid or lacks the name: $(head -c 400 "$output")"
import sys
import xml.etree.ElementTree as tree
title = tree.parse(sys.argv[1]).getroot().find("{http://www.w3.org/2000/svg}text").text
sys.exit(not title.startswith(sys.argv[2] + " - "))
PYTHON
done

# clicks: the replay by such a path. The clickpack and the track keep plain names here: their
# files are opened by the click renderer's own file code.
mkdir -p pack/clicks
python3 - pack/clicks/a.wav <<'PYTHON'
import struct, sys, wave
with wave.open(sys.argv[1], "wb") as out:
    out.setnchannels(1); out.setsampwidth(2); out.setframerate(48000)
    out.writeframes(struct.pack("<480h", *([8000] * 480)))
PYTHON
[ "$(run clicks "$folder/$name.qfr" pack track.wav)" = 0 ] || fail "clicks: $(cat err.txt)"
grep -q '^dava-replay: track.wav: placed 1 click' out.txt || fail "clicks summary: $(cat out.txt)"
[ "$(head -c 4 track.wav)" = RIFF ] || fail "clicks wrote no WAV"

# The edits and the text form: each reads and writes the names it was given, the summary names
# the output, and the replay made from the text is the replay the text was made of.
# Player two presses at 12 and releases at 18.
printf '\x89\x88\x88\x3c\x00\x00\x80\x3f\x0c\x00\x00\x00\x31\x30\x12\x00\x00\x00\x30\x30' >"$folder/two.qfr"
other="$work/$folder/другой $name.gdr2"
[ "$(run convert "$folder/two.qfr" "$other")" = 0 ] || fail "convert to $other: $(cat err.txt)"
edits=(
  "merge|$folder/$name.qfr|$other|$folder/merge $name.gdr.json"
  "splice|$folder/$name.qfr|$other|$folder/splice $name.qfr|--at|15"
  "cut|$folder/$name.qfr|$folder/cut $name.gdr|--from|12|--to|14"
  "shift|$other|$work/$folder/shift $name.qfr|--by|3"
  "retime|$folder/$name.qfr|$folder/retime $name.gdr2|--fps|120"
)
for row in "${edits[@]}"; do
  IFS='|' read -r -a words <<<"$row"
  command=${words[0]}
  case $command in
    merge | splice) output=${words[3]} ;;
    *) output=${words[2]} ;;
  esac
  rm -f "$output"
  [ "$(run "${words[@]}")" = 0 ] || fail "$command: $(cat err.txt)"
  [ -s "$output" ] || fail "$command wrote no $output: $(ls "$folder")"
  grep -qF "dava-replay: $output: " out.txt || fail "$command summary did not name $output: $(cat out.txt)"
done
[ "$(run dump --text "$folder/$name.qfr" -o "$folder/$name.txt")" = 0 ] || fail "dump --text: $(cat err.txt)"
grep -qxF "name \"$name\"" "$folder/$name.txt" || fail "the text does not name the replay: $(head -n 12 "$folder/$name.txt")"
[ "$(run from-text "$folder/$name.txt" "$work/$folder/text $name.qfr")" = 0 ] || fail "from-text: $(cat err.txt)"
cmp -s "$folder/text $name.qfr" original.qfr || fail "the replay changed on its way through the text"

# Errors name the path exactly, in UTF-8, and leave nothing behind.
missing="$folder/нет $name.qfr"
absent_folder="$folder/ない/$name.gdr"
rows=(
  "info|$missing|$missing: "
  "dump|$folder|$folder: "
  "convert|$folder/$name.qfr|$absent_folder: "
  "plot|$missing|$missing: "
  "shift|$missing|$missing: "
  "merge|$folder/$name.qfr|$missing: "
  "from-text|$missing|$missing: "
)
for row in "${rows[@]}"; do
  IFS='|' read -r command path named <<<"$row"
  case $command in
    convert) status=$(run convert "$path" "$absent_folder") ;;
    plot) status=$(run plot "$path" -o "$folder/x.svg") ;;
    shift) status=$(run shift "$path" "$folder/x.qfr" --by 1) ;;
    merge) status=$(run merge "$path" "$missing" "$folder/x.qfr") ;;
    from-text) status=$(run from-text "$path" "$folder/x.qfr") ;;
    *) status=$(run "$command" "$path") ;;
  esac
  [ "$status" = 1 ] || fail "$command $path gave status $status: $(cat err.txt)"
  [ "$(wc -l <err.txt)" = 1 ] || fail "$command $path: not one error line: $(cat err.txt)"
  grep -qF "dava-replay: error: $named" err.txt || fail "$command $path: the error does not name '$named': $(cat err.txt)"
done
[ ! -e "$folder/x.svg" ] || fail "a failed plot left $folder/x.svg"
[ ! -e "$folder/x.qfr" ] || fail "a failed edit left $folder/x.qfr"

# On a terminal (script(1) gives the program one): the same error line, shown letter for letter.
# Wine's console shows a letter beyond 16 bits (the emoji) as two replacement characters
# whatever a program writes, so the path on the terminal has none.
on_terminal="ラン/Téléchargements/нет ラン é Ж.qfr"
script -qec "$runner '$program' info '$on_terminal'" /dev/null </dev/null >terminal.txt || true
# The console draws spaces as cursor moves, wraps lines and redraws a line from its start:
# compared without spaces and line ends.
shown=$(perl -pe 's/\e\[(\d*)C/" " x ($1 || 1)/ge' terminal.txt | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr -d '\r\n ')
expected="dava-replay: error: $on_terminal: "
[[ "$shown" == *"${expected// /}"* ]] || fail "the terminal showed: $shown"
echo "tool names: every command read and wrote, and named, paths in Japanese, Cyrillic, accented Latin and an emoji"
