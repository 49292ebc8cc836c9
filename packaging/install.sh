#!/bin/sh
# Installs Tamberlyx from the folder this script is in (an unpacked Linux
# tarball) under ~/.local, or under the prefix given; or removes what it
# installed there.
#   sh install.sh [--prefix DIR]                (or PREFIX=DIR sh install.sh)
#   sh install.sh --uninstall [--prefix DIR]
set -eu

here=$(cd "$(dirname "$0")" && pwd)

usage() {
  echo "usage: sh install.sh [--uninstall] [--prefix DIR]  (the prefix: \$PREFIX, else ~/.local)" >&2
  exit 2
}

action=install
prefix=${PREFIX:-}
while [ $# -gt 0 ]; do
  case $1 in
    --uninstall) action=uninstall ;;
    --prefix) [ $# -ge 2 ] || usage; prefix=$2; shift ;;
    --prefix=*) prefix=${1#--prefix=} ;;
    -h | --help) echo "usage: sh install.sh [--uninstall] [--prefix DIR]  (the prefix: \$PREFIX, else ~/.local)"; exit 0 ;;
    *) usage ;;
  esac
  shift
done
if [ -z "$prefix" ]; then
  # The copy kept in an installed tree removes that tree.
  if [ -f "$here/install-manifest" ]; then
    prefix=$(cd "$here/../.." && pwd)
  else
    [ -n "${HOME:-}" ] || { echo "install.sh: HOME is not set; give a prefix with --prefix DIR." >&2; exit 2; }
    prefix=$HOME/.local
  fi
fi
case $prefix in
  /*) ;;
  *) prefix=$(pwd)/$prefix ;;
esac
prefix=${prefix%/}
manifest=$prefix/share/tamberlyx/install-manifest

record=$(mktemp)
trap 'rm -f "$record" "$record.files" "$record.folders"' EXIT

# A folder under the prefix, made with its parents; each one made is
# recorded, so that --uninstall removes it again.
make_folder() {
  [ -d "$prefix/$1" ] && return 0
  make_folder "$(dirname "$1")"
  mkdir "$prefix/$1"
  echo "d $1" >>"$record"
}

# Copies one file into place under a name of its own first, so that a
# program running from the old copy is never written over.
put_file() {  # source, path under the prefix, mode
  make_folder "$(dirname "$2")"
  cp "$1" "$prefix/$2.new$$"
  chmod "$3" "$prefix/$2.new$$"
  mv -f "$prefix/$2.new$$" "$prefix/$2"
  echo "f $2" >>"$record"
  echo "  $prefix/$2"
}

# The text as one argument of a menu entry's Exec line, in the file's
# string escaping: % doubled; in double quotes, with " ` $ and \ escaped,
# unless it is all plain characters; then every backslash doubled.
exec_argument() {
  word=$(printf '%s' "$1" | sed 's/%/%%/g')
  case $word in
    *[!A-Za-z0-9/._+,=@:%-]*) word=\"$(printf '%s' "$word" | sed 's/[\\"`$]/\\&/g')\" ;;
  esac
  printf '%s' "$word" | sed 's/\\/\\\\/g'
}

# Copies the menu entry into place with the program's path in its Exec line,
# so that it starts from a menu whose PATH lacks the program's folder.
put_menu_entry() {  # source, path under the prefix
  make_folder "$(dirname "$2")"
  PROGRAM=$(exec_argument "$prefix/bin/tamberlyx") awk '
    { at = index($0, "@TAMBERLYX_PROGRAM@")
      if (at) $0 = substr($0, 1, at - 1) ENVIRON["PROGRAM"] substr($0, at + 19)
      print }' "$1" >"$prefix/$2.new$$"
  chmod 644 "$prefix/$2.new$$"
  mv -f "$prefix/$2.new$$" "$prefix/$2"
  echo "f $2" >>"$record"
  echo "  $prefix/$2"
}

# True when the folder is one of the PATH's.
on_path() {
  case ":${PATH:-}:" in
    *":$1:"* | *":$1/:"*) return 0 ;;
  esac
  return 1
}

# The login profile that a login shell reads first (bash reads its own
# before ~/.profile), when it adds the folder $1 to the PATH once that
# folder exists, as Debian's and Ubuntu's default ~/.profile does for
# ~/.local/bin; nothing otherwise.
profile_adding() {
  case $1 in
    "$HOME/.local/bin") ;;
    *) return 1 ;;
  esac
  for profile in "$HOME/.bash_profile" "$HOME/.bash_login" "$HOME/.profile"; do
    [ -f "$profile" ] || continue
    if grep -Eq '(\$HOME|\$\{HOME\}|~)/\.local/bin' "$profile"; then
      echo "$profile"
      return 0
    fi
    # bash reads only the first of them.
    case $profile in */.profile) ;; *) [ "${SHELL##*/}" = bash ] && return 1 ;; esac
  done
  return 1
}

# The text as a double-quoted shell word.
quoted() {
  printf '"%s"' "$(printf '%s' "$1" | sed 's/[\\"$`]/\\&/g')"
}

install_all() {
  [ -x "$here/bin/tamberlyx" ] || { echo "install.sh: no bin/tamberlyx beside this script." >&2; exit 1; }
  # The prefix and those of its parents that are missing are made too (~/.local
  # in a new home), and recorded by their full names.
  missing=$prefix
  while [ ! -d "$missing" ]; do
    echo "p $missing" >>"$record"
    missing=$(dirname "$missing")
  done
  if ! mkdir -p "$prefix" || [ ! -w "$prefix" ]; then
    echo "install.sh: cannot write to $prefix." >&2
    exit 1
  fi
  # Installed over an earlier install: the folders that one made stay on record.
  if [ -f "$manifest" ]; then grep '^[dp] ' "$manifest" >>"$record" || :; fi
  echo "Installed Tamberlyx under $prefix:"
  (cd "$here" && find bin share -type f | LC_ALL=C sort) >"$record.files"
  while IFS= read -r path; do
    case $path in
      bin/*) put_file "$here/$path" "$path" 755 ;;
      share/applications/*.desktop) put_menu_entry "$here/$path" "$path" ;;
      *) put_file "$here/$path" "$path" 644 ;;
    esac
  done <"$record.files"
  rm -f "$record.files"
  put_file "$here/install.sh" share/tamberlyx/install.sh 644
  cp "$record" "$manifest.new$$"
  mv -f "$manifest.new$$" "$manifest"
  if on_path "$prefix/bin"; then
    echo "$prefix/bin is on your PATH: start it with tamberlyx GAMEDIR."
  elif profile=$(profile_adding "$prefix/bin"); then
    echo "$prefix/bin is not on your PATH yet, but $profile adds it now that it exists:"
    echo "log out and in again, then start it with tamberlyx GAMEDIR."
  else
    echo "$prefix/bin is not on your PATH. Add this line to ~/.profile (or your shell's"
    echo "start-up file), and log in again or run it in this shell:"
    echo "  export PATH=$(quoted "$prefix/bin"):\"\$PATH\""
  fi
  echo "To remove it, run:"
  echo "  sh $(quoted "$prefix/share/tamberlyx/install.sh") --uninstall"
}

uninstall_all() {
  [ -f "$manifest" ] || { echo "install.sh: Tamberlyx is not installed under $prefix (no $manifest)." >&2; exit 1; }
  cp "$manifest" "$record"
  echo "Removed Tamberlyx from $prefix:"
  grep '^f ' "$record" | while IFS= read -r line; do
    path=${line#f }
    if [ -f "$prefix/$path" ] || [ -L "$prefix/$path" ]; then
      rm -f "$prefix/$path"
      echo "  $prefix/$path"
    fi
  done
  rm -f "$manifest"
  # The folders the install made, deepest first, where nothing else is in them now.
  while IFS= read -r line; do
    case $line in
      "d "*) echo "$prefix/${line#d }" ;;
      "p "*) echo "${line#p }" ;;
    esac
  done <"$record" >"$record.folders"
  awk '{ print gsub("/", "/"), $0 }' "$record.folders" | sort -rn | cut -d' ' -f2- |
    while IFS= read -r folder; do
      if rmdir "$folder" 2>/dev/null; then echo "  $folder/"; fi
    done
  rm -f "$record.folders"
  # The user's own history of saves is theirs: it stays, and is named.
  state=${XDG_STATE_HOME:-$HOME/.local/state}/tamberlyx
  if [ -d "$state" ]; then
    echo "Kept the history of saves and the last game folder used, in $state."
    echo "To remove them too, run:"
    echo "  rm -r $(quoted "$state")"
  fi
}

case $action in
  install) install_all ;;
  uninstall) uninstall_all ;;
esac
