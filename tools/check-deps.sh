#!/usr/bin/env bash
# Checks what the given purposes need (build, test, lint, bench, fuzz, package,
# portable, portable-test, windows, web, browser); installs the missing Debian
# packages with apt-get when run as root, else names them with the command that
# does. A package of another machine (NAME:arm64) first has dpkg take that
# machine's packages.
# The browser tests' node packages (tools/node, pinned by its package-lock.json)
# are installed the same way, with npm ci into tools/node/node_modules.
#   tools/check-deps.sh build test     check, install as root
#   tools/check-deps.sh --list all     print the package names only
set -u

# purpose  package  probe (cmd:NAME, a command on the PATH; file:GLOB, a file;
# @NATIVE@ in a file's name is this machine's multiarch folder, x86_64-linux-gnu
# say, so that another machine's package, with the same headers, does not count)
table='
build    g++                         cmd:g++
build    cmake                       cmd:cmake
build    ninja-build                 cmd:ninja
build    libncurses-dev              file:/usr/lib/@NATIVE@/libncursesw.a
test     tmux                        cmd:tmux
test     python3                     cmd:python3
test     libgtest-dev                file:/usr/lib/@NATIVE@/libgtest.a
test     ncurses-term                file:/usr/share/terminfo/x/xterm-8bit
test     libgmock-dev                file:/usr/lib/@NATIVE@/libgmock.a
test     strace                      cmd:strace
test     util-linux                  cmd:unshare
test     dosfstools                  cmd:mkfs.vfat
test     fusefat                     cmd:fusefat
test     exfatprogs                  cmd:mkfs.exfat
test     exfat-fuse                  cmd:mount.exfat-fuse
test     ntfs-3g                     cmd:ntfs-3g
test     fuse3                       cmd:fusermount3
lint     clang-format                cmd:clang-format-14
lint     clang-tidy                  cmd:clang-tidy-14
test     locales                     file:/usr/share/i18n/charmaps/ISO-8859-1.gz
test     dash                        cmd:dash
test     dosbox                      cmd:dosbox
test     nasm                        cmd:nasm
test     xvfb                        cmd:Xvfb
test     xdotool                     cmd:xdotool
test     zenity                      cmd:zenity
test     dbus-daemon                 cmd:dbus-run-session
test     xdg-desktop-portal          file:/usr/libexec/xdg-desktop-portal
test     xdg-desktop-portal-gtk      file:/usr/libexec/xdg-desktop-portal-gtk
bench    libbenchmark-dev            file:/usr/include/benchmark/benchmark.h
bench    valgrind                    cmd:valgrind
bench    strace                      cmd:strace
fuzz     clang                       cmd:clang++
fuzz     libclang-rt-14-dev          file:/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a
package  dpkg-dev                    cmd:dpkg-shlibdeps
package  file                        cmd:file
package  lintian                     cmd:lintian
package  mandoc                      cmd:mandoc
package  groff-base                  cmd:groff
package  desktop-file-utils          cmd:desktop-file-validate
portable g++-aarch64-linux-gnu        cmd:aarch64-linux-gnu-g++
portable libncurses-dev:arm64        file:/usr/lib/aarch64-linux-gnu/libncursesw.a
portable kitty-terminfo              file:/usr/share/terminfo/x/xterm-kitty
portable foot-terminfo               file:/usr/share/terminfo/f/foot
portable ncurses-term                file:/usr/share/terminfo/s/st-256color
portable-test qemu-user-static       cmd:qemu-aarch64-static
portable-test libgtest-dev:arm64     file:/usr/lib/aarch64-linux-gnu/libgtest.a
portable-test libstdc++6:arm64       file:/usr/lib/aarch64-linux-gnu/libstdc++.so.6
windows  g++-mingw-w64-x86-64-posix  cmd:x86_64-w64-mingw32-g++-posix
windows  mingw-w64                   file:/usr/x86_64-w64-mingw32/include/windows.h
windows  wine                        cmd:wine
windows  wine64                      file:/usr/lib/wine/wine64
windows  zip                         cmd:zip
windows  xvfb                        cmd:Xvfb
windows  xdotool                     cmd:xdotool
web      emscripten                  cmd:emcc
web      python3                     cmd:python3
browser  chromium                    cmd:chromium
browser  chromium-driver             cmd:chromedriver
browser  python3-selenium            file:/usr/lib/python3/dist-packages/selenium/__init__.py
browser  firefox-esr                 cmd:firefox-esr
browser  npm                         cmd:npm
browser  webkit2gtk-driver           cmd:WebKitWebDriver
browser  xvfb                        cmd:Xvfb
'
purposes='build test lint bench fuzz package portable portable-test windows web browser'

usage() {
  echo "usage: tools/check-deps.sh [--list] PURPOSE... (${purposes// /, } or all)" >&2
  exit 2
}

# Tools in sbin count when a user without it on the PATH runs the check.
PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin"

native=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo "$(uname -m)-linux-gnu")

present() {
  local probe=${1//@NATIVE@/$native}
  case "$probe" in
    cmd:*) command -v "${probe#cmd:}" >/dev/null 2>&1 ;;
    file:*) compgen -G "${probe#file:}" >/dev/null ;;
  esac
}

list_only=0
if [ "${1:-}" = "--list" ]; then
  list_only=1
  shift
fi
[ $# -gt 0 ] || usage
wanted=" "
for purpose in "$@"; do
  [ "$purpose" = all ] && purpose="$purposes"
  for one in $purpose; do
    case " $purposes " in *" $one "*) wanted+="$one " ;; *) usage ;; esac
  done
done

packages=()
missing=()
while read -r purpose package probe; do
  [ -n "$purpose" ] || continue
  case "$wanted" in *" $purpose "*) ;; *) continue ;; esac
  packages+=("$package")
  present "$probe" || missing+=("$package")
done <<<"$table"

if [ $list_only -eq 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

# The node packages the browser tests drive Firefox with, as the lock file pins them.
node_folder="$(cd "$(dirname "$0")" && pwd)/node"
node_packages_missing() {
  case "$wanted" in *" browser "*) ;; *) return 1 ;; esac
  # npm ci writes this last; an older one was laid by another lock file.
  local installed="$node_folder/node_modules/.package-lock.json"
  [ ! "$installed" -nt "$node_folder/package-lock.json" ]
}
install_node_packages() {
  node_packages_missing || return 0
  if [ "$EUID" -eq 0 ] && command -v npm >/dev/null 2>&1; then
    echo "Installing the browser tests' node packages into $node_folder/node_modules"
    npm ci --prefix "$node_folder" --no-audit --no-fund --loglevel=error >/dev/null && return 0
    echo "npm could not install the packages of $node_folder" >&2
    return 1
  fi
  echo "Missing for browser: the node packages of $node_folder" >&2
  echo "Install them with: npm ci --prefix $node_folder" >&2
  return 1
}

if [ ${#missing[@]} -eq 0 ]; then
  install_node_packages
  exit
fi
label="${wanted# }"
label="${label% }"
label="${label// /, }"
# The other machines whose packages are wanted (arm64 for NAME:arm64).
machines=()
for package in "${missing[@]}"; do
  case "$package" in *:*) machines+=("${package#*:}") ;; esac
done

# True when dpkg already takes packages of machine $1 (false where dpkg cannot say).
dpkg_takes() {
  local foreign
  foreign=$(dpkg --print-foreign-architectures 2>/dev/null) || return 1
  grep -qx "$1" <<<"$foreign"
}

if [ "$EUID" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
  echo "Installing what $label needs: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  for machine in "${machines[@]}"; do
    dpkg_takes "$machine" || dpkg --add-architecture "$machine"
  done
  if apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; then
    install_node_packages
    exit
  fi
  echo "apt-get could not install: ${missing[*]}" >&2
  exit 1
fi
echo "Missing for $label: ${missing[*]}" >&2
for machine in "${machines[@]}"; do
  dpkg_takes "$machine" ||
    echo "First let dpkg take $machine packages: sudo dpkg --add-architecture $machine && sudo apt-get update" >&2
done
echo "Install them with: sudo apt-get install ${missing[*]}" >&2
exit 1
