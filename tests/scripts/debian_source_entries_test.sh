#!/usr/bin/env bash
# scripts/debian-source-entries against made-up apt folders: which binary entries become deb-src
# entries, what they carry over, and the refusal when no source of the release is configured.
set -uo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passes=0

check() {  # name expected actual
  if [ "$2" == "$3" ]; then
    passes=$((passes + 1))
  else
    failures=$((failures + 1))
    printf 'FAILED: %s\n--- expected\n%s\n--- got\n%s\n' "$1" "$2" "$3"
  fi
}

# deb822 files: a Debian stanza with two suites and a comment, the security stanza, a third-party
# source of another suite, a disabled stanza, a source-only stanza and a combined one.
mkdir -p "$work/deb822/sources.list.d"
cat > "$work/deb822/sources.list.d/debian.sources" <<'SRC'
Types: deb
# a snapshot address, commented out
URIs: file:/srv/mirror/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: file:/srv/mirror/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
cat > "$work/deb822/sources.list.d/other.sources" <<'SRC'
Types: deb
URIs: file:/srv/vendor/apt
Suites: nodistro
Components: main

Types: deb
URIs: file:/srv/disabled/debian
Suites: bookworm
Components: main
Enabled: no

Types: deb-src
URIs: file:/srv/source-only/debian
Suites: bookworm
Components: main

Types: deb deb-src
URIs: file:/srv/both/debian
Suites: bookworm-backports trixie
Components: main
SRC
expected='Types: deb-src
URIs: file:/srv/mirror/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: file:/srv/mirror/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: file:/srv/both/debian
Suites: bookworm-backports
Components: main'
check "deb822 entries of the release become deb-src entries with the same URIs, suites and keyring" \
  "$expected" "$(DEBIAN_CODENAME=bookworm bash "$script" "$work/deb822")"

# The one-line form, with options in brackets, a comment and an entry of another release.
mkdir -p "$work/oneline/sources.list.d"
cat > "$work/oneline/sources.list" <<'SRC'
# the machine's sources
deb [arch=amd64 signed-by=/etc/apt/keyrings/debian.gpg] file:/srv/mirror/debian bookworm main non-free-firmware
deb file:/srv/mirror/debian bullseye main
deb-src file:/srv/mirror/debian bookworm main
deb file:/srv/mirror/debian-security bookworm-security main # security updates
SRC
expected='Types: deb-src
URIs: file:/srv/mirror/debian
Suites: bookworm
Components: main non-free-firmware
Signed-By: /etc/apt/keyrings/debian.gpg

Types: deb-src
URIs: file:/srv/mirror/debian-security
Suites: bookworm-security
Components: main'
check "one-line entries keep their keyring option and drop comments" \
  "$expected" "$(DEBIAN_CODENAME=bookworm bash "$script" "$work/oneline")"

# Nothing of the release: a refusal that says what is missing, and no entries.
mkdir -p "$work/none/sources.list.d"
head -n 16 "$work/deb822/sources.list.d/other.sources" > "$work/none/sources.list.d/other.sources"
output=$(DEBIAN_CODENAME=bookworm bash "$script" "$work/none" 2>"$work/err")
status=$?
check "no source of the release: exit status 1" "1" "$status"
check "no source of the release: nothing printed" "" "$output"
check "no source of the release: the reason names the release" "yes" \
  "$(grep -q "no Debian package source for 'bookworm'" "$work/err" && echo yes || echo no)"

echo "debian-source-entries: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
