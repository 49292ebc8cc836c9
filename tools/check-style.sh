#!/usr/bin/env bash
# Checks that the C++ files (src/, tests/, bench/, fuzz/, tools/) are laid out
# as clang-format 14 writes them with .clang-format, and names those that are
# not, each with the first lines of the change; with --fix, rewrites them.
#   tools/check-style.sh          check (make test)
#   tools/check-style.sh --fix    rewrite every file in place (make format)
# Until the whole tree has been formatted once, tools/format-checked.txt lists
# the files that are checked (those that were already as clang-format writes
# them) and tools/format-pending.txt those that --fix will change; --fix
# removes both lists, and from then on every file is checked.
set -euo pipefail
cd "$(dirname "$0")/.."

checked_list=tools/format-checked.txt
pending_list=tools/format-pending.txt

fix=0
case "${1:-}" in
  --fix) fix=1 ;;
  "") ;;
  *) echo "usage: tools/check-style.sh [--fix]" >&2; exit 2 ;;
esac

# Another version of clang-format lays some lines out differently.
format=""
for candidate in clang-format-14 clang-format; do
  if command -v "$candidate" >/dev/null && "$candidate" --version | grep -q 'version 14\.'; then
    format=$candidate
    break
  fi
done
if [ -z "$format" ]; then
  echo "check-style: needs clang-format 14 (tools/check-deps.sh lint installs it)" >&2
  exit 1
fi

# The C++ files of the tree: tracked ones and new ones not yet added.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- \
    'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
    'fuzz/*.cpp' 'fuzz/*.h' 'tools/*.cpp' 'tools/*.h' | sort -u)
else
  mapfile -t files < <(find src tests bench fuzz tools -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
fi
existing=()
for file in "${files[@]}"; do
  [ -f "$file" ] && existing+=("$file")
done
files=("${existing[@]}")

if [ $fix -eq 1 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 16 -P "$(nproc 2>/dev/null || echo 2)" "$format" -i --style=file
  rm -f "$checked_list" "$pending_list"
  echo "check-style: formatted ${#files[@]} files"
  exit 0
fi

waiting=""
if [ -f "$checked_list" ]; then
  waiting=" ($((${#files[@]} - $(grep -c -v '^#' "$checked_list"))) more once make format has laid out the whole tree)"
  declare -A listed=()
  while read -r file; do
    [ -n "$file" ] && listed[$file]=1
  done <"$checked_list"
  only=()
  for file in "${files[@]}"; do
    [ -n "${listed[$file]:-}" ] && only+=("$file")
  done
  files=("${only[@]}")
fi

# One line per file that differs from what clang-format writes.
differing=$(printf '%s\0' "${files[@]}" | xargs -0 -n 8 -P "$(nproc 2>/dev/null || echo 2)" sh -c '
  format=$1; shift
  for file; do "$format" --style=file "$file" | cmp -s - "$file" || echo "$file"; done' sh "$format" | sort)

if [ -z "$differing" ]; then
  echo "== layout: ${#files[@]} C++ files as clang-format writes them$waiting"
  exit 0
fi
echo "Not laid out as clang-format writes them (make format rewrites them):" >&2
while read -r file; do
  echo "  $file" >&2
  "$format" --style=file "$file" | diff -u --label "$file" --label "$file (formatted)" "$file" - | sed -n '3,14p' | sed 's/^/    /' >&2
done <<<"$differing"
exit 1
