# Sourced by scripts/bench: the members of containers, vorn-detect next to
# clamscan (Debian's clamav) in the same run. Needs what bench_scanner.sh
# needs, and its functions; bench_scanner has set $install and $store.
#
# clamscan gets a database of one made-up signature (a .ndb line that
# matches nothing here), so that what it costs is its unpacking and its
# walk of each file, as vorn-detect's is; it runs with its default archive
# limits (MaxFileSize 100M: it does not open the 1 GiB zip at all, and calls
# it clean) and, over that zip, again with limits as large as vorn-detect's.

clam_scan() { clamscan -d "$build/bench-one.ndb" --no-summary -r "$@"; }
clam_scan_raised() { clam_scan --max-filesize=512M --max-scansize=2048M --max-files=10000 "$@"; }

# The archives: Wine's 32-bit executables and DLLs (real PE files no one
# here made), in groups of 16, alternately a zip and a 7z; and one zip of
# them all, twice over under two folders, of about 1 GiB unpacked. Kept for
# the next run (`rm -rf build/bench/bench-containers*` to make them again).
bench_container_archives() {
    local source=$1 dir=$2
    [ -f "$dir.done" ] && return 0
    rm -rf "$dir" && mkdir -p "$dir/archives" "$dir/stage" || return 1
    local files=() file group=0 i
    for file in "$source"/*.exe "$source"/*.dll; do
        [ -f "$file" ] && files+=("$file")
    done
    say "packing ${#files[@]} executables of $source into $dir (kept for the next run)"
    for ((i = 0; i < ${#files[@]}; i += 16)); do
        group=$((group + 1))
        if [ $((group % 2)) -eq 1 ]; then
            zip -q -j "$dir/archives/$(printf %03d $group).zip" "${files[@]:i:16}" || return 1
        else
            7z a -bd -bso0 -bsp0 "$dir/archives/$(printf %03d $group).7z" "${files[@]:i:16}" >/dev/null ||
                return 1
        fi
    done
    mkdir -p "$dir/stage/first" "$dir/stage/second"
    for file in "${files[@]}"; do
        ln -s "$file" "$dir/stage/first/" && ln -s "$file" "$dir/stage/second/" || return 1
    done
    (cd "$dir/stage" && zip -q -r ../big.zip first second) || return 1
    rm -rf "$dir/stage"
    touch "$dir.done"
}

# unpacked_mb ARCHIVE...: the bytes the archives hold, in MB.
unpacked_mb() {
    local total=0 archive
    for archive in "$@"; do
        total=$((total + $(7z l -ba -slt "$archive" | awk -F' = ' '$1 == "Size" { s += $2 } END { printf "%d", s }')))
    done
    echo $((total / 1000000))
}

# container_row LABEL MS MEMBERS PACKED_MB UNPACKED_MB [NOTE]
container_row() {
    printf '  %-46s %8d ms %9s members/s %7s MB/s packed %7s MB/s unpacked %s\n' "$1" "$2" \
        "$(rate "$3" "$2")" "$(rate "$4" "$2")" "$(rate "$5" "$2")" "${6:-}"
}

bench_containers() {
    local source=/usr/lib/i386-linux-gnu/wine/i386-windows dir=$build/bench-containers
    if [ -z "${install:-}" ] || [ -z "${store:-}" ]; then
        say "the scanner's install was not laid out (bench_scanner failed): no containers' figures"
        return 1
    fi
    if ! command -v clamscan >/dev/null; then
        say "no clamscan (Debian's clamav): the containers' figures are left out"
        return 0
    fi
    if [ ! -d "$source" ]; then
        say "no Wine executables in $source: the containers' figures are left out"
        return 0
    fi
    bench_container_archives "$source" "$dir" || { say "cannot pack the archives"; return 1; }
    echo 'Vorn.Bench.MadeUp-1:0:*:766f726e2d62656e63682d6d6164652d75702d7369676e6174757265' \
        >"$build/bench-one.ndb"
    local archives=("$dir"/archives/*) members packed unpacked out
    cat "${archives[@]}" "$dir/big.zip" >/dev/null  # warm
    # Every member must have its record, none beyond a limit, for the
    # figures to mean anything.
    out=$build/bench-containers.tsv
    scan_ok native_scan "$dir/archives" >"$out" || { say "vorn-detect failed over the archives"; return 1; }
    members=$(grep -c '\\:' "$out")
    grep -q '	limit	\|	damaged	\|	unsupported	\|	worker-failed	' "$out" &&
        { say "members not examined: $(grep -m3 '	limit	\|	damaged	' "$out")"; return 1; }
    packed=$(($(cat "${archives[@]}" | wc -c) / 1000000))
    unpacked=$(unpacked_mb "${archives[@]}")
    local vorn one clam
    vorn=$(best_ms native_scan "$dir/archives") || return 1
    one=$(best_ms native_scan -j 1 "$dir/archives") || return 1
    clam=$(best_ms clam_scan "$dir/archives") || return 1
    echo
    echo "${#archives[@]} archives (zip and 7z) of Wine's executables, $members members," \
        "$packed MB packed, $unpacked MB unpacked, best of 3:"
    container_row "vorn-detect, all four checks, default -j ($jobs)" "$vorn" "$members" "$packed" "$unpacked" \
        "$(ratio "$clam" "$vorn")x clamscan"
    container_row "vorn-detect, -j 1" "$one" "$members" "$packed" "$unpacked" "$(ratio "$clam" "$one")x clamscan"
    container_row "clamscan, one signature, default limits" "$clam" "$members" "$packed" "$unpacked"

    scan_ok native_scan "$dir/big.zip" >"$out" || { say "vorn-detect failed over the 1 GiB zip"; return 1; }
    members=$(grep -c '\\:' "$out")
    grep -q '	limit	\|	damaged	\|	worker-failed	' "$out" &&
        { say "members of the 1 GiB zip not examined: $(grep -m3 '	limit	' "$out")"; return 1; }
    packed=$(($(stat -c %s "$dir/big.zip") / 1000000))
    unpacked=$(unpacked_mb "$dir/big.zip")
    local raised
    vorn=$(best_ms native_scan "$dir/big.zip") || return 1
    one=$(best_ms native_scan -j 1 "$dir/big.zip") || return 1
    clam=$(best_ms clam_scan "$dir/big.zip") || return 1
    raised=$(best_ms clam_scan_raised "$dir/big.zip") || return 1
    echo
    echo "One zip of Wine's executables, $members members, $packed MB packed, $unpacked MB unpacked, best of 3:"
    container_row "vorn-detect, all four checks, default -j ($jobs), in parts" "$vorn" "$members" "$packed" \
        "$unpacked" "$(ratio "$raised" "$vorn")x clamscan with raised limits"
    container_row "vorn-detect, -j 1 (one worker)" "$one" "$members" "$packed" "$unpacked" \
        "$(ratio "$raised" "$one")x clamscan with raised limits"
    container_row "clamscan, limits as vorn-detect's" "$raised" "$members" "$packed" "$unpacked"
    # With its defaults clamscan does not open a file past MaxFileSize
    # (100M) at all: it calls the zip clean unread.
    printf '  %-46s %8d ms (the zip is past its MaxFileSize, 100M: not opened, called clean)\n' \
        "clamscan, default limits" "$clam"
}
