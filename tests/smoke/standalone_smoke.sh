#!/usr/bin/env bash
# Starts the real standalone app on the Xvfb display twice.
#  1. With JACK's dummy back-end running (when jackd is installed) the app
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
#  line when the saved setup chose JACK.
#  A damaged settings file is kept aside byte for byte and named in an alert
#  (read back through NORVA_ALERT_LOG); a save that fails at quit is reported
#  while the app keeps running, and the earlier file stays.
set -u
app="$1"; out="$2"
tool="${XWINDOW_TOOL:?}"
here="$(cd "$(dirname "$0")" && pwd)"
home=$(mktemp -d)
export HOME="$home" XDG_CONFIG_HOME="$home/.config" NORVA_SOFTWARE_RENDERER=1
jack_pid=""
cleanup() {
    [ -n "$jack_pid" ] && kill "$jack_pid" 2>/dev/null
    rm -rf "$home"
}
trap cleanup EXIT
settings="$home/.config/Norva V.settings"

fail() { echo "FAIL: $*"; exit 1; }

start_app() { # log file
    local t0; t0=$(date +%s%N)
    "$app" > "$1" 2>&1 &
    app_pid=$!
    if ! "$tool" wait "Norva V" 60 > /dev/null; then
        cat "$1"; kill -9 "$app_pid" 2>/dev/null
        fail "the Norva V window did not appear"
    fi
    echo "window open $(( ($(date +%s%N) - t0) / 1000000 )) ms after start"
}

# The editor fills the window from its top-left corner.
act() { "$tool" act "Norva V" "$@" > /dev/null || fail "input to the window failed: $*"; }
knob_up() { act drag 16 40 0 -40 sleep 0.2; }
# The same, returning once the app has drawn the knob anew: a signal does not
# wait for the X events before it, so it must come after them.
knob_up_drawn() { act snap 0 20 40 40 drag 16 40 0 -40 changed 30; }

# A quit writes two files with fsync: on a machine busy with other disk
# writes that alone can take many seconds, so the limit is generous.
# A close request that the app never acted on was seen under heavy load
# (its X event left unread until the next one came); a user would click
# again, so after 15 s and 30 s the window is asked once more.
wait_quit() { # log file
    for i in $(seq 1 600); do
        kill -0 "$app_pid" 2>/dev/null || break
        if [ "$i" -eq 150 ] || [ "$i" -eq 300 ]; then
            "$tool" close "Norva V" 1 > /dev/null 2>&1 && echo "note: the close request was sent again after $((i / 10)) s"
        fi
        sleep 0.1
    done
    if kill -0 "$app_pid" 2>/dev/null; then
        # Where it stands, for the log: every thread's stack.
        command -v gdb > /dev/null \
            && timeout 60 gdb -p "$app_pid" -batch -ex "thread apply all bt" > "$out/standalone_smoke_hang.txt" 2>&1 \
            && grep -A12 "^Thread 1 " "$out/standalone_smoke_hang.txt"
        kill -9 "$app_pid"; cat "$1"; fail "the app did not quit"
    fi
    wait "$app_pid"; local rc=$?
    [ "$rc" -eq 0 ] || { cat "$1"; fail "the app exited with $rc"; }
}

# Asks the dialog to close until it has gone: the main window's close must
# not race a dialog still on its way out.
close_dialog() { # title
    for _ in $(seq 1 20); do
        "$tool" close "$1" > /dev/null 2>&1
        sleep 0.3
        "$tool" wait "$1" 0 > /dev/null 2>&1 || return 0
    done
    fail "the \"$1\" window did not close"
}

# Picks a menu bar item (X Y), an item of its menu, and one of the item's
# submenu. A menu that a busy app opened and closed again at once (the
# button's release came late) is opened again.
menu_pick() { # bar-x bar-y item-x item-y [sub-x sub-y]
    for _ in 1 2 3 4 5; do
        if ! "$tool" act "Norva V" click "$1" "$2" menus 1 10 > /dev/null 2>&1; then
            "$tool" act "Norva V" key Escape key Escape menus 0 10 > /dev/null 2>&1
            continue
        fi
        if [ $# -eq 4 ]; then
            "$tool" act "Norva V" click "$3" "$4" menus 0 20 > /dev/null 2>&1 \
                || "$tool" act "Norva V" key Escape key Escape > /dev/null 2>&1
            return 0
        fi
        if "$tool" act "Norva V" popups click "$3" "$4" menus +1 10 > /dev/null 2>&1; then
            "$tool" act "Norva V" click "$5" "$6" menus 0 20 > /dev/null 2>&1 \
                || "$tool" act "Norva V" key Escape key Escape > /dev/null 2>&1
            return 0
        fi
        "$tool" act "Norva V" key Escape key Escape menus 0 10 > /dev/null 2>&1
    done
    fail "the menu at $1,$2 did not open"
}

close_by_key() { # log file [key: ctrl+w, or ctrl+q for File > Quit]
    act key "${2:-ctrl+w}"
    wait_quit "$1"
}

saved() { python3 "$here/saved_state.py" check "$settings" "$@" > /dev/null; }

# Mean brightness (0..1) of a screenshot region WxH+X+Y.
brightness() { convert "$1" -crop "$2" -colorspace Gray -format "%[fx:mean]" info:; }

quit_app() { # log file
    "$tool" close "Norva V" 5 > /dev/null || { kill -9 "$app_pid"; fail "could not close the window"; }
    wait_quit "$1"
}

# --- a damaged saved state is kept aside unchanged, reported, never written over;
#     a save that fails at quit is reported and the earlier file stays ---------
damaged_state_checks() {
    local alerts="$home/alerts.txt" kept
    rm -f "$settings".unreadable-* "$alerts"
    head -c 3000 "$settings" > "$home/damaged"
    cp "$home/damaged" "$settings"
    export NORVA_ALERT_LOG="$alerts"
    start_app "$out/standalone_smoke_7.log"
    "$tool" wait "Damaged File Kept" 30 > /dev/null || fail "no alert about the damaged saved state"
    kept=$(ls "$settings".unreadable-*)
    [ "$(printf '%s\n' "$kept" | wc -l)" -eq 1 ] || fail "not one kept file: $kept"
    cmp -s "$kept" "$home/damaged" || fail "the kept file differs from the damaged one"
    grep -qF "$kept" "$alerts" || fail "the alert does not name the kept file"
    "$tool" close "Damaged File Kept" 5 > /dev/null || fail "could not close the alert"
    sleep 0.3
    quit_app "$out/standalone_smoke_7.log"
    cmp -s "$kept" "$home/damaged" || fail "the kept file changed after the quit"
    saved || fail "no saved state after the start with a damaged file"

    if [ "$input" = yes ]; then
        start_app "$out/standalone_smoke_8.log"
        sleep 1
        # The document is written a few seconds after an edit: that one lands
        # first, and the edit after it is the one that cannot be saved.
        knob_up
        for _ in $(seq 1 300); do saved masterVolume=160 || break; sleep 0.1; done
        saved masterVolume=160 && fail "the edit was not written a few seconds after it"
        knob_up # something to save
        cp "$settings" "$home/before"
        # The settings' folder becomes a plain file: no save can succeed.
        mv "$home/.config" "$home/.config-moved" && printf 'x' > "$home/.config"
        "$tool" close "Norva V" 5 > /dev/null || fail "could not close the window"
        "$tool" wait "Settings Not Saved" 30 > /dev/null || fail "a failed save at quit was not reported"
        kill -0 "$app_pid" 2>/dev/null || fail "the app quit although its settings could not be saved"
        grep -qF "$settings" "$alerts" || fail "the failed-save alert does not name the file"
        # Checked before the folder is back: from then on the document may be
        # written again (a few seconds after an edit, and at quit).
        cmp -s "$home/.config-moved/Norva V.settings" "$home/before" || fail "the earlier settings file changed"
        rm "$home/.config" && mv "$home/.config-moved" "$home/.config"
        "$tool" close "Settings Not Saved" 5 > /dev/null
        sleep 0.3
        quit_app "$out/standalone_smoke_8.log" # the folder is back: the save goes through
        saved masterVolume=160 && fail "the edit was not saved once the folder was back"
    fi
    unset NORVA_ALERT_LOG
}

"$tool" atoms

# JACK's dummy back-end, under a server name of our own.
play_check=no
if command -v jackd >/dev/null 2>&1 && command -v jack_rec >/dev/null 2>&1; then
    export JACK_DEFAULT_SERVER="norva_smoke_$$" JACK_NO_AUDIO_RESERVATION=1
    jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 > "$out/standalone_smoke_jackd.log" 2>&1 &
    jack_pid=$!
    for _ in $(seq 1 50); do
        jack_lsp > /dev/null 2>&1 && { play_check=yes; break; }
        sleep 0.1
    done
    [ "$play_check" = yes ] || echo "note: jackd did not start; the play check is skipped"
else
    echo "note: jackd or jack_rec not installed; the play check is skipped"
fi

# --- first run: play, quit ----------------------------------------------------
start_app "$out/standalone_smoke.log"
# The first start opens the audio and MIDI settings.
"$tool" wait "Audio/MIDI Settings" 30 > /dev/null || fail "the first start did not open the audio and MIDI settings"
sleep 0.5; command -v import >/dev/null 2>&1 && import -window root "$out/standalone_first_run.png" 2>/dev/null
close_dialog "Audio/MIDI Settings"
sleep 1.5 # past the start-up mute and fade-in
if [ "$play_check" = yes ]; then
    port=""
    for _ in $(seq 1 100); do # a loaded machine may take a while to open the device
        port=$(jack_lsp 2>/dev/null | grep -m1 ':out_1$')
        [ -n "$port" ] && break
        sleep 0.1
    done
    [ -n "$port" ] || { cat "$out/standalone_smoke.log"; fail "the app did not open the JACK device"; }
    # The JACK client carries the program's name in patchbays.
    [ "${port%%:*}" = "Norva V" ] || fail "the JACK client is named \"${port%%:*}\", not \"Norva V\""
    # A machine too busy for the JACK cycle (the server's dummy clock runs
    # on regardless) may lose a take: up to three tries.
    for try in 1 2 3; do
        rm -f "$out/standalone_smoke.wav"
        jack_rec -f "$out/standalone_smoke.wav" -d 2 -b 16 "$port" > /dev/null 2>&1 &
        rec_pid=$!
        sleep 0.3
        # Hold a white key near the middle of the on-screen keyboard for a second.
        if ! "$tool" press "Norva V" 450 40 1.0; then
            kill "$rec_pid" 2>/dev/null
            echo "note: this xwindow_tool cannot press keys (no XTEST); the play check is skipped"
            break
        fi
        wait "$rec_pid"
        peak=$(python3 "$here/wav_peak.py" "$out/standalone_smoke.wav") || fail "no recording"
        echo "recorded peak: $peak"
        python3 -c "import sys; sys.exit(0 if float('$peak') > 0.01 else 1)" && break
        [ "$try" -lt 3 ] || fail "the app played silence"
    done
fi
if command -v import >/dev/null 2>&1; then
    # Until the editor has repainted sharp (a busy machine may take a while).
    for _ in $(seq 1 20); do
        import -window root "$out/standalone_smoke.png" 2>/dev/null || break
        edges=$(convert "$out/standalone_smoke.png" -crop 1200x40+0+30 -colorspace Gray -edge 1 -format "%[fx:mean]" info:)
        python3 -c "import sys; sys.exit(0 if float('$edges') > 0.04 else 1)" && break
        sleep 0.5
    done
    echo "screenshot: $out/standalone_smoke.png"
fi
if [ -f "$out/standalone_smoke.png" ]; then
    # The editor owns the whole window: no "input muted" strip over its top.
    top=$(convert "$out/standalone_smoke.png" -format "%[pixel:p{600,10}]" info:)
    case "$top" in *250,250,210*) fail "the window shows the input-muted strip over the editor";; esac
    # The settings window took the blurred picture with it: the toolbar is sharp
    # again (edge mean about 0.08 sharp, 0.013 blurred).
    edges=$(convert "$out/standalone_smoke.png" -crop 1200x40+0+30 -colorspace Gray -edge 1 -format "%[fx:mean]" info:)
    echo "toolbar edge mean after the settings window closed: $edges"
    python3 -c "import sys; sys.exit(0 if float('$edges') > 0.04 else 1)" \
        || fail "the editor stays dimmed after the settings window closed"
fi
if "$tool" act "Norva V" sleep 0 > /dev/null 2>&1; then
    # A knob drag, kept: Ctrl+W closes the window and the app saves it.
    knob_up
    close_by_key "$out/standalone_smoke.log"
    saved masterVolume=160 && fail "the master volume knob did not change the document"
    input=yes
else
    quit_app "$out/standalone_smoke.log"
    input=no
    echo "note: this xwindow_tool cannot send input (no XTEST); the editor checks are skipped"
fi
[ -f "$settings" ] || fail "no standalone settings file was written"
saved || fail "no saved processor state after the first run"
grep -q 'name="shouldMuteInput" val="1"' "$settings" || fail "the audio input is not muted by default"

# --- second run: the edited state comes back ------------------------------------
python3 "$here/saved_state.py" edit "$settings" internalClockTempo=123 masterVolume=201 inAdvancedView=0 \
    || fail "cannot edit the saved state"
start_app "$out/standalone_smoke_2.log"
"$tool" wait "Audio/MIDI Settings" 1 > /dev/null 2>&1 && fail "the settings window opened again after the first run"
sleep 1
if [ "$input" = yes ]; then
    # Drag, then Ctrl+Z: the drag is undone.
    knob_up
    act key ctrl+z
    # View > Editor View from the menu bar. Each click waits for its menu
    # (a busy machine may take a while to open one).
    menu_pick 150 12 170 114
    sleep 0.3
    import -window root "$out/standalone_smoke_light.png" 2>/dev/null
    # View > Appearance > Dark; picked again when a busy app lost the pick.
    light=$(brightness "$out/standalone_smoke_light.png" 600x300+400+300)
    for _ in 1 2 3; do
        menu_pick 150 12 170 148 380 192
        for _ in $(seq 1 20); do # until the repaint in the dark appearance shows
            sleep 0.5
            import -window root "$out/standalone_smoke_dark.png" 2>/dev/null
            dark=$(brightness "$out/standalone_smoke_dark.png" 600x300+400+300)
            python3 -c "import sys; sys.exit(0 if $dark < 0.35 else 1)" && break 2
        done
    done
    echo "screenshots: $out/standalone_smoke_light.png $out/standalone_smoke_dark.png"
    echo "view area brightness: light $light, dark $dark"
    python3 -c "import sys; sys.exit(0 if $light > 0.6 and $dark < 0.35 else 1)" || fail "the dark appearance was not drawn"
    close_by_key "$out/standalone_smoke_2.log"
    grep -q 'name="Appearance" val="2"' "$home/.config/Norva V/NorvaV.xml" || fail "the appearance was not stored"
    saved inAdvancedView=1 || fail "the View menu did not switch to the editor view"
else
    quit_app "$out/standalone_smoke_2.log"
fi
saved internalClockTempo=123 masterVolume=201 || fail "the document was not restored across the restart (or Ctrl+Z did not undo)"

if [ "$input" = yes ]; then
    # --- third run: Ctrl+Shift+Z redoes an undone drag ----------------------------
    start_app "$out/standalone_smoke_3.log"
    sleep 1
    knob_up
    act key ctrl+z key ctrl+shift+z
    # Quit (Ctrl+Q) saves and quits as Close Window does.
    close_by_key "$out/standalone_smoke_3.log" ctrl+q
    saved masterVolume=201 && fail "Ctrl+Shift+Z did not redo the knob drag"
    saved internalClockTempo=123 || fail "the third run lost the restored state"
fi
if [ "$input" = yes ]; then
    # --- input unmuted: an edit survives SIGTERM; the settings stay reachable ---
    python3 "$here/saved_state.py" setting "$settings" shouldMuteInput 0 || fail "cannot unmute the input"
    python3 "$here/saved_state.py" edit "$settings" masterVolume=100 || fail "cannot edit the saved state"
    start_app "$out/standalone_smoke_5.log"
    sleep 1
    knob_up_drawn
    kill -TERM "$app_pid" || fail "could not send SIGTERM"
    wait_quit "$out/standalone_smoke_5.log"
    saved masterVolume=100 && fail "the knob edit was not saved when the app got SIGTERM"
    start_app "$out/standalone_smoke_6.log"
    sleep 1
    # A key sent before the window has the keyboard focus is lost: try again.
    opened=no
    for _ in 1 2 3; do
        act key ctrl+comma
        if "$tool" wait "Audio/MIDI Settings" 10 > /dev/null; then opened=yes; break; fi
    done
    [ "$opened" = yes ] \
        || { cat "$out/standalone_smoke_6.log"; fail "Ctrl+, did not open the Audio/MIDI settings with the input unmuted"; }
    kill -INT "$app_pid" || fail "could not send SIGINT"
    wait_quit "$out/standalone_smoke_6.log"
    saved masterVolume=100 && fail "the SIGTERM edit was not restored across the restart"
fi
# --- no JACK server: a quiet terminal ---------------------------------------------
# A server name nobody runs stands for a machine without a JACK server.
jack_server_before="${JACK_DEFAULT_SERVER-}"
export JACK_DEFAULT_SERVER="norva_none_$$"
# A first start probes every device type, JACK's too: nothing is printed.
mkdir -p "$home/fresh"
HOME="$home/fresh" XDG_CONFIG_HOME="$home/fresh/.config" start_app "$out/standalone_smoke_nojack.log"
"$tool" wait "Audio/MIDI Settings" 30 > /dev/null || fail "the first start did not open the audio and MIDI settings"
sleep 1
close_dialog "Audio/MIDI Settings"
quit_app "$out/standalone_smoke_nojack.log"
[ -s "$out/standalone_smoke_nojack.log" ] \
    && { cat "$out/standalone_smoke_nojack.log"; fail "the app printed on a machine without a JACK server"; }
# The user chose JACK in the settings (as the dialog saves it): one plain line says it is missing.
python3 "$here/saved_state.py" setting "$settings" audioSetup \
    '<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"/>' \
    || fail "cannot choose JACK in the settings"
start_app "$out/standalone_smoke_jackgone.log"
sleep 1
quit_app "$out/standalone_smoke_jackgone.log"
if [ "$(wc -l < "$out/standalone_smoke_jackgone.log")" -ne 1 ] \
    || ! grep -q "^Norva V: JACK is not available" "$out/standalone_smoke_jackgone.log"; then
    cat "$out/standalone_smoke_jackgone.log"; fail "JACK chosen but missing: not the one line about it"
fi
echo "JACK chosen but missing: $(cat "$out/standalone_smoke_jackgone.log")"
if [ -n "$jack_server_before" ]; then export JACK_DEFAULT_SERVER="$jack_server_before"; else unset JACK_DEFAULT_SERVER; fi

# --- settings files JUCE's XML reader would loop on are set aside ---------------
bad='<?xml version="1.0"?><PROPERTIES><!-- x -->text</PROPERTIES>'
printf '%s' "$bad" > "$settings"
printf '%s' "$bad" > "$home/.config/Norva V/NorvaV.xml"
start_app "$out/standalone_smoke_4.log"
"$tool" close "Audio/MIDI Settings" 5 > /dev/null 2>&1
sleep 0.5
quit_app "$out/standalone_smoke_4.log"
ls "$settings".unreadable-* > /dev/null 2>&1 && ls "$home/.config/Norva V/NorvaV.xml".unreadable-* > /dev/null 2>&1 \
    || fail "unreadable settings files were not set aside"
damaged_state_checks
echo "standalone smoke test passed"
exit 0
