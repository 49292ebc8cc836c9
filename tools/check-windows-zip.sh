#!/usr/bin/env bash
# Checks the Windows zip: the program, README.txt and LICENSE.txt in one folder,
# the texts with Windows line ends, and a program that imports only the kernel
# and the C runtime, which come with Windows (so it runs where nothing else was
# installed, and a start loads no more).
#   tools/check-windows-zip.sh ZIP OBJDUMP
set -euo pipefail
zip=$1
objdump=$2
. "$(dirname "$0")/zip-check-common.sh"
unpack_zip check-windows-zip "$zip" tamberlyx.exe README.txt LICENSE.txt
for text in README.txt LICENSE.txt; do
  lines=$(grep -c '' "$work/$name/$text")
  crlf=$(grep -c $'\r$' "$work/$name/$text" || true)
  [ "$lines" -eq "$crlf" ] || fail "$text has $((lines - crlf)) lines without CR LF"
done
version=${name#tamberlyx-}
version=${version%-windows-x64}
head -n 1 "$work/$name/README.txt" | grep -qx "Tamberlyx $version for Windows"$'\r' ||
  fail "README.txt does not name version $version"
! grep -n '@[A-Z_]*@' "$work/$name/README.txt" || fail "README.txt has a setting left unfilled"
grep -q 'Report problems at https\?://' "$work/$name/README.txt" || fail "README.txt gives no address for reports"
imports=$("$objdump" -p "$work/$name/tamberlyx.exe" | sed -n 's/^\tDLL Name: //p' | LC_ALL=C sort | tr '\n' ' ')
echo "imports: $imports"
# The registry, the folder dialog's COM, shell and windows, the Restart
# Manager and the random numbers are looked up by the runs that need them.
[ "$imports" = "KERNEL32.dll msvcrt.dll " ] || fail "the program imports more than KERNEL32.dll and msvcrt.dll: $imports"
echo "check-windows-zip: $name.zip is complete"
