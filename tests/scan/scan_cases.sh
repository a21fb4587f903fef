#!/usr/bin/env bash
# scan_cases.sh CASE BIN_DIR [RUNNER]
# One case of vorn-detect's own behaviour (ctest runs each as a test). BIN_DIR
# is the build's bin folder (vorn-detect, the module beside it, vorn-samples,
# the test companions); RUNNER runs the target's programs (cmake/wine-run on
# the Windows target, nothing on the native one). Paths are given relative to
# a scratch folder, and names below folders are printed with "/" on both
# targets, so the expected output is the same.
set -uo pipefail
case_name=$1
bin=$(cd "$2" && pwd)
runner=${3:-}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$root/scripts/lib/scan_install.sh"
# Wine turns file names into UTF-16 with the locale's character set.
export LC_ALL=C.UTF-8

exe=""
[ -n "$runner" ] && exe=.exe
run() { if [ -n "$runner" ]; then "$runner" "$@"; else "$@"; fi; }
scanner() { run "$bin/vorn-detect$exe" "$@"; }
fail() { echo "FAIL ($case_name): $*" >&2; exit 1; }

# expect STATUS EXPECTED_STDOUT ARGS...: runs the scanner, compares status
# and stdout; stderr is left in $scratch/stderr.
expect() {
    local status=$1 expected=$2 actual code
    shift 2
    actual=$(scanner "$@" 2>"$scratch/stderr")
    code=$?
    [ "$code" -eq "$status" ] || fail "vorn-detect $* exited $code, not $status: $(cat "$scratch/stderr")"
    [ "$actual" = "$expected" ] || fail "vorn-detect $*:
--- expected
$expected
--- actual
$actual"
}
stderr_has() { grep -qF -- "$1" "$scratch/stderr" || fail "stderr lacks '$1': $(cat "$scratch/stderr")"; }

# No install is registered unless a case registers one: one left in the
# prefix by another test or by scripts/scan (whose install has the icon
# module) would change the samples' answers. The cases hold the registry lock.
if [ -n "$runner" ]; then
    (
        vorn_wine_env "$bin/.."
        for product in Brelmont Osgarth Dulvane; do
            wine reg delete "HKLM\\${VORN_APP_PATHS_KEY%\\*}\\$product.exe" /f >/dev/null 2>&1
        done
    )
fi

# Lower-case digits only: the module lower-cases the install folder it reads.
scratch=/tmp/vorn-scan-$$-$RANDOM
mkdir -p "$scratch" && trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
run "$bin/vorn-samples$exe" samples || fail "vorn-samples failed"

# The answers the sample table expects, as tsv rows below "samples", with
# the selection applied.
expected_samples() {
    local mask=$1 result name rest
    run "$bin/vorn-samples$exe" --list | while IFS=$'\t' read -r result name rest; do
        printf '%s\tsamples/%s\n' "$((result & mask))" "$name"
    done
}

case_samples_tsv() {
    expect 1 "$(expected_samples -1)" --format tsv --separator / samples
    expect 1 "$(expected_samples 8)" --format tsv --separator / --select bind samples
    expect 1 "$(expected_samples 12)" --format tsv --separator / --select 0xC samples
    expect 0 "$(expected_samples 0)" --format tsv --separator / --select 0 samples
}

case_exit_status() {
    expect 0 "result  found             path
     0  -                 samples/clean.exe
     0  -                 samples/notes.txt
2 files examined, 0 flagged (ext 0, icon 0, ep 0, bind 0)" samples/clean.exe samples/notes.txt
    expect 1 "8	samples/bound.exe" --format tsv samples/bound.exe
    mkdir empty
    expect 0 "0 files examined, 0 flagged (ext 0, icon 0, ep 0, bind 0)" empty
}

case_json() {
    expect 1 '{"path":"samples/bound.exe","result":8,"found":["bind"]}
{"path":"samples/clean.exe","result":0,"found":[]}
{"path":"samples/entry-in-second-section.exe","result":4,"found":["ep"]}' \
        --format json samples/bound.exe samples/clean.exe samples/entry-in-second-section.exe
}

# Each folder's entries in the byte order of their UTF-8 names, folders at
# their place among the files; operands in the order given; the same with
# any number of workers.
case_order() {
    local name
    mkdir -p tree/a/b
    for name in b.exe B.exe Z.exe a.exe a-b.exe ä.exe a/z.exe a/b/c.exe; do
        cp samples/bound.exe "tree/$name"
    done
    local expected="8	tree/B.exe
8	tree/Z.exe
8	tree/a/b/c.exe
8	tree/a/z.exe
8	tree/a-b.exe
8	tree/a.exe
8	tree/b.exe
8	tree/ä.exe
0	samples/clean.exe"
    expect 1 "$expected" --format tsv --separator / -j 1 tree samples/clean.exe
    expect 1 "$expected" --format tsv --separator / -j 3 tree samples/clean.exe
    # Many more files than workers: still in order.
    mkdir many
    for name in $(seq -w 1 60); do cp samples/entry-in-second-section.exe "many/$name.exe"; done
    [ "$(scanner --format tsv --separator / -j 7 many)" = "$(scanner --format tsv --separator / -j 1 many)" ] ||
        fail "-j 7 and -j 1 differ"
    # A label stands for the given path in front of the names found below it.
    expect 1 "8	shown/b/c.exe
8	shown/z.exe" --format tsv --separator / --label shown tree/a
}

# Links below a folder are not followed; a link given as PATH is.
case_symlinks() {
    mkdir -p tree/real
    cp samples/bound.exe tree/real/x.exe
    ln -s real tree/dirlink
    ln -s real/x.exe tree/filelink.exe
    expect 1 "8	tree/real/x.exe" --format tsv tree
    expect 1 "8	tree/filelink.exe" --format tsv tree/filelink.exe
}

case_usage_errors() {
    expect 2 "" ; stderr_has "no PATH given"
    expect 2 "" --format xml samples; stderr_has "--format takes text, tsv or json"
    expect 2 "" --select nope samples; stderr_has "--select takes"
    expect 2 "" --bogus samples; stderr_has "unknown option --bogus"
    expect 2 "" -j 0 samples; stderr_has "-j takes"
    expect 2 "" --format; stderr_has "--format needs a value"
    expect 2 "" samples nosuch; stderr_has "no such file or folder: nosuch"
    scanner --help >"$scratch/help" || fail "--help failed"
    grep -q '^usage: vorn-detect' "$scratch/help" || fail "--help prints no usage"
}

case_module_errors() {
    expect 2 "" --module nosuch-module.dll samples; stderr_has "cannot load the module nosuch-module.dll"
    expect 2 "" --module "$bin/test_icon_nofactory.dll" samples
    stderr_has "does not export CreateObject"
}

# --explain: the lines of each file under it, through the tap of the install's
# Vobrin.dll, whatever level its settings file writes to its log file.
# register_suite: registers the install copied to ./suite as the product's.
register_suite() {
    if [ -n "$runner" ]; then
        vorn_wine_env "$bin/.."
        # The copied scanner runs in the build tree's prefix, not one beside it.
        export VORN_WINEPREFIX=$WINEPREFIX
        vorn_wine_register_install "$bin/.." "$scratch/suite" || fail "cannot register the install"
    else
        vorn_write_native_registry "$scratch/registry" "$scratch/suite"
        export VORN_REGISTRY_ROOT=$scratch/registry
    fi
}

# The install as the build lays it out carries the icon module and its list:
# the sample dressed in the document icon is flagged, the other is not.
case_install_icon_module() {
    cp -r "$bin/../install" suite
    register_suite
    local out
    out=$(run "suite/vorn-detect$exe" --select icon --format tsv --separator / \
        samples/application-icon.exe samples/document-icon.exe)
    [ $? -eq 1 ] || fail "the icon run found nothing: $out"
    [ "$out" = "0	samples/application-icon.exe
2	samples/document-icon.exe" ] || fail "icon answers: $out"
}

case_explain() {
    cp -r "$bin/../install" suite
    # Without the icon module, its load failure is the level-5 line looked
    # for in the log file below.
    rm -f suite/Kelda/pim/VornDetectIcon.dll
    printf 'level=5\nfile=scan.log\n' >suite/Kelda/Vobrin.ini
    register_suite
    local out
    out=$(run "suite/vorn-detect$exe" --explain --format tsv -j 2 samples/bound.exe samples/clean.exe) ||
        [ $? -eq 1 ] || fail "--explain run failed"
    # Each file's rows, up to the next file's.
    local bound clean
    bound=$(sed -n '/^8\tsamples\/bound.exe$/,/^0\t/p' <<<"$out" | sed '$d')
    clean=$(sed -n '/^0\tsamples\/clean.exe$/,$p' <<<"$out")
    grep -qF "#	INFO	检测到PE捆绑行为！Path: samples" <<<"$bound" || fail "bound.exe's lines: $out"
    grep -qF "#	INFO	未检测到异常,file=samples" <<<"$clean" || fail "clean.exe's lines: $out"
    grep -qF "clean.exe" <<<"$bound" && fail "clean.exe's lines under bound.exe: $out"
    grep -qF "bound.exe" <<<"$(sed 1d <<<"$clean")" && fail "bound.exe's lines under clean.exe: $out"
    # The log file: level 5 and above only, in the line format.
    [ -s suite/Kelda/scan.log ] || fail "no log file"
    grep -qv ' ERROR VornDetectFacker: ' suite/Kelda/scan.log && fail "below level 5 in the log file"
    grep -Eq '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3} \[[0-9]+\] ERROR VornDetectFacker: 加载模块失败,file=' \
        suite/Kelda/scan.log || fail "log line format: $(head -1 suite/Kelda/scan.log)"
    return 0
}

"case_$case_name" && echo "ok: $case_name"
