#!/usr/bin/env bash
# scan_cases.sh CASE BIN_DIR [RUNNER]
# One case of vorn-detect's own behaviour (ctest runs each as a test). BIN_DIR
# is the build's bin folder (vorn-detect, the module beside it, vorn-samples,
# the test companions); RUNNER runs the target's programs (cmake/wine-run on
# the Windows target, nothing on the native one). Paths are given relative to
# a scratch folder, and names below folders are printed with "/" on both
# targets, so the expected output is the same. A case that cannot run here
# exits 77 (skipped).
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
windows() { [ -n "$runner" ]; }
# Whether this build's scanner opens containers: every native one, and a
# Windows one built with libarchive (ctest says which).
opens_containers() { [ "${VORN_SCAN_CONTAINERS:-1}" = 1 ]; }
run() { if windows; then "$runner" "$@"; else "$@"; fi; }
scanner() { run "$bin/vorn-detect$exe" "$@"; }
fail() { echo "FAIL ($case_name): $*" >&2; exit 1; }
skip() { echo "skipped ($case_name): $*"; exit 77; }

# err CODE TEXT: how a system error reads in a record: natively the C
# library's TEXT; on Windows "(error CODE)", the words before it being
# Wine's (see normalize).
err() { if windows; then echo "(error $1)"; else echo "$2"; fi; }
# normalize: leaves only "(error CODE)" of the Windows system's words.
normalize() { if windows; then sed -E 's/[^\t"(]*\(error ([0-9]+)\)/(error \1)/g'; else cat; fi; }

# expect STATUS EXPECTED_STDOUT ARGS...: runs the scanner, compares status
# and stdout; stderr is left in $scratch/stderr.
expect() {
    local status=$1 expected=$2 actual code
    shift 2
    actual=$(scanner "$@" 2>"$scratch/stderr" | normalize)
    code=${PIPESTATUS[0]}
    [ "$code" -eq "$status" ] || fail "vorn-detect $* exited $code, not $status: $(cat "$scratch/stderr")"
    [ "$actual" = "$expected" ] || fail "vorn-detect $*:
--- expected
$expected
--- actual
$actual"
}
# Waits up to 30 s for FILE to exist (-e) or to hold bytes (-s).
wait_for() {
    local waited=0
    while [ ! "$1" "$2" ] && [ $waited -lt 300 ]; do sleep 0.1; waited=$((waited + 1)); done
}
stderr_has() { grep -qF -- "$1" "$scratch/stderr" || fail "stderr lacks '$1': $(cat "$scratch/stderr")"; }

# No install is registered unless a case registers one: one left in the
# prefix by another test or by scripts/scan (whose install has the icon
# module) would change the samples' answers. The cases hold the registry lock.
if windows; then
    (
        vorn_wine_env "$bin/.."
        for product in Brelmont Osgarth Dulvane; do
            wine reg delete "HKLM\\${VORN_APP_PATHS_KEY%\\*}\\$product.exe" /f >/dev/null 2>&1
        done
    )
fi

# Lower-case digits only: the module lower-cases the install folder it reads.
scratch=/tmp/vorn-scan-$$-$RANDOM
mkdir -p "$scratch" && trap 'chmod -R u+rwx "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
run "$bin/vorn-samples$exe" samples || fail "vorn-samples failed"

# Without an install there is no icon module: the cases that need none leave
# the icon check out.
nicon=ext,ep,bind

# The answers the sample table expects, as tsv rows below "samples", with
# the selection applied. A Windows scanner built without libarchive does not
# open a container: its row says so (with its own bits, if any), and its
# members have none.
shut_words="containers are not opened by this Windows scanner, built without libarchive (scripts/windows-archive builds it)"
expected_samples() {
    local mask=$1 result name rest rows=()
    while IFS=$'\t' read -r result name rest; do
        result=$((result & mask))
        if [[ $name == *'\:'* ]]; then
            opens_containers && rows+=("$result	samples/$name")
            if ! opens_containers && [[ ${rows[-1]} != *"	unsupported	"* ]]; then
                local container=${rows[-1]}
                [ "${container%%	*}" = 0 ] && container="-	${container#*	}"
                rows[-1]="$container	unsupported	$shut_words"
            fi
            continue
        fi
        rows+=("$result	samples/$name")
    done < <(run "$bin/vorn-samples$exe" --list)
    printf '%s\n' "${rows[@]}"
}

# register_suite: registers the install copied to ./suite as the product's.
register_suite() {
    if windows; then
        vorn_wine_env "$bin/.."
        # The copied scanner runs in the build tree's prefix, not one beside it.
        export VORN_WINEPREFIX=$WINEPREFIX
        vorn_wine_register_install "$bin/.." "$scratch/suite" || fail "cannot register the install"
    else
        vorn_write_native_registry "$scratch/registry" "$scratch/suite" || fail "cannot register the install"
        export VORN_REGISTRY_ROOT=$scratch/registry
    fi
}

# suite_with_icon_module DLL: the build's install in ./suite, registered, with
# DLL as its icon module.
suite_with_icon_module() {
    cp -r "$bin/../install" suite || fail "cannot copy the install"
    # Without it the install's own icon module would answer, and a case
    # that expects nothing of it (changed, on Windows) would pass unseen.
    [ -z "${1:-}" ] || cp "$1" suite/Kelda/pim/VornDetectIcon.dll || fail "cannot install $1"
    register_suite
}

# unreadable_scanner ARGS...: runs the scanner unable to pass over file
# permissions, even as root.
unreadable_scanner() {
    local command=("$bin/vorn-detect$exe")
    windows && command=("$runner" "$bin/vorn-detect$exe")
    if [ "$(id -u)" -eq 0 ]; then
        setpriv --bounding-set -dac_override,-dac_read_search -- "${command[@]}" "$@"
    else
        "${command[@]}" "$@"
    fi
}

case_samples_tsv() {
    expect 1 "$(expected_samples 13)" --format tsv --separator / --select $nicon samples
    expect 1 "$(expected_samples 8)" --format tsv --separator / --select bind samples
    expect 1 "$(expected_samples 12)" --format tsv --separator / --select 0xC samples
}

# 0 nothing found and everything examined, 1 found (whatever else), 2 some
# file not examined, 3 nothing scanned.
case_exit_status() {
    expect 0 "result  found             path
     0  -                 samples/clean.exe
     0  -                 samples/notes.txt
2 files examined, 0 flagged (ext 0, icon 0, ep 0, bind 0, name 0)" --select $nicon samples/clean.exe samples/notes.txt
    expect 1 "8	samples/bound.exe" --format tsv --select $nicon samples/bound.exe
    mkdir empty
    expect 0 "0 files examined, 0 flagged (ext 0, icon 0, ep 0, bind 0, name 0)" --select $nicon empty
    expect 2 "0	samples/clean.exe
-	nosuch	not-found	$(err 2 'No such file or directory')" \
        --format tsv --select $nicon samples/clean.exe nosuch
    expect 1 "8	samples/bound.exe
-	nosuch	not-found	$(err 2 'No such file or directory')" \
        --format tsv --select $nicon samples/bound.exe nosuch
    # The icon check is selected (all is the default) but there is no icon
    # module: nothing is scanned.
    expect 3 "" samples/clean.exe
    stderr_has "the icon check cannot run: no icon module at"
    stderr_has "leave it out with --select ext,ep,bind"
}

case_json() {
    expect 1 '{"path":"samples/bound.exe","result":8,"found":["bind"],"evidence":{"bind":{"offset":1536,"machine":"0x14C","machine_name":"i386","kind":"exe","place":"after-sections","section":null}}}
{"path":"samples/clean.exe","result":0,"found":[]}
{"path":"samples/entry-in-second-section.exe","result":4,"found":["ep"],"evidence":{"ep":{"pe":true,"mz":true,"pe_signature":true,"entry_point":"0x2000","sections":2,"first_section":{"index":0,"name":".text","start":"0x1000","end":"0x2000"},"first_wraps":false,"holder":{"index":1,"name":".sec1","start":"0x2000","end":"0x2200"}}}}
{"path":"","result":null,"found":[],"status":"not-examined","reason":"not-found","message":"an empty name names no file"}' \
        --format json --select $nicon samples/bound.exe samples/clean.exe samples/entry-in-second-section.exe ""
}

# Each folder's entries in the byte order of their UTF-8 names, folders at
# their place among the files; operands in the order given; the same with
# any number of workers and in the scanner's own process.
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
    local how
    for how in "-j 1" "-j 3" "--in-process"; do
        # shellcheck disable=SC2086
        expect 1 "$expected" --format tsv --separator / --select $nicon $how tree samples/clean.exe
    done
    # Many more files than workers: still in order, as in the scanner's own
    # process.
    mkdir many
    local sixty=""
    for name in $(seq -w 1 60); do
        cp samples/entry-in-second-section.exe "many/$name.exe"
        sixty+="4	many/$name.exe"$'\n'
    done
    for how in "-j 7" "--in-process"; do
        # shellcheck disable=SC2086
        expect 1 "${sixty%$'\n'}" --format tsv --separator / --select $nicon $how many
    done
    # A label stands for the given path in front of the names found below it.
    expect 1 "8	shown/b/c.exe
8	shown/z.exe" --format tsv --separator / --select $nicon --label shown tree/a
}

# Links below a folder are never followed, on either target (under Wine a
# Unix link is a reparse point), and are counted; a link given as PATH is
# followed.
case_links() {
    mkdir -p tree/real
    cp samples/bound.exe tree/real/x.exe
    ln -s real tree/dirlink
    ln -s real/x.exe tree/filelink.exe
    ln -s ../.. tree/real/up
    if windows; then
        # Wine shows a link to a folder as a reparse point, but a link to a
        # file as the file itself (Windows marks both).
        expect 1 "8	tree/filelink.exe
8	tree/real/x.exe" --format tsv --separator / --select $nicon tree
    else
        expect 1 "8	tree/real/x.exe" --format tsv --separator / --select $nicon tree
        expect 1 "result  found             path
     8  bind              tree/real/x.exe
        bind: a second PE image (i386 executable) at offset 1536 (0x600), after the first image's last section
1 file examined, 1 flagged (ext 0, icon 0, ep 0, bind 1, name 0), 3 links not followed" \
            --separator / --select $nicon tree
    fi
    expect 1 "8	tree/filelink.exe" --format tsv --select $nicon tree/filelink.exe
    windows && return 0
    # A link that leads to itself.
    ln -s loop loop
    expect 2 "-	loop	link-loop	Too many levels of symbolic links" --format tsv --select $nicon loop
}

# Every way a file cannot be examined gives a record with its reason.
case_not_examined() {
    mkdir dir
    expect 2 "-		not-found	an empty name names no file" --format tsv --select $nicon ""
    expect 2 "result  found             path
     -  not examined      ''
0 files examined, 0 flagged (ext 0, icon 0, ep 0, bind 0, name 0), 1 not examined" --select $nicon ""
    stderr_has "vorn-detect: '': not examined: cannot open: not found (an empty name names no file)"
    # A file whose size says 0 although it holds bytes (as in /proc) was not
    # examined: the checks map the size the file states. A truly empty file
    # holds nothing to find.
    ln -s /proc/version sized-0
    : >empty.exe
    expect 2 "-	sized-0	not-regular	its size is 0, yet it holds bytes (as the files of /proc do)
0	empty.exe" --format tsv --select $nicon sized-0 empty.exe
    if windows; then
        # The module opens names of at most MAX_PATH - 1 characters.
        local deep=deep
        while [ ${#deep} -lt 300 ]; do deep=$deep/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa; done
        mkdir -p "$deep" && cp samples/clean.exe "$deep/x.exe"
        scanner --format tsv --separator / --select $nicon deep >out 2>"$scratch/stderr"
        [ $? -eq 2 ] || fail "a path too long: status"
        grep -q $'^-\tdeep/.*/x.exe\tpath-too-long\tthe module takes paths of at most 259 characters$' out ||
            fail "a path too long: $(cat out)"
        # Windows drops the dots and spaces that end a name: "a.exe." would
        # be read as "a.exe", and the folder "d." as "d".
        mkdir -p dots/d dots/d.
        cp samples/clean.exe dots/a.exe && cp samples/clean.exe dots/d/x.exe
        cp samples/bound.exe dots/a.exe. && cp samples/bound.exe "dots/b.exe " &&
            cp samples/bound.exe dots/d./y.exe
        expect 2 "0	dots/a.exe
-	dots/a.exe.	name	it ends with a dot or a space, which Windows drops from a name
-	dots/b.exe 	name	it ends with a dot or a space, which Windows drops from a name
0	dots/d/x.exe
-	dots/d.	name	it ends with a dot or a space, which Windows drops from a name" \
            --format tsv --separator / --select $nicon dots
        expect 2 "-	dots/a.exe.	name	a part of it ends with a dot or a space, which Windows drops from a name
-	dots/d./y.exe	name	a part of it ends with a dot or a space, which Windows drops from a name
-	dots/d.	name	a part of it ends with a dot or a space, which Windows drops from a name" \
            --format tsv --select $nicon dots/a.exe. dots/d./y.exe dots/d.
        # Unix paths, shown with their Unix names.
        expect 2 "-	$scratch/dots/a.exe.	name	a part of it ends with a dot or a space, which Windows drops from a name
0	dots/a.exe
-	dots/a.exe.	name	it ends with a dot or a space, which Windows drops from a name
-	dots/b.exe 	name	it ends with a dot or a space, which Windows drops from a name
0	dots/d/x.exe
-	dots/d.	name	it ends with a dot or a space, which Windows drops from a name" \
            --format tsv --select $nicon --unix-paths "$scratch/dots/a.exe." dots
        # Wine lists Unix names holding a backslash, which Windows reads as a
        # separator: "\back" would be read as "back", "x\y" as "x/y".
        mkdir -p slash/x
        cp samples/clean.exe slash/back && cp samples/clean.exe slash/x/y
        cp samples/bound.exe 'slash/\back' && cp samples/bound.exe 'slash/x\y'
        expect 2 '-	slash/\\back	name	it holds a backslash, which Windows reads as a separator
0	slash/back
0	slash/x/y
-	slash/x\\y	name	it holds a backslash, which Windows reads as a separator' \
            --format tsv --separator / --select $nicon slash
        expect 2 '-	slash/\\back	name	it holds a backslash, which Windows reads as a separator
-	slash/x\\y	name	it holds a backslash, which Windows reads as a separator
0	slash/back' --format tsv --separator / --select $nicon --unix-paths 'slash/\back' 'slash/x\y' slash/back
        # Names that Windows opens as devices, whatever their folder.
        mkdir devices
        for name in aux.txt COM1.exe conin\$ lpt9 nul clock\$; do cp samples/bound.exe "devices/$name"; done
        expect 1 '-	devices/COM1.exe	name	Windows opens it as the device COM1
-	devices/aux.txt	name	Windows opens it as the device AUX
8	devices/clock$
-	devices/conin$	name	Windows opens it as the device CONIN$
-	devices/lpt9	name	Windows opens it as the device LPT9
-	devices/nul	name	Windows opens it as the device NUL
-	devices/aux.txt	name	Windows opens it as the device AUX' \
            --format tsv --select $nicon --unix-paths devices devices/aux.txt
        return 0
    fi
    mkfifo dir/fifo
    expect 2 "-	dir/fifo	not-regular	not a regular file" --format tsv --select $nicon dir
    expect 2 "-	dir/fifo	not-regular	not a regular file or a folder" --format tsv --select $nicon dir/fifo
    # Names the module's reading of Windows paths would take for other files.
    mkdir names
    cp samples/clean.exe 'names/x\y.exe'
    cp samples/clean.exe 'names/c:x.exe'
    cp samples/clean.exe "names/$(printf 'bad\xff.exe')"
    expect 2 "-	names/bad\\xff.exe	name	it is not UTF-8, and the module takes UTF-16 names
0	names/c:x.exe
-	names/x\\\\y.exe	name	it holds a backslash, which the module reads as a separator" \
        --format tsv --select $nicon names
    (cd names && expect 2 "-	c:x.exe	name	it starts with a drive prefix (c:)" --format tsv --select $nicon c:x.exe)
    expect 2 "-	//$scratch/samples/clean.exe	name	it starts with //, which the module reads as a network path" \
        --format tsv --select $nicon "//$scratch/samples/clean.exe"
    # Deeper than the system's longest path.
    local level
    mkdir long && (
        cd long || exit 1
        for level in $(seq 1 18); do
            mkdir "$(printf 'd%.0s' $(seq 1 250))" && cd d* || exit 1
        done
        cp "$scratch/samples/clean.exe" x.exe
    ) || fail "cannot make the deep folder"
    scanner --format tsv --select $nicon long >out 2>"$scratch/stderr"
    [ $? -eq 2 ] || fail "a path too long: status $(cat "$scratch/stderr")"
    grep -q $'^-\tlong/.*/x.exe\tpath-too-long\tFile name too long$' out || fail "too long: $(cat out)"
    # The walk holds a folder open for each level: a tree deeper than the
    # descriptors allowed says so, and what to do.
    mkdir deep && (
        cd deep || exit 1
        for level in $(seq 1 80); do mkdir d && cd d || exit 1; done
        cp "$scratch/samples/clean.exe" x.exe
    ) || fail "cannot make the deep folder"
    (
        ulimit -n 64
        scanner --format tsv --separator / --select $nicon -j 1 deep >out 2>"$scratch/stderr"
    )
    [ $? -eq 2 ] || fail "a tree deeper than the descriptors: status $(cat "$scratch/stderr")"
    grep -q $'^-\tdeep/\(d/\)*d\tfolder-unreadable\ttoo many open files: raise ulimit -n (Too many open files; the walk holds a folder open for each level of the tree)$' out ||
        fail "a tree deeper than the descriptors: $(cat out)"
    # The files of /sys are made as they are read: their size is not what
    # they hold.
    local made
    made=$(find /sys/kernel /sys/power /sys/class -maxdepth 2 -type f -readable -size +0 2>/dev/null | head -1)
    if [ -n "$made" ]; then
        expect 2 "-	$made	not-regular	a file of /sys, whose size ($(stat -c %s "$made") bytes) is not what it holds" \
            --format tsv --select $nicon "$made"
        # The same worker, after a file of another file system.
        expect 2 "0	samples/clean.exe
-	$made	not-regular	a file of /sys, whose size ($(stat -c %s "$made") bytes) is not what it holds" \
            --format tsv --select $nicon -j 1 samples/clean.exe "$made"
    fi
}

# A file without read permission, scanned by a user the permissions bind, in
# each format; and a folder that cannot be read.
case_permission() {
    if windows && [ "$(id -u)" -eq 0 ]; then
        skip "Wine opens files in its wineserver, which runs with root's rights here"
    fi
    cp samples/clean.exe locked.exe
    chmod 000 locked.exe
    mkdir closed && cp samples/bound.exe closed/x.exe && chmod 000 closed
    local denied
    denied=$(err 5 "Permission denied")
    unreadable_scanner --format tsv --select $nicon locked.exe samples/clean.exe closed \
        >out 2>err
    [ $? -eq 2 ] || fail "status: $(cat err)"
    [ "$(normalize <out)" = "-	locked.exe	permission	$denied
0	samples/clean.exe
-	closed	folder-unreadable	$denied" ] || fail "tsv: $(cat out)"
    unreadable_scanner --format json --select $nicon locked.exe >out 2>err
    [ $? -eq 2 ] || fail "json status"
    [ "$(normalize <out)" = "{\"path\":\"locked.exe\",\"result\":null,\"found\":[],\"status\":\"not-examined\",\"reason\":\"permission\",\"message\":\"$denied\"}" ] ||
        fail "json: $(cat out)"
    unreadable_scanner --select $nicon locked.exe >out 2>err
    [ $? -eq 2 ] || fail "text status"
    [ "$(cat out)" = "result  found             path
     -  not examined      locked.exe
0 files examined, 0 flagged (ext 0, icon 0, ep 0, bind 0, name 0), 1 not examined" ] || fail "text: $(cat out)"
    [ "$(normalize <err)" = "vorn-detect: locked.exe: not examined: cannot open: permission denied ($denied)" ] ||
        fail "text reason: $(cat err)"
}

# Names in a list: one per line (CR LF too), or NUL-separated; - for stdin;
# folders in it are walked. Thousands of names give as many records.
case_files_from() {
    printf 'samples/clean.exe\r\nsamples/bound.exe\n\nsamples/my.docs\n' >list.txt
    local expected="0	samples/clean.exe
8	samples/bound.exe
0	samples/my.docs/setup.exe"
    expect 1 "$expected" --format tsv --separator / --select $nicon --files-from list.txt
    printf 'samples/clean.exe\0samples/bound.exe\0samples/my.docs' >list.bin
    local got
    got=$(scanner --format tsv --separator / --select $nicon --null --files-from list.bin | tr '\0' '\n')
    [ "$got" = "$expected" ] || fail "--null: $got"
    got=$(scanner --format tsv --separator / --select $nicon --files-from - <list.txt)
    [ "$got" = "$expected" ] || fail "from stdin: $got"
    # Operands first, then the list.
    expect 1 "0	samples/notes.txt
$expected" --format tsv --separator / --select $nicon --files-from list.txt samples/notes.txt
    for i in $(seq 1 2000); do echo samples/entry-in-second-section.exe; done >many.txt
    got=$(scanner --format tsv --select $nicon --files-from many.txt | grep -c $'^4\tsamples/entry-in-second-section.exe$')
    [ "$got" -eq 2000 ] || fail "2000 names gave $got records"
    expect 3 "" --files-from nosuch.txt
    stderr_has "cannot read the list nosuch.txt"
    # A folder given as a list: natively it opens but cannot be read
    # (nothing found, not all examined); Windows refuses to open it.
    if windows; then
        expect 3 "" --format tsv --select $nicon --files-from samples
        stderr_has "cannot read the list samples: "
    else
        expect 2 "" --format tsv --select $nicon --files-from samples
        stderr_has "the list of names could not be read to its end: samples: Is a directory"
    fi
    # An editor's byte-order mark is no part of the first name; a list in
    # UTF-16, with its mark or without (told by its NUL bytes), is read; NUL
    # bytes that are not UTF-16's are refused with the way out.
    printf '\xef\xbb\xbfsamples/clean.exe\r\nsamples/bound.exe\r\n' >bom.txt
    expect 1 "0	samples/clean.exe
8	samples/bound.exe" --format tsv --select $nicon --files-from bom.txt
    cp samples/clean.exe café.exe
    local encoding
    for encoding in UTF-16 UTF-16LE UTF-16BE; do
        printf 'samples/bound.exe\r\ncafé.exe\r\n' | iconv -f UTF-8 -t $encoding >utf16.txt
        expect 1 "8	samples/bound.exe
0	café.exe" --format tsv --select $nicon --files-from utf16.txt
    done
    printf 'samples/bound.exe\0samples/clean.exe\0' >zeros.txt
    expect 2 "" --format tsv --select $nicon --files-from zeros.txt
    stderr_has "the list of names could not be read to its end: zeros.txt: the list holds NUL bytes, which no name does (names separated by NUL bytes need --null; for UTF-16 text, save it as UTF-8, or convert it: iconv -f UTF-16 -t UTF-8)"
    windows && return 0
    # Records leave while the list is still being read: a list from a pipe
    # that gives one name and then waits holds back no finished record.
    mkfifo slow.fifo
    scanner --format tsv --select $nicon -j 2 --files-from slow.fifo >slow.tsv 2>"$scratch/stderr" &
    local scan=$!
    exec 7>slow.fifo
    printf 'samples/bound.exe\n' >&7
    wait_for -s slow.tsv
    [ "$(cat slow.tsv)" = "8	samples/bound.exe" ] || { exec 7>&-; fail "a record held back by the list's read: $(cat slow.tsv)"; }
    printf 'samples/clean.exe\n' >&7
    exec 7>&-
    wait $scan
    [ "$(cat slow.tsv)" = "8	samples/bound.exe
0	samples/clean.exe" ] || fail "the slow list: $(cat slow.tsv)"
}

# Characters that draw nothing (a byte-order mark, a zero-width space or
# joiner) are shown as escapes in every column that prints a name.
invisible_names() {
    mkdir hidden
    cp samples/clean.exe "hidden/"$'\ufeff'"a"$'\u200b'"b"$'\u200d'".exe" || skip "this file system refuses such names"
    expect 0 'result  found             path
     0  -                 hidden/\ufeffa\u200bb\u200d.exe
1 file examined, 0 flagged (ext 0, icon 0, ep 0, bind 0, name 0)' --separator / --select $nicon hidden
    expect 0 '0	hidden/\ufeffa\u200bb\u200d.exe' --format tsv --separator / --select $nicon hidden
    expect 0 '{"path":"hidden/\ufeffa\u200bb\u200d.exe","result":0,"found":[]}' --format json --separator / --select $nicon hidden
}

# tsv keeps one record per line for any name; text shows control and
# bidirectional characters as escapes; json stays valid.
case_escaping() {
    mkdir odd
    local tab=$'t\tb' newline=$'n\nl' ret=$'c\rr' esc=$'e\033[31m' bidi=$'b\u202eexe.txt'
    for name in "$tab" "$newline" "$ret" "$esc" "$bidi"; do
        cp samples/clean.exe "odd/$name" || skip "this file system refuses such names"
    done
    if windows; then
        # Windows names cannot hold controls: Wine lists them, and refuses
        # to open them.
        expect 2 '0	odd/b\u202eexe.txt
-	odd/c\rr	name	(error 123)
-	odd/e\x1b[31m	name	(error 123)
-	odd/n\nl	name	(error 123)
-	odd/t\tb	name	(error 123)' --format tsv --separator / --select $nicon odd
        expect 0 'result  found             path
     0  -                 odd/b\u202eexe.txt
1 file examined, 0 flagged (ext 0, icon 0, ep 0, bind 0, name 0)' --separator / --select $nicon "odd/$bidi"
        invisible_names
        return 0
    fi
    invisible_names
    expect 0 '0	odd/b\u202eexe.txt
0	odd/c\rr
0	odd/e\x1b[31m
0	odd/n\nl
0	odd/t\tb' --format tsv --separator / --select $nicon odd
    expect 0 'result  found             path
     0  -                 odd/b\u202eexe.txt
     0  -                 odd/c\rr
     0  -                 odd/e\x1b[31m
     0  -                 odd/n\nl
     0  -                 odd/t\tb
5 files examined, 0 flagged (ext 0, icon 0, ep 0, bind 0, name 0)' --separator / --select $nicon odd
    expect 0 '{"path":"odd/b\u202eexe.txt","result":0,"found":[]}
{"path":"odd/c\rr","result":0,"found":[]}
{"path":"odd/e\u001b[31m","result":0,"found":[]}
{"path":"odd/n\nl","result":0,"found":[]}
{"path":"odd/t\tb","result":0,"found":[]}' --format json --separator / --select $nicon odd
    # Bytes that are not UTF-8: the json record carries them in hexadecimal.
    expect 2 "$(printf '{"path":"bad\xef\xbf\xbd","path_hex":"626164ff","result":null,"found":[],%s' \
        '"status":"not-examined","reason":"not-found","message":"No such file or directory"}')" \
        --format json --select $nicon "$(printf 'bad\xff')"
}

# A write that fails is reported and gives 2, never 1 ("found").
case_write_error() {
    scanner --format tsv --select $nicon samples >/dev/full 2>err
    [ $? -eq 2 ] || fail "to a full disk: status"
    grep -q "^vorn-detect: cannot write the output: " err || fail "to a full disk: $(cat err)"
    # Far more records than a pipe holds, so the scanner is still writing
    # when the reader has gone.
    for _ in $(seq 10000); do echo samples/bound.exe; done >list.txt
    scanner --format tsv --select $nicon --files-from list.txt 2>err | head -c 1 >/dev/null
    [ "${PIPESTATUS[0]}" -eq 2 ] || fail "to a closed pipe: status ${PIPESTATUS[0]}"
    grep -q "^vorn-detect: cannot write the output: " err || fail "to a closed pipe: $(cat err)"
}

case_usage_errors() {
    expect 3 "" ; stderr_has "no PATH given"
    expect 3 "" --format xml samples; stderr_has "--format takes text, tsv or json"
    expect 3 "" --select nope samples; stderr_has "--select takes"
    expect 3 "" --select 0 samples; stderr_has "--select selects none of the checks"
    expect 3 "" --select 0x60 samples; stderr_has "--select selects none of the checks"
    expect 3 "" --bogus samples; stderr_has "unknown option --bogus"
    expect 3 "" -j 0 samples; stderr_has "-j takes"
    expect 3 "" --timeout x samples; stderr_has "--timeout takes"
    expect 3 "" --container-memory 2X samples; stderr_has "--container-memory takes a size such as 4G, or 0"
    expect 3 "" --format; stderr_has "--format needs a value"
    scanner --help >"$scratch/help" || fail "--help failed"
    grep -q '^usage: vorn-detect' "$scratch/help" || fail "--help prints no usage"
    grep -q '^  3  nothing was scanned' "$scratch/help" || fail "--help explains no exit status"
    [ "$(scanner --version)" = "vorn-detect 1.1.0" ] || fail "--version: $(scanner --version)"
}

case_module_errors() {
    expect 3 "" --module nosuch-module.dll samples; stderr_has "cannot load the module nosuch-module.dll"
    expect 3 "" --module "$bin/test_icon_nofactory.dll" samples
    stderr_has "does not export CreateObject"
    expect 3 "" --in-process --module nosuch-module.dll samples
    stderr_has "cannot load the module nosuch-module.dll"
}

# The install as the build lays it out carries the icon module and its list:
# the sample dressed in the document icon is flagged, the other is not.
case_install_icon_module() {
    suite_with_icon_module
    local out
    out=$(run "suite/vorn-detect$exe" --select icon --format tsv --separator / \
        samples/application-icon.exe samples/document-icon.exe)
    [ $? -eq 1 ] || fail "the icon run found nothing: $out"
    [ "$out" = "0	samples/application-icon.exe
2	samples/document-icon.exe" ] || fail "icon answers: $out"
    # An empty file cannot be mapped, and holds nothing to find: a verdict,
    # whatever the module's lines say of its mapping.
    : >empty.exe
    expect 0 "0	empty.exe" --format tsv empty.exe
    expect 0 "0	empty.exe" --format tsv --select icon --in-process empty.exe
}

# Every sample, with the install's icon module: each finding has its
# evidence, and there is evidence of nothing that was not found. The bound
# sample's offset is that of the second image's "MZ".
case_evidence() {
    suite_with_icon_module
    local out line found kind
    out=$(run "suite/vorn-detect$exe" --format json --separator / samples)
    [ $? -eq 1 ] || fail "the samples gave no finding: $out"
    local records
    records=$(run "$bin/vorn-samples$exe" --list)
    # A scanner that does not open containers gives one record, none for
    # its members.
    opens_containers || records=$(grep -vF '\:' <<<"$records")
    [ "$(printf '%s\n' "$out" | grep -c .)" -eq "$(grep -c . <<<"$records")" ] ||
        fail "not one record per sample: $out"
    while IFS= read -r line; do
        found=${line#*\"found\":[}
        found=${found%%]*}
        for kind in ext icon ep bind name; do
            case "$found" in *"\"$kind\""*) want=yes ;; *) want=no ;; esac
            case "$line" in *"\"evidence\":{"*"\"$kind\":{"*) got=yes ;; *) got=no ;; esac
            [ $want = $got ] || fail "$kind found: $want, its evidence: $got: $line"
        done
    done <<<"$out"
    local offset
    offset=$(printf '%s\n' "$out" | sed -n 's/.*"path":"samples\/bound.exe".*"bind":{"offset":\([0-9]*\),.*/\1/p')
    [ -n "$offset" ] || fail "no offset for the bound sample: $out"
    [ "$(dd if=samples/bound.exe bs=1 skip="$offset" count=2 2>/dev/null)" = MZ ] ||
        fail "no MZ at the bound sample's offset $offset"
    printf '%s\n' "$out" | grep -q '"path":"samples/entry-in-second-section.exe".*"ep":{"pe":true,' ||
        fail "the ep sample's evidence: $out"
    printf '%s\n' "$out" | grep -q '"path":"samples/notes.txt","result":0,"found":\[\]}' ||
        fail "evidence for a file with no finding: $out"
}

# The name as a person sees it: its own finding (16), selectable alone, found
# even where the file cannot be opened, counted in the summary and the exit
# status; ordinary names of other scripts are not findings.
case_name() {
    mkdir names
    local rlo=$'\u202e' dots=$'\u2024'
    cp samples/clean.exe "names/invoice${rlo}fdp.exe"
    cp samples/clean.exe "names/photo${dots}jpg.exe"
    cp samples/clean.exe "names/تقرير المبيعات 2024.pdf"
    cp samples/clean.exe "names/דוח שנתי.docx"
    cp samples/clean.exe "names/晴れ。メモ.txt"
    expect 1 "16	names/invoice\u202efdp.exe
16	names/photo${dots}jpg.exe
0	names/דוח שנתי.docx
0	names/تقرير المبيعات 2024.pdf
0	names/晴れ。メモ.txt" --format tsv --separator / --select name names
    expect 1 "16	names/invoice\u202efdp.exe" --format tsv --select 16 "names/invoice${rlo}fdp.exe"
    expect 1 "result  found             path
    16  name              names/invoice\u202efdp.exe
        name: shown as \"invoiceexe.pdf\", which shows .pdf where the real extension is .exe; right-to-left override (U+202E) at 7
1 file examined, 1 flagged (ext 0, icon 0, ep 0, bind 0, name 1)" --select ext,ep,bind,name "names/invoice${rlo}fdp.exe"
    # A name given for no file is no finding: there is no file to name.
    expect 2 "-	names/gone\\u202efdp.exe	not-found	$(err 2 'No such file or directory')" \
        --format tsv --select ext,ep,bind,name "names/gone${rlo}fdp.exe"
    windows && [ "$(id -u)" -eq 0 ] && return 0
    # A file the scanner cannot open keeps the finding of its name.
    cp samples/clean.exe "names/locked${rlo}fdp.exe"
    chmod 000 "names/locked${rlo}fdp.exe"
    unreadable_scanner --format tsv --select ext,ep,bind,name "names/locked${rlo}fdp.exe" >out 2>err
    [ $? -eq 1 ] || fail "a locked file with a reversed name: status $?: $(cat err)"
    [ "$(normalize <out)" = "16	names/locked\u202efdp.exe	permission	$(err 5 'Permission denied')" ] ||
        fail "a locked file with a reversed name: $(cat out)"
}

# --explain: the lines of each file under it, through the tap of the install's
# Vobrin.dll, whatever level its settings file writes to its log file; across
# worker processes.
case_explain() {
    cp -r "$bin/../install" suite
    # Without the icon module, its load failure is the level-5 line looked
    # for in the log file below.
    rm -f suite/Kelda/pim/VornDetectIcon.dll
    printf 'level=5\nfile=scan.log\n' >suite/Kelda/Vobrin.ini
    register_suite
    local out
    out=$(run "suite/vorn-detect$exe" --explain --format tsv --select $nicon -j 2 samples/bound.exe samples/clean.exe) ||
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
    # A logging DLL that refuses the tap: --explain says why no line is shown.
    cp "$bin/test_vobrin_refusing_tap.dll" suite/Kelda/Vobrin.dll
    expect 0 "0	samples/clean.exe" --explain --format tsv --select $nicon samples/clean.exe
    stderr_has "--explain: the logging DLL "
    stderr_has "Vobrin.dll refused the tap (VobrinSetTap failed); no log lines will be shown"
    return 0
}

# A selected check that says it could not read what it needs (here the
# extension check, whose list is a folder) leaves its files unexamined,
# unless something else was found.
# A container's members get records of their own; a Windows scanner built
# without libarchive recognises a container by its first bytes and says it
# did not open it, and so does --in-process (members are read in workers
# only): never a clean 0. --no-containers makes it a file like any other.
# Archives made by the ordinary tools, not by the tests' own writer: each
# member gets the verdict its file gets on disk.
case_container_tools() {
    opens_containers || skip "this scanner does not open containers (scan.containers)"
    local tool
    for tool in zip 7z tar cpio gcab xorriso; do
        command -v $tool >/dev/null || skip "no $tool here"
    done
    mkdir -p src/docs
    cp samples/bound.exe src/docs/invoice.pdf.exe
    cp samples/clean.exe src/docs/clean.exe
    (cd src && zip -qr ../m.zip docs && 7z a -bd -bso0 ../m.7z docs && tar czf ../m.tgz docs &&
        find docs | cpio -o -H newc --quiet >../m.cpio &&
        gcab -c ../m.cab docs/invoice.pdf.exe docs/clean.exe) || fail "cannot make the archives"
    xorriso -as mkisofs -quiet -J -R -o m.iso src 2>/dev/null || fail "cannot make the image"
    local archive
    for archive in m.zip m.7z m.tgz m.cpio; do
        expect 1 "0	$archive
0	$archive\\:docs/clean.exe
9	$archive\\:docs/invoice.pdf.exe" --format tsv --select ext,ep,bind,name $archive
    done
    expect 1 "0	m.cab
9	m.cab\\:docs/invoice.pdf.exe
0	m.cab\\:docs/clean.exe" --format tsv --select ext,ep,bind,name m.cab
    # Encrypted by 7-Zip, as people get them (on both targets: the tool runs
    # here, the scanner on its target): never clean; the names are checked
    # unless the headers are encrypted too.
    (cd src && 7z a -bd -bso0 -pSECRET ../e.7z docs && 7z a -bd -bso0 -pSECRET -mhe=on ../h.7z docs &&
        7z a -bd -bso0 -tzip -pSECRET ../c.zip docs &&
        7z a -bd -bso0 -tzip -pSECRET -mem=AES256 ../a.zip docs) || fail "cannot make the encrypted archives"
    local sealed="its bytes are encrypted; its name was checked"
    for archive in e.7z c.zip a.zip; do
        expect 1 "0	$archive
-	$archive\\:docs/clean.exe	encrypted	$sealed
1	$archive\\:docs/invoice.pdf.exe	encrypted	$sealed" --format tsv --select ext,ep,bind,name $archive
    done
    expect 2 "0	h.7z
-	h.7z\\:\\*	encrypted	from here on: The archive header is encrypted, but currently not supported" \
        --format tsv --select ext,ep,bind,name h.7z
    # An image stores its files as they are: its own bytes hold the bound one.
    expect 1 "12	m.iso
0	m.iso\\:docs/clean.exe
9	m.iso\\:docs/invoice.pdf.exe" --format tsv --select ext,ep,bind,name m.iso
    # A name beyond ASCII as each tool stores it (zip's UTF-8, 7-Zip's
    # UTF-16, the bytes of a tar and a cpio, a cabinet's UTF-8, the bytes of
    # Rock Ridge and Joliet's UTF-16 in an image without it) is read as
    # itself: the override in it is seen.
    mkdir -p rlo/docs
    cp samples/clean.exe "rlo/docs/report"$'\xe2\x80\xae'"fdp.exe"
    (cd rlo && zip -qr ../r.zip docs && 7z a -bd -bso0 ../r.7z docs && tar czf ../r.tgz docs &&
        find docs | cpio -o -H newc --quiet >../r.cpio && gcab -c ../r.cab docs/*) ||
        fail "cannot make the archives of a name beyond ASCII"
    xorriso -as mkisofs -quiet -J -R -o r.iso rlo 2>/dev/null &&
        xorriso -as mkisofs -quiet -J -o joliet.iso rlo 2>/dev/null || fail "cannot make the images"
    for archive in r.zip r.7z r.tgz r.cpio r.cab r.iso joliet.iso; do
        local own=0
        [[ $archive == *.iso ]] && own=12
        expect 1 "$own	$archive
16	$archive\\:docs/report\\u202efdp.exe" --format tsv --select ext,ep,bind,name $archive
    done
}

case_containers() {
    (cd samples && tar -cf ../mail.tar invoice.pdf.exe bound.exe) || fail "cannot make the tar"
    if ! opens_containers; then
        expect 2 "-	mail.tar	unsupported	$shut_words" \
            --format tsv --select $nicon mail.tar
    else
        expect 1 "0	mail.tar
1	mail.tar\\:invoice.pdf.exe
8	mail.tar\\:bound.exe" --format tsv --select $nicon mail.tar
        expect 2 "-	mail.tar	unsupported	containers are opened by worker processes only, not with --in-process" \
            --format tsv --in-process --select $nicon mail.tar
        # The worker bounds its address space while it reads a container
        # only: the next file, past the bound, is mapped as ever. (A 32-bit
        # Windows worker's own address space is its bound.)
        if ! windows; then
            cp samples/entry-in-second-section.exe large.exe && truncate -s 3G large.exe
            expect 1 "0	mail.tar
0	mail.tar\\:invoice.pdf.exe
0	mail.tar\\:bound.exe
4	large.exe" --format tsv --select ep -j 1 --container-memory 1G --container-member-size 1M mail.tar large.exe
        fi
    fi
    expect 0 "0	mail.tar" --format tsv --no-containers --select $nicon mail.tar
}

# A worker killed in the middle of a container costs that container a
# worker-failed record, and the scanner removes the worker's folder (with
# the members laid out in it) as soon as it has ended, not only when the
# scan ends; the scan's folder goes at the end.
case_container_worker_killed() {
    opens_containers || skip "this scanner does not open containers (scan.containers)"
    [ -n "${ASAN_OPTIONS:-}" ] && export ASAN_OPTIONS=$ASAN_OPTIONS:handle_segv=0
    suite_with_icon_module "$bin/test_icon_faults.dll"
    mkdir c tmp
    for name in a.exe b.hang.exe; do cp samples/clean.exe "c/$name"; done
    (cd c && tar -cf ../c.tar a.exe b.hang.exe) || fail "cannot make the tar"
    cp samples/clean.exe e.hang.exe
    # Where the scan's folder is made: $TMPDIR natively; under Wine the
    # user's temporary folder in the prefix (Wine sets TMP itself), which
    # other tests use too: there only this scan's folder counts.
    local tmp=tmp killed="killed by signal 9 (Killed)"
    if windows; then
        tmp=$(find "$bin/../wineprefix/drive_c/users" -mindepth 2 -maxdepth 2 -type d -name Temp | head -1)
        [ -d "$tmp" ] || fail "no temporary folder in the prefix"
        # A Wine process killed by a Unix signal leaves its parent exit
        # status 0: the record still says the worker ended mid-file.
        killed="exit status 0"
    fi
    touch started
    # (Not TMPDIR under Wine, which would look for another wineserver there.)
    if windows; then
        VORN_TEST_RUN=$scratch/run scanner --format tsv --timeout 0 -j 1 c.tar e.hang.exe >out 2>err &
    else
        VORN_TEST_RUN=$scratch/run TMPDIR=$scratch/tmp scanner --format tsv --timeout 0 -j 1 c.tar e.hang.exe \
            >out 2>err &
    fi
    local scan=$! waited=0 pidfile
    # The hanging member writes its pid beside its bytes, in the worker's folder.
    while pidfile=$(find "$tmp" -name b.hang.exe.pid -newer started -size +0 2>/dev/null | head -1) &&
        [ -z "$pidfile" ] && [ $waited -lt 300 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    [ -n "$pidfile" ] || { kill $scan; fail "the hanging member was not reached: $(cat err)"; }
    local worker_folder=${pidfile%/c1/b.hang.exe.pid}
    local scan_folder
    scan_folder=$(dirname "$worker_folder")
    [ -f "$worker_folder/c1/b.hang.exe" ] || fail "no member laid out in $worker_folder: $(find "$tmp")"
    kill_worker "$pidfile"
    # The next file's worker hangs too: the scan is still running meanwhile.
    wait_for -s e.hang.exe.pid
    [ -s e.hang.exe.pid ] || { kill $scan; fail "the next worker did not start: $(cat err)"; }
    local left
    left=$(find "$scan_folder")
    windows || left=$(find tmp -mindepth 1)
    [ "$left" = "$scan_folder" ] ||
        { kill $scan; fail "a dead worker's folder left behind during the scan: $left"; }
    kill_worker e.hang.exe.pid
    wait $scan
    [ $? -eq 2 ] || fail "the killed scan's status: $(cat err)"
    [ "$(cat out)" = "-	c.tar	worker-failed	the worker ended while examining it: $killed
-	e.hang.exe	worker-failed	the worker ended while examining it: $killed" ] ||
        fail "the killed scan: $(cat out)"
    [ ! -e "$scan_folder" ] || fail "left behind after the scan: $(find "$scan_folder")"
    windows || [ -z "$(find tmp -mindepth 1)" ] || fail "left behind after the scan: $(find tmp -mindepth 1)"
    # A zip read by two workers at once (its members 1 and 3 by one, 2 and 4
    # by the other): a worker that dies costs only the members of its part,
    # in one record of the rest; the other part's members keep theirs.
    local crashed="killed by signal 11 (Segmentation fault)"
    windows && crashed="exception 0xc0000005"
    mkdir p
    for name in a.exe b.crash.exe c.exe d.exe; do cp samples/clean.exe "p/$name"; done
    (cd p && zip -q ../p.zip a.exe b.crash.exe c.exe d.exe) || fail "cannot make the zip"
    expect 2 "0	p.zip
0	p.zip\\:a.exe
0	p.zip\\:c.exe
-	p.zip\\:\\*	worker-failed	the worker ended while examining it: $crashed" \
        --format tsv --select icon,ep,bind -j 2 --container-spread 0 p.zip
    # Read by one, the whole zip is that worker's.
    expect 2 "-	p.zip	worker-failed	the worker ended while examining it: $crashed" \
        --format tsv --select icon,ep,bind -j 1 --container-spread 0 p.zip
}

# kill_worker PIDFILE: kills outright the worker whose process id (the
# Windows one, under Wine) the test icon module wrote to PIDFILE. Under Wine
# it is the one Unix process of this case's run that is a worker (its
# command line names its folder, --scratch) and not yet killed.
kill_worker() {
    if ! windows; then
        kill -KILL "$(cat "$1")"
        return
    fi
    local pid
    for pid in $(marked_processes "$scratch/run"); do
        if tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q -- --scratch; then
            kill -KILL "$pid"
            return
        fi
    done
    fail "no worker process to kill: $(for pid in $(marked_processes "$scratch/run"); do tr '\0' ' ' <"/proc/$pid/cmdline"; echo; done)"
}

case_check_failed() {
    suite_with_icon_module
    mkdir suite/Kelda/pim/extlist.dat
    expect 1 "-	samples/clean.exe	check-failed	the extension check could not read its list of decoy extensions
8	samples/bound.exe	check-failed	the extension check could not read its list of decoy extensions" \
        --format tsv --select ext,bind samples/clean.exe samples/bound.exe
    expect 0 "0	samples/clean.exe" --format tsv --select bind samples/clean.exe
    # The icon module reads its list on its first file and says once that
    # it cannot use it: no file of that detector gets an icon verdict.
    rmdir suite/Kelda/pim/extlist.dat
    printf 'fingerprint-scheme 1\n' >suite/Kelda/pim/iconlist.dat
    local how
    for how in "-j 1" "-j 2" "--in-process"; do
        # shellcheck disable=SC2086
        expect 2 "-	samples/document-icon.exe	check-failed	the icon check could not use its list of icons (iconlist.dat)
-	samples/clean.exe	check-failed	the icon check could not use its list of icons (iconlist.dat)
-	samples/notes.txt	check-failed	the icon check could not use its list of icons (iconlist.dat)" \
            --format tsv --select icon $how samples/document-icon.exe samples/clean.exe samples/notes.txt
    done
    expect 1 "8	samples/bound.exe	check-failed	the icon check could not use its list of icons (iconlist.dat)" \
        --format tsv --select icon,bind samples/bound.exe
    expect 1 "8	samples/bound.exe" --format tsv --select ep,bind samples/bound.exe
    # An empty list, and a FIFO of that name natively, switch the icon check
    # off as plainly: never a clean verdict, never a wait.
    : >suite/Kelda/pim/iconlist.dat
    expect 2 "-	samples/document-icon.exe	check-failed	the icon check could not use its list of icons (iconlist.dat)" \
        --format tsv --select icon samples/document-icon.exe
    if ! windows; then
        rm suite/Kelda/pim/iconlist.dat
        mkfifo suite/Kelda/pim/iconlist.dat
        expect 2 "-	samples/document-icon.exe	check-failed	the icon check could not use its list of icons (iconlist.dat)" \
            --format tsv --select icon --timeout 20 samples/document-icon.exe
    fi
}

# stderr_once TEXT: TEXT is on exactly one line of stderr.
stderr_once() {
    [ "$(grep -cF -- "$1" "$scratch/stderr")" -eq 1 ] || fail "not once on stderr: '$1': $(cat "$scratch/stderr")"
}

# The install's lists that switch a check off are said before the scan: an
# extension list that loads but gives no decoy (empty, UTF-16) once, when the
# check is selected; without the logging DLL, a list the module cannot load
# refuses the scan, and what the scanner cannot know is said once.
case_install_lists() {
    suite_with_icon_module
    local list=suite/Kelda/pim/extlist.dat empty="the install's extension list holds no entry: the extension check finds nothing"
    local utf16="the install's extension list is UTF-16 text, which the module reads as bytes of its code page: the extension check finds no decoy"
    printf '\r\n\n' >$list
    expect 0 "0	samples/invoice.pdf.exe
0	samples/clean.exe" --format tsv --select ext -j 2 samples/invoice.pdf.exe samples/clean.exe
    stderr_once "$empty"
    expect 0 "0	samples/invoice.pdf.exe" --format tsv --select ep,bind samples/invoice.pdf.exe
    [ -s "$scratch/stderr" ] && fail "a warning without the extension check: $(cat "$scratch/stderr")"
    printf '\xff\xfe.\0p\0d\0f\0\r\0\n\0' >$list
    expect 0 "0	samples/invoice.pdf.exe" --format tsv --select ext --in-process samples/invoice.pdf.exe
    stderr_once "$utf16"
    printf '.pdf\n' >$list
    expect 1 "1	samples/invoice.pdf.exe" --format tsv --select ext samples/invoice.pdf.exe
    [ -s "$scratch/stderr" ] && fail "a warning for a usable list: $(cat "$scratch/stderr")"

    # Without the logging DLL the module's failure lines go unseen.
    rm suite/Kelda/Vobrin.dll
    local unseen="the module's failure lines cannot be seen (no logging DLL at "
    expect 1 "1	samples/invoice.pdf.exe
0	samples/clean.exe" --format tsv --select ext,icon -j 2 samples/invoice.pdf.exe samples/clean.exe
    stderr_once "$unseen"
    local how
    for how in folder large fifo; do
        rm -rf $list
        case $how in
            folder) mkdir $list; words="is not a regular file" ;;
            large) truncate -s 1048577 $list; words="is larger than 1 MiB" ;;
            fifo) windows && continue; mkfifo $list; words="is not a regular file" ;;
        esac
        for mode in -j2 --in-process; do
            expect 3 "" --format tsv --select ext,bind $mode samples/invoice.pdf.exe
            stderr_has "the extension check cannot run: the install's extension list "
            stderr_has "$words, so the module reads no decoy extension, and without the install's logging DLL the scanner cannot tell its files from clean ones; mend or remove the list, or leave the check out with --select icon,ep,bind"
        done
        expect 0 "0	samples/invoice.pdf.exe" --format tsv --select ep,bind samples/invoice.pdf.exe
    done
    rm -rf $list
    truncate -s 1048576 $list
    expect 0 "0	samples/invoice.pdf.exe" --format tsv --select ext samples/invoice.pdf.exe
    stderr_once "$empty"
    # The icon module's list, by the icon module's own rule.
    rm $list
    for how in empty scheme missing; do
        case $how in
            empty) : >suite/Kelda/pim/iconlist.dat; words="is empty: it states no fingerprint scheme" ;;
            scheme) printf 'fingerprint-scheme 1\n' >suite/Kelda/pim/iconlist.dat
                words="holds fingerprints of scheme 1, which the icon module does not compare (it reads scheme 2); print it again with vorn-iconprint" ;;
            missing) rm suite/Kelda/pim/iconlist.dat; words="there is no icon list " ;;
        esac
        expect 3 "" --format tsv --select icon samples/document-icon.exe
        stderr_has "the icon check cannot run: "
        stderr_has "$words"
        stderr_has "; leave it out with --select ext,ep,bind"
    done
    expect 1 "1	samples/invoice.pdf.exe" --format tsv --select ext,ep,bind samples/invoice.pdf.exe
}

# A worker that dies, or does not answer in time, costs the file it was
# examining and nothing else: its record says so and a new worker takes the
# next file.
case_workers() {
    # Under a sanitizer a crash stays a crash (not a report and an exit).
    [ -n "${ASAN_OPTIONS:-}" ] && export ASAN_OPTIONS=$ASAN_OPTIONS:handle_segv=0
    [ -n "${TSAN_OPTIONS:-}" ] && export TSAN_OPTIONS=$TSAN_OPTIONS:handle_segv=0
    suite_with_icon_module "$bin/test_icon_faults.dll"
    mkdir w
    for name in a.exe b.crash.exe c.exe d.hang.exe e.exe; do cp samples/clean.exe "w/$name"; done
    local crashed="killed by signal 11 (Segmentation fault)"
    windows && crashed="exception 0xc0000005"
    local how
    for how in "-j 1" "-j 2" "-j 5"; do
        # shellcheck disable=SC2086
        expect 2 "0	w/a.exe
-	w/b.crash.exe	worker-failed	the worker ended while examining it: $crashed
0	w/c.exe
-	w/d.hang.exe	worker-failed	no answer within 2 s; ended
0	w/e.exe" --format tsv --separator / --timeout 2 $how w
        rm -f w/d.hang.exe.pid
    done
    # A name that is a finding stays one when the worker dies over its file.
    mkdir r
    cp samples/clean.exe "r/x.crash"$'\u202e'"fdp.exe"
    expect 1 "16	r/x.crash\u202efdp.exe	worker-failed	the worker ended while examining it: $crashed" \
        --format tsv --separator / r
    # Killed from outside while it examines a file.
    mkdir k
    for name in a.exe b.hang.exe c.exe; do cp samples/clean.exe "k/$name"; done
    scanner --format tsv --separator / --timeout 0 -j 2 k >out 2>err &
    local scan=$!
    wait_for -s k/b.hang.exe.pid
    [ -s k/b.hang.exe.pid ] || fail "the hanging worker did not start"
    local pid killed
    pid=$(tr -d '\r\n' <k/b.hang.exe.pid)
    if windows; then
        (vorn_wine_env "$bin/.."; wine taskkill /F /PID "$pid" >/dev/null 2>&1) || fail "taskkill failed"
        # The exit status taskkill leaves.
        killed="exit status 0"
    else
        kill -KILL "$pid"
        killed="killed by signal 9 (Killed)"
    fi
    wait $scan
    [ $? -eq 2 ] || fail "the killed scan's status: $(cat err)"
    [ "$(cat out)" = "0	k/a.exe
-	k/b.hang.exe	worker-failed	the worker ended while examining it: $killed
0	k/c.exe" ] || fail "the killed scan: $(cat out)"
    # A worker that hangs while it starts (its icon module never finishes
    # loading) is ended at the same time limit; with no worker, nothing is
    # scanned.
    VORN_TEST_ICON_HANG_AT_LOAD=1 expect 3 "" --format tsv --timeout 2 samples/clean.exe
    stderr_has "a worker did not start within 2 s; ended"
    windows && return 0
    # A worker that cannot start (here: no descriptors left for its pipes)
    # leaves its files to the workers that run: every file is examined.
    mkdir m
    for name in $(seq -w 1 300); do cp samples/clean.exe "m/$name.exe"; done
    (
        ulimit -n 24
        scanner --format tsv --separator / --select ep,bind -j 64 m >out 2>err
    )
    local status=$?
    [ $status -eq 0 ] || fail "short of descriptors: status $status $(head -3 err) $(grep -v '^0' out | head -3)"
    [ "$(grep -c $'^0\tm/' out)" -eq 300 ] || fail "short of descriptors: $(grep -v '^0' out | head -3)"
}

# A file that changes while it is examined is not reported clean. Natively
# the change is seen; on Windows the scanner's hold keeps it from changing.
case_changed() {
    suite_with_icon_module "$bin/test_icon_faults.dll"
    cp samples/clean.exe x.grow.exe
    cp samples/clean.exe x.rename.exe
    cp samples/clean.exe x.delete.exe
    if windows; then
        expect 0 "0	x.grow.exe" --format tsv --select icon,ep,bind x.grow.exe
        [ "$(stat -c %s x.grow.exe)" -eq "$(stat -c %s samples/clean.exe)" ] ||
            fail "the file changed under the scanner's hold"
        expect 0 "0	x.rename.exe
0	x.delete.exe" --format tsv --select icon,ep,bind x.rename.exe x.delete.exe
        [ -f x.rename.exe ] && [ ! -e x.rename.exe.moved ] && [ -f x.delete.exe ] ||
            fail "a file renamed or deleted under the scanner's hold: $(ls)"
    else
        # A container changed while its members are read (its times set by
        # the icon module when it examines the member; a write would wait
        # for the hold's lease): its members are those read, and it is not
        # reported as it was examined.
        if opens_containers; then
            cp samples/clean.exe x.touch.exe && tar -cf c.tar x.touch.exe
            VORN_TEST_TOUCH=$PWD/c.tar expect 2 "-	c.tar	changed	it changed while its members were read
0	c.tar\\:x.touch.exe" --format tsv --select icon,ep,bind c.tar
        fi
        expect 2 "-	x.grow.exe	changed	its size or modification time changed during the examination
-	x.rename.exe	changed	it was renamed during the examination: its name names no file now
-	x.delete.exe	changed	it was deleted during the examination" \
            --format tsv --select icon,ep,bind x.grow.exe x.rename.exe x.delete.exe
    fi
}

# A folder on the examined file's path exchanged while the module works (by
# the icon module, before the checks that map the file): the module reads
# the file held, whose finding stands, and the record says the name now
# names another file; on Windows too, where the hold does not keep a folder
# from being renamed. Exchanged back, the clean file held is not flagged.
case_swapped() {
    suite_with_icon_module "$bin/test_icon_faults.dll"
    mkdir s s.other
    cp samples/bound.exe s/x.swap.exe
    cp samples/clean.exe s.other/x.swap.exe
    local words="its name was given to another file during the examination"
    expect 1 "8	s/x.swap.exe	changed	$words" --format tsv --separator / --select icon,ep,bind s/x.swap.exe
    cmp -s s/x.swap.exe samples/clean.exe || fail "the folders were not exchanged"
    expect 2 "-	s/x.swap.exe	changed	$words" --format tsv --separator / --select icon,ep,bind s/x.swap.exe
    cmp -s s/x.swap.exe samples/bound.exe || fail "the folders were not exchanged back"
    # A container exchanged so: its members are read from the file the
    # module examined, through the scanner's hold, not from the one its name
    # leads to afterwards.
    if opens_containers; then
        (cd samples && tar -cf ../s/x.swap.tar bound.exe) || fail "cannot make the tar"
        (cd samples && tar -cf ../s.other/x.swap.tar clean.exe) || fail "cannot make the tar"
        expect 1 "-	s/x.swap.tar	changed	$words
8	s/x.swap.tar\\:bound.exe" --format tsv --separator / --select icon,ep,bind s/x.swap.tar
        expect 2 "-	s/x.swap.tar	changed	$words
0	s/x.swap.tar\\:clean.exe" --format tsv --separator / --select icon,ep,bind s/x.swap.tar
    fi
    # Exchanged for a link to a folder on another file system, whose file
    # may have any index: the name leads to another file all the same.
    # Natively only: under Wine, MoveFile does not move a link to a folder
    # on another file system, so the Windows exchange cannot be made.
    windows && return 0
    # (Not local: the exit trap removes it.)
    elsewhere=$(mktemp -d /dev/shm/vorn-swap.XXXXXX) || fail "cannot make a folder in /dev/shm"
    trap 'rm -rf "$elsewhere"; chmod -R u+rwx "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
    [ "$(stat -c %d "$elsewhere")" != "$(stat -c %d .)" ] || skip "/dev/shm is on this file system"
    mkdir "$elsewhere/d"
    cp samples/clean.exe "$elsewhere/d/x.swap.exe"
    rm -rf s.other && ln -s "$elsewhere/d" s.other
    expect 1 "8	s/x.swap.exe	changed	$words" --format tsv --separator / --select icon,ep,bind s/x.swap.exe
    [ -L s ] || fail "the folder was not exchanged for the link"
}

# A check that cannot map a file that is not empty (here the icon module
# leaves the worker one descriptor: the module's open takes it, and its
# mapping finds none) leaves the file without a verdict, never a clean one.
case_mapping_failed() {
    windows && skip "a Windows process is not short of handles this way"
    suite_with_icon_module "$bin/test_icon_faults.dll"
    cp samples/clean.exe x.fdfill.exe
    (
        ulimit -n 128
        expect 2 "-	x.fdfill.exe	check-failed	the entry-point check could not map the file" \
            --format tsv --select icon,ep,bind x.fdfill.exe
    ) || exit 1
}

# Only Windows has share modes: a file another process holds open for
# writing cannot be opened by the module.
case_sharing() {
    if ! windows; then
        # Natively a file that another process has open for writing (here a
        # writable shared mapping, whose descriptor is already closed) is
        # refused a read lease, and is not examined; once the writer is gone
        # it is.
        cp samples/bound.exe held.exe
        python3 -c '
import mmap, os, sys, time
f = open("held.exe", "r+b"); m = mmap.mmap(f.fileno(), 0); f.close()
open("held.exe.held", "w").close()
while os.path.exists("held.exe.held"): time.sleep(0.05)
' &
        local writer=$!
        wait_for -e held.exe.held
        [ -e held.exe.held ] || fail "the file was not mapped"
        expect 2 "-	held.exe	sharing	another process has it open for writing" \
            --format tsv --select $nicon held.exe
        rm -f held.exe.held
        wait $writer
        expect 1 "8	held.exe" --format tsv --select $nicon held.exe
        return
    fi
    cp samples/clean.exe held.exe
    run "$bin/test_hold_file.exe" held.exe &
    local holder=$!
    wait_for -e held.exe.held
    [ -e held.exe.held ] || fail "the file was not held"
    expect 2 "-	held.exe	sharing	(error 32)" \
        --format tsv --select $nicon held.exe
    rm -f held.exe.held
    wait $holder
    expect 0 "0	held.exe" --format tsv --select $nicon held.exe
}

# The 32-bit scanner maps each file whole: a file larger than its address
# space is not examined, and many large files at once do not exhaust it
# (each worker maps one file at a time, in its own process).
case_address_space() {
    windows || skip "a 64-bit process maps these files"
    cp samples/bound.exe huge.exe && truncate -s 3G huge.exe
    scanner --format tsv --select $nicon huge.exe >out 2>"$scratch/stderr"
    [ $? -eq 2 ] || fail "a 3 GiB file: status"
    grep -q $'^-\thuge.exe\ttoo-large\t3221225472 bytes do not fit in the address space of this 32-bit process' out ||
        fail "a 3 GiB file: $(cat out)"
    mkdir large
    local name
    for name in $(seq -w 1 10); do
        cp samples/entry-in-second-section.exe "large/$name.exe" && truncate -s 300M "large/$name.exe"
    done
    scanner --format tsv --separator / --select ep -j 10 large >out 2>"$scratch/stderr"
    [ $? -eq 1 ] || fail "ten 300 MB files: status $(cat "$scratch/stderr")"
    [ "$(grep -c $'^4\tlarge/' out)" -eq 10 ] || fail "ten 300 MB files: $(cat out)"
}

# The bound-executable check reads the low 32 bits of a file's size: a file
# of 4 GiB or more is not wholly examined by it.
case_huge_file() {
    windows && skip "the 32-bit scanner cannot map such a file at all (address_space)"
    local gib4=$((4 * 1024 * 1024 * 1024))
    # The largest size whose low 32 bits are the whole size is examined.
    cp samples/clean.exe huge.exe && truncate -s $((gib4 - 1)) huge.exe
    expect 0 "0	huge.exe" --format tsv --select bind huge.exe
    truncate -s $gib4 huge.exe
    expect 2 "-	huge.exe	too-large	the bound-executable check reads files of less than 4 GiB only" \
        --format tsv --select bind huge.exe
    truncate -s $((gib4 + 4096)) huge.exe
    expect 2 "-	huge.exe	too-large	the bound-executable check reads files of less than 4 GiB only" \
        --format tsv --select bind huge.exe
    expect 0 "0	huge.exe" --format tsv --select ep huge.exe
}

# marked_processes MARK: the processes (on both targets Unix processes,
# Wine's too) whose environment holds VORN_TEST_RUN=MARK; a zombie has none.
marked_processes() {
    grep -lasx "VORN_TEST_RUN=$1" --null-data /proc/[0-9]*/environ 2>/dev/null | sed 's|/proc/\([0-9]*\)/environ|\1|'
}

# scanner_process ARGS...: the scanner as this shell's child itself (run in
# the background, $! is its process id, not a subshell's).
scanner_process() {
    if windows; then exec "$runner" "$bin/vorn-detect$exe" "$@"; else exec "$bin/vorn-detect" "$@"; fi
}

# hanging_scan NAME: starts the scanner ($scan, this shell's child, marked
# $scratch/NAME) on a missing file and one whose worker hangs inside the icon
# module, and returns once that worker hangs.
hanging_scan() {
    rm -f k/b.hang.exe.pid
    VORN_TEST_RUN=$scratch/$1 scanner_process --timeout 0 -j 2 --select icon nosuch k/b.hang.exe \
        >out 2>"$scratch/stderr" &
    scan=$!
    wait_for -s k/b.hang.exe.pid
    [ -s k/b.hang.exe.pid ] || fail "the hanging worker did not start"
    [ "$(marked_processes "$scratch/$1" | wc -l)" -eq 2 ] || fail "SIG$1: no worker process seen"
}

# An interruption ends the scan, whatever its workers are doing: every worker
# ends with it (one stuck inside a component too), the records finished are
# kept, the summary says so, and the status is 128 + the signal's number.
case_interrupted() {
    suite_with_icon_module "$bin/test_icon_faults.dll"
    mkdir k
    cp samples/clean.exe k/b.hang.exe
    local signals="TERM:143 INT:130 HUP:129" each name status scan waited
    # Wine passes a SIGINT on as a console's Ctrl-C.
    windows && signals="INT:130"
    for each in $signals; do
        name=${each%%:*} status=${each#*:}
        hanging_scan "$name"
        kill -"$name" $scan
        wait $scan
        [ $? -eq "$status" ] || fail "SIG$name: status $? $(cat "$scratch/stderr")"
        [ "$(cat out)" = "result  found             path
     -  not examined      nosuch
0 files examined, 0 flagged (ext 0, icon 0, ep 0, bind 0, name 0), 1 not examined, interrupted by SIG$name" ] ||
            fail "SIG$name: $(cat out)"
        stderr_has "vorn-detect: interrupted by SIG$name: the scan stopped before its end; the records written are complete, the files without one were not examined"
        [ -z "$(marked_processes "$scratch/$name")" ] || fail "SIG$name: a worker outlived the scanner"
    done
    if windows; then
        # Wine shows a Windows program no SIGTERM or SIGHUP (no console
        # event either): the signal's default action ends the scanner at
        # once, with 128 + its number and no summary, and its job object,
        # closed with it, ends the worker. The records written are whole.
        for each in TERM:143 HUP:129; do
            name=${each%%:*} status=${each#*:}
            hanging_scan "$name"
            # The record before the one that hangs has been written.
            waited=0
            while ! grep -q nosuch out && [ $waited -lt 300 ]; do sleep 0.1; waited=$((waited + 1)); done
            kill -"$name" $scan
            wait $scan
            [ $? -eq "$status" ] || fail "SIG$name: status $? $(cat "$scratch/stderr")"
            [ "$(cat out)" = "result  found             path
     -  not examined      nosuch" ] || fail "SIG$name: $(cat out)"
            waited=0
            while [ -n "$(marked_processes "$scratch/$name")" ] && [ $waited -lt 50 ]; do
                sleep 0.1
                waited=$((waited + 1))
            done
            [ -z "$(marked_processes "$scratch/$name")" ] || fail "SIG$name: a worker outlived the scanner"
        done
        return 0
    fi
    # Killed outright, the scanner still leaves no worker behind.
    rm -f k/b.hang.exe.pid
    VORN_TEST_RUN=$scratch/KILL scanner_process --timeout 0 --select icon k/b.hang.exe >/dev/null 2>&1 &
    scan=$!
    wait_for -s k/b.hang.exe.pid
    [ "$(marked_processes "$scratch/KILL" | wc -l)" -eq 2 ] || fail "SIGKILL: no worker process seen"
    kill -KILL $scan
    wait $scan
    waited=0
    while [ -n "$(marked_processes "$scratch/KILL")" ] && [ $waited -lt 50 ]; do sleep 0.1; waited=$((waited + 1)); done
    [ -z "$(marked_processes "$scratch/KILL")" ] || fail "SIGKILL: a worker outlived the scanner"
}

"case_$case_name" && echo "ok: $case_name"
