# Sourced by the zip checks: unpacks ZIP into a folder that goes at exit and
# checks that it holds just the three FILES in one folder named after it.
#   unpack_zip CHECK ZIP FILE FILE FILE   (sets $work and $name; defines fail)
unpack_zip() {
  check=$1
  name=$(basename "$2" .zip)
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  python3 - "$2" "$work" <<'PYTHON'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    z.extractall(sys.argv[2])
    print("\n".join(sorted(z.namelist())))
PYTHON
  shift 2
  for file in "$@"; do
    [ -s "$work/$name/$file" ] || fail "$name/$file is missing"
  done
  [ "$(find "$work" -type f | wc -l)" -eq "$#" ] || fail "the zip holds more than the $# files"
}

fail() { echo "$check: $*" >&2; exit 1; }
