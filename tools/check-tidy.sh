#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) on the program's sources in src/
# for each platform, with that platform's compiler flags, and fails on any
# warning, naming each once:
#   posix    every source the POSIX build compiles (the core and the terminal host)
#   windows  src/platform/windows/ and main.cpp, as mingw-w64 compiles them
#   web      src/platform/web/ and main.cpp, as emscripten compiles them
# Each platform is configured (not built) in build-tidy/PLATFORM for its
# compile_commands.json; clang-tidy reads the mingw-w64 and emscripten flags
# through --target and the C++ headers of their own libraries.
#   tools/check-tidy.sh [PLATFORM...]    default: posix windows web
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${TIDY_BUILD:-build-tidy}
platforms=("$@")
[ ${#platforms[@]} -gt 0 ] || platforms=(posix windows web)

tidy=""
for candidate in clang-tidy-14 clang-tidy; do
  if command -v "$candidate" >/dev/null; then
    tidy=$candidate
    break
  fi
done
if [ -z "$tidy" ]; then
  echo "check-tidy: needs clang-tidy (tools/check-deps.sh lint installs it)" >&2
  exit 1
fi

# configure PLATFORM: lays out build-tidy/PLATFORM and its compile_commands.json;
# CMake's messages are shown only when it fails.
configure() {
  local dir=$out/$1
  local common=(-G Ninja -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DTAMBERLYX_TESTS=OFF)
  local run=(cmake "${common[@]}")
  case "$1" in
    posix) ;;
    windows) run+=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake) ;;
    web) run=(env NODE_PATH=/usr/share/nodejs emcmake "${run[@]}") ;;
    *) echo "check-tidy: no platform $1 (posix, windows, web)" >&2; exit 2 ;;
  esac
  mkdir -p "$out"
  if ! "${run[@]}" >"$out/$1.configure.log" 2>&1; then
    cat "$out/$1.configure.log" >&2
    echo "check-tidy: could not configure the $1 platform in $dir" >&2
    exit 1
  fi
}

# sources PLATFORM: the files of src/ that clang-tidy reads for PLATFORM.
sources() {
  python3 - "$out/$1/compile_commands.json" "$root/src/" "$1" <<'EOF'
import json, sys
commands, src, platform = sys.argv[1], sys.argv[2], sys.argv[3]
files = {entry["file"] for entry in json.load(open(commands)) if entry["file"].startswith(src)}
if platform != "posix":
    files = {f for f in files if f.startswith(src + "platform/" + platform + "/") or f == src + "main/main.cpp"}
print("\n".join(sorted(files)))
EOF
}

# extra_args PLATFORM: what clang needs beyond the compile command to read it
# as the platform's own compiler does.
extra_args() {
  case "$1" in
    windows)
      local compiler
      compiler=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))[0]["command"].split()[0])' \
        "$out/windows/compile_commands.json")
      echo "--extra-arg=--target=x86_64-w64-mingw32"
      # libstdc++ as the mingw-w64 g++ finds it; clang finds the C headers itself.
      "$compiler" -xc++ -E -v - </dev/null 2>&1 | sed -n 's|^ \(/.*/include/c++[^ ]*\)$|--extra-arg=-isystem\1|p'
      ;;
    web)
      # emcc's own flags: its target and sysroot; the -mllvm options are the code generator's.
      local flag skip=0
      for flag in $(em++ --cflags 2>/dev/null); do
        if [ $skip -eq 1 ]; then skip=0; continue; fi
        if [ "$flag" = -mllvm ]; then skip=1; continue; fi
        echo "--extra-arg=$flag"
      done
      ;;
  esac
}

log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT
started=$(date +%s)
status=0
for platform in "${platforms[@]}"; do
  configure "$platform"
  mapfile -t args < <(extra_args "$platform")
  mapfile -t files < <(sources "$platform")
  if [ ${#files[@]} -eq 0 ]; then
    echo "check-tidy: no sources of src/ in $out/$platform/compile_commands.json" >&2
    exit 1
  fi
  mkdir -p "$log/$platform"
  printf '%s\n' "${files[@]}" | xargs -P "$(nproc 2>/dev/null || echo 2)" -I{} bash -c '
    tidy=$1 file=$2 build=$3 root=$4 log=$5
    shift 5
    name=${file//\//_}
    "$tidy" -p "$build" --quiet --header-filter="^$root/src/" "$@" "$file" >"$log/$name.out" 2>"$log/$name.err" ||
      echo "$file" >>"$log/failed"
  ' bash "$tidy" {} "$out/$platform" "$root" "$log/$platform" "${args[@]}"
  if [ -s "$log/$platform/failed" ]; then
    status=1
    echo "== clang-tidy, $platform: warnings in $(wc -l <"$log/$platform/failed") files" >&2
    # Each warning once, with its notes: a header's warning comes from every file that includes it.
    cat "$log/$platform"/*.out | awk '
      /^\/.*: (warning|error): / { shown = !seen[$0]++ }
      shown' >&2
    grep -h -v -E '^[0-9]+ (warnings?|errors?)( and [0-9]+ errors?)? generated\.$|^Error while processing|^Suppressed|^Use -header-filter|^Use -system-headers' \
      "$log/$platform"/*.err >&2 || true
  fi
done
[ $status -eq 0 ] && echo "== clang-tidy on src/ (${platforms[*]}): no warnings, $(($(date +%s) - started)) s"
exit $status
