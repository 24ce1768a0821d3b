# Shared settings and helpers for the project's scripts; sourced, never run.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX=${TORVEL_WINEPREFIX:-$ROOT/build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

# Debian's wine64 has no preloader: its loader sits at 0x7d000000, and the kernel starts the
# loader's heap at a random place up to 1 GiB above it. About once in two thousand starts that heap
# lies across 0x7ffe0000, where Wine must map the shared user data, and the program ends before
# it runs with exit code 1, silently under WINEDEBUG=-all. Without address randomization the heap
# starts right after the loader. So every Wine program the scripts start goes through
# WINE_COMMAND, which turns randomization off for it: run_wine below, and tools/wine-run, through
# which CTest starts every test program. What Wine starts in turn (the uninstaller a test starts,
# Wine's own services) inherits the layout. The wineserver needs none: it maps the shared user
# data wherever the kernel puts it. Where the kernel refuses (some containers), Wine starts as it
# is.
if setarch "$(uname -m)" -R true 2>/dev/null; then
    FIXED_LAYOUT=(setarch "$(uname -m)" -R)
else
    FIXED_LAYOUT=()
fi
# Debian's Wine; use_wine32 switches to the 32-bit tier's.
WINE_COMMAND=("${FIXED_LAYOUT[@]}" wine)

# Runs a Windows program, or one of Wine's own (reg, wineboot, winepath, cmd), on WINEPREFIX.
run_wine() {
    "${WINE_COMMAND[@]}" "$@"
}

# Configures a build folder of the sources in ROOT for a tool chain file; further arguments go to
# CMake. The tool chain counts only at a folder's first configuration: named again, CMake would
# warn on every later run that it went unused.
configure() {
    local folder=$1 toolchain=$2
    shift 2
    local first=()
    [ -f "$folder/CMakeCache.txt" ] || first=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
    cmake -S "$ROOT" -B "$folder" "${first[@]}" "$@" >/dev/null
}

# A Windows path as a host path. winepath's output goes through a file: a Wine program given a
# pipe passes it on to wineserver and its services, which would hold the command substitution open.
unix_path() {
    local out
    out=$(mktemp)
    run_wine winepath -u "$1" >"$out" 2>/dev/null
    cat "$out"
    rm -f "$out"
}

# The 32-bit tier: the release program under Debian's i386 Wine, which qemu's user-mode emulator
# runs; see tools/wine32/setup.
W32_HOME=$ROOT/build/wine32
W32_ROOT=$W32_HOME/root
W32_PREFIX=${TORVEL_W32_PREFIX:-$W32_HOME/prefix}
W32_WINE=$W32_ROOT/usr/lib/wine/wine64

# Points the scripts' Wine at the 32-bit tier's loader and prefix, and the emulator at its i386
# libraries.
use_wine32() {
    export WINEPREFIX=$W32_PREFIX QEMU_LD_PREFIX=$W32_ROOT
    WINE_COMMAND=("${FIXED_LAYOUT[@]}" "$W32_WINE")
}

# The Windows name of a host path, through Wine's drive Z:.
windows_path() {
    echo "Z:$(tr / '\\' <<<"$1")"
}

# Runs a command as root, through sudo when the script runs as someone else.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs those of the named Debian packages that are missing.
install_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    as_root apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Settings every prefix of the project gets, made with the tier's Wine and no DISPLAY (making a
# prefix shows nothing and needs no X server): a virtual desktop so Wine draws window frames under
# Xvfb, as large as a screen that runs at twice the design resolution (Wine keeps a window within
# it), Marlett so the caption buttons draw as symbols, and the fonts' Windows metrics. Part of both
# prefixes' configuration: a change here makes both anew (see configuration_hash).
configure_prefix() (
    unset DISPLAY
    run_wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    run_wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1920x1080 /f >/dev/null 2>&1
    # Arial as the metric-compatible Liberation Sans; MS Sans Serif as DejaVu Sans Condensed, which
    # has 13 pixels of text at height -11, as the window's design expects, Tahoma's widths within a
    # few per cent, and a bold face at every size (Wine's Tahoma Bold is bold only as its 13-pixel
    # bitmaps: larger, it draws the regular outlines at the bold widths).
    run_wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /d 'Liberation Sans' /f >/dev/null 2>&1
    run_wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'MS Sans Serif' /d 'DejaVu Sans Condensed' /f >/dev/null 2>&1
    wineserver -w
    local fonts=$WINEPREFIX/drive_c/windows/Fonts
    mkdir -p "$fonts"
    cp /usr/share/wine/fonts/marlett.ttf /usr/share/wine/fonts/tahoma*.ttf "$fonts"/ 2>/dev/null || true
    own_profile_folders
)

# Every setup marks the prefix it made with a file .torvel-ready-<hash> (see configuration_hash).
# A folder without one is no prefix of the project's: Wine may have made it with the user's
# Desktop and Documents leading into the host's home.
is_project_prefix() {
    compgen -G "$1/.torvel-ready-*" >/dev/null
}

# Where tools/run-isolated makes its copies of a prefix, each in a folder of its own.
ISOLATED_COPIES=$ROOT/build/isolated-prefixes

# A setup marks the folder as the project's with .torvel-made before Wine puts anything in it,
# so that a prefix whose making broke off is still known as the project's.
MADE_HERE=.torvel-made

# Makes way for a prefix to be made at $1: a folder of the project's (with either mark) is
# removed, a missing or empty one is used, and the folder is marked as the project's. Any other
# folder is not the project's to remove or to make a prefix in (it may be the user's own prefix,
# or his files): the setup stops and says why.
make_way_for_prefix() {
    local folder=$1
    if is_project_prefix "$folder" || [ -e "$folder/$MADE_HERE" ]; then
        rm -rf -- "$folder"
    elif [ -e "$folder" ] && { [ ! -d "$folder" ] || [ -n "$(ls -A -- "$folder")" ]; }; then
        echo "$folder is no empty folder and has no mark of this project" \
            "(.torvel-ready-* or $MADE_HERE): no prefix is made there and nothing there is" \
            "removed. Remove it yourself, or name another folder (TORVEL_WINEPREFIX," \
            "TORVEL_W32_PREFIX)." >&2
        return 1
    fi
    mkdir -p -- "$folder" && touch -- "$folder/$MADE_HERE"
}

# The folder of a 64-bit prefix where tools/setup keeps the registry files as it made them.
REGISTRY_AS_MADE=.torvel-registry

# A short hash of how a folder is made: the text of the named functions as bash prints them
# (comments and layout do not count) and the values of the named variables. A setup names its
# marker file after it, so that a change to any of them makes the folder anew at the next run.
configuration_hash() {
    local name text=
    for name in "$@"; do
        text+=$(declare -f "$name" || declare -p "$name") || return 1
    done
    sha256sum <<<"$text" | cut -c1-16
}

# Wine links the user's Desktop, Documents, Downloads, Music, Pictures, Videos and Templates to
# the host's home folder, and a test that deletes in one of them would delete the developer's
# own files. Every link below the prefix's profiles that leads out of the prefix becomes an empty
# folder of its own. Cheap, and run by every setup: prefixes made before this rule, and links that
# a Wine update makes again, are mended without making the prefix anew.
own_profile_folders() {
    local prefix link
    prefix=$(realpath "$WINEPREFIX")
    [ -d "$prefix/drive_c/users" ] || return 0
    while IFS= read -r -d '' link; do
        case $(realpath -m "$link") in "$prefix"/*) continue ;; esac
        rm -f -- "$link"
        mkdir -- "$link"
    done < <(find "$prefix/drive_c/users" -type l -print0)
}

# Runs a command as one named phase of a longer run. When TORVEL_PHASES names a file, the phase's
# name, start (seconds since TORVEL_PHASES_START), length and exit status are added to it, so the
# scripts that tools/test starts report their own phases too, and phases that run side by side
# each keep their own time. A phase that fails is recorded as such and its status returned. Bash
# ignores errexit inside a command run under `||`: a function run as a phase chains its steps with
# `&&` or checks them itself.
phase() {
    local name=$1 start=$EPOCHREALTIME status=0
    shift
    "$@" || status=$?
    if [ -n "${TORVEL_PHASES:-}" ]; then
        awk -v name="$name" -v start="$start" -v end="$EPOCHREALTIME" -v status="$status" \
            -v origin="${TORVEL_PHASES_START:-$start}" \
            'BEGIN { printf "%s\t%.0f\t%.0f\t%s\n", name, start - origin, end - start, status }' \
            >>"$TORVEL_PHASES"
    fi
    return $status
}

# Starts a private Xvfb and exports DISPLAY; end_xvfbs ends every one that the script started.
# Xvfb picks a free display itself and names it once it accepts connections, so scripts and tiers
# that start theirs together never share one.
XVFB_PIDS=()
start_xvfb() {
    local named pid
    named=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$named" >/dev/null 2>&1 &
    pid=$!
    XVFB_PIDS+=("$pid")
    for _ in $(seq 100); do
        if [ -s "$named" ]; then
            export DISPLAY=:$(tr -d '[:space:]' <"$named")
            rm -f "$named"
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    rm -f "$named"
    echo "Xvfb did not start" >&2
    return 1
}

end_xvfbs() {
    local pid
    for pid in "${XVFB_PIDS[@]}"; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    XVFB_PIDS=()
    return 0
}

# Ends the wineservers of both prefixes, whose programs draw on the displays, then the Xvfbs: a
# script that started them leaves nothing running, however it ends.
stop_xvfb() {
    WINEPREFIX=$W32_PREFIX wineserver -k 2>/dev/null || true
    WINEPREFIX=${TORVEL_WINEPREFIX:-$ROOT/build/wineprefix} wineserver -k 2>/dev/null || true
    end_xvfbs
}

# Starts WINEPREFIX's wineserver anew and keeps it up (-p) until it is ended: a wineserver that
# is running already keeps the display it was started with (none, or an Xvfb gone since), and
# the script's programs must draw on its display; kept up, it saves each program start about a
# second.
restart_wineserver() {
    wineserver -k 2>/dev/null || true
    wineserver -p
}
