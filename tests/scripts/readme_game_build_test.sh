#!/usr/bin/env bash
# The developers' README names the game build that host/game_build.h states, and the player's
# README takes it from there (scripts/package fills in @GAME_BUILD@).
#   readme_game_build_test.sh REPO
set -euo pipefail
repo=$1
build=$(sed -n 's/^constexpr const char\* gameBuildName = "\(.*\)";.*/\1/p' "$repo/host/game_build.h")
[ -n "$build" ] || { echo "FAIL: no gameBuildName in host/game_build.h" >&2; exit 1; }
tr '\n' ' ' <"$repo/README.md" | grep -q "Geometry Dash $build" ||
  { echo "FAIL: README.md does not name Geometry Dash $build" >&2; exit 1; }
grep -q "@GAME_BUILD@" "$repo/package/README.txt" ||
  { echo "FAIL: package/README.txt does not take the game build from host/game_build.h" >&2; exit 1; }
if grep -rn --include=README.txt -E "Geometry Dash 2\.[0-9]+" "$repo/package"; then
  echo "FAIL: package/README.txt writes a game build itself instead of @GAME_BUILD@" >&2
  exit 1
fi
echo "readme_game_build: both READMEs name Geometry Dash $build"
