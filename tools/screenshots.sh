#!/usr/bin/env bash
# Takes the README's screenshots of the real program on a virtual X screen:
#   docs/screenshots/open-dialog.png  the open dialog of "Abrir BD", in Portuguese
#   docs/screenshots/form3.png        the client list, with a name typed into the look-up box
#   docs/screenshots/form3-find.png   the client list sorted by name, with a find in its find bar
#   docs/screenshots/form1.png        the registration window, with that client copied back
#   docs/screenshots/print-dialog.png the print dialog of Ctrl+P in the list window
#   docs/screenshots/print.png        the first page of the printed list (malvorin-cli export to a
#                                     PDF file, drawn by pdftoppm)
#   docs/screenshots/form1-dark.png, form3-dark.png   the same under a dark desktop theme (GTK's
#                                     Adwaita dark through Qt's GTK platform theme)
# It makes a data file of a few clients with malvorin-cli in the data folder of a home of its own
# (where the first start finds it, as a user's first-try file), starts the program with that
# home and presses the buttons with xdotool; once with the default theme, once with the dark
# one.
#   tools/screenshots.sh [BUILD_DIR]   (default: the repository's build/; build the malvorin
#                                       and malvorin-cli targets first)
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."

case "${1:-}" in
"") BUILD_DIR=build ;;
/*) BUILD_DIR=$1 ;;
*) BUILD_DIR=$caller/$1 ;;
esac
APP=$(realpath -m "$BUILD_DIR/app/malvorin") # absolute: the program starts in another folder
CLI=$BUILD_DIR/cli/malvorin-cli
OUT=docs/screenshots
TIMEOUT=15 # seconds to wait for any one window

say() { echo "screenshots: $*" >&2; }
die() {
    say "$*"
    exit 1
}

# shellcheck source=tools/install-missing.sh
source "tools/install-missing.sh"

install_missing xvfb xauth imagemagick x11-utils xdotool fonts-crosextra-carlito fonts-dejavu-core \
    qt6-translations-l10n qt6-gtk-platformtheme poppler-utils
[ -x "$APP" ] || die "$APP is missing: cmake --build $BUILD_DIR --target malvorin malvorin-cli"
[ -x "$CLI" ] || die "$CLI is missing: cmake --build $BUILD_DIR --target malvorin malvorin-cli"

tmp=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
    [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT

# --- the data file -----------------------------------------------------------------------------
# The first-try file of the data folder, which "Abrir BD" opens in, with a few clients in it.
mkdir -p "$tmp/dados"
data=$tmp/dados/clientes.txt
"$CLI" new "$data"
"$CLI" import "$data" <<'CSV'
ClienteNo,Nome,Telefone,Morada,NIB,NIF,Freguesia,EMail
1,Ana Sofia Ribeiro,(   )213456789,"Rua das Flores, 12",003501230001234567891,201234567,Santa Maria Maior,ana.ribeiro@example.pt
2,Bruno Carvalho,(351)912345678,"Av. da Liberdade, 140",001000004567890123456,212345678,Santo António,bruno.c@example.pt
3,Carla Mendes,(   )226543210,"Rua de Cedofeita, 301",003300000012345678905,223456789,Cedofeita,carla.mendes@example.pt
4,Duarte Lopes,(   )939876543,"Largo do Carmo, 5",001800003456789012344,234567890,Alvalade,duarte.lopes@example.pt
5,Inês Figueiredo,(351)217654321,"Rua Augusta, 77",003500001111222233339,245678901,Belém,ines.f@example.pt
6,Marta Gonçalves,(   )961234567,"Travessa do Bonfim, 9",004500002222333344448,256789012,Bonfim,marta.goncalves@example.pt
7,Rui Pacheco,(   )253111222,"Praça da República, 3",001000005555666677773,267890123,Benfica,rui.pacheco@example.pt
CSV
"$CLI" info "$data" >&2

# --- the X screen ------------------------------------------------------------------------------
exec 3>"$tmp/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
    [ -s "$tmp/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || die "Xvfb did not start: $(cat "$tmp/xvfb.log")"
    sleep 0.1
done
[ -s "$tmp/display" ] || die "Xvfb did not say its display number"
DISPLAY=:$(head -n1 "$tmp/display")
export DISPLAY

# --- windows -----------------------------------------------------------------------------------
# Ids of the viewable top-level windows titled exactly $1, one per line, with their size:
# "0x400007 607x396".
windows_titled() {
    xwininfo -root -children 2>/dev/null |
        awk -v t=" \"$1\": " '$1 ~ /^0x/ && index($0, t) { print $1 }' |
        while read -r id; do
            info=$(xwininfo -id "$id" 2>/dev/null) || continue
            grep -q 'Map State: IsViewable' <<<"$info" || continue
            w=$(awk '/^ *Width:/ { print $2 }' <<<"$info")
            h=$(awk '/^ *Height:/ { print $2 }' <<<"$info")
            echo "$id ${w}x$h"
        done
}

# Every viewable top-level window with its title, for failure reports.
all_windows() {
    xwininfo -root -children 2>/dev/null | grep -E '^ +0x[0-9a-f]+ "' | while read -r id rest; do
        xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && echo "  $id $rest"
    done
}

fail() {
    say "$*"
    say "windows on the screen:"
    all_windows >&2 || true
    say "program output:"
    cat "$tmp/app.log" >&2 || true
    exit 1
}

# Waits until a window titled $1 is viewable and at least $2 pixels wide (error boxes carry the
# program's title too), and prints its id.
wait_window() {
    local title=$1 min_width=$2 deadline=$((SECONDS + TIMEOUT))
    while [ $SECONDS -lt $deadline ]; do
        kill -0 "$app_pid" 2>/dev/null || fail "the program ended while waiting for \"$title\""
        while read -r id size; do
            [ -n "$id" ] && [ "${size%x*}" -ge "$min_width" ] && {
                echo "$id"
                return 0
            }
        done < <(windows_titled "$title")
        sleep 0.1
    done
    fail "no window \"$title\" after $TIMEOUT s"
}

# Waits until window $1 is no longer viewable.
wait_gone() {
    local deadline=$((SECONDS + TIMEOUT))
    while [ $SECONDS -lt $deadline ]; do
        xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable' || return 0
        sleep 0.1
    done
    fail "window $1 stayed open"
}

# Waits for a viewable top-level window other than the ones given, and prints its id.
wait_new_window() {
    local deadline=$((SECONDS + TIMEOUT)) id
    while [ $SECONDS -lt $deadline ]; do
        while read -r id _; do
            case " $* " in *" $id "*) continue ;; esac
            xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && {
                echo "$id"
                return 0
            }
        done < <(xwininfo -root -children 2>/dev/null | grep -E '^ +0x[0-9a-f]+ "')
        sleep 0.1
    done
    fail "no dialog appeared after $TIMEOUT s"
}

# Fails when the program shows an error box (a small window with its title; a pop-up of one
# line, such as the file name completer's, is none).
check_no_error_box() {
    while read -r id size; do
        [ -n "$id" ] && [ "${size%x*}" -lt 600 ] && [ "${size#*x}" -ge 60 ] && {
            import -window "$id" "$tmp/error.png" 2>/dev/null || true
            fail "the program showed a message box ($size); see the failure above"
        }
    done < <(windows_titled "Malvorin 1.25")
    return 0
}

# Closes a pop-up of the program's that outlived its dialog (the file name completer's list can
# show up just after Enter closed the dialog); it would take the next click.
close_popup() {
    sleep 0.5
    while read -r id size; do
        [ -n "$id" ] && [ "${size#*x}" -lt 60 ] && xdotool key Escape
    done < <(windows_titled "Malvorin 1.25")
    return 0
}

# Clicks at ($2, $3) inside window $1.
click() {
    xdotool mousemove --window "$1" "$2" "$3" click 1
}

# Captures window $1 into $2 once two captures in a row agree (the window has painted).
capture() {
    local previous='' current deadline=$((SECONDS + TIMEOUT))
    while [ $SECONDS -lt $deadline ]; do
        import -window "$1" "$tmp/shot.png"
        current=$(md5sum <"$tmp/shot.png")
        [ "$current" = "$previous" ] && break
        previous=$current
        sleep 0.2
    done
    mkdir -p "$(dirname "$2")"
    convert "$tmp/shot.png" -strip "$2"
    say "wrote $2 ($(identify -format '%wx%h' "$2"))"
}

# --- the walk through the program --------------------------------------------------------------
# walk SUFFIX [VAR=VALUE...]: starts the program with the settings given (a theme), walks through
# it, writes form3$SUFFIX.png and form1$SUFFIX.png (and open-dialog.png with the default theme),
# and ends the program.
walk() {
    local suffix=$1
    shift
    # The program on its own home, so the file dialog's remembered folders stay out of the
    # user's, with the data file in its data folder.
    rm -rf "$tmp/home"
    mkdir -p "$tmp/home/.local/share/malvorin"
    cp "$data" "$tmp/home/.local/share/malvorin/"
    (cd "$tmp/home" && exec env HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" \
        XDG_DATA_HOME="$tmp/home/.local/share" XDG_CACHE_HOME="$tmp/home/.cache" \
        XDG_RUNTIME_DIR="$tmp/home/run" QT_QPA_PLATFORM=xcb "$@" "$APP") >"$tmp/app.log" 2>&1 &
    app_pid=$!

    # Button centres, from the windows' layout: "Abrir BD" and "Banco de Dados" in the main
    # window, the look-up box and "Ver Cliente" in the list window.
    local form1 dialog form3
    form1=$(wait_window "Malvorin 1.25" 600)
    say "registration window $form1"

    click "$form1" 428 188 # Abrir BD
    dialog=$(wait_new_window "$form1")
    say "file dialog $dialog"
    if [ -z "$suffix" ]; then
        capture "$dialog" "$OUT/open-dialog.png"
    fi
    # Qt's own dialog has the focus in its file name box and shows the data file's folder: type
    # the file's name and press Enter (again, if the first one only closed the name
    # completer's pop-up).
    xdotool type --delay 2 "$(basename "$data")"
    for _ in 1 2 3; do
        xdotool key Return
        sleep 0.3
        xwininfo -id "$dialog" 2>/dev/null | grep -q 'Map State: IsViewable' || break
    done
    wait_gone "$dialog"
    close_popup
    check_no_error_box

    click "$form1" 428 252 # Banco de Dados
    form3=$(wait_window "Base de Dados" 600)
    say "list window $form3"
    check_no_error_box
    click "$form3" 372 370 # the look-up box; replace whatever it shows with a name's start
    xdotool key ctrl+a
    xdotool type --delay 20 "ma"
    capture "$form3" "$OUT/form3$suffix.png"
    if [ -z "$suffix" ]; then
        xdotool key ctrl+p
        dialog=$(wait_new_window "$form1" "$form3")
        say "print dialog $dialog"
        capture "$dialog" "$OUT/print-dialog.png"
        xdotool key Escape
        wait_gone "$dialog"
        check_no_error_box
    fi
    if [ -z "$suffix" ]; then
        # Sorted by name (a click on its header), then a street found with Ctrl+F; Escape and a
        # second and third click leave the list as it was.
        click "$form3" 200 108
        xdotool key ctrl+f
        xdotool type --delay 20 "rua"
        sleep 0.5
        capture "$form3" "$OUT/form3-find.png"
        xdotool key Escape
        click "$form3" 200 108
        click "$form3" 200 108
        sleep 0.3
        check_no_error_box
        click "$form3" 372 370 # back into the look-up box, its name still picked
    fi

    click "$form3" 533 371 # Ver Cliente
    wait_gone "$form3"
    check_no_error_box
    capture "$form1" "$OUT/form1$suffix.png"

    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=
}

walk ""
walk "-dark" QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark

# --- the printed list --------------------------------------------------------------------------
"$CLI" export "$data" --output "$tmp/lista.pdf" >&2
pdftoppm -r 60 -f 1 -l 1 -png "$tmp/lista.pdf" "$tmp/page"
convert "$tmp"/page-*1.png -strip "$OUT/print.png"
say "wrote $OUT/print.png ($(identify -format '%wx%h' "$OUT/print.png"))"
