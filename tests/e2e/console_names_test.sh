#!/usr/bin/env bash
# The bot's console shows a name in any script letter for letter: a level named in Japanese,
# Cyrillic and accented Latin is recorded to its end, and its save fails (a folder stands where
# the file would go), so that the console line that says so names the replay. The line must show
# the name as it is, not each byte of its UTF-8 as a letter of the console's code page. (Wine's
# console shows a letter beyond 16 bits, such as an emoji, as two replacement characters
# whatever a program writes, so the name has none.)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" console_names "$@"

level="ラン Кириллица Téléchargé"
mkdir -p "replays/$level.qfr"
{
  printf 'wait-hooked\nwait-file go-record\nenter %s\n' "$level"
  cat "$here/clear_level.txt"
  printf 'wait-finish\nframes 5\nleave\nquit\n'
} > record.txt

start_game record.txt --load dava.dll
show_overlay
select_mode "$radio_record_x" "$radio_y_no_replay"
signal go-record
wait_event finish 60
finish_game

[ -d "replays/$level.qfr" ] || fail "the folder in the way of the save is gone"
# The terminal draws spaces as cursor moves and wraps at 80 columns: compared without either.
expected="Dava: the replay \"$level\" was not saved: "
console_text | tr -d ' \n' | grep -qF "${expected// /}" ||
  fail "the console did not name the replay as it is: $(console_text | tail -n 4)"
echo "console names: the failed save of \"$level\" was named on the console letter for letter"
