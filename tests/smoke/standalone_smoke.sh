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
#  4. With the audio input unmuted (no mute banner, so no banner button), the
#     patch is renamed in the running app and the app is killed with SIGTERM:
#     it must quit cleanly and save the new name. Started again, its own
#     Settings button opens the Audio/MIDI settings dialog, and SIGINT (with
#     the dialog open) quits it with the name still in the saved state.
set -u
app="$1"; out="$2"
tool="${XWINDOW_TOOL:?}"
here="$(cd "$(dirname "$0")" && pwd)"
home=$(mktemp -d)
export HOME="$home" XDG_CONFIG_HOME="$home/.config"
jack_pid=""
cleanup() {
    [ -n "$jack_pid" ] && kill "$jack_pid" 2>/dev/null
    rm -rf "$home"
}
trap cleanup EXIT
settings="$home/.config/Norva V.settings"

fail() { echo "FAIL: $*"; exit 1; }

start_app() { # log file
    "$app" > "$1" 2>&1 &
    app_pid=$!
    if ! "$tool" wait "Norva V" 60; then
        cat "$1"; kill -9 "$app_pid" 2>/dev/null
        fail "the Norva V window did not appear"
    fi
}

quit_app() { # log file [signal]
    if [ $# -gt 1 ]; then
        kill -"$2" "$app_pid" || fail "could not send SIG$2"
    else
        "$tool" close "Norva V" 5 || { kill -9 "$app_pid"; fail "could not close the window"; }
    fi
    for _ in $(seq 1 150); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$app_pid" 2>/dev/null; then
        kill -9 "$app_pid"; cat "$1"; fail "the app did not quit (${2:-window closed})"
    fi
    wait "$app_pid"; local rc=$?
    [ "$rc" -eq 0 ] || { cat "$1"; fail "the app exited with $rc"; }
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
sleep 1.5 # past the start-up mute and fade-in
if [ "$play_check" = yes ]; then
    port=$(jack_lsp 2>/dev/null | grep -m1 ':out_1$')
    [ -n "$port" ] || { cat "$out/standalone_smoke.log"; fail "the app did not open the JACK device"; }
    rm -f "$out/standalone_smoke.wav"
    jack_rec -f "$out/standalone_smoke.wav" -d 2 -b 16 "$port" > /dev/null 2>&1 &
    rec_pid=$!
    sleep 0.3
    # Hold a white key near the middle of the on-screen keyboard for a second.
    if "$tool" press "Norva V" 450 40 1.0; then
        wait "$rec_pid"
        peak=$(python3 "$here/wav_peak.py" "$out/standalone_smoke.wav") || fail "no recording"
        echo "recorded peak: $peak"
        python3 -c "import sys; sys.exit(0 if float('$peak') > 0.01 else 1)" || fail "the app played silence"
    else
        kill "$rec_pid" 2>/dev/null
        echo "note: this xwindow_tool cannot press keys (no XTEST); the play check is skipped"
    fi
fi
if command -v import >/dev/null 2>&1; then
    import -window root "$out/standalone_smoke.png" 2>/dev/null && echo "screenshot: $out/standalone_smoke.png"
fi
quit_app "$out/standalone_smoke.log"
[ -f "$settings" ] || fail "no standalone settings file was written"
python3 "$here/saved_state.py" check "$settings" > /dev/null || fail "no saved processor state after the first run"

# --- second run: the edited state comes back ------------------------------------
python3 "$here/saved_state.py" edit "$settings" internalClockTempo=123 masterVolume=201 || fail "cannot edit the saved state"
start_app "$out/standalone_smoke_2.log"
sleep 1
quit_app "$out/standalone_smoke_2.log"
python3 "$here/saved_state.py" check "$settings" internalClockTempo=123 masterVolume=201 \
    || fail "the document was not restored across the restart"

# --- third and fourth runs: input unmuted, an edit, SIGTERM; settings reachable ---
if ! "$tool" xtest; then
    echo "note: this xwindow_tool has no XTEST; the edit and settings checks are skipped"
else
    python3 "$here/saved_state.py" setting "$settings" shouldMuteInput 0 || fail "cannot unmute the input"
    start_app "$out/standalone_smoke_3.log"
    sleep 1
    # No banner while unmuted: the editor fills the window, the patch name in
    # the middle above the keyboard, the Settings button at its top right.
    "$tool" click "Norva V" 450 205 2 2>/dev/null || fail "cannot double-click the patch name"
    sleep 0.5
    "$tool" type "Norva V" "smoke edit" > /dev/null || fail "cannot type the new name"
    sleep 0.5
    quit_app "$out/standalone_smoke_3.log" TERM
    python3 "$here/saved_state.py" check "$settings" "CurrentPatch.name=smoke edit" \
        || { cat "$out/standalone_smoke_3.log"; fail "the edit was not saved when the app got SIGTERM"; }

    start_app "$out/standalone_smoke_4.log"
    sleep 1
    "$tool" click "Norva V" 840 t23 1 2>/dev/null || fail "cannot click the Settings button"
    "$tool" wait "Audio/MIDI Settings" 20 > /dev/null \
        || { cat "$out/standalone_smoke_4.log"; fail "the Settings button did not open the Audio/MIDI settings"; }
    command -v import >/dev/null 2>&1 && import -window root "$out/standalone_smoke_settings.png" 2>/dev/null
    quit_app "$out/standalone_smoke_4.log" INT
    python3 "$here/saved_state.py" check "$settings" "CurrentPatch.name=smoke edit" \
        || fail "the edit was not restored across the restart"
fi
echo "standalone smoke test passed"
exit 0
