#!/usr/bin/env bash
# A damaged settings file in a read-only folder, end to end with the real
# standalone on a private Xvfb display, run as an ordinary user (root ignores
# the folder's permissions; as root the app runs as "nobody").
#  1. A first start and quit writes the standalone settings file S.
#  2. S is cut in half and the editor's file E has "<VALUE" changed to
#     "<WALUE"; both folders are made read-only (mode 555).
#  3. The app starts: the alert says the files could not be moved aside; the
#     quit's save fails and says so; S and E are unchanged.
#  4. The user makes the folders writable, as the alert advises, and quits:
#     each damaged file is kept aside byte for byte, an alert names both
#     before the app exits, and a new S and E are in place.
#  5. S becomes a link (mode 0600) and a killed save's temporary file lies
#     beside it: the start removes that file; a knob edit is saved through
#     the link, which stays a link, into a file still of mode 0600.
. "$(dirname "$0")/e2e_lib.sh"
e2e_script "$1" "$2" python3 xtest
e2e_home
e2e_wm_display -noreset
mkdir -p "$home/.config"
e2e_as_ordinary_user "$app" "$home"

export HOME="$home" XDG_CONFIG_HOME="$home/.config" NORVA_SOFTWARE_RENDERER=1
# No JACK server of anyone else's, and none started for us.
export JACK_DEFAULT_SERVER="norva_saved_none_$$" JACK_NO_START_SERVER=1
settings="$home/.config/Norva V.settings"
editor="$home/.config/Norva V/NorvaV.xml"
alerts="$home/alerts.txt"

start_app() { # log file
    "${as_user[@]}" "$app" > "$1" 2>&1 &
    app_pid=$!
    "$tool" wait "Norva V" 120 > /dev/null || { cat "$1"; fail "the Norva V window did not appear within 120 s"; }
}
# Generous for a busy machine: a quit writes two files with fsync.
wait_quit() { # log file
    if ! wait_until 180 ended "$app_pid"; then
        cat "$1"; cat "$alerts" 2> /dev/null; import -window root "$out/readonly_smoke_stuck.png" 2> /dev/null
        fail "the app did not quit within 180 s"
    fi
    wait "$app_pid"; local rc=$?; app_pid=""
    [ "$rc" -eq 0 ] || { cat "$1"; fail "the app exited with $rc"; }
}
close() {
    close_and_wait_gone "$1" 60 && return
    cat "$alerts" 2> /dev/null; import -window root "$out/readonly_smoke_not_closed.png" 2> /dev/null
    fail "could not close \"$1\""
}
# The main window's close request (the app stays when its save fails).
close_main() { "$tool" close "Norva V" 5 > /dev/null || fail "could not close the window"; }

# --- 1. a first start writes S and E ----------------------------------------------
export NORVA_ALERT_LOG="$alerts"
start_app "$out/readonly_smoke_1.log"
"$tool" wait "Audio/MIDI Settings" 120 > /dev/null || fail "the first start did not open the audio and MIDI settings"
close "Audio/MIDI Settings"
close_main
wait_quit "$out/readonly_smoke_1.log"
python3 "$here/saved_state.py" check "$settings" > /dev/null || fail "no saved state after the first run"
grep -q 'name="DidFirstRun" val="1"' "$editor" || fail "the editor's settings were not saved"

# --- 2. damaged files in read-only folders ----------------------------------------
head -c $(( $(stat -c %s "$settings") / 2 )) "$settings" > "$home/damaged_s"
sed '0,/<VALUE/s//<WALUE/' "$editor" > "$home/damaged_e"
cp "$home/damaged_s" "$settings"
cp "$home/damaged_e" "$editor"
[ "$(id -u)" -eq 0 ] && chown "$e2e_uid:$e2e_uid" "$settings" "$editor" "$home/damaged_s" "$home/damaged_e"
chmod 555 "$home/.config/Norva V" "$home/.config"

# --- 3. the start reports them; the quit's save fails and says so ------------------
start_app "$out/readonly_smoke_2.log"
# The editor's settings start from defaults: the first start's dialog comes first.
"$tool" wait "Audio/MIDI Settings" 120 > /dev/null || fail "the editor's defaults did not open the audio and MIDI settings"
close "Audio/MIDI Settings"
"$tool" wait "Damaged File Left in Place" 120 > /dev/null || fail "no alert about the damaged files"
[ "$(grep -c "could not be moved aside and is left as it is" "$alerts")" -eq 2 ] \
    || { cat "$alerts"; fail "the alert does not say both files were left as they are"; }
close "Damaged File Left in Place"
close_main
"$tool" wait "Settings Not Saved" 120 > /dev/null || fail "the failed save at quit was not reported"
alive "$app_pid" || fail "the app quit although its settings could not be saved"
cmp -s "$settings" "$home/damaged_s" || fail "the damaged S was written over"
cmp -s "$editor" "$home/damaged_e" || fail "the damaged E was written over"
ls "$settings".unreadable-* "$editor".unreadable-* > /dev/null 2>&1 && fail "a file was set aside in a read-only folder"

# --- 4. the user makes the folders writable and quits ------------------------------
chmod 755 "$home/.config" "$home/.config/Norva V"
close "Settings Not Saved" # Cancel: the app stays
: > "$alerts"
close_main
# The quit's save moved the damaged files aside: named before the app ends,
# in one alert or two. The editor's settings have a delayed save of their own
# (3 s after a change): when it comes first it sets E aside, and E is named
# before the quit's save, whose alert then names S. The second alert, under
# the same title, opens as the first closes: each is followed by its window.
alert_id() { "$tool" wait "Damaged File Kept" 0 2> /dev/null | sed -n 's/^window //p'; }
alert_or_end() { ! alive "$app_pid" || [ -n "$(alert_id)" ]; }
not_this_alert() { [ "$(alert_id)" != "$1" ]; }
alerts_shown=0
while :; do
    wait_until 120 alert_or_end || fail "the files set aside at the quit were not named"
    id=$(alert_id)
    [ -z "$id" ] && break # the app has ended
    alerts_shown=$((alerts_shown + 1))
    [ "$alerts_shown" -le 2 ] || { cat "$alerts"; fail "more than two alerts at the quit"; }
    "$tool" close "Damaged File Kept" 5 > /dev/null || fail "could not close \"Damaged File Kept\""
    wait_until 60 not_this_alert "$id" || { cat "$alerts"; fail "\"Damaged File Kept\" did not close"; }
done
[ "$alerts_shown" -ge 1 ] || fail "the app ended without naming the files set aside at the quit"
echo "the quit named the kept files in $alerts_shown alert(s)"
wait_quit "$out/readonly_smoke_2.log"
for pair in "$settings:$home/damaged_s" "$editor:$home/damaged_e"; do
    file="${pair%%:*}"; damaged="${pair#*:}"
    kept=$(ls "$file".unreadable-* 2> /dev/null)
    [ "$(printf '%s\n' "$kept" | grep -c .)" -eq 1 ] || fail "not one kept file beside $file: $kept"
    cmp -s "$kept" "$damaged" || fail "the kept $kept differs from the damaged file"
    [ "$(grep -cF "$kept" "$alerts")" -eq 1 ] || { cat "$alerts"; fail "the alerts at the quit do not name $kept once"; }
    echo "kept byte for byte: $kept ($(stat -c %s "$kept") bytes)"
done
python3 "$here/saved_state.py" check "$settings" > /dev/null || fail "no saved state in the new S"
grep -q 'name="DidFirstRun" val="1"' "$editor" || fail "no new E"

# --- 5. a save killed part way, a linked S of mode 0600 -----------------------------
unset NORVA_ALERT_LOG
mkdir "$home/dotfiles"
mv "$settings" "$home/dotfiles/norva.settings"
chmod 600 "$home/dotfiles/norva.settings"
ln -s ../dotfiles/norva.settings "$settings"
stale=$(python3 "$here/saved_state.py" temp-name "$settings") # a name the program's saves make
printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="filt' > "$stale"
[ "$(id -u)" -eq 0 ] && chown -h "$e2e_uid:$e2e_uid" "$home/dotfiles" "$home/dotfiles/norva.settings" "$settings" "$stale"
cp "$home/dotfiles/norva.settings" "$home/before"
start_app "$out/readonly_smoke_3.log"
# The settings are read (and the stale file removed) before the window is made.
[ -e "$stale" ] && fail "the start left the stale temporary file of a killed save"
# A drag up on the master volume knob, once the knob is drawn; done once the
# app has drawn it anew.
"$tool" act "Norva V" drawn 0 20 40 40 120 snap 0 20 40 40 drag 16 40 0 -40 changed 60 > /dev/null \
    || fail "could not drag the master volume knob"
close_main
wait_quit "$out/readonly_smoke_3.log"
[ -L "$settings" ] || fail "the linked settings file was replaced by a regular file"
cmp -s "$home/dotfiles/norva.settings" "$home/before" && fail "the edit was not saved through the link"
python3 "$here/saved_state.py" check "$settings" masterVolume=160 > /dev/null 2>&1 \
    && fail "the knob edit is not in the link's target"
[ "$(stat -c %a "$home/dotfiles/norva.settings")" = 600 ] || fail "the settings file lost its mode 0600"
ls "$home/dotfiles" | grep -q saving- && fail "a temporary file was left beside the link's target"
echo "saved through the link, mode $(stat -c %a "$home/dotfiles/norva.settings") kept"
echo "read-only settings folder smoke test passed"
exit 0
