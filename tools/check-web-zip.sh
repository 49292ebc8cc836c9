#!/usr/bin/env bash
# Checks the web zip: the page, README.txt and LICENSE in one folder, the page
# the one built, and its policy one that allows no request.
#   tools/check-web-zip.sh ZIP PAGE
set -euo pipefail
zip=$1
page=$2
name=$(basename "$zip" .zip)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$zip" "$work" <<'PYTHON'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    z.extractall(sys.argv[2])
    print("\n".join(sorted(z.namelist())))
PYTHON
fail() { echo "check-web-zip: $*" >&2; exit 1; }
for file in tamberlyx.html README.txt LICENSE; do
  [ -s "$work/$name/$file" ] || fail "$name/$file is missing"
done
[ "$(find "$work" -type f | wc -l)" -eq 3 ] || fail "the zip holds more than the three files"
cmp -s "$work/$name/tamberlyx.html" "$page" || fail "the zip's page is not the one built"
policy=$(grep -o '<meta http-equiv="Content-Security-Policy" content="[^"]*"' "$page") ||
  fail "the page has no Content-Security-Policy"
case "$policy" in *"default-src 'none'"*) ;; *) fail "the policy does not start from nothing: $policy" ;; esac
for source in connect-src "'unsafe-inline'" "http:" "https:" "*"; do
  case "$policy" in *"$source"*) fail "the policy allows $source" ;; esac
done
! grep -q '<script src=\|<link rel="stylesheet"\|<img src="http' "$page" || fail "the page loads something from outside"
