#!/usr/bin/env bash
# The saved files end to end on the real standalone, on a private Xvfb display,
# run as an ordinary user (as root the app runs as "nobody"). S is
# ~/.config/Norva V.settings, E is ~/.config/Norva V/NorvaV.xml.
#  1. A first start and quit writes S and E.
#  2. A check sum left without its quote ('check=x"...') in S and in E: both
#     are set aside byte for byte beside themselves and named in the "Damaged
#     File Kept" alert; the quit writes new files the next start accepts.
#  3. Booleans edited by hand (the check sum removed, as a hand edit must):
#     shouldMuteInput "TRUE" keeps the input muted (never written back as "0"),
#     DidFirstRun "true" brings no first-run dialog (E is not rewritten);
#     nothing is set aside.
#  4. The user's own "Norva V.settings.saving-backup", "...saving-before" and
#     "NorvaV.xml.saving-backup" survive a start; a save's own leftover beside
#     S and E is removed.
#  5. S a link into a dotfiles folder, its target cut in half: the target is
#     set aside beside itself, the link stays, and the quit's save reaches the
#     user's file through it.
#  6. Files made to crash, block or slow the start (a table): S with "</xml",
#     S and E holding "</PROPERTIES>", a state nested 30,000 deep, the devices
#     as text nested 30,000 deep, a state whose size reads "-1.", a value of
#     400,000 "&lt;" (1.6 MB), 60 MB of "<V/>", S of 149 bytes whose state
#     holds an overlong '<' before "?x?>y" (JUCE's reader looped), a state of
#     60,000 overlong "<a>" (it overflowed the stack), a state ending in an
#     overlong '&' and "#x" (it read past the end), S a pipe, S a link to
#     /dev/zero, S and E of mode 000. Each starts to its window (the time is
#     printed); a damaged file is set aside byte for byte and named in the
#     alert, a pipe or a device is named and left as it is ("Settings File
#     Not Used"), a file the user may not read is set aside byte for byte
#     and named as one this run had not read ("Settings File Kept", never in
#     a damaged file's words); SIGTERM ends the program.
#  7. A file set aside is named before the program ends, however it ends:
#     S cut to half its length and no E (the first-run dialog comes first,
#     the alert waits behind it), and E cut in half: closing the window shows
#     the alert naming the kept file before the quit; SIGTERM prints one line
#     naming it; after SIGKILL the next start's alert names it.
#  8. A partly restored state (one bank patch's text cut): the start says so
#     and writes what was restored to S at once; after SIGKILL the next start
#     has the restored document (not the factory bank) and says nothing.
#  9. What stands where a file belongs, a table: ~/.config a file (the start
#     says so, once, not that a file "could not be read"), S a pipe, a socket,
#     a link to itself: each start ("Settings File Not Used") and quit says
#     what it is and what to do, and no quit speaks of an earlier file that
#     is not there.
# 10. A HOME whose path holds a Latin-1 byte: the start shows the line's
#     words in a "Norva V Cannot Start" alert and ends with status 1 when it
#     is dismissed (OK, closed, SIGTERM), with one line naming the path;
#     without a display, the line alone. Nothing is made anywhere.
. "$(dirname "$0")/e2e_lib.sh"
e2e_script "$1" "$2" python3

e2e_home
e2e_wm_display -noreset

mkdir -p "$home/.config"
e2e_as_ordinary_user "$app" "$home"
mine() { [ "$(id -u)" -eq 0 ] && chown -h "$e2e_uid:$e2e_uid" "$@" 2> /dev/null; return 0; }
export HOME="$home" XDG_CONFIG_HOME="$home/.config" NORVA_SOFTWARE_RENDERER=1
export JACK_DEFAULT_SERVER="norva_saved_check_none_$$" JACK_NO_START_SERVER=1
settings="$home/.config/Norva V.settings"
editor="$home/.config/Norva V/NorvaV.xml"
alerts="$home/alerts.txt"
export NORVA_ALERT_LOG="$alerts"

start_app() { # log file
    : > "$alerts"; mine "$alerts"
    "${as_user[@]}" "$app" > "$1" 2>&1 &
    app_pid=$!
    "$tool" wait "Norva V" 120 > /dev/null || { cat "$1"; fail "the Norva V window did not appear within 120 s"; }
}
# Generous for a busy machine: a quit writes two files with fsync.
quit_app() { # log file
    "$tool" close "Norva V" 5 > /dev/null || fail "could not close the window"
    if ! wait_exit "$app_pid" 180; then
        cat "$1"; import -window root "$out/saved_files_stuck.png" 2> /dev/null
        fail "the app did not quit within 180 s"
    fi
    app_pid=""
    [ "$rc" -eq 0 ] || { cat "$1"; fail "the app exited with $rc"; }
}
# Waits for the dialog, asks it to close and waits until it has gone (the
# main window's close is not acted on while a dialog is up).
close_dialog() { # title
    "$tool" wait "$1" 120 > /dev/null || { cat "$alerts"; fail "\"$1\" did not open within 120 s"; }
    close_and_wait_gone "$1" 60 || fail "\"$1\" did not close within 60 s"
}
kept_of() { ls "$1".unreadable-* 2> /dev/null; }
sound() { # file: the saved state reads and the check sum is on the root
    python3 "$here/saved_state.py" check "$1" > /dev/null && grep -q '<PROPERTIES check="' "$1"
}

# --- 1. a first start writes S and E ----------------------------------------------
start_app "$out/saved_files_1.log"
close_dialog "Audio/MIDI Settings"
quit_app "$out/saved_files_1.log"
sound "$settings" || fail "no saved state after the first run"
grep -q 'name="DidFirstRun" val="1"' "$editor" || fail "the editor's settings were not saved"
grep -q '<PROPERTIES check="' "$editor" || fail "no check sum on the editor's settings"
cp "$settings" "$home/good_s"; cp "$editor" "$home/good_e"

# --- 2. check=x in S and E: set aside and reported ---------------------------------
sed 's/ check="/ check=x"/' "$home/good_s" > "$settings"
sed 's/ check="/ check=x"/' "$home/good_e" > "$editor"
cp "$settings" "$home/damaged_s"; cp "$editor" "$home/damaged_e"
mine "$settings" "$editor"
start_app "$out/saved_files_2.log"
close_dialog "Audio/MIDI Settings" # E starts from its defaults: the first-run dialog comes first
"$tool" wait "Damaged File Kept" 120 > /dev/null || { cat "$alerts"; fail "no alert about the damaged files within 120 s"; }
for pair in "$settings:$home/damaged_s" "$editor:$home/damaged_e"; do
    file="${pair%%:*}"; damaged="${pair#*:}"
    kept=$(kept_of "$file")
    [ "$(printf '%s\n' "$kept" | grep -c .)" -eq 1 ] || fail "not one kept file beside $file: $kept"
    cmp -s "$kept" "$damaged" || fail "the kept $kept differs from the damaged file"
    grep -qF "$kept" "$alerts" || { cat "$alerts"; fail "the alert does not name $kept"; }
    echo "check=x set aside and reported: $kept"
done
close_dialog "Damaged File Kept"
quit_app "$out/saved_files_2.log"
sound "$settings" || fail "the quit did not write a new S"
grep -q 'name="DidFirstRun" val="1"' "$editor" || fail "the quit did not write a new E"
for file in "$settings" "$editor"; do
    [ "$(kept_of "$file" | grep -c .)" -eq 1 ] || fail "the quit changed what was kept beside $file"
    rm -f "$(kept_of "$file")"
done

# --- 3. booleans written by hand: read as they say -----------------------------------
cp "$home/good_s" "$settings"; cp "$home/good_e" "$editor"
python3 "$here/saved_state.py" setting "$settings" shouldMuteInput TRUE || fail "could not edit S"
python3 "$here/saved_state.py" setting "$editor" DidFirstRun true || fail "could not edit E"
mine "$settings" "$editor"
cp "$editor" "$home/edited_e"
start_app "$out/saved_files_3.log"
quit_app "$out/saved_files_3.log"
ls "$settings".unreadable-* "$editor".unreadable-* > /dev/null 2>&1 && { cat "$alerts"; fail "a hand-edited boolean was taken for damage"; }
[ -s "$alerts" ] && { cat "$alerts"; fail "an alert was shown"; }
# Read as muted, the holder stores "1" at quit: the same value, so S stays
# as edited (read as unmuted, it would write "0").
grep -Eq 'name="shouldMuteInput" val="(TRUE|1)"' "$settings" \
    || fail "shouldMuteInput TRUE was not kept as muted: $(grep shouldMuteInput "$settings")"
cmp -s "$editor" "$home/edited_e" || fail "DidFirstRun true was read as false (E was rewritten: $(grep DidFirstRun "$editor"))"
echo "shouldMuteInput=\"TRUE\" kept muted, DidFirstRun=\"true\" honoured"

# --- 4. the user's own files of like names survive; the program's leftovers go ----------
for f in "$settings.saving-backup" "$settings.saving-before" "$editor.saving-backup"; do
    echo "the user's own $f" > "$f"
done
stale_s=$(python3 "$here/saved_state.py" temp-name "$settings")
stale_e=$(python3 "$here/saved_state.py" temp-name "$editor" 1234abcd)
echo "cut short" > "$stale_s"; echo "cut short" > "$stale_e"
mine "$settings".saving-* "$editor".saving-*
start_app "$out/saved_files_4.log"
quit_app "$out/saved_files_4.log"
for f in "$settings.saving-backup" "$settings.saving-before" "$editor.saving-backup"; do
    [ "$(cat "$f" 2> /dev/null)" = "the user's own $f" ] || fail "the start removed or changed the user's $f"
done
[ -e "$stale_s" ] && fail "the start left a killed save's temporary file beside S"
[ -e "$stale_e" ] && fail "the start left a killed save's temporary file beside E"
echo "the user's ...saving-backup and ...saving-before files survived; the program's leftovers were removed"

# --- 5. a damaged S behind a link ------------------------------------------------------
mkdir "$home/dotfiles"
head -c $(( $(stat -c %s "$home/good_s") / 2 )) "$home/good_s" > "$home/dotfiles/norva.settings"
cp "$home/dotfiles/norva.settings" "$home/damaged_link_target"
rm -f "$settings"
ln -s ../dotfiles/norva.settings "$settings"
mine -R "$home/dotfiles"; mine "$settings"
start_app "$out/saved_files_5.log"
"$tool" wait "Damaged File Kept" 120 > /dev/null || { cat "$alerts"; fail "no alert about the damaged linked file within 120 s"; }
[ -L "$settings" ] || fail "the link was moved aside"
kept=$(kept_of "$home/dotfiles/norva.settings")
[ "$(printf '%s\n' "$kept" | grep -c .)" -eq 1 ] || fail "not one kept file beside the link's target: $kept"
cmp -s "$kept" "$home/damaged_link_target" || fail "the kept $kept differs from the damaged target"
grep -qF "$kept" "$alerts" || { cat "$alerts"; fail "the alert does not name $kept"; }
close_dialog "Damaged File Kept"
quit_app "$out/saved_files_5.log"
[ -L "$settings" ] || fail "the quit's save replaced the link"
sound "$home/dotfiles/norva.settings" || fail "the quit's save did not reach the user's file through the link"
echo "damaged target kept beside itself as $kept; the link stays and the save reached its target"

# --- 6. files made to crash, block or slow the start -------------------------------------
hostile_file() { # case out: writes the case's file, from the good S
    python3 - "$1" "$2" "$home/good_s" <<'PYTHON'
import re, struct, sys
case, out, good = sys.argv[1], sys.argv[2], open(sys.argv[3], "rb").read()
TABLE = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"

def state_value(xml_text):  # the processor's wrapper in JUCE's base64 form, as saved_state.py writes it
    body = xml_text.encode()
    data = b"VC2!" + struct.pack("<I", len(body)) + body + b"\0"
    n = int.from_bytes(data, "little")
    return ("%d.%s" % (len(data), "".join(TABLE[(n >> (6 * i)) & 63] for i in range((len(data) * 8 + 5) // 6)))).encode()

plain = re.sub(rb' check="[0-9a-f]*"', b"", good)  # as a hand edit: no check sum

def nested(n):
    return "<a>" * n + "</a>" * n

def with_value(name, val):  # val as it stands in the attribute
    text = re.sub(rb'\s*<VALUE name="%s"(?:[^>]*/>|>.*?</VALUE>)' % name, b"", plain, flags=re.S)
    return text.replace(b"</PROPERTIES>", b'  <VALUE name="%s" val="%s"/>\n</PROPERTIES>' % (name, val))

def state_bytes(body, nul=True):  # the wrapper around any bytes; without the NUL the text ends with the value
    data = b"VC2!" + struct.pack("<I", len(body) + (1 if nul else 0)) + body + (b"\0" if nul else b"")
    n = int.from_bytes(data, "little")
    return ("%d.%s" % (len(data), "".join(TABLE[(n >> (6 * i)) & 63] for i in range((len(data) * 8 + 5) // 6)))).encode()

def lone_state(value):  # an S holding nothing but the state
    return b'<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n  <VALUE name="filterState" val="%s"/>\n</PROPERTIES>\n' % value

def escaped(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;").encode()

cases = {
    "slash_xml": lambda: good[:1] + b"/" + good[2:],
    "closing_root": lambda: b"</PROPERTIES>\n",
    "deep_state": lambda: with_value(b"filterState", state_value("<State>" + nested(30000) + "</State>")),
    "deep_setup": lambda: with_value(b"audioSetup", escaped('<DEVICESETUP deviceType="ALSA">' + nested(30000) + "</DEVICESETUP>")),
    "size_minus_one": lambda: re.sub(rb'(name="filterState" val=")[0-9]+\.', rb"\g<1>-1.", plain),
    "references": lambda: with_value(b"keyOfANewerVersion", b"&lt;" * 400000),
    "elements": lambda: b"<PROPERTIES>" + b"<V/>" * (15 * 1024 * 1024) + b"</PROPERTIES>",
    # C0 BC is an overlong '<', C0 A6 an overlong '&': JUCE's reader reads them as markup.
    "overlong_pi": lambda: lone_state(state_bytes(b"<State>\xC0\xBC?x?>y</State>")),
    "overlong_60000": lambda: lone_state(state_bytes(b"<State>" + b"\xC0\xBCa>" * 60000)),
    "overlong_amp_hex": lambda: lone_state(state_bytes(b"<State>\xC0\xA6#x", nul=False)),
}
with open(out, "wb") as f:
    f.write(cases[case]())
PYTHON
}
# case | file | kind
hostile_cases=(
    "slash_xml S damaged"
    "closing_root S damaged"
    "closing_root E damaged"
    "deep_state S damaged"
    "deep_setup S damaged"
    "size_minus_one S damaged"
    "references S damaged"
    "elements S damaged"
    "overlong_pi S damaged"
    "overlong_60000 S damaged"
    "overlong_amp_hex S damaged"
    "pipe S special"
    "dev_zero S special"
    "mode000 S unread"
    "mode000 E unread"
)
for entry in "${hostile_cases[@]}"; do
    read -r name which kind <<< "$entry"
    rm -f "$settings" "$editor"
    cp "$home/good_s" "$settings"; cp "$home/good_e" "$editor"
    target="$settings"; [ "$which" = E ] && target="$editor"
    log="$out/saved_files_6_${name}_$which.log"
    case "$name" in
        pipe) rm -f "$target"; mkfifo "$target" ;;
        dev_zero) rm -f "$target"; ln -s /dev/zero "$target" ;;
        mode000) cp "$target" "$home/hostile_copy"; chmod 000 "$target" ;;
        *) hostile_file "$name" "$target" || fail "could not write the $name file"
           cp "$target" "$home/hostile_copy" ;;
    esac
    mine "$settings" "$editor"
    size=$(stat -L -c %s "$target")
    t0=$(now_ms)
    start_app "$log"
    window_ms=$(( $(now_ms) - t0 ))
    # A damaged E: the first-run dialog comes before the alert.
    [ "$which" = E ] && close_dialog "Audio/MIDI Settings"
    title="Damaged File Kept"; [ "$kind" = special ] && title="Settings File Not Used"
    [ "$kind" = unread ] && title="Settings File Kept"
    "$tool" wait "$title" 120 > /dev/null || { cat "$alerts" "$log"; fail "$name in $which: no \"$title\" alert within 120 s"; }
    if [ "$kind" != special ]; then
        kept=$(kept_of "$target")
        [ "$(printf '%s\n' "$kept" | grep -c .)" -eq 1 ] || fail "$name in $which: not one kept file beside $target: $kept"
        [ "$kind" = unread ] && chmod u+r "$kept"
        cmp -s "$kept" "$home/hostile_copy" || fail "$name in $which: the kept $kept differs from the file"
        grep -qF "$kept" "$alerts" || { cat "$alerts"; fail "$name in $which: the alert does not name $kept"; }
        if [ "$kind" = unread ]; then
            grep -q "^You have no permission to read ~/${target#"$home"/}, " "$alerts" && ! grep -q "Damaged File\|could not be read" "$alerts" \
                || { cat "$alerts"; fail "$name in $which: the alert does not say that the file could not be read for its permission"; }
            echo "$name in $which: \"$title\": $(grep -m1 "^You have no permission" "$alerts" | cut -c1-100)..."
        fi
    else
        { [ -p "$target" ] || [ -L "$target" ]; } || fail "$name in $which: $target was not left as it was"
        [ -z "$(kept_of "$target")" ] || fail "$name in $which: $target was moved aside"
        grep -qF "~/${target#"$home"/}" "$alerts" && grep -q "not a regular file" "$alerts" \
            || { cat "$alerts"; fail "$name in $which: the alert does not name $target as not a regular file"; }
    fi
    kill -TERM "$app_pid"
    wait_exit "$app_pid" 180 || { cat "$log"; fail "$name in $which: the app did not end within 180 s of SIGTERM"; }
    app_pid=""
    # The quit's save cannot write in place of a pipe or a device: status 1, and one line says so.
    [ "$rc" -eq 0 ] || { [ "$kind" = special ] && [ "$rc" -eq 1 ]; } || { cat "$log"; fail "$name in $which: exit status $rc"; }
    [ "$kind" != special ] || { [ -p "$target" ] || [ -L "$target" ]; } || fail "$name in $which: the quit replaced $target"
    echo "$name in $which ($kind, $size bytes): window after $window_ms ms, set aside or named, SIGTERM status $rc"
    rm -f "$target".unreadable-* "$home/hostile_copy"
done

# --- 7. a file set aside is named however the program ends -----------------------------
# ends | file damaged
told_cases=(
    "close S" "term S" "kill S"
    "close E" "term E" "kill E"
)
for entry in "${told_cases[@]}"; do
    read -r ends which <<< "$entry"
    rm -f "$settings" "$editor" "$settings".unreadable-* "$editor".unreadable-* "$home/.config/".*.untold "$home/.config/Norva V/".*.untold
    if [ "$which" = S ]; then
        head -c $(( $(stat -c %s "$home/good_s") / 2 )) "$home/good_s" > "$settings"; target="$settings"
    else
        cp "$home/good_s" "$settings"
        head -c $(( $(stat -c %s "$home/good_e") / 2 )) "$home/good_e" > "$editor"; target="$editor"
    fi
    mine "$settings" "$editor"
    log="$out/saved_files_7_${ends}_$which.log"
    start_app "$log"
    # A first run (no E, or E set aside): the first-run dialog is up, the alert behind it.
    "$tool" wait "Audio/MIDI Settings" 120 > /dev/null || { cat "$alerts"; fail "$ends $which: no first-run dialog within 120 s"; }
    kept=$(kept_of "$target")
    [ "$(printf '%s\n' "$kept" | grep -c .)" -eq 1 ] || fail "$ends $which: not one kept file beside $target: $kept"
    grep -qF "$kept" "$alerts" && fail "$ends $which: the alert was shown before the dialog closed (the case needs it waiting)"
    case "$ends" in
        close)
            "$tool" close "Norva V" 5 > /dev/null || fail "could not close the window"
            "$tool" wait "Damaged File Kept" 120 > /dev/null || { cat "$alerts" "$log"; fail "$ends $which: the window closed without the alert"; }
            grep -qF "$kept" "$alerts" || { cat "$alerts"; fail "$ends $which: the alert does not name $kept"; }
            close_dialog "Damaged File Kept"
            wait_exit "$app_pid" 180 || fail "$ends $which: the app did not quit after the alert"
            app_pid=""
            said="the alert, then the quit (status $rc)" ;;
        term)
            kill -TERM "$app_pid"
            wait_exit "$app_pid" 180 || fail "$ends $which: the app did not end on SIGTERM"
            app_pid=""
            grep -v '^startup \|^autosave ' "$log" > "$home/lines"
            [ "$(wc -l < "$home/lines")" -eq 1 ] && grep -qF "set aside and kept unchanged as $kept" "$home/lines" \
                || { cat "$log"; fail "$ends $which: SIGTERM did not name $kept in one line"; }
            # The alert that waited behind the dialog, if it comes at all, keeps its title.
            ! grep -qvx "Damaged File Kept" <(grep -xE "Damaged File Kept|Damaged File Left in Place|Settings File Not Used|Settings File Kept" "$alerts") \
                || { cat "$alerts"; fail "$ends $which: an alert after SIGTERM is not titled \"Damaged File Kept\""; }
            said="one line on SIGTERM (status $rc): $(cat "$home/lines"); alerts: $(grep -xcE "Damaged File Kept" "$alerts") titled \"Damaged File Kept\"" ;;
        kill)
            kill -KILL "$app_pid"; wait "$app_pid" 2> /dev/null; app_pid=""
            first_run=""; grep -qs 'name="DidFirstRun" val="1"' "$editor" || first_run=1
            start_app "$log.next"
            [ -n "$first_run" ] && close_dialog "Audio/MIDI Settings"
            "$tool" wait "Damaged File Kept" 120 > /dev/null || { cat "$alerts"; fail "$ends $which: the next start did not name the file set aside"; }
            grep -q "When Norva V last ran" "$alerts" && grep -qF "$kept" "$alerts" || { cat "$alerts"; fail "$ends $which: the next start's alert does not name $kept"; }
            close_dialog "Damaged File Kept"
            quit_app "$log.next"
            said="SIGKILL; the next start's alert: $(grep -m1 'When Norva V' "$alerts" | cut -c1-60)..." ;;
    esac
    [ "$rc" -eq 0 ] || { cat "$log"; fail "$ends $which: exit status $rc"; }
    # Told once: the start after says nothing of it.
    first_run=""; grep -qs 'name="DidFirstRun" val="1"' "$editor" || first_run=1
    start_app "$log.after"
    [ -n "$first_run" ] && close_dialog "Audio/MIDI Settings"
    quit_app "$log.after"
    grep -qF "$kept" "$alerts" && { cat "$alerts"; fail "$ends $which: $kept was named again by a later start"; }
    echo "told: $which cut in half, ended by $ends: $said"
done
rm -f "$settings".unreadable-* "$editor".unreadable-*
cp "$home/good_s" "$settings"; cp "$home/good_e" "$editor"; mine "$settings" "$editor"

# --- 8. a partly restored state is written at once ------------------------------------------
cp "$home/good_s" "$settings"
python3 "$here/saved_state.py" edit "$settings" masterVolume=77 || fail "could not edit S"
python3 "$here/saved_state.py" cut-patch "$settings" || fail "could not cut a bank patch"
mine "$settings"
start_app "$out/saved_files_8.log"
"$tool" wait "Damaged File Kept" 120 > /dev/null || { cat "$alerts"; fail "partial: no alert"; }
grep -q "Part of the saved state could not be restored (1 bank patch)" "$alerts" || { cat "$alerts"; fail "partial: the alert does not say so"; }
restored_now() { sound "$settings" && python3 "$here/saved_state.py" check "$settings" masterVolume=77 > /dev/null 2>&1; }
wait_until 60 restored_now || fail "partial: what was restored was not written to S"
written_ms=$waited_ms
kill -KILL "$app_pid"; wait "$app_pid" 2> /dev/null; app_pid=""
start_app "$out/saved_files_8.log"
quit_app "$out/saved_files_8.log"
[ -s "$alerts" ] && { cat "$alerts"; fail "partial: the start after SIGKILL showed an alert"; }
python3 "$here/saved_state.py" check "$settings" masterVolume=77 || fail "partial: the start after SIGKILL lost the restored document"
echo "partial restore: S written with what was restored ${written_ms} ms after the window; after SIGKILL the next start had it (master volume 77), no alert"
rm -f "$settings".unreadable-*
cp "$home/good_s" "$settings"; mine "$settings"

# --- 9. what stands where a file belongs --------------------------------------------------
# case | what the start's alert says (empty: no alert) | what the quit's line says
kinds=(
    "config-a-file|~/.config is a file, not a folder. So Norva V can neither read nor save|~/.config is a file, not a folder"
    "pipe|~/.config/Norva V.settings is a pipe (FIFO), not a regular file. So Norva V can neither read nor save its settings there, and starts from the defaults. Remove or rename it, then start Norva V again.|~/.config/Norva V.settings is a pipe (FIFO), not a regular file"
    "socket|~/.config/Norva V.settings is a socket, not a regular file. So Norva V can neither read nor save its settings there, and starts from the defaults. Remove or rename it, then start Norva V again.|~/.config/Norva V.settings is a socket, not a regular file"
    "self-link|~/.config/Norva V.settings is a link that leads nowhere|~/.config/Norva V.settings is a link that leads nowhere"
)
for entry in "${kinds[@]}"; do
    IFS='|' read -r name start_says quit_says <<< "$entry"
    rm -rf "$home/.config.kept"; mv "$home/.config" "$home/.config.kept"; mkdir "$home/.config"; mine "$home/.config"
    case "$name" in
        config-a-file) rmdir "$home/.config"; echo x > "$home/.config" ;;
        pipe) mkfifo "$settings" ;;
        socket) python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$settings" ;;
        self-link) ln -s "Norva V.settings" "$settings" ;;
    esac
    [ "$name" = config-a-file ] || cp -a "$home/.config.kept/Norva V" "$home/.config/"
    mine "$home/.config" "$settings" 2> /dev/null
    log="$out/saved_files_9_$name.log"
    start_app "$log"
    # No editor's settings to read: a first run, its dialog before the alert.
    [ "$name" = config-a-file ] && close_dialog "Audio/MIDI Settings"
    "$tool" wait "Settings File Not Used" 120 > /dev/null || { cat "$alerts"; fail "$name: no alert at start"; }
    grep -qF "$start_says" "$alerts" || { cat "$alerts"; fail "$name: the start's alert does not say \"$start_says\""; }
    grep -q "could not be read\|could not be moved aside\|kept" "$alerts" \
        && { cat "$alerts"; fail "$name: the start's alert says what is not so"; }
    [ "$(grep -c "So Norva V can neither" "$alerts")" -le 1 ] || { cat "$alerts"; fail "$name: said twice"; }
    start_alert=$(sed -n 2p "$alerts")
    close_dialog "Settings File Not Used"
    kill -TERM "$app_pid"
    wait_exit "$app_pid" 180 || fail "$name: the app did not end on SIGTERM"
    app_pid=""
    grep -v '^startup \|^autosave ' "$log" > "$home/lines"
    grep -qF "$quit_says" "$home/lines" || { cat "$log"; fail "$name: the quit's line does not say \"$quit_says\""; }
    grep -q "earlier file\|The system reported\|is a folder, not a file" "$home/lines" && { cat "$log"; fail "$name: the quit's line says what is not so"; }
    echo "kind $name: start: \"$(echo "$start_alert" | cut -c1-110)\"; SIGTERM status $rc: \"$(cut -c1-200 "$home/lines")\""
    rm -rf "$home/.config"; mv "$home/.config.kept" "$home/.config"
done

# --- 10. a HOME whose path is not text ----------------------------------------------------
# Each way the start can end: the alert's OK (Return), its close request,
# SIGTERM while it is up, and no display at all (the line alone).
latin="$home/caf$(printf '\xe9')"
mkdir -p "$latin"; mine "$latin"
made() { find "$home" -newer "$home/good_s" 2> /dev/null | grep -av "alerts.txt" | sort; find /tmp -maxdepth 1 -name 'caf*' 2> /dev/null; }
listing_before=$(made)
title="Norva V Cannot Start"
for way in ok close term no-display; do
    log="$out/saved_files_10_$way.log"
    : > "$alerts"; mine "$alerts"
    if [ "$way" = ok ] && ! "$tool" xtest; then
        echo "Latin-1 HOME ($way): SKIP, xwindow_tool was built without XTEST (no key can be pressed)"
        continue
    fi
    unset_display=(); [ "$way" = no-display ] && unset_display=(-u DISPLAY)
    "${as_user[@]}" env "${unset_display[@]}" HOME="$latin" "$app" > "$log" 2>&1 &
    app_pid=$!
    if [ "$way" != no-display ]; then
        "$tool" wait "$title" 120 > /dev/null || { cat "$log"; fail "Latin-1 HOME ($way): no \"$title\" alert within 120 s"; }
        [ "$way" = ok ] && import -window root "$out/saved_files_10_alert.png" 2> /dev/null
        alive "$app_pid" || fail "Latin-1 HOME ($way): the program ended while its alert was up"
        case "$way" in
            ok) "$tool" act "$title" focus 30 key Return > /dev/null || fail "Latin-1 HOME: could not press Return in the alert" ;;
            close) "$tool" close "$title" 5 > /dev/null || fail "Latin-1 HOME: could not close the alert" ;;
            term) kill -TERM "$app_pid" ;;
        esac
    fi
    wait_exit "$app_pid" 120 || fail "Latin-1 HOME ($way): the start did not end"
    app_pid=""
    lines=$(grep -v '^startup ' "$log")
    echo "Latin-1 HOME ($way): status $rc: $lines" | cat -v
    [ "$rc" -eq 1 ] && [ "$(printf '%s\n' "$lines" | wc -l)" -eq 1 ] && printf '%s' "$lines" | grep -q 'caf\\xe9' \
        || fail "Latin-1 HOME ($way): not refused in one line naming the path"
    # The alert says the line's words, once; without a display there is none.
    if [ "$way" = no-display ]; then
        [ ! -s "$alerts" ] || { cat "$alerts"; fail "Latin-1 HOME ($way): an alert without a display"; }
    else
        [ "$(cat "$alerts")" = "$(printf '%s\n%s' "$title" "$lines")" ] \
            || { cat "$alerts"; fail "Latin-1 HOME ($way): the alert does not say the line's words"; }
    fi
    [ -z "$(ls -A "$latin")" ] || fail "Latin-1 HOME ($way): something was made in it: $(ls -A "$latin")"
    listing_after=$(made)
    [ "$listing_before" = "$listing_after" ] || fail "Latin-1 HOME ($way): something was made: $(diff <(echo "$listing_before") <(echo "$listing_after"))"
done

echo "saved files check passed"
exit 0
