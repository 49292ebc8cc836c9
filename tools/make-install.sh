#!/usr/bin/env bash
# Installs a build under PREFIX (make install), or nothing at all: every file
# is first laid out in a folder of its own, and the install goes ahead only
# when each one's place can be written. DESTDIR, when set, is put in front of
# every place, as cmake --install does.
#   tools/make-install.sh BUILD_FOLDER PREFIX
set -euo pipefail

build=${1:?usage: tools/make-install.sh BUILD_FOLDER PREFIX}
prefix=$(realpath -m -- "${2:?usage: tools/make-install.sh BUILD_FOLDER PREFIX}")

stage=$(mktemp -d "${TMPDIR:-/tmp}/tamberlyx-install.XXXXXX")
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >/dev/null

# The first place below which the install cannot write: a file that cannot be
# replaced, or the nearest folder there is of one to be made.
unwritable=""
while IFS= read -r -d '' staged; do
  place=${DESTDIR:-}${staged#"$stage"}
  if [ -e "$place" ] || [ -L "$place" ]; then
    [ -w "$place" ] && [ -w "$(dirname "$place")" ] || { unwritable=$place; break; }
  else
    folder=$(dirname "$place")
    while [ ! -e "$folder" ]; do folder=$(dirname "$folder"); done
    [ -d "$folder" ] && [ -w "$folder" ] && [ -x "$folder" ] || { unwritable=$folder; break; }
  fi
done < <(find "$stage" ! -type d -print0)

if [ -n "$unwritable" ]; then
  echo "make install: cannot write $unwritable, so nothing was installed under ${DESTDIR:-}$prefix." >&2
  echo "To install for yourself alone (in ~/.local/bin, on the PATH of most distributions):" >&2
  echo "    make install PREFIX=\$HOME/.local" >&2
  echo "or for every user of this machine: sudo make install" >&2
  exit 1
fi

cmake --install "$build" --prefix "$prefix"
program=$(cd "$stage" && find . -type f -name tamberlyx -perm -u+x | head -n 1)
program=${program#.}
if [ -n "${DESTDIR:-}" ]; then
  echo "Installed: $DESTDIR$program"
  exit 0
fi
echo "Installed: $program"
folder=$(dirname "$program")
case ":$PATH:" in
  *":$folder:"*) ;;
  *)
    if [ "$folder" = "${HOME:-}/.local/bin" ]; then
      echo "$folder is not on your PATH yet: on most distributions it is from your next login on."
    else
      echo "$folder is not on your PATH: add it there (in ~/.profile, say) to start tamberlyx by its name."
    fi ;;
esac
