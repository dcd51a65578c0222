#!/usr/bin/env bash
# The quit signals and the single-instance guard, end to end with the real
# standalone on a display of its own (no window manager), run as an ordinary
# user (as root: the user nobody, through setpriv).
#  1. SIGHUP (a terminal closing) right after a knob edit is drawn, well
#     before the autosave, saves the edit and ends with status 0 (on a first
#     run with the window moved: the position and the editor's settings too);
#     so do SIGHUP twice (a closing terminal can send it twice) and SIGTERM
#     then SIGHUP (a logout). With the settings folder unwritable SIGHUP ends
#     the program with status 1 and one line naming the file, which stays as
#     it was. Started under nohup, SIGHUP stays ignored.
#  2. A second start ends with status 0 and one line, the running window
#     comes up over a window covering it, and the first copy's edit is saved
#     at its quit, whatever lies where the lock beside the settings file goes
#     (~/.config/.Norva V.settings.lock): a link to a file, a dangling link;
#     with ~/.config/Norva V read-only, and with a HOME of more than 130 bytes.
#  3. Two starts at the same instant: one copy runs; the other ends with
#     status 0 once the running copy's window is up and raised.
#  4. A stopped first copy (SIGSTOP): the second start ends with status 1
#     after some seconds; the first copy runs on once continued.
#  5. Another local user (as root only: the program runs as nobody, the other
#     user is uid 65533), a table of cases: a connect-and-close loop on the
#     guard's names while the first copy starts, and while it runs (its
#     trace's longest timer gap is printed); every name bound, the earlier
#     versions' too, before the first start (the second start is refused);
#     the same HOME through a bind mount. Each time one copy runs, the second
#     start is raised or refused in one line, and the first copy's edit is
#     saved at its quit. A case this machine cannot make is skipped, saying why.
#  6. A first copy killed with SIGKILL leaves nothing behind: the next start
#     runs.
#  7. The environment changes between two starts (as root only: /run/user/<uid>
#     is made and removed here), a table: XDG_RUNTIME_DIR set, then unset with
#     and without /run/user/<uid>; two different runtime folders; /run/user/<uid>
#     appearing after the first start; the runtime folder removed and made again
#     under the running copy (a logout and a new login); ~/.config read-only
#     without a lock file and /tmp/norva-v-<uid> another user's folder, then a
#     link to one. Each time the second start raises the running window in one
#     line (one copy) and the first copy's edit is saved at its quit. With that
#     and the socket name that stands in held by another user, a start ends
#     with status 1 and one line rather than run unguarded.
. "$(dirname "$0")/e2e_lib.sh"
e2e_script "$1" "$2" python3 import convert display xtest

base=$(mktemp -d)
chmod 755 "$base"
at_exit 'chmod -R u+rwx "$base" 2> /dev/null; rm -rf "$base"'
cover_pid=""; pids=()
at_exit 'for pid in "${pids[@]}"; do signal_ours CONT "$pid"; signal_ours KILL "$pid"; done; signal_ours TERM "$cover_pid"'
e2e_wm_display
e2e_as_ordinary_user "$app" "$base"

export NORVA_SOFTWARE_RENDERER=1 JACK_DEFAULT_SERVER="norva_guard_none_$$" JACK_NO_START_SERVER=1
unset XDG_CONFIG_HOME NORVA_STARTUP_TRACE

# Starts a copy in the background with HOME=$1, output in $2; sets $started.
launch() {
    local home="$1" log="$2"; shift 2
    "${as_user[@]}" env HOME="$home" NORVA_STARTUP_TRACE=1 "$@" "$app" > "$log" 2>&1 &
    started=$!
    pids+=("$started")
}
start_app() { # home log [command prefix...]
    launch "$@"
    app_pid=$started
    "$tool" wait "Norva V" 120 > /dev/null || { cat "$2"; fail "the Norva V window did not appear within 120 s"; }
}
# Generous for a busy machine: a quit writes two files with fsync.
quit_app() { # log
    "$tool" close "Norva V" 5 > /dev/null || fail "could not close the window"
    wait_exit "$app_pid" 180 || { cat "$1"; fail "the app did not quit within 180 s"; }
    [ "$rc" -eq 0 ] || { cat "$1"; fail "the app exited with $rc at its quit"; }
}
close() { close_and_wait_gone "$1" 60 || fail "\"$1\" did not close within 60 s"; }
volume_of() { python3 "$here/saved_state.py" check "$1" masterVolume=x 2>&1 | sed -n 's/^masterVolume is \([^,]*\),.*/\1/p'; }
# Drags the master volume knob up once the editor is drawn and takes input
# (no dialog's dimmed picture over it), and waits until the knob is drawn anew.
edit_knob() {
    wait_until 120 editor_sharp "$base/ready.png" || fail "the editor was not drawn sharp within 120 s"
    "$tool" act "Norva V" snap 0 20 40 40 drag 16 40 0 -40 changed 60 > /dev/null || fail "the knob edit was not drawn within 60 s"
}
own() { [ "$(id -u)" -eq 0 ] && chown -R "$e2e_uid:$e2e_uid" "$@"; return 0; }

# A window of another program covers the app's, so that a raise shows.
pixel() { import -window root "$base/screen.png" 2> /dev/null && convert "$base/screen.png" -format "%[pixel:p{600,400}]" info:; }
covered() { [ "$(pixel)" = "srgb(255,0,0)" ]; }
uncovered() { local p; p=$(pixel) && [ -n "$p" ] && [ "$p" != "srgb(255,0,0)" ]; }
cover() {
    [ -f "$base/cover.png" ] || convert -size 1200x700 xc:red "$base/cover.png"
    display -title Cover -geometry +0+0 "$base/cover.png" &
    cover_pid=$!
    wait_until 60 covered || fail "the cover window did not show within 60 s"
}
uncover() { kill "$cover_pid" 2> /dev/null; wait "$cover_pid" 2> /dev/null; cover_pid=""; }

# A second start with HOME=$1: one line, status 0, the running window raised.
second_start_raises() { # home label [command prefix...]
    local log="$base/second.log" home="$1" label="$2"; shift 2
    set -- "$home" "$label" "$@"
    cover
    launch "$home" "$log" "${@:3}"
    local second=$started
    wait_exit "$second" 120 || fail "$2: the second start did not end within 120 s"
    grep -v '^startup ' "$log" > "$base/second.lines"
    echo "$2: second start: status $rc after $took ms: $(cat "$base/second.lines")"
    [ "$rc" -eq 0 ] || fail "$2: the second start ended with status $rc"
    [ "$(wc -l < "$base/second.lines")" -eq 1 ] && grep -q "already running.*brought to the front" "$base/second.lines" \
        || fail "$2: the second start did not say in one line that the window is brought to the front"
    alive "$app_pid" || fail "$2: the first copy ended"
    wait_until 60 uncovered || fail "$2: the running window was not brought to the front within 60 s"
    uncover
}

# --- a prepared settings folder: the first run's dialog done once ---------------
prepared="$base/prepared"
mkdir -p "$prepared"; own "$prepared"
start_app "$prepared" "$out/instance_guard_0.log"
"$tool" wait "Audio/MIDI Settings" 120 > /dev/null || fail "the first start did not open the audio and MIDI settings within 120 s"
close "Audio/MIDI Settings"
quit_app "$out/instance_guard_0.log"
settings_of() { echo "$1/.config/Norva V.settings"; }
factory_volume=$(volume_of "$(settings_of "$prepared")")
[ -n "$factory_volume" ] || fail "no saved state after the first run"
[ -f "$prepared/.config/.Norva V.settings.lock" ] || fail "no lock file beside the settings file"
ls -A "$prepared/.config/Norva V" | grep -q lock && fail "the guard left a file in the editor's settings folder"
new_home() { # name -> prints the path of a home with the prepared settings
    local home="$base/$1"
    mkdir -p "$home"
    cp -a "$prepared/.config" "$home/"
    own "$home"
    echo "$home"
}

# --- 1. SIGHUP saves like SIGTERM ------------------------------------------------
# A first run: the window moved, a knob edited and the first-run mark still
# waiting for the editor's delayed save; SIGHUP saves all of it at once.
home="$base/hup-first-run"
mkdir -p "$home"; own "$home"
log="$out/instance_guard_hup_first.log"
start_app "$home" "$log"
"$tool" wait "Audio/MIDI Settings" 120 > /dev/null || fail "the first start did not open the audio and MIDI settings within 120 s"
close "Audio/MIDI Settings"
"$tool" move "Norva V" 37 23 > /dev/null || fail "could not move the window"
# Drawn anew after input that came after the move: the app has seen the move.
edit_knob
kill -HUP "$app_pid"
wait_exit "$app_pid" 60 || fail "SIGHUP did not end the app on its first run"
echo "SIGHUP on a first run: status $rc, master volume $factory_volume -> $(volume_of "$(settings_of "$home")")"
[ "$rc" -eq 0 ] || { cat "$log"; fail "SIGHUP on a first run ended the app with status $rc"; }
[ "$(volume_of "$(settings_of "$home")")" != "$factory_volume" ] || fail "the edit was not saved at SIGHUP"
grep -q '<VALUE name="windowX" val="37"/>' "$(settings_of "$home")" && grep -q '<VALUE name="windowY" val="23"/>' "$(settings_of "$home")" \
    || { grep window "$(settings_of "$home")"; fail "the window's new position was not saved at SIGHUP"; }
grep -q '<VALUE name="DidFirstRun" val="1"/>' "$home/.config/Norva V/NorvaV.xml" || fail "the editor's settings were not saved at SIGHUP"

for signals in "HUP" "HUP HUP" "TERM HUP"; do
    home=$(new_home "hup-${signals// /-}")
    log="$out/instance_guard_hup.log"
    start_app "$home" "$log"
    edit_knob
    t0=$(date +%s%N)
    for s in $signals; do kill -"$s" "$app_pid"; done
    wait_exit "$app_pid" 60 || fail "SIG${signals// /, SIG} did not end the app"
    saved=$(volume_of "$(settings_of "$home")")
    echo "SIG${signals// / then SIG}: status $rc after $(( ($(date +%s%N) - t0) / 1000000 )) ms, master volume $factory_volume -> $saved"
    [ "$rc" -eq 0 ] || { cat "$log"; fail "SIG${signals// /, SIG} ended the app with status $rc"; }
    [ -n "$saved" ] && [ "$saved" != "$factory_volume" ] || fail "the edit was not saved at SIG${signals// /, SIG}"
    grep -q '^autosave written' "$log" && echo "note: the autosave came first (a slow machine); the signal's save is not what kept the edit"
    grep -q '<VALUE name="DidFirstRun"' "$home/.config/Norva V/NorvaV.xml" || fail "the editor's settings are gone"
done

# SIGHUP while the settings cannot be written: status 1, one line, the file as it was.
home=$(new_home hup-unwritable)
log="$out/instance_guard_hup_fail.log"
start_app "$home" "$log"
chmod 555 "$home/.config"
cp "$(settings_of "$home")" "$base/before"
edit_knob
kill -HUP "$app_pid"
wait_exit "$app_pid" 60 || fail "SIGHUP did not end the app while its save failed"
chmod 755 "$home/.config"
grep -v '^startup \|^autosave ' "$log" > "$base/lines"
echo "SIGHUP with the folder unwritable: status $rc: $(cat "$base/lines")"
[ "$rc" -eq 1 ] || fail "SIGHUP with a failed save: status $rc, not 1"
[ "$(wc -l < "$base/lines")" -eq 1 ] && grep -qF "$(settings_of "$home")" "$base/lines" \
    || fail "not one line on stderr naming the settings file"
cmp -s "$(settings_of "$home")" "$base/before" || fail "the earlier settings file changed"

# Under nohup SIGHUP stays ignored: the copy still answers a second start afterwards.
home=$(new_home nohup)
log="$out/instance_guard_nohup.log"
start_app "$home" "$log" nohup
status_mask() { sed -n "s/^$1:[[:space:]]*//p" "/proc/$app_pid/status"; }
(( (0x$(status_mask SigIgn) & 1) == 1 )) || fail "started under nohup, SIGHUP is not ignored"
(( (0x$(status_mask SigCgt) & (1 << 14)) != 0 )) || fail "SIGTERM is not handled"
kill -HUP "$app_pid"
second_start_raises "$home" "nohup, after SIGHUP"
quit_app "$log"
echo "under nohup SIGHUP was ignored; the copy quit normally"

# --- 2. one copy whatever the settings folder holds --------------------------------
long_home="$base/$(printf 'n%.0s' $(seq 1 130))"
[ "${#long_home}" -ge 130 ] || fail "the long HOME is only ${#long_home} bytes"
for state in lock-to-file lock-dangling read-only long-home; do
    case "$state" in
        long-home)
            mkdir -p "$long_home"; cp -a "$prepared/.config" "$long_home/"; own "$long_home"
            home="$long_home" ;;
        *) home=$(new_home "$state") ;;
    esac
    folder="$home/.config/Norva V"
    lock="$home/.config/.Norva V.settings.lock"
    case "$state" in
        lock-to-file) echo keep > "$home/target"; own "$home/target"; rm -f "$lock"; ln -s ../target "$lock" ;;
        lock-dangling) rm -f "$lock"; ln -s /nonexistent/norva-running.lock "$lock" ;;
        read-only) chmod 555 "$folder" ;;
    esac
    chown -h "$e2e_uid:$e2e_uid" "$lock" 2> /dev/null
    [ "$state" = read-only ] || own "$folder"
    log="$out/instance_guard_$state.log"
    start_app "$home" "$log"
    edit_knob
    edited=$(date +%s%N)
    second_start_raises "$home" "$state (HOME of ${#home} bytes)"
    quit_app "$log"
    saved=$(volume_of "$(settings_of "$home")")
    [ -n "$saved" ] && [ "$saved" != "$factory_volume" ] || fail "$state: the first copy's edit is not in the settings"
    case "$state" in
        lock-to-file) [ "$(cat "$home/target")" = keep ] && [ -L "$lock" ] || fail "$state: the linked lock or its target changed" ;;
        lock-dangling) [ -L "$lock" ] && [ ! -e /nonexistent/norva-running.lock ] || fail "$state: the dangling link was touched" ;;
        read-only) chmod 755 "$folder" ;;
    esac
    echo "$state: one copy ran; its edit (master volume $saved) was saved at its quit"
done

# --- 3. two starts at the same instant --------------------------------------------
for round in 1 2 3; do
    home=$(new_home "same-instant-$round")
    gate="$base/gate-$round"
    for n in 1 2; do
        # Each waits for the gate, then starts at once.
        "${as_user[@]}" env HOME="$home" GATE="$gate" APP="$app" bash -c \
            'while [ ! -e "$GATE" ]; do sleep 0.01; done; exec "$APP"' > "$base/instant-$n.log" 2>&1 &
        eval "pid_$n=$!"; pids+=("$!")
    done
    touch "$gate"
    # Which start ended first (1 or 2), in $ended.
    one_ended() { ended "$pid_1" && ended=1 && return 0; ended "$pid_2" && ended=2; }
    ended=""
    wait_until 120 one_ended || fail "same instant: neither start ended within 120 s"
    if [ "$ended" = 1 ]; then second=$pid_1; app_pid=$pid_2; else second=$pid_2; app_pid=$pid_1; fi
    wait_exit "$second" 1
    echo "same instant, round $round: one start ended with status $rc: $(cat "$base/instant-$ended.log")"
    [ "$rc" -eq 0 ] || fail "same instant: the start that ended has status $rc"
    grep -q "already running.*brought to the front" "$base/instant-$ended.log" || fail "same instant: no raise reported"
    alive "$app_pid" || fail "same instant: no copy runs"
    "$tool" wait "Norva V" 120 > /dev/null || fail "same instant: no window within 120 s"
    quit_app "$base/instant-$((3 - ended)).log"
done

# --- 4. a stopped first copy ----------------------------------------------------------
home=$(new_home stopped)
log="$out/instance_guard_stopped.log"
start_app "$home" "$log"
edit_knob
kill -STOP "$app_pid"
launch "$home" "$base/second.log"
second=$started
wait_exit "$second" 120 || { kill -CONT "$app_pid"; fail "the second start did not end within 120 s while the first was stopped"; }
kill -CONT "$app_pid"
grep -v '^startup ' "$base/second.log" > "$base/second.lines"
echo "stopped first copy: second start status $rc after $took ms: $(cat "$base/second.lines")"
[ "$rc" -eq 1 ] || fail "the second start did not end with status 1 while the first was stopped"
grep -q "already running.*does not answer" "$base/second.lines" || fail "the second start did not say the first does not answer"
quit_app "$log"
saved=$(volume_of "$(settings_of "$home")")
[ -n "$saved" ] && [ "$saved" != "$factory_volume" ] || fail "stopped: the first copy's edit is not in the settings"

# --- 5. another local user -------------------------------------------------------------
second_start_refused() { # home label
    local log="$base/second.log"
    launch "$1" "$log"
    local second=$started
    wait_exit "$second" 120 || fail "$2: the second start did not end within 120 s"
    grep -v '^startup ' "$log" > "$base/second.lines"
    echo "$2: second start: status $rc after $took ms: $(cat "$base/second.lines")"
    [ "$rc" -eq 1 ] && [ "$(wc -l < "$base/second.lines")" -eq 1 ] && grep -q "already running.*does not answer" "$base/second.lines" \
        || fail "$2: the second start was not refused in one line with status 1"
    alive "$app_pid" || fail "$2: the first copy ended"
}
if e2e_stranger "another local user's cases (flood-start, squat-all, flood-running, bind-mount)" "$base"; then
    stranger_pid=""
    at_exit 'signal_ours TERM "$stranger_pid"'
    stranger() { # mode home; sets stranger_pid, output in $base/stranger.out
        local names
        names=$(python3 "$base/guard_stranger.py" names "$e2e_uid" "$(settings_of "$2")") || fail "no guard names"
        "${stranger_user[@]}" "$stranger_python" "$base/guard_stranger.py" "$1" $names > "$base/stranger.out" 2>&1 &
        stranger_pid=$!
    }
    stranger_end() { signal_ours TERM "$stranger_pid"; wait "$stranger_pid" 2> /dev/null; stranger_pid=""; echo "the other user: $(tr '\n' ' ' < "$base/stranger.out")"; }
    flooding() { grep -q '^flooding' "$base/stranger.out"; }
    holding() { grep -q '^held' "$base/stranger.out"; }
    for case in flood-start squat-all flood-running bind-mount; do
        home=$(new_home "other-$case")
        first_home="$home"
        case "$case" in
            flood-start) stranger flood "$home"; wait_until 30 flooding || fail "$case: the other user's loop did not start: $(cat "$base/stranger.out")" ;;
            squat-all) stranger squat "$home"; wait_until 30 holding || fail "$case: the other user holds nothing: $(cat "$base/stranger.out")"
                grep -q '^held \([0-9]*\) of \1$' "$base/stranger.out" || fail "$case: the other user could not bind every name: $(cat "$base/stranger.out")" ;;
            bind-mount)
                mkdir -p "$base/bound"
                if ! mount --bind "$home" "$base/bound" 2> "$base/mount.err"; then
                    echo "SKIP: case $case: mount --bind failed: $(cat "$base/mount.err")"; continue
                fi
                at_exit 'umount "$base/bound" 2> /dev/null'
                first_home="$base/bound" ;;
        esac
        log="$out/instance_guard_other_$case.log"
        start_app "$first_home" "$log"
        echo "$case: the first copy's window after $(grep -m1 'window shown' "$log" | awk '{print $2}') ms"
        edit_knob
        case "$case" in
            flood-start) second_start_raises "$home" "$case"; stranger_end ;;
            squat-all) second_start_refused "$home" "$case"; stranger_end ;;
            flood-running) stranger flood "$home"; wait_until 30 flooding || fail "$case: the other user's loop did not start: $(cat "$base/stranger.out")"
                second_start_raises "$home" "$case"; stranger_end ;;
            bind-mount) second_start_raises "$home" "$case (second start through the plain path)" ;;
        esac
        quit_app "$log"
        grep 'longest gap' "$log" | sed "s/^/$case: the first copy: /"
        saved=$(volume_of "$(settings_of "$home")")
        [ -n "$saved" ] && [ "$saved" != "$factory_volume" ] || fail "$case: the first copy's edit is not in the settings"
        [ "$case" = bind-mount ] && umount "$base/bound"
        echo "$case: one copy ran; its edit (master volume $saved) was saved at its quit"
    done
fi

# --- 6. a first copy killed with SIGKILL ------------------------------------------------
home=$(new_home killed)
log="$out/instance_guard_killed.log"
start_app "$home" "$log"
kill -KILL "$app_pid"; wait "$app_pid" 2> /dev/null
start_app "$home" "$log"
second_start_raises "$home" "after SIGKILL"
quit_app "$log"
echo "after SIGKILL the next start ran and guarded as before"

# --- 7. the environment of each start ------------------------------------------------------
run_user="/run/user/$e2e_uid"
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: the environment cases: making and removing /run/user/<uid> needs root"
elif [ -e "$run_user" ]; then
    echo "SKIP: the environment cases: $run_user is there already (a session of that user): left alone"
else
    own_temp="/tmp/norva-v-$e2e_uid"
    private() { mkdir -p "$1" && chown "$e2e_uid:$e2e_uid" "$1" && chmod 700 "$1"; }
    made_run=""; [ -d /run/user ] || { mkdir -p /run/user; made_run=1; }
    at_exit 'rm -rf "$run_user"; [ -n "$made_run" ] && rmdir /run/user 2> /dev/null'
    at_exit 'if [ -n "${own_temp_kept:-}" ]; then rm -rf "$own_temp"; mv "$own_temp_kept" "$own_temp"; fi'
    # The environment of a start: a command prefix.
    environment() { # xdgA | xdgB | unset
        case "$1" in
            xdgA) echo env "XDG_RUNTIME_DIR=$base/runtime-a" ;;
            xdgB) echo env "XDG_RUNTIME_DIR=$base/runtime-b" ;;
            unset) echo env -u XDG_RUNTIME_DIR ;;
        esac
    }
    # case | /run/user/<uid> at the first start | first | what changes | second
    env_cases=(
        "xdg-then-unset absent xdgA - unset"
        "xdg-then-unset present xdgA - unset"
        "two-runtime-folders absent xdgA - xdgB"
        "two-runtime-folders present xdgA - xdgB"
        "run-user-appears absent unset make-run-user unset"
        "xdg-folder-made-again absent xdgA remake-a xdgA"
        "run-user-made-again present unset remake-run-user unset"
        "read-only-other-users-tmp absent xdgA - unset"
        "read-only-tmp-a-link present xdgA - unset"
    )
    printf '%-28s %-8s %-6s %-16s %-6s | %s\n' case run-user first between second "result" > "$out/instance_guard_environment.txt"
    for entry in "${env_cases[@]}"; do
        read -r name run_state first between second <<< "$entry"
        home=$(new_home "env-$name")
        rm -rf "$run_user" "$base/runtime-a" "$base/runtime-b"
        private "$base/runtime-a"; private "$base/runtime-b"
        [ "$run_state" = present ] && private "$run_user"
        case "$name" in
            read-only-*)
                # Nothing can be made beside the settings file, and the own
                # folder under /tmp is another user's (or a link to one).
                rm -f "$home/.config/.Norva V.settings.lock"; chmod 555 "$home/.config"
                if [ -z "${own_temp_kept:-}" ] && [ -e "$own_temp" ]; then own_temp_kept="$own_temp.kept-$$"; mv "$own_temp" "$own_temp_kept"; fi
                rm -rf "$own_temp" "$base/theirs"
                mkdir -p "$base/theirs"; chown 65533:65533 "$base/theirs"; chmod 755 "$base/theirs"
                if [ "$name" = read-only-tmp-a-link ]; then ln -s "$base/theirs" "$own_temp"; chown -h 65533:65533 "$own_temp"
                else mkdir "$own_temp"; chown 65533:65533 "$own_temp"; chmod 755 "$own_temp"; fi ;;
        esac
        log="$out/instance_guard_env_$name.log"
        start_app "$home" "$log" $(environment "$first")
        edit_knob
        case "$between" in
            make-run-user) private "$run_user" ;;
            remake-a) rm -rf "$base/runtime-a"; private "$base/runtime-a" ;;
            remake-run-user) rm -rf "$run_user"; private "$run_user" ;;
        esac
        second_start_raises "$home" "environment $name" $(environment "$second")
        copies=$(pgrep -u "$e2e_uid" -f "^$app\$" | wc -l)
        [ "$copies" -eq 1 ] || fail "environment $name: $copies copies run"
        case "$name" in read-only-*)
            [ -z "$(ls -A "$base/theirs")" ] || fail "environment $name: the guard wrote into the other user's folder: $(ls -A "$base/theirs")"
            chmod 755 "$home/.config" ;; # so that the quit can save the edit
        esac
        quit_app "$log"
        saved=$(volume_of "$(settings_of "$home")")
        [ -n "$saved" ] && [ "$saved" != "$factory_volume" ] || fail "environment $name: the first copy's edit is not in the settings"
        printf '%-28s %-8s %-6s %-16s %-6s | %s\n' "$name" "$run_state" "$first" "$between" "$second" \
            "one copy; second start status 0: $(cat "$base/second.lines"); edit kept (master volume $saved)" \
            | tee -a "$out/instance_guard_environment.txt"
    done
    # No lock file anywhere, and the socket name that stands in held by
    # another user: refused, in one line, status 1.
    if "${stranger_user[@]}" "$stranger_python" -c '' 2> /dev/null; then
        home=$(new_home env-refused)
        rm -f "$home/.config/.Norva V.settings.lock"; chmod 555 "$home/.config"
        first_name=$(python3 "$here/guard_stranger.py" names "$e2e_uid" "$(settings_of "$home")" | head -n1)
        "${stranger_user[@]}" "$stranger_python" "$base/guard_stranger.py" squat "$first_name" > "$base/stranger.out" 2>&1 &
        stranger_pid=$!
        wait_until 30 holding || fail "refused: the other user holds nothing"
        launch "$home" "$base/refused.log" env -u XDG_RUNTIME_DIR
        refused=$started
        wait_exit "$refused" 120 || fail "refused: the start did not end within 120 s"
        grep -v '^startup ' "$base/refused.log" > "$base/refused.lines"
        signal_ours TERM "$stranger_pid"; wait "$stranger_pid" 2> /dev/null; stranger_pid=""
        chmod 755 "$home/.config"
        echo "refused: status $rc: $(cat "$base/refused.lines")" | tee -a "$out/instance_guard_environment.txt"
        [ "$rc" -eq 1 ] && [ "$(wc -l < "$base/refused.lines")" -eq 1 ] && grep -q "cannot make sure that no other copy runs" "$base/refused.lines" \
            || fail "refused: the start was not refused in one line with status 1"
    else
        echo "SKIP: the refused case: uid 65533 cannot run $stranger_python"
    fi
fi

echo "instance guard check passed"
exit 0
