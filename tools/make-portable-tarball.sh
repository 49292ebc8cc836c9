#!/usr/bin/env bash
# Lays out one Linux tarball from a build of the self-contained program:
# what `cmake --install` puts in place (stripped), with the README, the
# licence and install.sh on top, in a folder named after the version and the
# machine, packed the same each build.
#   tools/make-portable-tarball.sh BUILD_FOLDER MACHINE OUT_FOLDER
set -euo pipefail

build=${1:?usage: tools/make-portable-tarball.sh BUILD_FOLDER MACHINE OUT_FOLDER}
machine=${2:?machine: x86_64 or arm64}
out=${3:?out folder}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=tamberlyx-$version-linux-$machine
stage=$build/stage

rm -rf "$stage"
mkdir -p "$stage/$name" "$out"
cmake --install "$build" --prefix "$stage/$name" --strip >/dev/null
cp "$source_dir/README.md" "$source_dir/LICENSE" "$stage/$name/"
install -m 755 "$source_dir/packaging/install.sh" "$stage/$name/install.sh"
# The common terminals' descriptions, which the program reads where the system
# has none for TERM: this system's compiled ones, WezTerm's made from ours.
descriptions=$stage/$name/share/tamberlyx/term-descriptions
for type in xterm xterm-256color screen screen-256color tmux tmux-256color linux vt100 vt220 rxvt-unicode \
  rxvt-unicode-256color xterm-kitty alacritty foot konsole vte-256color putty st-256color; do
  found=
  for folder in /etc/terminfo /lib/terminfo /usr/share/terminfo; do
    if [ -f "$folder/${type:0:1}/$type" ]; then found=$folder/${type:0:1}/$type; break; fi
  done
  [ -n "$found" ] || { echo "make-portable-tarball.sh: this system has no description of $type" >&2; exit 1; }
  install -D -m 644 "$found" "$descriptions/${type:0:1}/$type"
done
TERMINFO_DIRS=/lib/terminfo:/usr/share/terminfo tic -x -o "$descriptions" "$source_dir/packaging/terminfo/wezterm.src"
# The release date as every file's time, so that the tarball is the same each build.
release=$(sed -n 's/^ -- .*>  //p' "$source_dir/packaging/changelog" | head -n 1)
tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner --mode=u+rw,go+r,go-w \
  --mtime="$release" -cf - "$name" | gzip -9n >"$out/$name.tar.gz.new"
mv -f "$out/$name.tar.gz.new" "$out/$name.tar.gz"
echo "== $out/$name.tar.gz: $(stat -c %s "$out/$name.tar.gz") bytes"
