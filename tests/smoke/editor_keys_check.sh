#!/usr/bin/env bash
# Keys, alerts and the display on the real standalone:
#  1. Started with DISPLAY unset, and with DISPLAY naming a display that does
#     not answer: one line on stderr that names the display (or says that
#     DISPLAY is not set), nothing on stdout, exit status 1; both settings
#     files, where they exist, are untouched, and where they do not, nothing
#     is made (not even ~/.config).
#  On a display of its own (Xvfb, no window manager):
#  2. Shortcuts whose command is disabled at the first start (Ctrl+Z with
#     nothing to undo, Ctrl+Shift+Z, Ctrl+C and Ctrl+V with no module
#     selected or copied, Ctrl+Up at slot 1) write nothing on stdout or
#     stderr (JUCE's alert is a BEL byte on stdout).
#  3. A click on bank row 5 focuses the list and loads slot 5; Ctrl+Down then
#     loads slot 6 (the saved state's bank index, read after the quit).
#  4. With no opener on the PATH, the about dialog's manual address shows the
#     alert "Unable to open the manual", as the manual command does.
#  The app says nothing on the terminal from start to quit.
#   editor_keys_check.sh STANDALONE OUT
. "$(dirname "$0")/e2e_lib.sh"
e2e_script "$1" "$2"
fail() {
    echo "FAIL: $* ($(( ($(now_ms) - e2e_t0) / 1000 )) s into the script)"
    # What the screen showed, to look at.
    [ -n "${DISPLAY:-}" ] && command -v import > /dev/null && import -window root "$out/editor_keys_failure.png" 2> /dev/null
    exit 1
}

work=$(mktemp -d)
at_exit 'rm -rf "$work"'
app_pid=""
at_exit 'signal_ours KILL "$app_pid"'

# --- 1. No display ----------------------------------------------------------
# A display number nobody serves: no socket and no lock file for it.
for _ in $(seq 1 50); do
    n=$(( 200 + RANDOM % 700 ))
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
done
[ -e "/tmp/.X11-unix/X$n" ] && fail "no free display number found"
silent=":$n"

# A home with both settings files (an earlier session's), and an empty one.
make_homes() {
    rm -rf "$work/full" "$work/empty"
    mkdir -p "$work/full/.config/Norva V" "$work/empty"
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="windowX" val="12"/>\n</PROPERTIES>\n' \
        > "$work/full/.config/Norva V.settings"
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="DidFirstRun" val="1"/>\n</PROPERTIES>\n' \
        > "$work/full/.config/Norva V/NorvaV.xml"
    touch -d "2020-01-02 03:04:05" "$work/full/.config/Norva V.settings" "$work/full/.config/Norva V/NorvaV.xml" \
        "$work/full/.config/Norva V" "$work/full/.config"
}
listing() { # home: every entry with its size, time, mode and content digest
    (cd "$1" && find . -mindepth 1 -printf '%p %s %T@ %m\n' | sort
     find . -type f -exec sha256sum {} + | sort)
}
for display in unset "$silent"; do
    for home in full empty; do
        make_homes
        before=$(listing "$work/$home")
        env_display=()
        [ "$display" != unset ] && env_display=(DISPLAY="$display")
        # The program ends by itself at once; the limit only keeps a hang from lasting.
        env -i HOME="$work/$home" PATH=/usr/bin:/bin "${env_display[@]}" "${e2e_sanitizer_env[@]}" timeout 120 "$app" \
            > "$work/stdout" 2> "$work/stderr"
        rc=$?
        what="DISPLAY $display, $home home"
        [ "$rc" -eq 124 ] && fail "$what: the program did not end"
        [ "$rc" -eq 1 ] || { cat "$work/stderr"; fail "$what: exit status $rc, not 1"; }
        [ -s "$work/stdout" ] && { od -c "$work/stdout" | head; fail "$what: something on stdout"; }
        [ "$(wc -l < "$work/stderr")" -eq 1 ] || { cat "$work/stderr"; fail "$what: not one line on stderr"; }
        line=$(cat "$work/stderr")
        if [ "$display" = unset ]; then
            case "$line" in *"DISPLAY is not set"*) ;; *) fail "$what: the line does not say that DISPLAY is not set: $line";; esac
        else
            case "$line" in *"\"$display\""*) ;; *) fail "$what: the line does not name the display $display: $line";; esac
        fi
        [ "$(listing "$work/$home")" = "$before" ] || { listing "$work/$home"; fail "$what: the home folder changed"; }
        echo "DISPLAY $display, $home home: status 1, \"$line\", the home folder untouched"
    done
done

# --- On a display --------------------------------------------------------------
e2e_need_xtest
need Xvfb xwininfo
e2e_wm_display -noreset

home="$work/home"
mkdir -p "$home/.config/Norva V" "$home/nothing"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="DidFirstRun" val="1"/>\n</PROPERTIES>\n' \
    > "$home/.config/Norva V/NorvaV.xml"
# No opener on the PATH; no JACK server of anyone else's, none started.
env -i HOME="$home" DISPLAY="$DISPLAY" PATH="$home/nothing" NORVA_SOFTWARE_RENDERER=1 \
    JACK_DEFAULT_SERVER="norva_keys_none_$$" JACK_NO_START_SERVER=1 "${e2e_sanitizer_env[@]}" "$app" > "$work/app.out" 2> "$work/app.err" &
app_pid=$!
"$tool" wait "Norva V" 90 > /dev/null || { cat "$work/app.err"; fail "the Norva V window did not appear"; }

act() { "$tool" act "$@" > /dev/null || fail "input to the window failed: $*"; }
shot() { command -v import > /dev/null && import -window root "$out/editor_keys_$1.png" 2> /dev/null; }
# Top-level windows on the screen, without (regular) or only (popups) the
# override-redirect ones: JUCE's pop-up menus.
count_windows() { # yes|no: override-redirect
    local count=0 id info
    for id in $(xwininfo -root -children 2> /dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p'); do
        info=$(xwininfo -id "$id" 2> /dev/null)
        case "$info" in *"Map State: IsViewable"*) ;; *) continue;; esac
        case "$info" in *"Override Redirect State: $1"*) count=$(( count + 1 ));; esac
    done
    echo "$count"
}
windows() { count_windows no; }
popups() { count_windows yes; }
windows_are() { [ "$(windows)" -eq "$1" ]; }
popups_above() { [ "$(popups)" -gt "$1" ]; }
titled() { "$tool" wait "$1" 0 > /dev/null 2>&1; }
wait_until 60 windows_are 1 || fail "the window is not alone on the screen ($(windows) windows)"

# Coordinates from the window's top-left corner: bank rows (22 pixels apart),
# a region that differs between the two views, the Help menu and its first
# item; the about dialog's manual address from the dialog's own corner (it
# is centred on the screen's middle, wherever the window stands).
row_x=80; row1_y=67
row_y() { echo $(( row1_y + ($1 - 1) * 22 )); }
view="700 250 200 120"; help_menu="209 12"; about_item="240 37"; about_address="250 201"

# 2. Shortcuts whose commands are disabled at the first start (in the matrix
# view). Ctrl+E after them shows the editor view: once the view has changed,
# the app has handled every key before it (it handles its input in order).
# Ctrl+I shows the matrix view again. The terminal is read after the quit.
act "Norva V" snap $view key ctrl+z key ctrl+shift+z key ctrl+c key ctrl+v key ctrl+Up key ctrl+e changed 120
shot other_view
act "Norva V" snap $view key ctrl+i changed 120

# 3. Row 5 clicked (the list takes the focus and loads slot 5), then
# Ctrl+Down; the quit saves the state read below.
act "Norva V" click $row_x "$(row_y 5)" key ctrl+Down

# 4. The about dialog's manual address without an opener. JUCE's menu takes
# no pick in its first moments: a pick it did not act on is made again.
base=$(popups)
act "Norva V" click $help_menu
wait_until 60 popups_above "$base" || fail "the Help menu did not open"
for attempt in 1 2 3 4; do
    act "Norva V" click $about_item
    wait_until 20 windows_are 2 && break
    popups_above "$base" || fail "the Help menu closed without opening the about dialog"
    echo "note: the about item was picked again"
done
windows_are 2 || fail "the about dialog did not open ($(windows) windows)"
shot about
act "" click $about_address
wait_until 60 titled "Unable to open the manual" || fail "no manual alert after a click on the about dialog's address"
wait_until 60 windows_are 2 || fail "the about dialog is still open beside the alert ($(windows) windows)"
shot about_manual_alert
act "Unable to open the manual" key Return
wait_until 60 windows_are 1 || fail "the manual alert did not close ($(windows) windows)"
echo "the about dialog's address without an opener: the alert \"Unable to open the manual\""

# Quit through the window's close request (it needs no keyboard focus), and
# read the saved bank index (slot 6 is index 5).
"$tool" close "Norva V" > /dev/null || fail "could not close the window"
wait_until 60 ended "$app_pid" || fail "the app did not quit"
wait "$app_pid"; rc=$?; app_pid=""
[ "$rc" -eq 0 ] || { cat "$work/app.err"; fail "the app exited with status $rc"; }
for stream in out err; do
    [ -s "$work/app.$stream" ] && { od -c "$work/app.$stream" | head; fail "the app wrote on std$stream"; }
done
echo "Ctrl+Z, Ctrl+Shift+Z, Ctrl+C, Ctrl+V, Ctrl+Up with their commands disabled, and the whole session: nothing on the terminal"
settings="$home/.config/Norva V.settings"
python3 "$here/saved_state.py" check "$settings" bankIndex=5 \
    || fail "Ctrl+Down with the bank list focused did not load slot 6"
echo "Ctrl+Down with the bank list focused after row 5: slot 6 loaded (saved bank index 5)"
echo "screenshots: $out/editor_keys_*.png"
