#!/usr/bin/env bash
# The standalone application as a process, on a fresh Xvfb display of its own
# without a window manager, run as an ordinary user (root ignores the
# permissions the last check depends on):
#  1. The first program on the display closes on WM_DELETE_WINDOW (JUCE only
#     looks the protocol atoms up; the app makes them before JUCE opens the
#     display).
#  2. A second start with the same settings folder brings the running window
#     to the front and ends at once with one line on stderr; the first copy's
#     edit survives both.
#  3. The document is written a few seconds after an edit: after kill -9 the
#     restart shows the edit. A burst of edits makes one write.
#  4. Under a file-size limit (ulimit -f) the save fails with "File too large"
#     and is reported; SIGXFSZ does not kill the app.
#  5. SIGTERM with an unwritable settings folder and an edit pending: the app
#     ends with status 1 and one line on stderr naming the file; the earlier
#     file is unchanged.
. "$(dirname "$0")/e2e_lib.sh"
e2e_script "$1" "$2" python3 import convert display xtest
# Nothing runs on the display before the app (no -noreset: a client before
# it would leave the window manager's atoms behind).
e2e_display
e2e_home
e2e_as_ordinary_user "$app" "$home"
second_pid=""; cover_pid=""
at_exit 'signal_ours KILL $second_pid $cover_pid'

app_env=(env HOME="$home" XDG_CONFIG_HOME="$home/.config" NORVA_SOFTWARE_RENDERER=1 NORVA_STARTUP_TRACE=1
         JACK_DEFAULT_SERVER="norva_none_$$" JACK_NO_START_SERVER=1)
settings="$home/.config/Norva V.settings"
editor_settings="$home/.config/Norva V/NorvaV.xml"

start_app() { # log file
    "${as_user[@]}" "${app_env[@]}" "$app" > "$1" 2>&1 &
    app_pid=$!
    "$tool" wait "Norva V" 120 > /dev/null || { cat "$1"; fail "the Norva V window did not appear within 120 s"; }
}

# Until the editor is drawn and takes input (no dialog's dimmed picture over it).
editor_ready() {
    wait_until 120 editor_sharp "$home/ready.png" || fail "the editor was not drawn sharp within 120 s"
}

quit_app() { # log file
    "$tool" close "Norva V" > /dev/null || fail "could not close the window"
    wait_exit "$app_pid" 120 || { cat "$1"; fail "the app did not quit on WM_DELETE_WINDOW within 120 s"; }
    [ "$rc" -eq 0 ] || { cat "$1"; fail "the app exited with $rc"; }
    app_pid=""
}

act() { "$tool" act "Norva V" "$@" > /dev/null || fail "input to the window failed: $*"; }
# A drag up on the master volume knob, done once the app has drawn the knob anew.
knob_up() { act snap 0 20 40 40 drag 16 40 0 -40 changed 60; }
# The same downwards: an edit also where a burst left the knob near its top.
knob_down() { act snap 0 20 40 40 drag 16 40 0 40 changed 60; }
autosaves() { grep -c '^autosave written' "$1"; }
has_autosaved() { [ "$(autosaves "$1")" -ge 1 ]; }
volume_of() { python3 "$here/saved_state.py" check "$1" masterVolume=x 2>&1 | sed -n 's/^masterVolume is \([^,]*\),.*/\1/p'; }
# The settings file exists and holds a master volume other than $1.
volume_saved_other_than() { local v; v=$(volume_of "$settings"); [ -n "$v" ] && [ "$v" != "$1" ]; }
not_saved_why() {
    [ -f "$settings" ] || { echo "there is no settings file"; return; }
    echo "the settings file holds master volume \"$(volume_of "$settings")\""
}

# --- 1. the first program on a bare display takes the close request -------------
step "1. the first program on a bare display takes the close request"
start_app "$out/process_1.log"
"$tool" wait "Audio/MIDI Settings" 120 > /dev/null || fail "the first start did not open the audio and MIDI settings"
close_and_wait_gone "Audio/MIDI Settings" 60 || fail "the first program on the display ignored WM_DELETE_WINDOW for 60 s"

# --- 2. a second start with the same settings ends; the first's edit survives ----
step "2. a second start with the same settings ends; the first's edit survives"
editor_ready
knob_up
edit_time=$(date +%s.%N)
# A window of another program covers the app's, so that the raise shows.
pixel() { import -window root "$home/screen.png" 2> /dev/null && convert "$home/screen.png" -format "%[pixel:p{600,400}]" info:; }
covered() { [ "$(pixel)" = "srgb(255,0,0)" ]; }
uncovered() { local p; p=$(pixel) && [ -n "$p" ] && [ "$p" != "srgb(255,0,0)" ]; }
convert -size 1200x700 xc:red "$home/cover.png"
display -title Cover -geometry +0+0 "$home/cover.png" &
cover_pid=$!
wait_until 60 covered || fail "the covering window did not show within 60 s"
"${as_user[@]}" "${app_env[@]}" env -u NORVA_STARTUP_TRACE "$app" > "$out/process_2_out.log" 2> "$out/process_2_err.log" &
second_pid=$!
wait_exit "$second_pid" 120 || fail "the second copy did not end within 120 s"
second_pid=""
echo "second start: status $rc after $took ms: $(cat "$out/process_2_err.log")"
[ "$rc" -eq 0 ] || fail "the second copy exited with $rc"
[ "$(wc -l < "$out/process_2_err.log")" -eq 1 ] && grep -q "already running" "$out/process_2_err.log" \
    || fail "the second copy did not say in one line that the program runs"
alive "$app_pid" || fail "the first copy ended"
wait_until 60 uncovered || fail "the running window was not brought to the front within 60 s"
kill "$cover_pid"; wait "$cover_pid" 2> /dev/null; cover_pid=""
echo "the running window came to the front"

# --- 3. the edit is written a few seconds later and survives kill -9 -------------
step "3. the edit is written a few seconds later and survives kill -9"
wait_until 60 volume_saved_other_than 160 || fail "the edit was not written within 60 s ($(not_saved_why))"
echo "the edit was written $(python3 -c "print('%.1f' % ($(stat -c %.3Y "$settings") - $edit_time))") s after the drag ended"
# The log line follows the write.
wait_until 30 has_autosaved "$out/process_1.log" || fail "the edit was written, but no autosave was logged"
# The restart must not open the first start's dialog: the editor's own
# settings hold that it ran (they are written a few seconds after a change).
wait_until 60 grep -q 'name="DidFirstRun" val="1"' "$editor_settings" || fail "the editor's settings were not written within 60 s"
kill -9 "$app_pid"; wait "$app_pid" 2> /dev/null; app_pid=""
[ "$(autosaves "$out/process_1.log")" -eq 1 ] || { grep autosave "$out/process_1.log"; fail "not one autosave for one edit"; }
written=$(volume_of "$settings")
start_app "$out/process_3.log"
editor_ready
quit_app "$out/process_3.log"
[ "$(volume_of "$settings")" = "$written" ] || fail "the restart after kill -9 did not bring the edit back"
echo "after kill -9 the restart shows master volume $written (160 before the edit)"

# --- 3b. a burst of edits makes one write ------------------------------------------
step "3b. a burst of edits makes one write"
# Three drags, each begun before the quiet time after the last has passed.
# Once the write for them is logged, the app quits: its whole run logged
# that one write, and the quit found nothing newer to save (a burst cut
# into two writes would leave the second, or the quit, with a later value).
start_app "$out/process_3b.log"
editor_ready
act snap 0 20 40 40 drag 16 40 0 -10 drag 16 40 0 -10 drag 16 40 0 -10 changed 60
wait_until 60 has_autosaved "$out/process_3b.log" || fail "the burst was not written within 60 s"
burst=$(volume_of "$settings")
quit_app "$out/process_3b.log"
grep '^autosave' "$out/process_3b.log"
[ "$(autosaves "$out/process_3b.log")" -eq 1 ] || fail "a burst of drags did not make one write"
[ -n "$burst" ] && [ "$burst" != "$written" ] || fail "the burst's write holds master volume \"$burst\", as before the burst"
[ "$(volume_of "$settings")" = "$burst" ] || fail "the burst's write held master volume $burst, the quit saved $(volume_of "$settings")"
echo "a burst of three drags made one write: master volume $written -> $burst"

# --- 4. a file-size limit: the save fails with EFBIG, reported like a full disk ---
step "4. a file-size limit: the save fails with EFBIG, reported like a full disk"
export NORVA_ALERT_LOG="$home/alerts.txt"
app_env+=(NORVA_ALERT_LOG="$NORVA_ALERT_LOG")
touch "$NORVA_ALERT_LOG" && chown "$e2e_uid:$e2e_uid" "$NORVA_ALERT_LOG" 2> /dev/null
cp "$settings" "$home/before"
( ulimit -f 50; exec "${as_user[@]}" "${app_env[@]}" "$app" > "$out/process_4.log" 2>&1 ) &
app_pid=$!
"$tool" wait "Norva V" 120 > /dev/null || { cat "$out/process_4.log"; fail "no window under the file-size limit"; }
editor_ready
knob_down
"$tool" close "Norva V" > /dev/null || fail "could not close the window"
"$tool" wait "Settings Not Saved" 120 > /dev/null \
    || { wait_exit "$app_pid" 1; cat "$out/process_4.log"; fail "no alert for a save past the file-size limit (status ${rc:-running})"; }
grep -q "larger than the file-size limit" "$NORVA_ALERT_LOG" || { cat "$NORVA_ALERT_LOG"; fail "the alert does not give the reason"; }
grep -qx "The earlier file is kept as it was." "$NORVA_ALERT_LOG" || { cat "$NORVA_ALERT_LOG"; fail "the alert does not say the earlier file is kept"; }
cmp -s "$settings" "$home/before" || fail "the earlier file changed under the file-size limit"
kill -TERM "$app_pid"
wait_exit "$app_pid" 120 || fail "SIGTERM did not end the app with the alert open"
app_pid=""
[ "$rc" -eq 1 ] || { cat "$out/process_4.log"; fail "SIGTERM after a failed save: status $rc, not 1"; }
cmp -s "$settings" "$home/before" || fail "the earlier file changed under the file-size limit"
echo "file-size limit: alert shown, SIGTERM ended the app with status $rc"

# --- 5. SIGTERM with an unwritable folder and an edit pending ----------------------
step "5. SIGTERM with an unwritable folder and an edit pending"
start_app "$out/process_5.log"
editor_ready
chmod 555 "$home/.config"
cp "$settings" "$home/before"
# The signal does not wait for the X events before it: it comes once the
# app has drawn the knob anew.
knob_down
kill -TERM "$app_pid"
wait_exit "$app_pid" 120 || fail "SIGTERM did not end the app while its save failed"
app_pid=""
chmod 755 "$home/.config"
grep -v '^startup \|^autosave ' "$out/process_5.log" > "$home/stderr5"
echo "SIGTERM with the folder unwritable: status $rc after $took ms: $(cat "$home/stderr5")"
[ "$rc" -ne 0 ] || fail "SIGTERM with a failed save exited with status 0"
[ "$(wc -l < "$home/stderr5")" -eq 1 ] && grep -qF "$settings" "$home/stderr5" \
    || fail "not one line on stderr naming the settings file"
# In the user's words, and the earlier file named as kept since there is one.
grep -qF "no permission to write in" "$home/stderr5" || fail "the line does not say what is wrong in the user's words"
grep -qF "the earlier file is left as it was" "$home/stderr5" || fail "the line does not say the earlier file is kept"
cmp -s "$settings" "$home/before" || fail "the earlier settings file changed"
echo "standalone process test passed"
exit 0
