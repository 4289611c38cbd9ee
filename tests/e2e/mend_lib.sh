# Shared steps of the tests that mend a replay in the game (Take Over, a player live over the
# other's playback). Sourced after lib.sh.
#
# Inputs travel as lines "FRAME PRESSED PLAYERFLAG" (1/0 each): "267 1 1" is player one's press
# at frame 267, "270 0 0" player two's release at 270.

# The bot window's "Mend" section (a Replay exists), found once from a screenshot: its header
# below the Render header, then the Take Over button, the first-press check box and the row of
# the live player's radio buttons.
mend_header=(100 465)
take_over_button=(78 496)
first_press_check=(37 527)
live_radio_y=579; live_neither_x=37; live_one_x=129; live_two_x=242

# The clearing run's inputs.
clearing_inputs() {
  awk '/^frames / { frame += $2 }
       /^(press|release) / { print frame, ($1 == "press" ? 1 : 0), ($2 == "one" ? 1 : 0) }' "$here/clear_level.txt"
}

# Another run to the end: the clearing run's presses from frame FROM on (of player PLAYER, 1 or
# 0, when given) each one frame earlier and held a frame longer.
other_inputs() {
  clearing_inputs | awk -v from="$1" -v player="${2:-}" '
    player != "" && $3 != player { next }
    $2 == 1 { pressAt = $1 - 1; if (pressAt >= from) { print pressAt, 1, $3; kept = 1 } else kept = 0; next }
    kept { print }'
}

# The same after a respawn at a checkpoint made at frame BASE, where the game counts the
# attempt's frames from 0 again: waits of so many frames from there.
script_after() {
  awk -v last="$1" '{ printf "frames %d\n%s %s\n", $1 - last, ($2 ? "press" : "release"), ($3 ? "one" : "two"); last = $1 }'
}

# Play script lines that make inputs happen at their frames.
script_of() { awk '{ printf "wait-frame %d\n%s %s\n", $1, ($2 ? "press" : "release"), ($3 ? "one" : "two") }'; }

# Inputs sorted by frame, the earlier list's first at one frame: merge_inputs FIRST SECOND
merge_inputs() { sort -s -n -k1,1 "$1" "$2"; }

# A frame replay (1/60 s, speed 1) of the inputs on standard input: write_replay FILE
write_replay() {
  perl -ne 'BEGIN { binmode STDOUT; print pack("H*", "8988883c0000803f") }
            my ($f, $p, $o) = split; print pack("l<aa", $f, $p, $o)' > "$1"
}

# The inputs of a frame replay, as lines.
replay_inputs() {
  perl -e 'binmode STDIN; local $/; my $b = <STDIN>; substr($b, 0, 8) = "";
           while (length $b >= 6) { my ($f, $p, $o) = unpack("l<aa", substr($b, 0, 6, "")); print "$f $p $o\n" }' < "$1"
}

# The inputs of a list before frame K, then a release at K of each button they leave held
# (player one first): what a take over at K keeps of a playback.
kept_at() {
  awk -v k="$2" '$1 < k { print; held[$3] = $2 }
                 END { if (held[1]) print k, 0, 1; if (held[0]) print k, 0, 0 }' "$1"
}

# The frame of the take over the console announced.
take_over_frame() { console_text | sed -n 's/.*Take Over at frame \([0-9]*\).*/\1/p' | awk 'NR == 1'; }

# Imports NAME, chooses Playback, plays the level from its entry to its end and keeps the trace
# as TRACE: play_replay NAME TRACE
play_replay() {
  printf 'wait-hooked\nwait-file go-play\nenter short run\nwait-finish\nframes 5\nleave\nquit\n' > play.txt
  rm -f go-play
  start_game play.txt --load dava.dll
  show_overlay
  import_replay "$1"
  select_mode "$radio_playback_x" "$radio_y_replay"
  signal go-play
  wait_event finish 60
  finish_game
  mv trace.txt "$2"
}

# Starts the game on SCRIPT with "short run" imported and Playback chosen; the script waits for
# the file go before it enters the level. With OPEN set, the Mend section is opened first.
start_playback_of_short_run() {
  rm -f go
  start_game "$1" --load dava.dll
  show_overlay
  import_replay "short run"
  select_mode "$radio_playback_x" "$radio_y_replay"
  if [ -n "${2:-}" ]; then
    click "${mend_header[@]}"
  fi
}

# Clicks a check box or radio button of the Mend section until it shows as set (its centre no
# longer the frame's background once the pointer has left it): set_option X Y WHAT
set_option() {
  for _ in 1 2 3; do
    click "$1" "$2"
    xdotool mousemove "${neutral_spot[0]}" "${neutral_spot[1]}"
    sleep 0.3
    screenshot option.png
    [ "$(pixel option.png "$1" "$2")" != "$radio_inactive" ] && return 0
  done
  fail "$3: the click at $1,$2 had no effect"
}
