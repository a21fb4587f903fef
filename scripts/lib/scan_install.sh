# Sourced by scripts/scan and the scan tests: registering a build tree's
# install (build/<preset>/install, laid out by the build) where the module
# looks for it, and the Wine side of a scan.

VORN_APP_PATHS_KEY='SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\Brelmont.exe'

# vorn_lowercase_path PATH: prints a name for PATH whose ASCII letters are all
# small. The module lower-cases the folder it reads from the registry, which
# on the native target's case-sensitive file system must still name the
# install: PATH itself when it has no capitals, else a link to it below /tmp.
vorn_lowercase_path() {
    local path=$1 lower
    lower=$(printf '%s' "$path" | LC_ALL=C tr 'A-Z' 'a-z')
    if [ "$lower" = "$path" ]; then
        printf '%s\n' "$path"
        return
    fi
    local link
    link=/tmp/vorn-install-$(id -u)-$(printf '%s' "$path" | md5sum | cut -c1-16)
    ln -sfn "$path" "$link"
    printf '%s\n' "$link"
}

# vorn_write_native_registry STORE INSTALL: a registry store for the native
# platform (the folder VORN_REGISTRY_ROOT names) whose Brelmont.exe key says
# the install is INSTALL. The value is REG_SZ data: UTF-16LE with its NUL, of
# the path as a drive path ("Z:" and backslashes), which the native platform
# maps back to the root file system.
vorn_write_native_registry() {
    local store=$1 install=$2
    local key="$store/HKLM/${VORN_APP_PATHS_KEY//\\//}"
    rm -rf "$store"
    mkdir -p "$key"
    local value="Z:${install//\//\\}"
    { printf '%s' "$value" | iconv -f UTF-8 -t UTF-16LE && printf '\0\0'; } >"$key/Path"
}

# vorn_wine_env BUILD: the environment cmake/wine-run and scripts/wine-prefix
# use for BUILD's prefix, for calling wine, winepath and wineserver directly.
vorn_wine_env() {
    export WINEPREFIX=$1/wineprefix
    export WINEARCH=win32
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
}

# vorn_wineserver_running BUILD: true when a wineserver serves BUILD's prefix.
# A wineserver works in a folder named after the prefix's device and inode
# ("server-<dev>-<ino>", below a temporary folder whose name varies).
vorn_wineserver_running() {
    local prefix=$1/wineprefix
    [ -d "$prefix" ] || return 1
    local dev ino name proc cwd
    read -r dev ino < <(stat -c '%d %i' "$prefix")
    name=$(printf 'server-%x-%x' "$dev" "$ino")
    for proc in /proc/[0-9]*; do
        cwd=$(readlink "$proc/cwd" 2>/dev/null) || continue
        [ "${cwd##*/}" = "$name" ] && [ -O "$proc" ] && return 0
    done
    return 1
}

# vorn_wine_dos_path PATH: the Windows path Wine gives the absolute Unix
# PATH: Z: (the root file system) and backslashes, worked out here for plain
# names; winepath for any other.
vorn_wine_dos_path() {
    if [[ $1 =~ ^/[A-Za-z0-9._/+-]*$ ]]; then
        printf 'Z:%s\n' "${1//\//\\}"
    else
        winepath -w "$1"
    fi
}

# vorn_wine_register_install BUILD INSTALL: sets the Brelmont.exe key's "Path"
# in BUILD's prefix to INSTALL as a Windows path. Needs vorn_wine_env.
vorn_wine_register_install() {
    local install_win
    install_win=$(vorn_wine_dos_path "$2") || return 1
    wine reg add "HKLM\\$VORN_APP_PATHS_KEY" /v Path /t REG_SZ /d "$install_win" /f >/dev/null
}

# vorn_wine_install_registered BUILD INSTALL: true when BUILD's prefix already
# has INSTALL registered, as far as the registry file the wineserver saves
# tells (it saves a change within half a minute or so); reading it costs no
# Wine process.
vorn_wine_install_registered() {
    local reg=$1/wineprefix/system.reg want
    [ -f "$reg" ] || return 1
    want=$(vorn_wine_dos_path "$2") || return 1
    # The file doubles each backslash; names compare without regard to case.
    KEY="[${VORN_APP_PATHS_KEY//\\/\\\\}]" WANT="\"Path\"=\"${want//\\/\\\\}\"" LC_ALL=C awk '
        BEGIN { key = tolower(ENVIRON["KEY"]); want = tolower(ENVIRON["WANT"]) }
        index(tolower($0), key) == 1 { inside = 1; next }
        /^\[/ { inside = 0 }
        inside && tolower($0) == want { found = 1 }
        END { exit found ? 0 : 1 }' "$reg"
}
