#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package as a player gets it.
#
#   package_test.sh build    BUILD SOURCE   cpack -G DEB, then dpkg -x into BUILD/package-test/root
#   package_test.sh contents BUILD SOURCE   file list, control fields, validators, manuals, lintian
#   package_test.sh start    BUILD SOURCE   zarn-start from the unpacked package with a fresh HOME
set -euo pipefail
step=$1 build=$(readlink -f "$2") source=$(readlink -f "$3")
work=$build/package-test
root=$work/root
fails=0

fail() {
    echo "FAIL: $*" >&2
    fails=$((fails + 1))
}
check() { # description, command...
    local what=$1
    shift
    "$@" || fail "$what"
}
finish() {
    if [ "$fails" -gt 0 ]; then
        echo "$fails check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
}
deb() { ls "$work"/out/zarn-start_*_amd64.deb; }

build_package() {
    rm -rf "$work"
    mkdir -p "$work/out"
    cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 || {
        cat "$work/cpack.log" >&2
        exit 1
    }
    local version
    version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
    [ -f "$work/out/zarn-start_${version}_amd64.deb" ] || {
        echo "no zarn-start_${version}_amd64.deb in $work/out" >&2
        exit 1
    }
    dpkg -x "$(deb)" "$root"
    echo "built $(basename "$(deb)")"
}

contents() {
    local list field
    list=$(dpkg-deb -c "$(deb)" | awk '{ sub(/^\.\//, "", $6); print $6 ($7 == "->" ? " -> " $8 : "") }')
    has() { grep -qxF -- "$1" <<<"$list" || fail "the package lacks $1"; }

    for p in ZARN_START update Trovel Depak; do has "usr/libexec/zarn-start/$p"; done
    has "usr/games/zarn-start"
    has "usr/games/trovel -> ../libexec/zarn-start/Trovel"
    has "usr/bin/depak -> ../libexec/zarn-start/Depak"
    for id in org.zarnstart.ZarnStart org.zarnstart.Trovel; do
        has "usr/share/applications/$id.desktop"
        for s in 16 22 24 32 48 64 128 256; do has "usr/share/icons/hicolor/${s}x${s}/apps/$id.png"; done
    done
    has "usr/share/metainfo/org.zarnstart.ZarnStart.metainfo.xml"
    has "usr/share/man/man6/zarn-start.6.gz"
    has "usr/share/man/man6/trovel.6.gz"
    has "usr/share/man/man1/depak.1.gz"
    has "usr/share/doc/zarn-start/copyright"
    has "usr/share/doc/zarn-start/changelog.gz"
    while IFS= read -r f; do has "usr/share/zarn-start/${f#./}"; done < <(cd "$source/data" && find . -type f)
    if grep -qi -e status-responder -e _test -e test_ <<<"$list"; then fail "test programs in the package"; fi

    # Dependencies: worked out from the binaries, plus what the programs start; Wine only recommended.
    field() { dpkg-deb -f "$(deb)" "$1"; }
    check "Depends names the Qt libraries" grep -q 'libqt6widgets6' <<<"$(field Depends)"
    check "Depends names libcurl4 (loaded with dlopen)" grep -qw 'libcurl4' <<<"$(field Depends)"
    for lib in libasound2 libunarr1 libarchive13; do
      check "Depends names $lib (loaded with dlopen)" grep -qw "$lib" <<<"$(field Depends)"
    done
    check "Depends names xdg-utils and the fonts" grep -q 'xdg-utils.*fonts-liberation2 | fonts-liberation' <<<"$(field Depends)"
    check "wine is recommended" grep -qw wine <<<"$(field Recommends)"
    if grep -qw wine <<<"$(field Depends)"; then fail "wine is a hard dependency"; fi

    # Stripped programs that keep the launcher's version note (the updater reads it).
    for p in "$root"/usr/libexec/zarn-start/*; do
        if readelf -S "$p" | grep -q '\.symtab\|\.debug_info'; then fail "$p is not stripped"; fi
    done
    check "the launcher keeps its version note" grep -q 'ZARN' <<<"$(readelf -n "$root/usr/libexec/zarn-start/ZARN_START")"

    # Desktop entries start what the package installed and name icons it has.
    for f in "$root"/usr/share/applications/*.desktop; do
        check "desktop-file-validate $(basename "$f")" desktop-file-validate "$f"
        local exec icon
        # The entry's own Exec and those of its actions.
        for exec in $(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$f"); do
            check "$(basename "$f"): Exec $exec is installed" test -x "$root$exec"
        done
        icon=$(sed -n 's/^Icon=//p' "$f")
        check "$(basename "$f"): icon $icon is installed" test -f "$root/usr/share/icons/hicolor/48x48/apps/$icon.png"
    done
    local meta=$root/usr/share/metainfo/org.zarnstart.ZarnStart.metainfo.xml
    check "appstreamcli validate" appstreamcli validate --no-net "$meta"
    check "metainfo launches the desktop entry" test -f "$root/usr/share/applications/$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$meta")"
    local version release
    version=$(field Version)
    release=$(grep -o '<release version="[^"]*"' "$meta" | head -1 | cut -d'"' -f2)
    check "the newest release notes ($release) are of this version ($version)" test "$release" = "$version"
    check "the changelog's newest entry is of this version" \
        test "$(zcat "$root/usr/share/doc/zarn-start/changelog.gz" | head -1 | sed 's/.*(\(.*\)).*/\1/')" = "$version"

    # Manuals: found by man as installed, and without formatting warnings.
    for page in depak trovel zarn-start; do
        check "man finds $page" env MANPATH="$root/usr/share/man" man -w "$page"
        local out
        out=$(MANPATH="$root/usr/share/man" LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings "$page" 2>&1 >/dev/null) || fail "man $page failed"
        [ -z "$out" ] || fail "man $page warns: $out"
    done

    command -v lintian >/dev/null || fail "lintian is not installed (scripts/setup.sh installs it)"
    if command -v lintian >/dev/null; then
        lintian --fail-on error "$(deb)" >"$work/lintian.log" 2>&1 || {
            cat "$work/lintian.log" >&2
            fail "lintian reports errors"
        }
    fi
    finish
}

# --- zarn-start ---
launcher_pid=
start_launcher() { # env assignments and arguments for zarn-start; sets launcher_pid
    env "$@" >"$work/launcher.log" 2>&1 &
    launcher_pid=$!
}
stop_launcher() {
    kill "$launcher_pid" 2>/dev/null || true
    wait "$launcher_pid" 2>/dev/null || true
}
# Waits until the launcher (program $3, the installed one unless given) runs in folder $1 and has
# made its folders there (below $2, txt).
wait_launcher_in() {
    local folder=$1 txt=${2:-txt} exe=${3:-$root/usr/libexec/zarn-start/ZARN_START} i
    for i in $(seq 100); do
        if [ "$(readlink "/proc/$launcher_pid/exe" 2>/dev/null)" = "$exe" ] &&
            [ "$(readlink "/proc/$launcher_pid/cwd")" = "$folder" ] &&
            [ -d "$folder/$txt/Cfg" ] && [ -d "$folder/$txt/Mission" ]; then
            return 0
        fi
        kill -0 "$launcher_pid" 2>/dev/null || break
        sleep 0.1
    done
    cat "$work/launcher.log" >&2
    fail "the launcher did not run in $folder"
    return 1
}

start_folder() {
    local zs=$root/usr/games/zarn-start home=$work/home
    rm -rf "$home"
    mkdir -p "$home" "$work/run"
    chmod 700 "$work/run"
    local base=(-u XDG_DATA_HOME -u ZARN_START_FOLDER HOME="$home" QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/run")
    local sf=$home/.local/share/zarn-start

    # First start: the default folder is made and filled, the launcher runs in it.
    start_launcher "${base[@]}" "$zs"
    if wait_launcher_in "$sf"; then
        while IFS= read -r f; do
            check "first start copied $f" cmp -s "$source/data/$f" "$sf/$f"
        done < <(cd "$source/data" && find . -type f)
        for p in ZARN_START update Trovel Depak; do
            check "$p is linked into the start folder" test "$(readlink -f "$sf/$p")" = "$root/usr/libexec/zarn-start/$p"
        done
        check "a fresh start folder has no.update" test -f "$sf/no.update"
    fi
    stop_launcher

    # Second start: the player's files stay, a removed data file comes back, and the version
    # check that the player turned on (no.update removed) stays on.
    printf 'M16\r\n' >"$sf/txt/weapons.txt"
    rm -f "$sf/txt/ammo.txt" "$sf/no.update"
    printf 'player\n' >"$sf/txt/Cfg/serverip.txt"
    start_launcher "${base[@]}" "$zs" --browser
    if wait_launcher_in "$sf"; then
        check "the player's weapons.txt is kept" test "$(cat "$sf/txt/weapons.txt")" = $'M16\r'
        check "the player's server list is kept" test "$(cat "$sf/txt/Cfg/serverip.txt")" = player
        check "a removed data file is copied again" cmp -s "$source/data/txt/ammo.txt" "$sf/txt/ammo.txt"
        check "no.update is not made again" test ! -e "$sf/no.update"
        check "unknown arguments reach the launcher" grep -qx -- --browser <(tr '\0' '\n' <"/proc/$launcher_pid/cmdline")
    fi
    stop_launcher

    # With updates on, the updater has put a launcher of its own into the folder: that one runs.
    # A link of the player's own stays; one that leads nowhere is pointed at this installation.
    rm "$sf/ZARN_START"
    cp "$root/usr/libexec/zarn-start/ZARN_START" "$sf/ZARN_START"
    mkdir -p "$home/mybuild"
    printf 'my trovel\n' >"$home/mybuild/Trovel"
    ln -sfn "$home/mybuild/Trovel" "$sf/Trovel"
    ln -sfn /nonexistent/zarn-start/update "$sf/update"
    start_launcher "${base[@]}" "$zs"
    if wait_launcher_in "$sf" txt "$sf/ZARN_START"; then
        check "the player's link to their own Trovel stays" test "$(readlink "$sf/Trovel")" = "$home/mybuild/Trovel"
        check "a dangling update link is pointed at this installation" \
            test "$(readlink -f "$sf/update")" = "$root/usr/libexec/zarn-start/update"
    fi
    stop_launcher

    # A folder of the player's own, by the option and by the variable: used as it is, its
    # files found without regard to letter case, a program of its own kept, no no.update.
    local own=$home/own
    mkdir -p "$own/TXT"
    printf 'own\r\n' >"$own/TXT/WEAPONS.TXT"
    printf 'own trovel\n' >"$own/trovel"
    start_launcher "${base[@]}" "$zs" --start-folder "$own"
    if wait_launcher_in "$own" TXT; then
        check "a file in other letter case is kept" test "$(cat "$own/TXT/WEAPONS.TXT")" = $'own\r'
        check "no second txt folder" test ! -e "$own/txt"
        check "no second weapons.txt" test "$(ls "$own/TXT" | grep -ci '^weapons\.txt$')" = 1
        check "the other data files are copied" test -f "$own/TXT/commands.txt"
        check "the player's own trovel stays" test "$(cat "$own/trovel")" = "own trovel"
        check "no Trovel link beside the player's trovel" test ! -e "$own/Trovel"
        check "a chosen folder gets no no.update" test ! -e "$own/no.update"
        check "--start-folder is not passed on" test "$(tr '\0' '\n' <"/proc/$launcher_pid/cmdline" | wc -l)" = 1
    fi
    stop_launcher
    local byvar=$home/by-variable
    start_launcher "${base[@]}" ZARN_START_FOLDER="$byvar" "$zs"
    if wait_launcher_in "$byvar"; then
        check "ZARN_START_FOLDER: data copied" test -f "$byvar/txt/trayicon.ico"
        check "ZARN_START_FOLDER: no no.update" test ! -e "$byvar/no.update"
    fi
    stop_launcher
    local xdg=$home/xdg
    start_launcher "${base[@]}" XDG_DATA_HOME="$xdg" "$zs"
    wait_launcher_in "$xdg/zarn-start" || true
    stop_launcher

    # A start folder that cannot be used is reported, and no launcher starts.
    : >"$home/a-file"
    local out rc=0
    out=$(env "${base[@]}" "$zs" --start-folder "$home/a-file" 2>&1) || rc=$?
    check "an unusable start folder fails with 2" test "$rc" = 2
    check "and says why" grep -q "not a folder" <<<"$out"
    finish
}

case $step in
build) build_package ;;
contents) contents ;;
start) start_folder ;;
*)
    echo "usage: $0 build|contents|start BUILD SOURCE" >&2
    exit 2
    ;;
esac
