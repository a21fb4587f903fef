#!/usr/bin/env bash
# scanners_agree.sh WINDOWS_BUILD NATIVE_BUILD
# The Windows scanner under Wine and the native scanner, each over its own
# build's install (registered as scripts/scan registers it) and its own
# build's sample folder, print the same tsv and exit with the same status,
# the members of the sample zip included; a Windows scanner built without
# libarchive does not open samples/invoice.zip (its record says so, with its
# own bits) and has no records of its members. The two sample generators
# write the same bytes.
# Exits 77 (skipped) when the native build has no install yet; where no
# pseudo-terminal can be opened, only the check on a terminal is skipped, and
# says so.
set -uo pipefail
win=$(cd "$1" && pwd)
native=$2
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$root/scripts/lib/scan_install.sh"
export LC_ALL=C.UTF-8
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ ! -x "$native/install/vorn-detect" ] || [ ! -x "$native/bin/vorn-samples" ]; then
    echo "skipped: no native build with an install in $native (build the native preset first)"
    exit 77
fi
native=$(cd "$native" && pwd)

scratch=/tmp/vorn-agree-$$-$RANDOM
mkdir -p "$scratch" && trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1

"$root/cmake/wine-run" "$win/bin/vorn-samples.exe" samples-windows || fail "Windows vorn-samples failed"
"$native/bin/vorn-samples" samples-native || fail "native vorn-samples failed"
diff -r samples-windows samples-native >&2 || fail "the two generators wrote different samples"

# as_windows_reads FORMAT: the native scanner's records (stdin) as the
# Windows scanner gives them: the same, or without libarchive the zip's own
# record unsupported, its members gone. Every other record must be the same.
zip=samples/invoice.zip
shut="containers are not opened by this Windows scanner, built without libarchive (scripts/windows-archive builds it)"
as_windows_reads() {
    if [ "${VORN_SCAN_CONTAINERS:-1}" = 1 ]; then
        cat
    elif [ "$1" = tsv ]; then
        awk -F'\t' -v zip="$zip" -v shut="$shut" '
            $2 == zip { print ($1 == "0" ? "-" : $1) "\t" zip "\tunsupported\t" shut; next }
            index($2, zip "\\:") == 1 { next }
            { print }'
    else
        sed -e "\|^{\"path\":\"$zip\",\"member\":|d" \
            -e "\|^{\"path\":\"$zip\",|s|,\"container\":{[^}]*}}\$|,\"status\":\"incomplete\",\"reason\":\"unsupported\",\"message\":\"$shut\"}|"
    fi
}

vorn_wine_env "$win"
vorn_wine_register_install "$win" "$win/install" || fail "cannot register the Windows install"
vorn_write_native_registry "$scratch/registry" "$(vorn_lowercase_path "$native/install")"

for selection in ext ep,bind all; do
    "$root/cmake/wine-run" "$win/install/vorn-detect.exe" --format tsv --select "$selection" \
        --separator / --label samples samples-windows >windows.tsv
    win_status=$?
    VORN_REGISTRY_ROOT=$scratch/registry "$native/install/vorn-detect" --format tsv \
        --select "$selection" --label samples samples-native >native.tsv
    native_status=$?
    [ -s windows.tsv ] || fail "no output from the Windows scanner (--select $selection)"
    grep -qF "$zip\\:docs/invoice.pdf.exe" native.tsv || fail "no member of the zip natively: $(cat native.tsv)"
    as_windows_reads tsv <native.tsv | diff windows.tsv - >&2 ||
        fail "the scanners disagree (--select $selection)"
    [ $win_status -eq $native_status ] ||
        fail "exit status $win_status on Windows, $native_status native (--select $selection)"
done
# The evidence of every finding, the names as shown included, alike.
"$root/cmake/wine-run" "$win/install/vorn-detect.exe" --format json --separator / --label samples \
    samples-windows >windows.json
VORN_REGISTRY_ROOT=$scratch/registry "$native/install/vorn-detect" --format json \
    --label samples samples-native >native.json
grep -q '"evidence":{"name":{"shown":"invoiceexe.pdf"' native.json ||
    fail "no name evidence for the reversed sample: $(cat native.json)"
as_windows_reads json <native.json | diff windows.json - >&2 || fail "the scanners' evidence disagrees"
# scripts/scan, with more operands than a Windows command line holds: one
# record each, the same on both targets.
mkdir many
for name in $(seq -w 1 40); do cp samples-native/bound.exe "many/$name.exe"; done
operands=()
for round in $(seq 1 50); do operands+=(many/*.exe); done
VORN_SCAN_NO_BUILD=1 VORN_SCAN_BUILD=$win "$root/scripts/scan" --format tsv --select ext,ep,bind \
    "${operands[@]}" >windows-scan.tsv 2>scan.err
win_status=$?
VORN_SCAN_NO_BUILD=1 VORN_SCAN_BUILD=$native "$root/scripts/scan" --native --format tsv --select ext,ep,bind \
    "${operands[@]}" >native-scan.tsv 2>>scan.err
native_status=$?
[ "$(grep -c $'^8\tmany/' windows-scan.tsv)" -eq 2000 ] ||
    fail "scripts/scan gave $(wc -l <windows-scan.tsv) records for 2000 operands: $(head -3 scan.err)"
diff windows-scan.tsv native-scan.tsv >&2 || fail "scripts/scan and scripts/scan --native disagree"
[ $win_status -eq 1 ] && [ $native_status -eq 1 ] ||
    fail "scripts/scan exited $win_status, --native $native_status: $(head -3 scan.err)"

# A list of the operands that cannot be written whole (a file size limit
# here, as a full disk would) stops scripts/scan: no scan of the part that was.
(
    trap '' XFSZ
    ulimit -f 1
    VORN_SCAN_NO_BUILD=1 VORN_SCAN_BUILD=$win "$root/scripts/scan" --format tsv --select ext,ep,bind \
        "${operands[@]}" >cut.tsv 2>cut.err
)
cut_status=$?
[ $cut_status -eq 3 ] && [ ! -s cut.tsv ] && grep -q "cannot write the list of paths" cut.err ||
    fail "scripts/scan with a list cut short exited $cut_status: $(head -3 cut.tsv) $(head -3 cut.err)"

# scripts/scan with a list and no PATH scans the list's names alone, read
# where it was started (not the bundled samples, not from the build tree).
printf 'many/01.exe\nmany/02.exe\n' >list.txt
for how in "" --native; do
    build=$win
    [ -n "$how" ] && build=$native
    # shellcheck disable=SC2086
    VORN_SCAN_NO_BUILD=1 VORN_SCAN_BUILD=$build "$root/scripts/scan" $how --format tsv \
        --select ext,ep,bind --files-from list.txt >list.tsv 2>scan.err
    status=$?
    [ "$(cat list.tsv)" = "8	many/01.exe
8	many/02.exe" ] || fail "scripts/scan $how --files-from: $(cat list.tsv) $(head -3 scan.err)"
    [ $status -eq 1 ] || fail "scripts/scan $how --files-from exited $status"
done

# A list that is no regular file (a process substitution, a FIFO; natively
# the scanner reads it itself, under Wine scripts/scan copies it first): the
# same records, and no wait for ever.
mkfifo list.fifo
for how in "" --native; do
    build=$win
    [ -n "$how" ] && build=$native
    # shellcheck disable=SC2086
    VORN_SCAN_NO_BUILD=1 VORN_SCAN_BUILD=$build timeout 60 "$root/scripts/scan" $how --format tsv \
        --select ext,ep,bind --files-from <(printf 'many/01.exe\nmany/02.exe\n') >list.tsv 2>scan.err
    [ "$(cat list.tsv)" = "8	many/01.exe
8	many/02.exe" ] || fail "scripts/scan $how --files-from <(...): $(cat list.tsv) $(head -3 scan.err)"
    printf 'many/03.exe\n' >list.fifo &
    # shellcheck disable=SC2086
    VORN_SCAN_NO_BUILD=1 VORN_SCAN_BUILD=$build timeout 60 "$root/scripts/scan" $how --format tsv \
        --select ext,ep,bind --files-from=list.fifo >list.tsv 2>scan.err
    wait
    [ "$(cat list.tsv)" = "8	many/03.exe" ] ||
        fail "scripts/scan $how --files-from=FIFO: $(cat list.tsv) $(head -3 scan.err)"
done

# On a terminal the output reads as it does piped: no console control codes
# from Wine (script(1) gives the scan a terminal). A machine that cannot open
# a pseudo-terminal (a container without /dev/pts) cannot give it one: that
# part alone is skipped, since the agreement above has been checked.
terminal_part="the terminal part of scan.windows_and_native_agree; the rest passed"
if ! command -v script >/dev/null; then
    echo "skipped ($terminal_part): script(1) is not installed"
elif ! script -qec true /dev/null >/dev/null 2>&1 </dev/null; then
    echo "skipped ($terminal_part): no pseudo-terminal can be opened here"
else
    VORN_SCAN_NO_BUILD=1 VORN_SCAN_BUILD=$win script -qec \
        "'$root/scripts/scan' --format tsv --select ext,ep,bind many/01.exe many/02.exe" terminal.out \
        >/dev/null 2>&1
    tr -d '\r' <terminal.out | grep -v '^Script ' >terminal.tsv
    grep -q $'\x1b' terminal.tsv && fail "control codes on a terminal: $(od -c terminal.tsv | head -5)"
    [ "$(cat terminal.tsv)" = "8	many/01.exe
8	many/02.exe" ] || fail "on a terminal: $(od -c terminal.tsv | head -8)"
fi

echo "ok: both scanners print"
cat native.tsv
