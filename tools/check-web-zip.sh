#!/usr/bin/env bash
# Checks the web zip: the page, README.txt and LICENSE in one folder, the page
# the one built, and its policy one that allows no request.
#   tools/check-web-zip.sh ZIP PAGE
set -euo pipefail
zip=$1
page=$2
. "$(dirname "$0")/zip-check-common.sh"
unpack_zip check-web-zip "$zip" tamberlyx.html README.txt LICENSE
cmp -s "$work/$name/tamberlyx.html" "$page" || fail "the zip's page is not the one built"
policy=$(grep -o '<meta http-equiv="Content-Security-Policy" content="[^"]*"' "$page") ||
  fail "the page has no Content-Security-Policy"
case "$policy" in *"default-src 'none'"*) ;; *) fail "the policy does not start from nothing: $policy" ;; esac
for source in connect-src "'unsafe-inline'" "http:" "https:" "*"; do
  case "$policy" in *"$source"*) fail "the policy allows $source" ;; esac
done
! grep -q '<script src=\|<link rel="stylesheet"\|<img src="http' "$page" || fail "the page loads something from outside"
