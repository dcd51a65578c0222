# Shared by the end-to-end scripts (source it; bash). Every wait here is for
# a condition, with a limit in wall-clock seconds: a busy or slow machine
# (a sanitizer build is several times slower) only makes a run longer, never
# decides its result. A script that cannot run here exits 77 after one line
# saying why; its CTest entry declares SKIP_RETURN_CODE 77.

set -u
# The folder of the scripts (and of saved_state.py, wav_peak.py, ...).
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $* ($(( ($(now_ms) - e2e_t0) / 1000 )) s into the script)"; exit 1; }

# need COMMAND... : skips unless each is installed.
need() {
    local c
    for c in "$@"; do
        command -v "$c" > /dev/null 2>&1 || skip "$c is not installed (./build.sh installs it)"
    done
}

# Cleanup steps, run in the reverse order of registration when the script ends.
e2e_exit_steps=()
at_exit() { e2e_exit_steps=("$*" "${e2e_exit_steps[@]}"); }
e2e_run_exit_steps() {
    local step
    for step in "${e2e_exit_steps[@]}"; do eval "$step"; done
}
trap e2e_run_exit_steps EXIT

# The sanitizer options the suite runs with (the suppressions of races inside
# JUCE among them) for a program started with a cleared environment (env -i):
# without them a sanitizer build reports what the suite suppresses.
e2e_sanitizer_env=()
for e2e_v in ASAN_OPTIONS LSAN_OPTIONS TSAN_OPTIONS UBSAN_OPTIONS; do
    [ -n "${!e2e_v-}" ] && e2e_sanitizer_env+=("$e2e_v=${!e2e_v}")
done
unset e2e_v

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
e2e_t0=$(now_ms)
# step TEXT : a line in the log with the seconds since the script began.
step() { echo "[$(( ($(now_ms) - e2e_t0) / 1000 )) s] $*"; }

# wait_until SECONDS COMMAND... : runs COMMAND every 0.1 s until it succeeds
# (status 0) or SECONDS have passed. Sets waited_ms; returns 0 or 1.
wait_until() {
    local limit_ms=$(( $1 * 1000 )) t0; shift
    t0=$(now_ms)
    while :; do
        if "$@"; then
            waited_ms=$(( $(now_ms) - t0 ))
            return 0
        fi
        waited_ms=$(( $(now_ms) - t0 ))
        [ "$waited_ms" -ge "$limit_ms" ] && return 1
        sleep 0.1
    done
}

# ours PID : true while PID is a process this script started and has not yet
# reaped. Once reaped, a PID is free for any other process on the machine (on
# a busy one within seconds), so a step that signals a remembered PID asks
# this first. signal_ours SIGNAL PID... signals those of the PIDs that are.
ours() {
    local stat
    [ -n "$1" ] && stat=$(cat "/proc/$1/stat" 2> /dev/null) || return 1
    stat=${stat##*) }
    set -- $stat
    [ "$2" = "$$" ]
}
signal_ours() {
    local sig="$1" pid; shift
    for pid in "$@"; do
        ours "$pid" && kill -"$sig" "$pid" 2> /dev/null
    done
    return 0
}

# wait_exit PID SECONDS : until the process ends; sets rc (its status) and
# took (ms). Returns 1 when it still runs after SECONDS.
alive() { kill -0 "$1" 2> /dev/null; }
ended() { ! kill -0 "$1" 2> /dev/null; }
wait_exit() {
    wait_until "$2" ended "$1" || return 1
    took=$waited_ms
    wait "$1"; rc=$?
    return 0
}

# e2e_display [Xvfb arguments...] : a display of this script's own. Xvfb picks
# a free number itself and says which (no race with other displays started
# at the same time); nothing connects to it here.
e2e_display() {
    need Xvfb
    local numfile; numfile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp "$@" 3> "$numfile" 2> "$numfile.log" &
    e2e_xvfb_pid=$!
    at_exit 'signal_ours TERM "$e2e_xvfb_pid"; wait "$e2e_xvfb_pid" 2> /dev/null'
    has_line() { [ -n "$(head -n1 "$1")" ]; }
    if ! wait_until 60 has_line "$numfile"; then
        cat "$numfile.log"; rm -f "$numfile" "$numfile.log"
        fail "Xvfb did not start within 60 s"
    fi
    export DISPLAY=":$(head -n1 "$numfile")"
    unset XAUTHORITY
    rm -f "$numfile" "$numfile.log"
}

# e2e_as_ordinary_user APP HOME : sets as_user (a command prefix) and app.
# As root the program runs as "nobody" (root ignores the permissions the
# tests depend on; NORVA_E2E_UID names another uid, so that runs side by
# side keep out of each other's /tmp/norva-v-<uid> and /run/user/<uid>);
# HOME is given to that user. e2e_uid is the uid the program runs as. A checkout under a private
# folder (root's home) is out of that user's reach: the program's folder is
# copied where it can run it, under /var/tmp, so that a start in a private
# /tmp (a service's) still finds it.
as_user=()
e2e_uid=$(id -u)
e2e_as_ordinary_user() {
    app="$1"
    [ "$(id -u)" -eq 0 ] || return 0
    need setpriv
    e2e_uid=${NORVA_E2E_UID:-65534}
    as_user=(setpriv --reuid="$e2e_uid" --regid="$e2e_uid" --clear-groups --)
    "${as_user[@]}" true 2> /dev/null || skip "cannot switch to the user $e2e_uid (setpriv failed)"
    chown -R "$e2e_uid:$e2e_uid" "$2"
    if ! "${as_user[@]}" test -x "$app" 2> /dev/null; then
        e2e_appcopy=$(mktemp -d /var/tmp/norva-app.XXXXXX)
        at_exit 'rm -rf "$e2e_appcopy"'
        chmod 755 "$e2e_appcopy"
        cp -a "$(dirname "$app")/." "$e2e_appcopy/"
        app="$e2e_appcopy/$(basename "$app")"
        "${as_user[@]}" test -x "$app" 2> /dev/null || skip "the user nobody cannot run the program even from $e2e_appcopy (/var/tmp mounted noexec?)"
    fi
}

# e2e_stranger CASES FOLDER : whether another local user (uid 65533) can run
# a program here; if not, one "SKIP: CASES: why" line and status 1. Sets
# stranger_user (the command prefix that runs as that user) and
# stranger_python (the system's: one under root's home is out of its reach),
# and copies guard_stranger.py into FOLDER for it.
e2e_stranger() {
    stranger_python=$(command -v /usr/bin/python3 || command -v python3)
    stranger_user=(setpriv --reuid=65533 --regid=65533 --clear-groups --)
    if [ "$(id -u)" -ne 0 ]; then
        echo "SKIP: $1: making another user's process needs root"
        return 1
    fi
    if ! "${stranger_user[@]}" "$stranger_python" -c '' 2> /dev/null; then
        echo "SKIP: $1: uid 65533 cannot run $stranger_python"
        return 1
    fi
    cp "$here/guard_stranger.py" "$2/"; chmod 755 "$2/guard_stranger.py"
}

# --- windows (xwindow_tool in $tool) --------------------------------------------

# e2e_script APP OUT [NEED...] : the first step of a script that drives the
# standalone, with the script's two arguments: $app (the program), $out (the
# folder for its logs and screenshots) and $tool (xwindow_tool, named by
# XWINDOW_TOOL); then a skip unless each NEED is there, in the order given:
# a command, or "xtest" for the tool's XTEST input.
e2e_script() {
    app="$1"; out="$2"; shift 2
    tool="${XWINDOW_TOOL:?}"
    local n
    for n in "$@"; do
        if [ "$n" = xtest ]; then e2e_need_xtest; else need "$n"; fi
    done
}

# The tool drives windows with XTEST input; without it nothing here can run.
e2e_need_xtest() {
    "$tool" xtest || skip "xwindow_tool was built without the XTEST extension (libxtst-dev)"
}

# e2e_wm_display [Xvfb arguments...] : e2e_display, with the window manager's
# atoms made before the app asks for them (no window manager runs).
e2e_wm_display() {
    e2e_display "$@"
    "$tool" atoms || fail "no X display"
}

# e2e_home : $home, a folder of this script's own that an ordinary user may
# enter (made writable again and removed at the end), and $app_pid for the
# program, killed at the end if it still runs.
e2e_home() {
    home=$(mktemp -d)
    chmod 755 "$home"
    at_exit 'chmod -R u+w "$home" 2> /dev/null; rm -rf "$home"'
    app_pid=""
    at_exit 'signal_ours KILL "$app_pid"'
}

# close_and_wait_gone TITLE SECONDS : asks the window to close (WM_DELETE_WINDOW),
# as a window manager would, and waits until it has gone. Returns 1 when
# there is no such window or it is still there after SECONDS.
close_and_wait_gone() {
    "$tool" close "$1" 5 > /dev/null 2>&1 && "$tool" gone "$1" "$2" > /dev/null 2>&1
}

# Mean brightness (0..1) of a region WxH+X+Y of a screenshot, and the mean of
# its edges (sharp text and lines about 0.08 in the toolbar, 0.013 blurred).
brightness() { convert "$1" -crop "$2" -colorspace Gray -format "%[fx:mean]" info:; }
edge_mean() { convert "$1" -crop "$2" -colorspace Gray -edge 1 -format "%[fx:mean]" info:; }
# Whether the editor's toolbar shows sharp in FILE, a picture of the window:
# drawn, and no dialog's dimmed, blurred picture of the editor over it.
editor_sharp_in() {
    local e; e=$(edge_mean "$1" 1200x40+0+30 2> /dev/null) || return 1
    python3 -c "import sys; sys.exit(0 if float('$e') > 0.04 else 1)"
}
# The same for the "Norva V" window on the screen now; the picture is kept as FILE.
editor_sharp() {
    local id; id=$("$tool" wait "Norva V" 0 2> /dev/null | sed -n 's/^window //p')
    [ -n "$id" ] && import -window "$id" "$1" 2> /dev/null && editor_sharp_in "$1"
}

# e2e_window_script : what a script that drives the standalone's window sets
# up first: a display of its own (-noreset) with the window-manager atoms,
# XTEST input, $home (a HOME of its own, removed at the end) and $app_pid
# (the program, killed at the end if it still runs).
e2e_window_script() {
    need import
    e2e_need_xtest
    e2e_wm_display -noreset
    e2e_home
}

# e2e_start_app NAME : the program ($app) on $home with its first run done,
# nothing on PATH and no JACK server (NAME names the one it does not find),
# its output in $home/log; waits until its window is up. The array
# e2e_app_env adds variables (NAME=VALUE) to its environment.
e2e_app_env=()
e2e_start_app() {
    mkdir -p "$home/.config/Norva V" "$home/empty"
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="DidFirstRun" val="1"/>\n</PROPERTIES>\n' \
        > "$home/.config/Norva V/NorvaV.xml"
    env -i HOME="$home" DISPLAY="$DISPLAY" PATH="$home/empty" NORVA_SOFTWARE_RENDERER=1 \
        JACK_DEFAULT_SERVER="$1_$$" JACK_NO_START_SERVER=1 "${e2e_sanitizer_env[@]}" "${e2e_app_env[@]}" "$app" > "$home/log" 2>&1 &
    app_pid=$!
    "$tool" wait "Norva V" 120 > /dev/null || { cat "$home/log"; fail "the Norva V window did not appear within 120 s"; }
}

# --- copies of one ordinary user on settings folders of the script's own ------------
# (lost_lock_check, settings_changes_check)

# e2e_users_base UID_BASE : $base, a folder of the script's own not under /tmp
# (a start in a private /tmp must still find the homes in it), removed at the
# end; $pids, the copies started (killed at the end); a display of its own
# (no window manager); the program run as an ordinary user of the script's
# own (NORVA_E2E_UID, from UID_BASE and the script's pid, so that the
# /tmp/norva-v-<uid> of runs side by side stay apart); $root (1 as root); no
# JACK server and no environment of the caller's that would change a start.
e2e_users_base() {
    base=$(mktemp -d -p /var/tmp)
    chmod 755 "$base"
    at_exit 'chmod -R u+rwx "$base" 2> /dev/null; rm -rf "$base"'
    pids=()
    at_exit 'for pid in "${pids[@]}"; do signal_ours CONT "$pid"; signal_ours KILL "$pid"; done'
    e2e_wm_display -noreset
    export NORVA_E2E_UID="${NORVA_E2E_UID:-$(( $1 + $$ % 3000 ))}"
    e2e_as_ordinary_user "$app" "$base"
    root=0; [ "$(id -u)" -eq 0 ] && root=1
    export NORVA_SOFTWARE_RENDERER=1 JACK_DEFAULT_SERVER="norva_e2e_none_$$" JACK_NO_START_SERVER=1
    unset XDG_CONFIG_HOME NORVA_STARTUP_TRACE XDG_RUNTIME_DIR
}
# e2e_own PATH... : gives them to that user (as root; links themselves too).
e2e_own() { [ "$root" -eq 1 ] && chown -hR "$e2e_uid:$e2e_uid" "$@"; return 0; }
# e2e_launch HOME LOG [command prefix...] : a copy with HOME, its alerts logged
# in HOME/alerts.txt (emptied first), its output in LOG; sets $started.
e2e_launch() {
    local home="$1" log="$2"; shift 2
    : > "$home/alerts.txt"; e2e_own "$home/alerts.txt"
    "$@" "${as_user[@]}" env HOME="$home" NORVA_ALERT_LOG="$home/alerts.txt" "$app" > "$log" 2>&1 &
    started=$!
    pids+=("$started")
}
# The copies of the program that run as that user.
e2e_copies() { pgrep -u "$e2e_uid" -f "^$app\$" | wc -l; }
# The bankIndex of the state saved in a settings file (empty when none).
e2e_bank_index() { python3 "$here/saved_state.py" check "$1" bankIndex=x 2>&1 | sed -n 's/^bankIndex is \([^,]*\),.*/\1/p'; }
e2e_close_dialog() { "$tool" wait "$1" 120 > /dev/null && close_and_wait_gone "$1" 60; }
# e2e_load_slot ROW DOWNS : bank row ROW clicked (the list takes the focus and
# loads it), then Ctrl+Down DOWNS times; drawn anew once handled.
e2e_load_slot() {
    local keys=() i
    for ((i = 0; i < $2; i++)); do keys+=(key ctrl+Down); done
    "$tool" act "Norva V" snap 0 40 200 300 click 80 $(( 67 + ($1 - 1) * 22 )) "${keys[@]}" changed 60 > /dev/null
}
# e2e_made_under FOLDER HOME : what is under FOLDER, as ~/... on one line.
e2e_made_under() { find "$1" -mindepth 1 2> /dev/null | sed "s|^$2|~|" | sort | tr '\n' ' '; }
# e2e_prepared LOG : $prepared, a home whose first run's dialog was done once
# (S saved with bankIndex 0); e2e_new_home NAME prints a home with a copy of
# its settings.
e2e_prepared() {
    prepared="$base/prepared"
    mkdir -p "$prepared"; e2e_own "$prepared"
    e2e_launch "$prepared" "$1"
    local first=$started
    e2e_close_dialog "Audio/MIDI Settings" || fail "the first start did not open and close the audio settings"
    "$tool" close "Norva V" 5 > /dev/null || fail "could not close the first run's window"
    wait_exit "$first" 180 || { cat "$1"; fail "the first run did not quit"; }
    rm -f "$prepared/alerts.txt"
    [ "$(e2e_bank_index "$prepared/.config/Norva V.settings")" = 0 ] || fail "no saved state after the first run"
}
e2e_new_home() { local home="$base/$1"; mkdir -p "$home"; cp -a "$prepared/.config" "$home/"; e2e_own "$home"; echo "$home"; }

# open_title : the title of a window of the program's that is up now, among
# the titles in $titles (separated by "|"); none: status 1.
open_title() {
    local t
    while read -r t; do
        "$tool" wait "$t" 0 > /dev/null 2>&1 && { echo "$t"; return 0; }
    done < <(tr '|' '\n' <<< "$titles")
    return 1
}

# e2e_finish WHAT : the end of a script that gathers what is not met in
# $failures: each printed and status 1 (0 with E2E_REPORT=1, for a build
# before the change), or "WHAT passed" and status 0.
e2e_finish() {
    if [ "${#failures[@]}" -gt 0 ]; then
        printf 'FAIL: %s\n' "${failures[@]}"
        [ -n "${E2E_REPORT:-}" ] && exit 0
        exit 1
    fi
    echo "$1 passed"
    exit 0
}

# --- a JACK server (jackd's dummy back-end) -------------------------------------
# JACK keeps at most eight servers in its registry and frees the entry of one
# that died without its clean-up (a run killed by a limit or by hand) only
# when a server of the same name starts: the name is the first of a fixed set
# that no other run holds (a lock kept until the script ends), that no running
# server answers to and that starts, so such entries do not pile up.
# JACK's command-line clients can hang for good in their own clean-up on a
# busy machine (jack_lsp was seen stuck in jack_client_close for minutes):
# every call has a limit, so a wait around it keeps its own.
jack_lsp() { timeout -k 5 20 jack_lsp "$@"; }
jack_up() { jack_lsp > /dev/null 2>&1; }
# jack_starts LOG : starts the server $JACK_DEFAULT_SERVER; sets jack_pid (empty when it did not start).
jack_starts() {
    jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 > "$1" 2>&1 &
    jack_pid=$!
    jack_running_or_ended() { jack_up || ! ours "$jack_pid"; }
    # Started once it has answered and still runs: one more question could
    # fail on its own (a client refused while the server settles was seen).
    wait_until 60 jack_running_or_ended && ours "$jack_pid" && return 0
    signal_ours TERM "$jack_pid"; wait "$jack_pid" 2> /dev/null; jack_pid=""
    return 1
}
# e2e_jack_server NAME LOG : a server named NAME_0 to NAME_7 (exported as
# JACK_DEFAULT_SERVER), stopped at the end; status 1 when none started.
e2e_jack_server() {
    export JACK_NO_AUDIO_RESERVATION=1
    jack_pid=""
    at_exit 'signal_ours TERM "$jack_pid"'
    local n
    for n in 0 1 2 3 4 5 6 7; do
        exec {jack_lock}> "${TMPDIR:-/tmp}/$1-jack-$n.lock"
        if flock -n "$jack_lock"; then
            export JACK_DEFAULT_SERVER="$1_$n"
            ! jack_up && jack_starts "$2" && return 0
        fi
        exec {jack_lock}>&-
    done
    return 1
}
