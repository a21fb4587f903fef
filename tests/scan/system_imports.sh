#!/usr/bin/env bash
# system_imports.sh OBJDUMP FILE...: each Windows program or module imports
# system DLLs only (libarchive and its compression libraries are linked in,
# and the C++ runtime with them).
set -uo pipefail
objdump=$1
shift
allowed='^(KERNEL32|ADVAPI32|SHLWAPI|USER32|USP10|msvcrt)\.dll$'
status=0
for file in "$@"; do
    names=$("$objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p') || { echo "FAIL: cannot read $file"; exit 1; }
    [ -n "$names" ] || { echo "FAIL: $file: no imports read"; status=1; }
    while read -r name; do
        [[ $name =~ $allowed ]] || { echo "FAIL: $file imports $name"; status=1; }
    done <<<"$names"
    echo "$file: $(tr '\n' ' ' <<<"$names")"
done
exit $status
