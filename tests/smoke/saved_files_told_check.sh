#!/usr/bin/env bash
# A file set aside is told once, and the start says what stands in a
# settings file's place, on the real standalone on a private Xvfb display as
# an ordinary user (as root the app runs as "nobody"). S is
# ~/.config/Norva V.settings, E is ~/.config/Norva V/NorvaV.xml. Each case
# prints the alerts' titles and words and the files made, kept and marked.
#  1. HOME on a full tmpfs (root only: mounting one), S cut in half: S is not
#     moved without its marker; SIGKILL once the start's alert is up; the next
#     start says again that it is left in place, and why; with room again the
#     start sets it aside with its marker and names it, once.
#  2. A kept file and its marker from an earlier run, ~/.config read-only:
#     every start names it and says why it comes again and how to stop it;
#     made writable, the next start names it once more and removes the
#     marker; the start after says nothing.
#  3. What stands where a file belongs, a table: S a pipe, a socket, a link to
#     /dev/zero, a character device (root only: mknod), E a pipe: the start's
#     alert is titled "Settings File Not Used", says what it is and what to do
#     in the quit's words, nothing is kept or made; SIGTERM's line says the same.
#  4. Kept files "...-074455" and "...-074455-2" with their markers from an
#     earlier run, the first-run dialog up: closing the window shows one alert
#     naming each once, then the quit; the next start says nothing.
# E2E_REPORT=1 reports what is not met and goes on (for a build before the change).
. "$(dirname "$0")/e2e_lib.sh"
e2e_script "$1" "$2" python3

check() { # condition message
    eval "$1" && return 0
    [ -n "${E2E_REPORT:-}" ] && { echo "    NOT MET: $2"; return 1; }
    fail "$2"
}

e2e_home
e2e_wm_display -noreset
e2e_as_ordinary_user "$app" "$home"
mine() { [ "$(id -u)" -eq 0 ] && chown -h "$e2e_uid:$e2e_uid" "$@" 2> /dev/null; return 0; }
export NORVA_SOFTWARE_RENDERER=1 JACK_DEFAULT_SERVER="norva_told_check_none_$$" JACK_NO_START_SERVER=1
alerts="$home/alerts.txt"
export NORVA_ALERT_LOG="$alerts"

use_home() { # folder: HOME for the starts that follow
    export HOME="$1" XDG_CONFIG_HOME="$1/.config"
    settings="$1/.config/Norva V.settings"
    editor="$1/.config/Norva V/NorvaV.xml"
}
start_app() { # log
    : > "$alerts"; mine "$alerts"
    "${as_user[@]}" "$app" > "$1" 2>&1 &
    app_pid=$!
    "$tool" wait "Norva V" 120 > /dev/null || { cat "$1"; fail "the Norva V window did not appear within 120 s"; }
}
has_alert() { [ -s "$alerts" ]; }
# The first alert's title once it is logged (empty when none comes within SECONDS).
alert_title() { # seconds
    wait_until "$1" has_alert || return 0
    "$tool" wait "$(head -n1 "$alerts")" 60 > /dev/null
    head -n1 "$alerts"
}
close_window() { # title
    "$tool" wait "$1" 120 > /dev/null || { cat "$alerts"; fail "\"$1\" did not open within 120 s"; }
    close_and_wait_gone "$1" 60 || fail "\"$1\" did not close within 60 s"
}
quit_app() { # log
    "$tool" close "Norva V" 5 > /dev/null || fail "could not close the window"
    wait_exit "$app_pid" 180 || { cat "$1"; fail "the app did not quit within 180 s"; }
    app_pid=""
}
kill_app() {
    kill -KILL "$app_pid"; wait "$app_pid" 2> /dev/null; app_pid=""
}
said() { tail -n +2 "$alerts" | sed '/^$/d' | sed 's/^/      | /'; }
files() { # folder: what is there (hidden too), one line
    (cd "$1" && ls -A | grep -v '^Norva V$\|^\.Norva V\.settings\.lock$' | sed 's/.*/"&"/' | tr '\n' ' ')
}

# A sound S and E to start from: a first start and quit.
use_home "$home/first"
mkdir -p "$HOME/.config"; mine -R "$home"
start_app "$out/told_0.log"
close_window "Audio/MIDI Settings"
quit_app "$out/told_0.log"
python3 "$here/saved_state.py" check "$settings" > /dev/null || fail "no saved state after the first run"
cp "$settings" "$home/good_s"; cp "$editor" "$home/good_e"
fresh_home() { # name: a HOME with the sound E and S as given later
    use_home "$home/$1"
    mkdir -p "$HOME/.config/Norva V"
    cp "$home/good_e" "$editor"
    mine -R "$HOME"
}

# --- 1. HOME on a full tmpfs -----------------------------------------------------------
step "1. HOME on a full tmpfs, S cut in half"
if [ "$(id -u)" -ne 0 ]; then
    echo "  SKIP: mounting a tmpfs needs root"
elif ! mkdir -p "$home/full" || ! mount -t tmpfs -o size=2m,nr_inodes=64,mode=755 tmpfs "$home/full" 2> "$home/mount.err"; then
    echo "  SKIP: cannot mount a tmpfs here ($(cat "$home/mount.err"))"
else
    at_exit 'umount -l "$home/full" 2> /dev/null'
    fresh_home full
    head -c $(( $(stat -c %s "$home/good_s") / 2 )) "$home/good_s" > "$settings"
    cp "$settings" "$home/half_s"; mine "$settings"
    # Full: no block and no inode left.
    dd if=/dev/zero of="$HOME/filler" bs=64k 2> /dev/null
    for i in $(seq 1 200); do { : > "$HOME/.f$i"; } 2> /dev/null || break; done
    { : > "$HOME/.config/probe"; } 2> /dev/null && fail "the tmpfs still takes a new file"
    for round in kill next; do
        start_app "$out/told_1_$round.log"
        title=$(alert_title 120)
        echo "  start ($round): alert \"$title\""; said
        check '[ "$title" = "Damaged File Left in Place" ]' "the start's alert is not \"Damaged File Left in Place\""
        check 'cmp -s "$settings" "$home/half_s"' "S is not in place as it was"
        check '! ls "$settings".unreadable-* > /dev/null 2>&1' "S was moved without its marker"
        check 'grep -q "The disk is full" "$alerts"' "the alert does not say the disk is full"
        echo "    files in ~/.config: $(files "$HOME/.config")"
        kill_app
    done
    # Room again: set aside with its marker, named; after SIGKILL the next start names it.
    rm -f "$HOME/filler" "$HOME"/.f*
    start_app "$out/told_1_room.log"
    title=$(alert_title 120)
    kept=$(ls "$settings".unreadable-* 2> /dev/null)
    echo "  start with room: alert \"$title\"; kept: ${kept##*/}"; said
    check '[ -n "$kept" ] && cmp -s "$kept" "$home/half_s"' "S was not set aside byte for byte"
    check 'grep -qxF "$kept" "$alerts"' "the alert does not name the kept file"
    echo "    files in ~/.config: $(files "$HOME/.config")"
    check '[ ! -e "$HOME/.config/.${kept##*/}.untold" ]' "named, its marker stays"
    # Told: after SIGKILL the next start says nothing of it (a start still
    # holding it untold would name it before its quit ends).
    kill_app
    start_app "$out/told_1_after.log"
    quit_app "$out/told_1_after.log"
    echo "  start after SIGKILL: $([ -s "$alerts" ] && head -n1 "$alerts" || echo "no alert")"
    check '[ ! -s "$alerts" ]' "the start after SIGKILL named it again"
fi

# --- 2. a marker that cannot be removed -----------------------------------------------------
step "2. a kept file and its marker, ~/.config read-only"
fresh_home readonly
cp "$home/good_s" "$settings"
kept="$settings.unreadable-2026-12-15-074455"
marker="$HOME/.config/.Norva V.settings.unreadable-2026-12-15-074455.untold"
echo "damaged" > "$kept"; : > "$marker"; mine "$settings" "$kept" "$marker"
chmod 555 "$HOME/.config"
for round in 1 2 writable quiet; do
    [ "$round" = writable ] && chmod 755 "$HOME/.config"
    start_app "$out/told_2_$round.log"
    title=""; [ "$round" = quiet ] || title=$(alert_title 120)
    echo "  start $round: alert \"$title\"; marker $([ -e "$marker" ] && echo stays || echo removed)"; said
    case "$round" in
        1|2)
            check 'grep -qxF "$kept" "$alerts"' "start $round does not name the kept file"
            check 'grep -q "so this alert comes again at every start" "$alerts" && grep -q "Make the folder writable" "$alerts"' \
                "start $round does not say why the alert comes again and how to stop it" ;;
        writable)
            check 'grep -qxF "$kept" "$alerts" && ! grep -q "comes again" "$alerts"' "the writable start does not name it plainly"
            check '[ ! -e "$marker" ]' "the marker stays once the folder is writable" ;;
        quiet) # A file still untold would be named before the quit ends.
            quit_app "$out/told_2_$round.log"
            check '[ ! -s "$alerts" ]' "the start after names it again"
            continue ;;
    esac
    [ -n "$title" ] && close_window "$title"
    # SIGTERM ends the program even where the read-only folder fails its save.
    kill -TERM "$app_pid"
    wait_exit "$app_pid" 180 || fail "start $round: the app did not end on SIGTERM"
    app_pid=""
done
chmod 755 "$HOME/.config"

# --- 3. what stands where a file belongs -------------------------------------------------------
step "3. what stands where a file belongs"
# case | file | start says (the quit's words) | remedy
specials=(
    "pipe|S|~/.config/Norva V.settings is a pipe (FIFO), not a regular file.|Remove or rename it"
    "socket|S|~/.config/Norva V.settings is a socket, not a regular file.|Remove or rename it"
    "dev-zero|S|~/.config/Norva V.settings is a link to /dev/zero, a device, not a regular file.|Remove the link, or point it to a regular file"
    "device|S|~/.config/Norva V.settings is a device, not a regular file.|Remove or rename it"
    "pipe|E|~/.config/Norva V/NorvaV.xml is a pipe (FIFO), not a regular file.|Remove or rename it"
)
for entry in "${specials[@]}"; do
    IFS='|' read -r name which start_says remedy <<< "$entry"
    fresh_home "special-$name-$which"
    cp "$home/good_s" "$settings"
    target="$settings"; [ "$which" = E ] && target="$editor"
    rm -f "$target"
    case "$name" in
        pipe) mkfifo "$target" ;;
        socket) python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$target" ;;
        dev-zero) ln -s /dev/zero "$target" ;;
        device)
            if [ "$(id -u)" -ne 0 ]; then echo "  $name in $which: SKIP, mknod needs root"; continue; fi
            mknod "$target" c 1 5 ;;
    esac
    mine "$settings" "$editor"
    before=$(files "$HOME/.config")
    start_app "$out/told_3_${name}_$which.log"
    # E left alone starts from its defaults: the first-run dialog comes first.
    [ "$which" = E ] && close_window "Audio/MIDI Settings"
    title=$(alert_title 120)
    echo "  $name as $which: start alert \"$title\""; said
    check '[ "$title" = "Settings File Not Used" ]' "$name in $which: the start's alert is not \"Settings File Not Used\""
    check 'grep -qF "$start_says So Norva V can neither read nor save its settings there, and starts from the defaults. $remedy, then start Norva V again." "$alerts"' \
        "$name in $which: the start does not say what it is and what to do"
    check '! grep -qi "kept\|It is not a regular file" "$alerts"' "$name in $which: the start says something is kept"
    [ -n "$title" ] && close_window "$title"
    kill -TERM "$app_pid"
    wait_exit "$app_pid" 180 || fail "$name in $which: the app did not end on SIGTERM"
    app_pid=""
    line=$(grep -v '^startup \|^autosave ' "$out/told_3_${name}_$which.log")
    echo "    SIGTERM status $rc: $line"
    check 'printf "%s" "$line" | grep -qF "${start_says%.}"' "$name in $which: the quit's line does not use the same words"
    check '[ "$before" = "$(files "$HOME/.config")" ]' "$name in $which: files were made or moved: $(files "$HOME/.config")"
    echo "    files in ~/.config: $(files "$HOME/.config")"
done

# --- 4. two kept names of one second -----------------------------------------------------------
step "4. kept ...-074455 and ...-074455-2 from an earlier run, the first-run dialog up"
use_home "$home/two"
mkdir -p "$HOME/.config"
cp "$home/good_s" "$settings"
first="$settings.unreadable-2026-12-15-074455"; second="$first-2"
for f in "$first" "$second"; do echo "damaged" > "$f"; : > "$HOME/.config/.${f##*/}.untold"; done
mine -R "$HOME"
start_app "$out/told_4.log"
"$tool" wait "Audio/MIDI Settings" 120 > /dev/null || fail "no first-run dialog"
"$tool" close "Norva V" 5 > /dev/null || fail "could not close the window"
alerts_shown=0
alert_or_end() { has_alert || ended "$app_pid"; }
while wait_until 180 alert_or_end && has_alert; do
    title=$(head -n1 "$alerts")
    alerts_shown=$(( alerts_shown + 1 ))
    echo "  quit alert $alerts_shown: \"$title\""; said
    cp "$alerts" "$home/alert_$alerts_shown"
    : > "$alerts"
    [ -n "$title" ] && close_window "$title"
done
wait_exit "$app_pid" 180 || fail "the app did not quit after the alert"
app_pid=""
cat "$home"/alert_* > "$home/all_alerts" 2> /dev/null
echo "  quit status $rc after $alerts_shown alert(s); files in ~/.config: $(files "$HOME/.config")"
check '[ "$alerts_shown" -eq 1 ]' "the quit showed $alerts_shown alerts"
check '[ "$(grep -cxF "$first" "$home/all_alerts")" -eq 1 ] && [ "$(grep -cxF "$second" "$home/all_alerts")" -eq 1 ]' \
    "each kept file is not named once"
start_app "$out/told_4_after.log"
quit_app "$out/told_4_after.log"
check '[ ! -s "$alerts" ]' "the start after named them again"

echo "saved files told check passed"
exit 0
