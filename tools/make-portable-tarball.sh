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
# The release date as every file's time, so that the tarball is the same each build.
release=$(sed -n 's/^ -- .*>  //p' "$source_dir/packaging/changelog" | head -n 1)
tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner --mode=u+rw,go+r,go-w \
  --mtime="$release" -cf - "$name" | gzip -9n >"$out/$name.tar.gz.new"
mv -f "$out/$name.tar.gz.new" "$out/$name.tar.gz"
echo "== $out/$name.tar.gz: $(stat -c %s "$out/$name.tar.gz") bytes"
