#!/usr/bin/env bash
# Starts the real standalone app on an Xvfb display of its own, several times.
#  1. With JACK's dummy back-end running the app
#     opens it as its audio device; a key of the on-screen keyboard is held
#     while jack_rec records the app's output, which must not be silent.
#  2. The window is closed as a window manager would; the app must quit
#     cleanly and leave its saved state in the standalone settings file.
#  3. The saved state is edited (tempo and master volume) and the app is
#     started again: after it quits, the state it saves must still hold the
#     edited values, so the document was restored at start-up.
#  The editor window is driven with real input: the first start opens the
#  audio and MIDI settings above the dimmed editor (sharp again once it
#  closes), the master volume knob is dragged, Ctrl+Z and
#  Ctrl+Shift+Z undo and redo the drag, the menu bar's View menu switches the
#  view and the appearance (a screenshot in light and one in dark), and
#  Ctrl+W closes the window (Ctrl+Q, File > Quit, on the third start).
#  With the audio input unmuted, a knob edit survives SIGTERM, and Ctrl+,
#  opens the Audio/MIDI settings after a restart; SIGINT quits cleanly.
#  Without a JACK server the app prints nothing at start-up, or one plain
#  line when the saved setup chose JACK; a JACK server started after the app
#  is opened once it answers.
#  A damaged settings file is kept aside byte for byte and named in an alert
#  (read back through NORVA_ALERT_LOG); a save that fails at quit is reported
#  while the app keeps running, and the earlier file stays.
. "$(dirname "$0")/e2e_lib.sh"
e2e_script "$1" "$2" python3 import convert jackd jack_rec jack_lsp flock xtest
e2e_wm_display -noreset
e2e_home
export HOME="$home" XDG_CONFIG_HOME="$home/.config" NORVA_SOFTWARE_RENDERER=1
settings="$home/.config/Norva V.settings"

start_app() { # log file
    local t0; t0=$(now_ms)
    "$app" > "$1" 2>&1 &
    app_pid=$!
    if ! "$tool" wait "Norva V" 120 > /dev/null; then
        cat "$1"; fail "the Norva V window did not appear within 120 s"
    fi
    echo "window open $(( $(now_ms) - t0 )) ms after start"
}

# Until the editor is drawn and takes input (no dialog's dimmed picture over it).
editor_ready() {
    wait_until 120 editor_sharp "$home/ready.png" || fail "the editor was not drawn sharp within 120 s"
}

# The editor fills the window from its top-left corner.
act() { "$tool" act "Norva V" "$@" > /dev/null || fail "input to the window failed: $*"; }
# Keys go where the keyboard focus is: each is sent once the window has it.
keys() { local a=() k; for k in "$@"; do a+=(key "$k"); done; act focus 60 "${a[@]}"; }
# A drag up on the master volume knob, done once the app has drawn the knob
# anew (so also before a signal, which does not wait for the X events).
knob_up() { act snap 0 20 40 40 drag 16 40 0 -40 changed 60; }

# A quit writes two files with fsync: on a machine busy with other disk
# writes that alone can take many seconds, so the limit is generous.
wait_quit() { # log file
    wait_until 180 ended "$app_pid"
    if alive "$app_pid"; then
        # Where it stands, for the log: every thread's stack.
        command -v gdb > /dev/null \
            && timeout 60 gdb -p "$app_pid" -batch -ex "thread apply all bt" > "$out/standalone_smoke_hang.txt" 2>&1 \
            && grep -A12 "^Thread 1 " "$out/standalone_smoke_hang.txt"
        kill -9 "$app_pid"; cat "$1"; fail "the app did not quit within 180 s"
    fi
    wait "$app_pid"; local rc=$?
    app_pid=""
    [ "$rc" -eq 0 ] || { cat "$1"; fail "the app exited with $rc"; }
}

# Picks a menu bar item (X Y), an item of its menu, and one of the item's
# submenu. A menu that a busy app opened and closed again at once (the
# button's release came late) is opened again.
menu_pick() { # bar-x bar-y item-x item-y [sub-x sub-y]
    for _ in 1 2 3 4 5; do
        if ! "$tool" act "Norva V" click "$1" "$2" menus 1 60 > /dev/null 2>&1; then
            "$tool" act "Norva V" key Escape key Escape menus 0 60 > /dev/null 2>&1
            continue
        fi
        if [ $# -eq 4 ]; then
            "$tool" act "Norva V" click "$3" "$4" menus 0 60 > /dev/null 2>&1 \
                || "$tool" act "Norva V" key Escape key Escape > /dev/null 2>&1
            return 0
        fi
        if "$tool" act "Norva V" popups click "$3" "$4" menus +1 60 > /dev/null 2>&1; then
            "$tool" act "Norva V" click "$5" "$6" menus 0 60 > /dev/null 2>&1 \
                || "$tool" act "Norva V" key Escape key Escape > /dev/null 2>&1
            return 0
        fi
        "$tool" act "Norva V" key Escape key Escape menus 0 60 > /dev/null 2>&1
    done
    fail "the menu at $1,$2 did not open"
}

close_by_key() { # log file [key: ctrl+w, or ctrl+q for File > Quit]
    keys "${2:-ctrl+w}"
    wait_quit "$1"
}

saved() { python3 "$here/saved_state.py" check "$settings" "$@" > /dev/null; }
volume_of() { python3 "$here/saved_state.py" check "$1" masterVolume=x 2>&1 | sed -n 's/^masterVolume is \([^,]*\),.*/\1/p'; }
volume_saved_other_than() { local v; v=$(volume_of "$settings"); [ -n "$v" ] && [ "$v" != "$1" ]; }

quit_app() { # log file
    "$tool" close "Norva V" 5 > /dev/null || { kill -9 "$app_pid"; fail "could not close the window"; }
    wait_quit "$1"
}

# A picture of the view area (its checksum), to see it drawn anew.
view_sum() { import -window root -crop 600x300+400+300 png:- 2> /dev/null | md5sum; }
view_changed_from() { local now; now=$(view_sum) && [ "$now" != "$1" ]; }
# The view area drawn light or dark; the screenshot is kept as FILE.
view_is() { # light|dark file
    import -window root "$2" 2> /dev/null || return 1
    local b; b=$(brightness "$2" 600x300+400+300) || return 1
    case "$1" in
        light) python3 -c "import sys; sys.exit(0 if $b > 0.6 else 1)" ;;
        dark) python3 -c "import sys; sys.exit(0 if $b < 0.35 else 1)" ;;
    esac
}

# --- a damaged saved state is kept aside unchanged, reported, never written over;
#     a save that fails at quit is reported and the earlier file stays ---------
damaged_state_checks() {
    local alerts="$home/alerts.txt" kept first
    step "a damaged saved state; a save that fails at quit"
    rm -f "$settings".unreadable-* "$alerts"
    head -c 3000 "$settings" > "$home/damaged"
    cp "$home/damaged" "$settings"
    export NORVA_ALERT_LOG="$alerts"
    start_app "$out/standalone_smoke_7.log"
    "$tool" wait "Damaged File Kept" 120 > /dev/null || fail "no alert about the damaged saved state"
    kept=$(ls "$settings".unreadable-*)
    [ "$(printf '%s\n' "$kept" | wc -l)" -eq 1 ] || fail "not one kept file: $kept"
    cmp -s "$kept" "$home/damaged" || fail "the kept file differs from the damaged one"
    grep -qF "$kept" "$alerts" || fail "the alert does not name the kept file"
    close_and_wait_gone "Damaged File Kept" 60 || fail "could not close the alert"
    quit_app "$out/standalone_smoke_7.log"
    cmp -s "$kept" "$home/damaged" || fail "the kept file changed after the quit"
    saved || fail "no saved state after the start with a damaged file"

    start_app "$out/standalone_smoke_8.log"
    editor_ready
    # The document is written a few seconds after an edit: that one lands
    # first, and the edit after it is the one that cannot be saved.
    knob_up
    wait_until 60 volume_saved_other_than 160 || fail "the edit was not written within 60 s"
    first=$(volume_of "$settings")
    cp "$settings" "$home/before"
    # The settings' folder becomes a plain file: no save can succeed, the
    # autosave's included.
    mv "$home/.config" "$home/.config-moved" && printf 'x' > "$home/.config"
    knob_up # something to save
    "$tool" close "Norva V" 5 > /dev/null || fail "could not close the window"
    "$tool" wait "Settings Not Saved" 120 > /dev/null || fail "a failed save at quit was not reported"
    alive "$app_pid" || fail "the app quit although its settings could not be saved"
    grep -qxF "~/.config/Norva V.settings" "$alerts" || fail "the failed-save alert does not name the file"
    grep -qxF "~/.config is a file, not a folder." "$alerts" || { cat "$alerts"; fail "the failed-save alert does not say what is wrong"; }
    grep -q "earlier file" "$alerts" && { cat "$alerts"; fail "the failed-save alert speaks of an earlier file where none is"; }
    # Checked before the folder is back: from then on the document may be
    # written again (a few seconds after an edit, and at quit).
    cmp -s "$home/.config-moved/Norva V.settings" "$home/before" || fail "the earlier settings file changed"
    rm "$home/.config" && mv "$home/.config-moved" "$home/.config"
    close_and_wait_gone "Settings Not Saved" 60 || fail "could not close the alert"
    quit_app "$out/standalone_smoke_8.log" # the folder is back: the save goes through
    volume_saved_other_than "$first" || fail "the edit was not saved once the folder was back"
    unset NORVA_ALERT_LOG
}

# JACK's dummy back-end, under a server name of our own.
e2e_jack_server norva_smoke "$out/standalone_smoke_jackd.log"
[ -n "$jack_pid" ] || { cat "$out/standalone_smoke_jackd.log"; fail "jackd did not start under any of the names norva_smoke_0 to 7 within 60 s each"; }

# --- first run: play, quit ----------------------------------------------------
step "first run: play, quit"
start_app "$out/standalone_smoke.log"
# The first start opens the audio and MIDI settings.
"$tool" wait "Audio/MIDI Settings" 120 > /dev/null || fail "the first start did not open the audio and MIDI settings"
"$tool" act "Audio/MIDI Settings" drawn 0 0 300 200 60 > /dev/null || fail "the audio and MIDI settings were not drawn"
import -window root "$out/standalone_first_run.png" 2> /dev/null
close_and_wait_gone "Audio/MIDI Settings" 60 || fail "the audio and MIDI settings did not close"
# The app's JACK port, once it has opened the device.
port=""
app_port() { port=$(jack_lsp 2> /dev/null | grep -m1 ':out_1$'); [ -n "$port" ]; }
wait_until 60 app_port || { cat "$out/standalone_smoke.log"; fail "the app did not open the JACK device within 60 s"; }
# The JACK client carries the program's name in patchbays.
[ "${port%%:*}" = "Norva V" ] || fail "the JACK client is named \"${port%%:*}\", not \"Norva V\""
# A take: jack_rec records the port while a white key near the middle of the
# on-screen keyboard is held for a second, once it is connected. A take
# before the start-up fade-in, or one the machine was too busy for (the
# server's dummy clock runs on regardless), is silent: taken again. So is one
# jack_rec could not write in time (its overruns leave garbage in the file).
recording() { jack_lsp -c "$port" 2> /dev/null | grep -q '^ .*jackrec:'; }
sounding_take() {
    rm -f "$out/standalone_smoke.wav"
    jack_rec -f "$out/standalone_smoke.wav" -d 4 -b 16 -B 1048576 "$port" > "$home/jack_rec.log" 2>&1 &
    local rec_pid=$!
    wait_until 30 recording || { kill "$rec_pid"; wait "$rec_pid"; return 1; }
    "$tool" press "Norva V" 450 40 1.0 > /dev/null 2>&1 || fail "could not press a key of the on-screen keyboard"
    # A four-second take; one whose client hangs in its clean-up is taken again.
    wait_exit "$rec_pid" 60 || { kill -9 "$rec_pid"; wait "$rec_pid"; echo "note: jack_rec did not end; taken again"; return 1; }
    if grep -q overrun "$home/jack_rec.log"; then
        echo "note: jack_rec could not keep up ($(head -n1 "$home/jack_rec.log")); taken again"
        return 1
    fi
    peak=$(python3 "$here/wav_peak.py" "$out/standalone_smoke.wav") || return 1
    echo "recorded peak: $peak"
    python3 -c "import sys; sys.exit(0 if float('$peak') > 0.01 else 1)"
}
wait_until 120 sounding_take || fail "the app played silence for 120 s"
# Until the editor has repainted sharp (a busy machine may take a while).
wait_until 120 editor_sharp "$out/standalone_smoke.png" \
    || fail "the editor stays dimmed after the settings window closed"
echo "screenshot: $out/standalone_smoke.png"
# The editor owns the whole window: no "input muted" strip over its top.
top=$(convert "$out/standalone_smoke.png" -format "%[pixel:p{600,10}]" info:)
case "$top" in *250,250,210*) fail "the window shows the input-muted strip over the editor";; esac
echo "toolbar edge mean after the settings window closed: $(edge_mean "$out/standalone_smoke.png" 1200x40+0+30)"
# A knob drag, kept: Ctrl+W closes the window and the app saves it.
knob_up
close_by_key "$out/standalone_smoke.log"
saved masterVolume=160 && fail "the master volume knob did not change the document"
[ -f "$settings" ] || fail "no standalone settings file was written"
saved || fail "no saved processor state after the first run"
grep -q 'name="shouldMuteInput" val="1"' "$settings" || fail "the audio input is not muted by default"

# --- second run: the edited state comes back ------------------------------------
step "second run: the edited state comes back"
python3 "$here/saved_state.py" edit "$settings" internalClockTempo=123 masterVolume=201 inAdvancedView=0 \
    || fail "cannot edit the saved state"
start_app "$out/standalone_smoke_2.log"
editor_ready
# Drag, then Ctrl+Z: the drag is undone.
knob_up
keys ctrl+z
# Whatever the app posted at its start has run once it drew the drag: the
# first start's dialog would be there now.
"$tool" wait "Audio/MIDI Settings" 0 > /dev/null 2>&1 && fail "the settings window opened again after the first run"
# View > Editor View from the menu bar. Each click waits for its menu
# (a busy machine may take a while to open one).
before=$(view_sum)
menu_pick 150 12 170 114
wait_until 60 view_changed_from "$before" || fail "the view was not drawn anew after View > Editor View"
wait_until 60 view_is light "$out/standalone_smoke_light.png" || fail "the editor view is not drawn light"
light=$(brightness "$out/standalone_smoke_light.png" 600x300+400+300)
# View > Appearance > Dark; picked again when a busy app lost the pick.
dark_drawn=no
for _ in 1 2 3; do
    menu_pick 150 12 170 148 380 192
    if wait_until 60 view_is dark "$out/standalone_smoke_dark.png"; then dark_drawn=yes; break; fi
done
dark=$(brightness "$out/standalone_smoke_dark.png" 600x300+400+300)
echo "screenshots: $out/standalone_smoke_light.png $out/standalone_smoke_dark.png"
echo "view area brightness: light $light, dark $dark"
[ "$dark_drawn" = yes ] || fail "the dark appearance was not drawn"
close_by_key "$out/standalone_smoke_2.log"
grep -q 'name="Appearance" val="2"' "$home/.config/Norva V/NorvaV.xml" || fail "the appearance was not stored"
saved inAdvancedView=1 || fail "the View menu did not switch to the editor view"
saved internalClockTempo=123 masterVolume=201 || fail "the document was not restored across the restart (or Ctrl+Z did not undo)"

# --- third run: Ctrl+Shift+Z redoes an undone drag ----------------------------
step "third run: Ctrl+Shift+Z redoes an undone drag"
start_app "$out/standalone_smoke_3.log"
editor_ready
knob_up
keys ctrl+z ctrl+shift+z
# Quit (Ctrl+Q) saves and quits as Close Window does.
close_by_key "$out/standalone_smoke_3.log" ctrl+q
saved masterVolume=201 && fail "Ctrl+Shift+Z did not redo the knob drag"
saved internalClockTempo=123 || fail "the third run lost the restored state"

# --- input unmuted: an edit survives SIGTERM; the settings stay reachable ---
step "input unmuted: an edit survives SIGTERM"
python3 "$here/saved_state.py" setting "$settings" shouldMuteInput 0 || fail "cannot unmute the input"
python3 "$here/saved_state.py" edit "$settings" masterVolume=100 || fail "cannot edit the saved state"
start_app "$out/standalone_smoke_5.log"
editor_ready
knob_up
kill -TERM "$app_pid" || fail "could not send SIGTERM"
wait_quit "$out/standalone_smoke_5.log"
saved masterVolume=100 && fail "the knob edit was not saved when the app got SIGTERM"
start_app "$out/standalone_smoke_6.log"
editor_ready
keys ctrl+comma
"$tool" wait "Audio/MIDI Settings" 60 > /dev/null \
    || { cat "$out/standalone_smoke_6.log"; fail "Ctrl+, did not open the Audio/MIDI settings with the input unmuted"; }
kill -INT "$app_pid" || fail "could not send SIGINT"
wait_quit "$out/standalone_smoke_6.log"
saved masterVolume=100 && fail "the SIGTERM edit was not restored across the restart"

# --- no JACK server: a quiet terminal ---------------------------------------------
step "no JACK server: a quiet terminal"
# A server name nobody runs stands for a machine without a JACK server.
jack_server_before="$JACK_DEFAULT_SERVER"
export JACK_DEFAULT_SERVER="norva_none_$$"
# A first start probes every device type, JACK's too: nothing is printed.
mkdir -p "$home/fresh"
HOME="$home/fresh" XDG_CONFIG_HOME="$home/fresh/.config" start_app "$out/standalone_smoke_nojack.log"
"$tool" wait "Audio/MIDI Settings" 120 > /dev/null || fail "the first start did not open the audio and MIDI settings"
close_and_wait_gone "Audio/MIDI Settings" 60 || fail "the audio and MIDI settings did not close"
quit_app "$out/standalone_smoke_nojack.log"
[ -s "$out/standalone_smoke_nojack.log" ] \
    && { cat "$out/standalone_smoke_nojack.log"; fail "the app printed on a machine without a JACK server"; }
# The user chose JACK in the settings (as the dialog saves it): one plain line says it is missing.
python3 "$here/saved_state.py" setting "$settings" audioSetup \
    '<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"/>' \
    || fail "cannot choose JACK in the settings"
start_app "$out/standalone_smoke_jackgone.log"
# The line comes once the device manager has settled on another type.
# What the program stood on when its line did not come: the settings folder
# (a file it took for damaged is kept aside there), its server, its threads.
jackgone_report() {
    echo "--- the settings folder: $(ls -A "$home/.config" | tr '\n' ';')"
    echo "--- the program's server name: $(tr '\0' '\n' < "/proc/$app_pid/environ" | grep '^JACK_DEFAULT_SERVER=')"
    echo "--- its saved audio setup: $(grep -o '<VALUE name="audioSetup"[^>]*>' "$settings")"
    local n
    for n in 0 1 2 3 4 5 6 7; do
        JACK_DEFAULT_SERVER="norva_smoke_$n" jack_lsp 2> /dev/null | grep -q '^Norva V:' \
            && echo "--- a Norva V client on the server norva_smoke_$n"
    done
    echo "--- its sockets and files: $(ls -l "/proc/$app_pid/fd" 2> /dev/null | sed 's/.*-> //' | sort | uniq -c | tr '\n' ';')"
    command -v gdb > /dev/null \
        && timeout 60 gdb -p "$app_pid" -batch -ex "thread apply all bt" > "$out/standalone_smoke_jackgone_threads.txt" 2>&1 \
        && echo "--- its threads: $out/standalone_smoke_jackgone_threads.txt" && grep -A15 "^Thread 1 " "$out/standalone_smoke_jackgone_threads.txt"
}
wait_until 60 grep -q "^Norva V: JACK is not available" "$out/standalone_smoke_jackgone.log" \
    || { cat "$out/standalone_smoke_jackgone.log"; jackgone_report; fail "JACK chosen but missing: no line about it within 60 s"; }
quit_app "$out/standalone_smoke_jackgone.log"
if [ "$(wc -l < "$out/standalone_smoke_jackgone.log")" -ne 1 ]; then
    cat "$out/standalone_smoke_jackgone.log"; fail "JACK chosen but missing: not the one line about it"
fi
echo "JACK chosen but missing: $(cat "$out/standalone_smoke_jackgone.log")"
export JACK_DEFAULT_SERVER="$jack_server_before"

# --- a JACK server that starts after the program (or answers too late) ---------
step "a JACK server that starts after the program"
# The smoke's own server is stopped and started again once the window is up
# (one server at a time: JACK limits how many run at once; the name stays ours).
signal_ours TERM "$jack_pid"; wait "$jack_pid" 2> /dev/null; jack_pid=""
jack_gone() { ! jack_up; }
wait_until 60 jack_gone || fail "the JACK server did not stop within 60 s"
mkdir -p "$home/late"
HOME="$home/late" XDG_CONFIG_HOME="$home/late/.config" start_app "$out/standalone_smoke_late.log"
"$tool" wait "Audio/MIDI Settings" 120 > /dev/null || fail "the first start did not open the audio and MIDI settings"
jack_starts "$out/standalone_smoke_late_jackd.log" \
    || { cat "$out/standalone_smoke_late_jackd.log"; fail "jackd did not start again within 60 s"; }
wait_until 60 app_port \
    || { cat "$out/standalone_smoke_late.log"; fail "a JACK server started after the program was not opened within 60 s"; }
echo "a JACK server started after the program: opened ($port) ${waited_ms} ms after the server answered"
close_and_wait_gone "Audio/MIDI Settings" 60 || fail "the audio and MIDI settings did not close"
quit_app "$out/standalone_smoke_late.log"
[ -s "$out/standalone_smoke_late.log" ] \
    && { cat "$out/standalone_smoke_late.log"; fail "the app printed while it waited for the JACK server"; }

# --- settings files JUCE's XML reader would loop on are set aside ---------------
step "settings files the XML reader would loop on"
bad='<?xml version="1.0"?><PROPERTIES><!-- x -->text</PROPERTIES>'
printf '%s' "$bad" > "$settings"
printf '%s' "$bad" > "$home/.config/Norva V/NorvaV.xml"
start_app "$out/standalone_smoke_4.log"
# The editor's settings start from defaults: the first start's dialog comes.
"$tool" wait "Audio/MIDI Settings" 120 > /dev/null || fail "no first start's dialog after the editor's settings were set aside"
close_and_wait_gone "Audio/MIDI Settings" 60 || fail "the audio and MIDI settings did not close"
# The alert naming the set-aside files waited behind the dialog; the program
# does not end before the user has seen it.
"$tool" wait "Damaged File Kept" 120 > /dev/null || fail "no alert named the set-aside settings files"
close_and_wait_gone "Damaged File Kept" 60 || fail "the alert did not close"
quit_app "$out/standalone_smoke_4.log"
ls "$settings".unreadable-* > /dev/null 2>&1 && ls "$home/.config/Norva V/NorvaV.xml".unreadable-* > /dev/null 2>&1 \
    || fail "unreadable settings files were not set aside"
damaged_state_checks
echo "standalone smoke test passed"
exit 0
