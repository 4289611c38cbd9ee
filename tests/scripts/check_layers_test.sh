#!/usr/bin/env bash
# scripts/check-layers on a small made-up tree (platform/ below core/ below overlay/): a tree that
# keeps the order passes, and each way of breaking it is reported, however the include or the
# link is written.
set -uo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passes=0

mkdir -p "$work/scripts" "$work/platform" "$work/core" "$work/overlay"
cp "$script" "$work/scripts/check-layers"
cd "$work" || exit 1
echo '#pragma once' > platform/os.h
echo '#pragma once' > overlay/ui.h
printf '#include "core/core.h"\n\n#include <vector>\n#include "platform/os.h"\n' > core/core.cpp
echo '#pragma once' > core/core.h
echo 'dava_library(dava_platform)' > platform/CMakeLists.txt
printf 'dava_library(dava_core)\ntarget_link_libraries(dava_core PUBLIC dava_platform)\n' > core/CMakeLists.txt
echo 'add_subdirectory(core)' > CMakeLists.txt
git init -q . && git add -A && git -c user.name=t -c user.email=t@t commit -qm tree

# name | change made to the tree | expected exit status | what the report must say
cases=(
  "a tree in order passes|true|0|every include goes down"
  "a quoted include of a layer above|sed -i '1a #include \"overlay/ui.h\"' core/core.cpp|1|core/ includes overlay/ui.h"
  "an angle-bracket include of a layer above|sed -i '1a #include <overlay/ui.h>' core/core.cpp|1|core/ includes overlay/ui.h"
  "a relative include|sed -i '1a #include \"../overlay/ui.h\"' core/core.cpp|1|relative include"
  "a link made in the top-level CMake file|echo 'target_link_libraries(dava_core PUBLIC dava_overlay)' >> CMakeLists.txt|1|dava_core links [ dava_overlay dava_platform ]"
  "a folder that includes what it does not link|sed -i 's/ dava_platform//' core/CMakeLists.txt|1|but its sources include [ dava_platform ]"
  "a folder in no layer|mkdir -p extra && echo x > extra/a.h && git add extra|1|folder extra/ is in no layer"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name change expected_status expected_text <<<"$row"
  git checkout -q . && git clean -qfd
  eval "$change"
  output=$(bash scripts/check-layers 2>&1)
  status=$?
  if [ "$status" -eq "$expected_status" ] && [[ "$output" == *"$expected_text"* ]]; then
    passes=$((passes + 1))
  else
    failures=$((failures + 1))
    printf 'FAILED: %s\n  expected status %s and "%s"\n  got status %s:\n%s\n' "$name" "$expected_status" \
      "$expected_text" "$status" "$output"
  fi
  git reset -q --hard
done

echo "check-layers: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
