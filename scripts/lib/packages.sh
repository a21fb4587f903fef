# Sourced by scripts/test and scripts/scan: makes sure the Debian packages the
# builds need are installed. As root it installs what is missing with apt-get;
# otherwise it prints the one command to run and fails.

# Package, and a file that shows it is installed.
VORN_PACKAGES=(
    "cmake:/usr/bin/cmake"
    "ninja-build:/usr/bin/ninja"
    "g++:/usr/bin/g++"
    "googletest:/usr/src/googletest/CMakeLists.txt"
    "g++-mingw-w64-i686-posix:/usr/bin/i686-w64-mingw32-g++-posix"
    "gcc-mingw-w64-i686-posix:/usr/bin/i686-w64-mingw32-gcc-posix"
    "wine:/usr/bin/wine"
    "wine32:i386:/usr/lib/wine/wineserver32"
    "file:/usr/bin/file"
    "binutils-mingw-w64-i686:/usr/bin/i686-w64-mingw32-objdump"
    "clang:/usr/bin/clang++"
    "libclang-rt-14-dev:/usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a"
    "llvm:/usr/bin/llvm-symbolizer"
    "libstb-dev:/usr/include/stb/stb_image.h"
    "libbenchmark-dev:/usr/include/benchmark/benchmark.h"
    "libfribidi-dev:/usr/include/fribidi/fribidi.h"
    "libarchive-dev:/usr/include/archive.h"
    "zip:/usr/bin/zip"
    "p7zip-full:/usr/bin/7z"
    "cpio:/usr/bin/cpio"
    "gcab:/usr/bin/gcab"
    "xorriso:/usr/bin/xorriso"
    "clamdscan:/usr/bin/clamdscan"
    "python3-pyclamd:/usr/lib/python3/dist-packages/pyclamd/__init__.py"
    "rspamd:/usr/bin/rspamc"
    "exim4-daemon-heavy:/usr/sbin/exim4"
    ${VORN_EXTRA_PACKAGES[@]+"${VORN_EXTRA_PACKAGES[@]}"}
)

vorn_ensure_packages() {
    local missing=() entry pkg file need_i386=0
    for entry in "${VORN_PACKAGES[@]}"; do
        file=${entry##*:}
        pkg=${entry%:*}
        if [ ! -e "$file" ]; then
            missing+=("$pkg")
            case $pkg in *:i386) need_i386=1 ;; esac
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local arch_cmd=""
    if [ $need_i386 -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
        arch_cmd="dpkg --add-architecture i386 && "
    fi
    local cmd="${arch_cmd}apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages: ${missing[*]}" >&2
        echo "Install them as root with:" >&2
        echo "  sudo sh -c '$cmd'" >&2
        return 1
    fi
    echo "Installing: ${missing[*]}" >&2
    sh -c "$cmd" >&2
}

# libarchive for the Windows scanner, built once from Debian's source
# packages into build/third-party (scripts/windows-archive; under two
# minutes on two cores). Where the sources cannot be had (not root and no deb-src entries,
# no network) it says so and the Windows scanner is built without it: it
# then reports containers as not opened. Never fails the caller.
vorn_ensure_windows_archive() {
    local root
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
    [ -f "${VORN_THIRD_PARTY_DIR:-$root/build/third-party}/i686-w64-mingw32/built" ] && return 0
    # What it needs beyond the builds' packages: zlib for the target and
    # dpkg-source; as root, installed here (without them the script says so).
    local missing=()
    [ -e /usr/i686-w64-mingw32/lib/libz.a ] || missing+=(libz-mingw-w64-dev)
    [ -e /usr/bin/dpkg-source ] || missing+=(dpkg-dev)
    if [ ${#missing[@]} -gt 0 ] && [ "$(id -u)" -eq 0 ]; then
        echo "Installing: ${missing[*]}" >&2
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" >&2 ||
            { apt-get update >&2 && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" >&2; }
    fi
    echo "Building libarchive for the Windows scanner (scripts/windows-archive, once)" >&2
    "$root/scripts/windows-archive" ||
        echo "libarchive for the Windows scanner could not be built: its scanner will not open containers" >&2
    return 0
}
