#!/usr/bin/env bash
# The Debian package and the files a desktop reads from it, checked with Debian's own tools:
#   check-package.sh deb SOURCE_DIR TREES_DIR VERSION
#       the package made twice by tools/package.sh (in TREES_DIR/first and TREES_DIR/second),
#       the two compared byte for byte, lintian --pedantic on it, then the package's fields, its
#       files, and the tree it installs (AppStream's view of it, the icons the desktop entry
#       names, the manual pages as man finds them, the programs)
#   check-package.sh desktop DESKTOP_FILE
#   check-package.sh metainfo METAINFO_FILE DESKTOP_FILE VERSION
#   check-package.sh man VERSION PAGE...
# Every problem found is told; the exit status is 1 when there was any.
set -euo pipefail

failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

# The sizes of the hicolor PNG icons.
icon_sizes=(16 32 48 64 128 256)

# has_key FILE KEY: FILE has a line KEY=VALUE with a VALUE.
has_key() {
    grep -q "^$(printf '%s' "$2" | sed 's/[][]/\\&/g')=." "$1"
}

check_deb() {
    local source=$1 trees=$2 version=$3
    # Global, for the trap that removes it.
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT

    # Two package builds of this tree in two folders of their own (kept between runs, so a
    # later run builds only what changed): the same bytes, whatever the folder.
    local first second
    for build in first second; do
        if ! "$source/tools/package.sh" "$trees/$build" "$work/$build" >"$work/$build.log" 2>&1
        then
            cat "$work/$build.log" "$trees/$build"/*.log >&2 || true
            fail "tools/package.sh did not make the package in $trees/$build"
            return
        fi
    done
    local arch deb
    arch=$(dpkg --print-architecture)
    deb="$work/first/malvorin_${version}_${arch}.deb"
    if [ ! -f "$deb" ]; then
        fail "no $(basename "$deb"); the package build made: $(cd "$work/first" && echo ./*.deb)"
        return
    fi
    if ! cmp -s "$deb" "$work/second/$(basename "$deb")"; then
        fail "two package builds differ: $(diff <(dpkg-deb -c "$deb") \
            <(dpkg-deb -c "$work/second/$(basename "$deb")") | head -20)"
    fi
    # Only what it ships was built: no tests, benchmarks or fuzz targets.
    local extra
    for extra in tests bench fuzz; do
        [ ! -e "$trees/first/$extra" ] || fail "the package build made $extra/"
    done

    # Debian's own check, pedantic: nothing at all to say (its note about running as root
    # goes to standard error).
    local tags
    tags=$(lintian --pedantic "$deb" 2>/dev/null) || fail "lintian failed: $tags"
    [ -z "$tags" ] || fail "lintian --pedantic: $tags"

    # The control fields.
    local field expected
    for field in Package:malvorin "Version:$version" "Architecture:$arch"; do
        expected=${field#*:}
        field=${field%%:*}
        [ "$(dpkg-deb --field "$deb" "$field")" = "$expected" ] ||
            fail "$field is '$(dpkg-deb --field "$deb" "$field")', not '$expected'"
    done
    local depends names
    depends=$(dpkg-deb --field "$deb" Depends)
    # The package names alone, one a line, without versions.
    names=$(printf '%s\n' "$depends" | tr ',' '\n' | sed 's/^ *//; s/[ (].*//')
    for expected in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 \
        qt6-translations-l10n; do
        grep -qx "$expected" <<<"$names" || fail "Depends does not name $expected: $depends"
    done

    # The files, each with its mode: the programs executable, the rest plain files.
    local contents
    contents=$(dpkg-deb --contents "$deb" | awk '{ print $1, $6 }')
    local wanted=(
        "-rwxr-xr-x ./usr/bin/malvorin"
        "-rwxr-xr-x ./usr/bin/malvorin-cli"
        "-rw-r--r-- ./usr/share/applications/malvorin.desktop"
        "-rw-r--r-- ./usr/share/icons/hicolor/scalable/apps/malvorin.svg"
        "-rw-r--r-- ./usr/share/metainfo/org.malvorin.malvorin.metainfo.xml"
        "-rw-r--r-- ./usr/share/man/man1/malvorin.1.gz"
        "-rw-r--r-- ./usr/share/man/man1/malvorin-cli.1.gz"
        "-rw-r--r-- ./usr/share/man/pt/man1/malvorin.1.gz"
        "-rw-r--r-- ./usr/share/man/pt/man1/malvorin-cli.1.gz"
        "-rw-r--r-- ./usr/share/doc/malvorin/copyright"
        "-rw-r--r-- ./usr/share/doc/malvorin/changelog.gz")
    local size
    for size in "${icon_sizes[@]}"; do
        wanted+=("-rw-r--r-- ./usr/share/icons/hicolor/${size}x${size}/apps/malvorin.png")
    done
    local entry
    for entry in "${wanted[@]}"; do
        grep -qxF -- "$entry" <<<"$contents" || fail "the package lacks $entry"
    done
    # Only below /usr/bin and /usr/share, so nothing of the build (tests, libraries, headers)
    # and nothing for /usr/local slips in.
    local strays
    strays=$(awk '$1 !~ /^d/ && $2 !~ /^\.\/usr\/(bin|share)\// { print $2 }' <<<"$contents")
    [ -z "$strays" ] || fail "files outside /usr/bin and /usr/share: $strays"

    # The tree it installs.
    local root="$work/root"
    dpkg-deb --extract "$deb" "$root"
    local out
    out=$(appstreamcli validate-tree --no-net "$root" 2>&1) ||
        fail "appstreamcli validate-tree of the installed tree: $out"
    local desktop="$root/usr/share/applications/malvorin.desktop"
    [ -f "$desktop" ] || return 0
    local icon exec
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    exec=$(sed -n 's/^Exec=//p' "$desktop")
    [ -x "$root/usr/bin/${exec%% *}" ] || fail "Exec=$exec names no program of the package"
    [ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] ||
        fail "Icon=$icon has no scalable icon"
    for size in "${icon_sizes[@]}"; do
        local png="$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png"
        file -b "$png" 2>/dev/null | grep -q "^PNG image data, $size x $size," ||
            fail "Icon=$icon at $size px: $(file -b "$png" 2>&1)"
    done
    local page
    for page in "$root"/usr/share/man/man1/*.gz "$root"/usr/share/man/pt/man1/*.gz; do
        gzip -t "$page" 2>/dev/null || fail "$page is not a whole gzip file"
    done
    local changes
    changes=$(zcat "$root/usr/share/doc/malvorin/changelog.gz" | head -1)
    [[ $changes == "malvorin ($version) "* ]] ||
        fail "the changelog's last entry is not of version $version: $changes"

    # man shows the Portuguese page under a Portuguese LANG, the English one otherwise. The
    # Portuguese locale is made for the test (LOCPATH), as the machine may not have it.
    mkdir -p "$work/locale"
    localedef -i pt_PT -f UTF-8 "$work/locale/pt_PT.UTF-8" 2>/dev/null ||
        fail "localedef cannot make pt_PT.UTF-8 (package locales)"
    local shown
    shown=$(LOCPATH="$work/locale" MANPATH="$root/usr/share/man" LANG=pt_PT.UTF-8 LC_ALL= \
        LANGUAGE= man -w malvorin 2>&1)
    [ "$shown" = "$root/usr/share/man/pt/man1/malvorin.1.gz" ] ||
        fail "man under LANG=pt_PT.UTF-8 shows $shown"
    shown=$(MANPATH="$root/usr/share/man" LANG=C.UTF-8 LC_ALL= LANGUAGE= man -w malvorin 2>&1)
    [ "$shown" = "$root/usr/share/man/man1/malvorin.1.gz" ] || fail "man under LANG=C shows $shown"

    # The programs run as packaged (stripped, from /usr/bin); malvorin answers --version
    # without any display.
    "$root/usr/bin/malvorin-cli" --help >/dev/null || fail "the packaged malvorin-cli --help failed"
    local answer
    answer=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$root/usr/bin/malvorin" \
        --version 2>&1) || fail "the packaged malvorin --version failed: $answer"
    [ "$answer" = "malvorin $version" ] || fail "the packaged malvorin --version says: $answer"
}

check_desktop() {
    local file=$1 out
    out=$(desktop-file-validate "$file" 2>&1) || fail "desktop-file-validate: $out"
    [ -z "$out" ] || fail "desktop-file-validate has hints or warnings: $out"
    local key
    for key in Name GenericName Comment Keywords; do
        has_key "$file" "$key" || fail "no English $key"
        has_key "$file" "${key}[pt]" || fail "no Portuguese ${key}[pt]"
    done
    grep -qx 'Icon=malvorin' "$file" || fail "Icon is not the hicolor icon malvorin"
}

check_metainfo() {
    local file=$1 desktop=$2 version=$3 out
    out=$(appstreamcli validate --no-net "$file" 2>&1) || fail "appstreamcli validate: $out"
    local id
    id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$file")
    [ "$(basename "$file")" = "$id.metainfo.xml" ] ||
        fail "the file $(basename "$file") is not named after its id $id"
    grep -qF "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" "$file" ||
        fail "the launchable is not the desktop entry $(basename "$desktop")"
    local element
    for element in name summary p; do
        grep -q "<$element>" "$file" || fail "no English <$element>"
        grep -q "<$element xml:lang=\"pt\">" "$file" || fail "no Portuguese <$element>"
    done
    grep -qF "<release version=\"$version\"" "$file" || fail "no release $version"
}

check_man() {
    local version=$1 page name out
    shift
    for page in "$@"; do
        name=$(basename "$page" .1)
        # -k: the Portuguese pages are UTF-8, which groff reads through preconv, as man does.
        out=$(LC_ALL=C.UTF-8 groff -k -man -Tutf8 -ww -z "$page" 2>&1) ||
            fail "groff failed on $name(1): $out"
        [ -z "$out" ] || fail "groff warns on $name(1): $out"
        out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) ||
            fail "man -l failed on $name(1): $out"
        [ -z "$out" ] || fail "man -l warns on $name(1): $out"
        # The NAME section as whatis and apropos read it.
        out=$(lexgrog "$page" 2>&1) || fail "lexgrog cannot read the NAME of $name(1): $out"
        grep -qF "\"$name - " <<<"$out" || fail "the NAME of $name(1) reads: $out"
        grep -q "^\.TH .*\"Malvorin $version\"" "$page" || fail "$name(1) is not of version $version"
    done
}

case "${1:-}" in
deb) check_deb "$2" "$3" "$4" ;;
desktop) check_desktop "$2" ;;
metainfo) check_metainfo "$2" "$3" "$4" ;;
man) check_man "${@:2}" ;;
*)
    echo "usage: $0 deb|desktop|metainfo|man ..." >&2
    exit 2
    ;;
esac
exit "$failed"
