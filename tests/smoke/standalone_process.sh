#!/usr/bin/env bash
# The standalone application as a process, on a fresh Xvfb display without a
# window manager, run as an ordinary user (root ignores the permissions the
# last check depends on):
#  1. The first program on the display closes on WM_DELETE_WINDOW (JUCE only
#     looks the protocol atoms up; the app makes them before JUCE opens the
#     display).
#  2. A second start with the same settings folder brings the running window
#     to the front and ends at once with one line on stderr; the first copy's
#     edit survives both.
#  3. The document is written a few seconds after an edit, once for a burst
#     of edits: after kill -9 the restart shows the edit.
#  4. Under a file-size limit (ulimit -f) the save fails with "File too large"
#     and is reported; SIGXFSZ does not kill the app.
#  5. SIGTERM with an unwritable settings folder and an edit pending: the app
#     ends with status 1 and one line on stderr naming the file; the earlier
#     file is unchanged.
set -u
app="$1"; out="$2"
tool="${XWINDOW_TOOL:?}"
here="$(cd "$(dirname "$0")" && pwd)"
home=$(mktemp -d)
cleanup() {
    [ -n "${appcopy:-}" ] && rm -rf "$appcopy"
    [ -n "${app_pid:-}" ] && kill -9 "$app_pid" 2>/dev/null
    [ -n "${second_pid:-}" ] && kill -9 "$second_pid" 2>/dev/null
    [ -n "${cover_pid:-}" ] && kill "$cover_pid" 2>/dev/null
    chmod -R u+w "$home" 2>/dev/null
    rm -rf "$home"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The app runs as an ordinary user: as root, as nobody through setpriv.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv > /dev/null || { echo "note: root without setpriv; skipped"; exit 0; }
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
    [ -n "${XAUTHORITY:-}" ] && cp "$XAUTHORITY" "$home/.Xauthority"
    chown -R 65534:65534 "$home"
    # A checkout under a private folder (root's home) is out of that user's
    # reach: the program's folder is copied where it can run it.
    if ! "${as_user[@]}" test -x "$app" 2> /dev/null; then
        appcopy=$(mktemp -d /tmp/norva-app.XXXXXX)
        chmod 755 "$appcopy"
        cp -a "$(dirname "$app")/." "$appcopy/"
        app="$appcopy/$(basename "$app")"
        "${as_user[@]}" test -x "$app" || { echo "note: the app is not reachable for nobody; skipped"; exit 0; }
    fi
fi
app_env=(env HOME="$home" XDG_CONFIG_HOME="$home/.config" NORVA_SOFTWARE_RENDERER=1 NORVA_STARTUP_TRACE=1
         JACK_DEFAULT_SERVER="norva_none_$$" JACK_NO_START_SERVER=1)
[ -f "$home/.Xauthority" ] && app_env+=(XAUTHORITY="$home/.Xauthority")
settings="$home/.config/Norva V.settings"

start_app() { # log file
    "${as_user[@]}" "${app_env[@]}" "$app" > "$1" 2>&1 &
    app_pid=$!
    if ! "$tool" wait "Norva V" 90 > /dev/null; then
        cat "$1"; fail "the Norva V window did not appear"
    fi
}

wait_exit() { # pid seconds -> sets rc and took (seconds)
    local t0; t0=$(date +%s%N)
    for _ in $(seq 1 $(( $2 * 10 ))); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$1" 2>/dev/null && return 1
    wait "$1"; rc=$?
    took=$(( ($(date +%s%N) - t0) / 1000000 ))
    return 0
}

quit_app() { # log file
    "$tool" close "Norva V" > /dev/null || fail "could not close the window"
    wait_exit "$app_pid" 30 || { cat "$1"; fail "the app did not quit on WM_DELETE_WINDOW"; }
    [ "$rc" -eq 0 ] || { cat "$1"; fail "the app exited with $rc"; }
    app_pid=""
}

act() { "$tool" act "Norva V" "$@" > /dev/null || fail "input to the window failed: $*"; }
knob_up() { act drag 16 40 0 -40 sleep 0.2; }
saved() { python3 "$here/saved_state.py" check "$settings" "$@" > /dev/null 2>&1; }
autosaves() { grep -c '^autosave written' "$1"; }
volume_of() { python3 "$here/saved_state.py" check "$1" masterVolume=x 2>&1 | sed -n 's/^masterVolume is \([^,]*\),.*/\1/p'; }

"$tool" xtest || { echo "note: xwindow_tool has no XTEST; skipped"; exit 0; }

# --- 1. the first program on a bare display takes the close request -------------
start_app "$out/process_1.log"
"$tool" wait "Audio/MIDI Settings" 60 > /dev/null || fail "the first start did not open the audio and MIDI settings"
closed=no
for _ in $(seq 1 20); do
    "$tool" close "Audio/MIDI Settings" > /dev/null 2>&1
    sleep 0.5
    "$tool" wait "Audio/MIDI Settings" 0 > /dev/null 2>&1 || { closed=yes; break; }
done
[ "$closed" = yes ] || fail "the first program on the display ignored WM_DELETE_WINDOW"

# --- 2. a second start with the same settings ends; the first's edit survives ----
sleep 1
knob_up
edit_time=$(date +%s.%N)
# A window of another program covers the app's, so that the raise shows.
pixel() { import -window root "$home/screen.png" 2>/dev/null && convert "$home/screen.png" -format "%[pixel:p{600,400}]" info:; }
cover_pid=""
if command -v display > /dev/null && command -v import > /dev/null; then
    convert -size 1200x700 xc:red "$home/cover.png"
    display -title Cover -geometry +0+0 "$home/cover.png" &
    cover_pid=$!
    for _ in $(seq 1 60); do [ "$(pixel)" = "srgb(255,0,0)" ] && break; sleep 0.5; done
    [ "$(pixel)" = "srgb(255,0,0)" ] || { kill "$cover_pid"; cover_pid=""; echo "note: the cover window did not show"; }
fi
"${as_user[@]}" "${app_env[@]}" env -u NORVA_STARTUP_TRACE "$app" > "$out/process_2_out.log" 2> "$out/process_2_err.log" &
second_pid=$!
wait_exit "$second_pid" 60 || fail "the second copy did not end"
second_pid=""
echo "second start: status $rc after $took ms: $(cat "$out/process_2_err.log")"
[ "$rc" -eq 0 ] || fail "the second copy exited with $rc"
[ "$(wc -l < "$out/process_2_err.log")" -eq 1 ] && grep -q "already running" "$out/process_2_err.log" \
    || fail "the second copy did not say in one line that the program runs"
kill -0 "$app_pid" 2>/dev/null || fail "the first copy ended"
if [ -n "$cover_pid" ]; then
    for _ in $(seq 1 60); do [ "$(pixel)" != "srgb(255,0,0)" ] && break; sleep 0.5; done
    kill "$cover_pid"; cover_pid=""
    [ "$(pixel)" != "srgb(255,0,0)" ] || fail "the running window was not brought to the front"
    echo "the running window came to the front"
fi

# --- 3. the edit is written a few seconds later, once for a burst -----------------
for _ in $(seq 1 300); do saved masterVolume=160 || break; sleep 0.1; done
saved masterVolume=160 && fail "the edit was not written within 30 s"
echo "the edit was written $(python3 -c "print('%.1f' % ($(stat -c %.3Y "$settings") - $edit_time))") s after the drag ended"
[ "$(autosaves "$out/process_1.log")" -eq 1 ] || fail "not one autosave for one edit"
act drag 16 40 0 -10 drag 16 40 0 -10 drag 16 40 0 -10 sleep 0.2
sleep 1
cp "$settings" "$home/burst-before"
for _ in $(seq 1 300); do cmp -s "$settings" "$home/burst-before" || break; sleep 0.1; done
sleep 3 # a second write would come within the quiet time
[ "$(autosaves "$out/process_1.log")" -eq 2 ] || { grep autosave "$out/process_1.log"; fail "a burst of drags did not make one write"; }
grep '^autosave' "$out/process_1.log"
kill -9 "$app_pid"; wait "$app_pid" 2>/dev/null; app_pid=""
written=$(volume_of "$settings")
[ -n "$written" ] && [ "$written" != 160 ] || fail "no edited master volume on disk before kill -9"
start_app "$out/process_3.log"
sleep 1
quit_app "$out/process_3.log"
[ "$(volume_of "$settings")" = "$written" ] || fail "the restart after kill -9 did not bring the edit back"
echo "after kill -9 the restart shows master volume $written (160 before the edits)"

# --- 4. a file-size limit: the save fails with EFBIG, reported like a full disk ---
export NORVA_ALERT_LOG="$home/alerts.txt"
app_env+=(NORVA_ALERT_LOG="$NORVA_ALERT_LOG")
touch "$NORVA_ALERT_LOG" && chown 65534:65534 "$NORVA_ALERT_LOG" 2>/dev/null
cp "$settings" "$home/before"
( ulimit -f 50; exec "${as_user[@]}" "${app_env[@]}" "$app" > "$out/process_4.log" 2>&1 ) &
app_pid=$!
"$tool" wait "Norva V" 90 > /dev/null || { cat "$out/process_4.log"; fail "no window under the file-size limit"; }
sleep 1
knob_up
"$tool" close "Norva V" > /dev/null || fail "could not close the window"
"$tool" wait "Settings Not Saved" 60 > /dev/null \
    || { wait_exit "$app_pid" 1; cat "$out/process_4.log"; fail "no alert for a save past the file-size limit (status ${rc:-running})"; }
grep -q "File too large" "$NORVA_ALERT_LOG" || { cat "$NORVA_ALERT_LOG"; fail "the alert does not give the reason"; }
cmp -s "$settings" "$home/before" || fail "the earlier file changed under the file-size limit"
kill -TERM "$app_pid"
wait_exit "$app_pid" 30 || fail "SIGTERM did not end the app with the alert open"
app_pid=""
[ "$rc" -eq 1 ] || { cat "$out/process_4.log"; fail "SIGTERM after a failed save: status $rc, not 1"; }
cmp -s "$settings" "$home/before" || fail "the earlier file changed under the file-size limit"
echo "file-size limit: alert shown, SIGTERM ended the app with status $rc"

# --- 5. SIGTERM with an unwritable folder and an edit pending ----------------------
start_app "$out/process_5.log"
sleep 1
chmod 555 "$home/.config"
cp "$settings" "$home/before"
# The signal does not wait for the X events before it: it comes once the
# app has drawn the knob anew.
act snap 0 20 40 40 drag 16 40 0 -40 changed 30
kill -TERM "$app_pid"
wait_exit "$app_pid" 30 || fail "SIGTERM did not end the app while its save failed"
app_pid=""
chmod 755 "$home/.config"
grep -v '^startup \|^autosave ' "$out/process_5.log" > "$home/stderr5"
echo "SIGTERM with the folder unwritable: status $rc after $took ms: $(cat "$home/stderr5")"
[ "$rc" -ne 0 ] || fail "SIGTERM with a failed save exited with status 0"
[ "$(wc -l < "$home/stderr5")" -eq 1 ] && grep -qF "$settings" "$home/stderr5" \
    || fail "not one line on stderr naming the settings file"
cmp -s "$settings" "$home/before" || fail "the earlier settings file changed"
[ "$took" -le 5000 ] || echo "note: the app took $took ms to end (a busy machine?)"
echo "standalone process test passed"
exit 0
