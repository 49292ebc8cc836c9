#!/usr/bin/env bash
# Checks the Debian package built in a package build folder: its name, its
# fields, its contents, the version everywhere it is shown, and lintian.
#   tools/check-package.sh build-package
set -euo pipefail

build=${1:?usage: tools/check-package.sh PACKAGE_BUILD_FOLDER}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb="$build/tamberlyx_${version}_${arch}.deb"
failures=0

fail() {
  echo "package check: $*" >&2
  failures=$((failures + 1))
}

expect_equal() {  # what, expected, actual
  [ "$2" = "$3" ] || fail "$1 is '$3', expected '$2'"
}

[ -f "$deb" ] || { echo "package check: no $deb" >&2; exit 1; }
echo "== $deb"

field() { dpkg-deb -f "$deb" "$1"; }
expect_equal Package tamberlyx "$(field Package)"
expect_equal Version "$version" "$(field Version)"
expect_equal Architecture "$arch" "$(field Architecture)"
expect_equal Section games "$(field Section)"
expect_equal Priority optional "$(field Priority)"
for library in libc6 libncursesw6 libstdc++6; do
  [[ ", $(field Depends)" =~ ", $library (>= " ]] || fail "Depends lacks $library: '$(field Depends)'"
done
description_lines=$(field Description | wc -l)
[ "$description_lines" -ge 6 ] || fail "the description has $description_lines lines, no real extended part"

expected_files='-rwxr-xr-x root/root ./usr/games/tamberlyx
-rw-r--r-- root/root ./usr/share/applications/tamberlyx.desktop
-rw-r--r-- root/root ./usr/share/bash-completion/completions/tamberlyx
-rw-r--r-- root/root ./usr/share/doc/tamberlyx/README.md.gz
-rw-r--r-- root/root ./usr/share/doc/tamberlyx/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/tamberlyx/copyright
-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/tamberlyx.svg
-rw-r--r-- root/root ./usr/share/man/man6/tamberlyx.6.gz'
actual_files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $1, $2, $6}' | sort -k 3)
expect_equal "the list of files" "$expected_files" "$actual_files"

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
program="$unpacked/usr/games/tamberlyx"
[[ "$(file -b "$program")" =~ ,\ stripped ]] || fail "the program is not stripped: $(file -b "$program")"
expect_equal "the first line of --version" "tamberlyx $version" "$("$program" --version | head -n 1)"
# Every document --help and --version name is one the package holds.
for document in $("$program" --help; "$program" --version) ; do
  case $document in
    "tamberlyx(6);") path=share/man/man6/tamberlyx.6.gz ;;
    doc/*) path=share/${document%.} ;;
    *) continue ;;
  esac
  [ -f "$unpacked/usr/$path" ] || fail "--help or --version names $document, which the package lacks"
done
man_page=$(zcat "$unpacked/usr/share/man/man6/tamberlyx.6.gz")
[[ "$(head -n 1 <<<"$man_page")" =~ \"tamberlyx\ $version\" ]] || fail "the manual page's title line lacks tamberlyx $version"
if ! lint=$(mandoc -T lint -W warning <<<"$man_page" 2>&1); then
  fail "mandoc finds fault with the manual page: $lint"
fi
lint=$(groff -man -ww -z <<<"$man_page" 2>&1) || true
[ -z "$lint" ] || fail "groff finds fault with the manual page: $lint"
desktop_entry="$unpacked/usr/share/applications/tamberlyx.desktop"
# Hints (such as an entry in two main categories, as this one means to be) are no fault.
if ! lint=$(desktop-file-validate "$desktop_entry" 2>&1); then
  fail "desktop-file-validate finds fault with the menu entry: $lint"
fi
[[ "$(grep '^Exec=' "$desktop_entry")" == *' /usr/games/tamberlyx' ]] ||
  fail "the menu entry does not start /usr/games/tamberlyx: $(grep '^Exec=' "$desktop_entry")"
grep -qx 'Terminal=true' "$desktop_entry" || fail "the menu entry does not open a terminal"
grep -q '^<svg ' "$unpacked/usr/share/icons/hicolor/scalable/apps/tamberlyx.svg" || fail "the icon is not an SVG image"
expect_equal "the changelog's latest entry" "tamberlyx ($version) unstable; urgency=medium" \
  "$(zcat "$unpacked/usr/share/doc/tamberlyx/changelog.gz" | head -n 1)"
completion="$unpacked/usr/share/bash-completion/completions/tamberlyx"
# Run where no folder's name begins with s, since the screens take a folder too.
completed=$(cd "$unpacked/usr/share/doc" &&
  bash -c 'source "$1" && COMP_WORDS=(tamberlyx s) COMP_CWORD=1 && _tamberlyx && echo "${COMPREPLY[*]}"' _ "$completion")
expect_equal "the completion of 'tamberlyx s'" "show set" "$completed"
expect_equal "the completion's registration" "complete -F _tamberlyx tamberlyx" \
  "$(bash -c 'source "$1" && complete -p tamberlyx' _ "$completion")"
grep -q '^Copyright: 2026 the Tamberlyx developers$' "$unpacked/usr/share/doc/tamberlyx/copyright" ||
  fail "the copyright file does not credit the Tamberlyx developers"

echo "== lintian --pedantic"
# CI runs as root, which lintian remarks on each time.
if ! lintian --pedantic -I --fail-on error,warning --color never "$deb" \
  2> >(grep -v '^running with root privileges is not recommended!$' >&2); then
  fail "lintian reports errors or warnings"
fi

if [ $failures -ne 0 ]; then
  echo "package check: $failures failed" >&2
  exit 1
fi
echo "package check: passed"
