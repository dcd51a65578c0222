#!/usr/bin/env bash
# Where the lock beside the settings file cannot be taken, and where a folder
# on the settings' way leads nowhere, end to end with the real standalone on
# a display of its own (no window manager), run as an ordinary user (as
# root: a uid of its own through setpriv). S is ~/.config/Norva V.settings,
# E is ~/.config/Norva V/NorvaV.xml. Each case prints its figures: copies
# running, S's bankIndex after both quit, the alerts' words, files made.
#  1. Two copies each guarded its own way (a table): at the lock's place a
#     folder, a dangling link, or root's 0600 file (as a run as root with the
#     user's HOME leaves it); copy 1 started as usual, copy 2 in a private
#     /tmp (unshare -m with a tmpfs on /tmp, as a service with PrivateTmp
#     runs); and ~/.config read-only with another user's /tmp/norva-v-<uid>
#     and no runtime folder for copy 1, then made writable for copy 2. Copy 1
#     loads bank slot 4 (bankIndex 3); copy 2 must not run: it raises copy 1
#     and ends in one line, status 0, and S keeps bankIndex 3. (Were copy 2
#     to run, it would load slot 2 after copy 1 quit and write bankIndex 1.)
#  2. The lock's place a folder and the socket name another user's: the copy
#     runs, says on stderr and in an alert that it cannot make sure it is the
#     only copy, what stands in the way and what to do; a second start in
#     the same /tmp still finds it.
#  3. ~/.config a link that leads nowhere (a drive not mounted), and E's
#     folder a file or such a link (a table): the start's alert says what it
#     is and what to do, nothing is made at the link's end, the quit says
#     that the settings are not saved and the program stays; once the link
#     leads to an empty folder (the drive mounted) the next quit saves there.
# The cases that need root (another user's file or process, unshare, chown)
# are skipped with a reason when not run as root.
. "$(dirname "$0")/e2e_lib.sh"
e2e_script "$1" "$2" python3 xtest

e2e_users_base 61000
failures=()
problem() { echo "PROBLEM: $*"; failures+=("$*"); }

quit_window() { # pid log
    "$tool" close "Norva V" 5 > /dev/null || return 1
    wait_exit "$1" 180 || { cat "$2"; return 1; }
}

# --- a prepared settings folder: the first run's dialog done once ---------------
e2e_prepared "$out/lost_lock_0.log"

# --- 1. two copies each guarded its own way ---------------------------------------
private_tmp=(unshare -m sh -c 'mount -t tmpfs -o mode=1777 tmpfs /tmp && exec "$0" "$@"')
lock_cases=(
    "lock-a-folder private-tmp"
    "lock-a-dangling-link private-tmp"
    "lock-roots-file private-tmp"
    "read-only-config writable-between"
)
for entry in "${lock_cases[@]}"; do
    read -r name how <<< "$entry"
    if [ "$root" -ne 1 ]; then
        echo "SKIP: $name: a private /tmp, root's file and another user's /tmp folder need root"
        continue
    fi
    home=$(e2e_new_home "$name")
    lock="$home/.config/.Norva V.settings.lock"
    rm -f "$lock"
    case "$name" in
        lock-a-folder) mkdir "$lock"; e2e_own "$lock" ;;
        lock-a-dangling-link) ln -s "$base/nowhere/norva.lock" "$lock"; e2e_own "$lock" ;;
        lock-roots-file) : > "$lock"; chmod 600 "$lock" ;;
        read-only-config)
            chmod 555 "$home/.config"
            own_temp="/tmp/norva-v-$e2e_uid"
            rm -rf "$own_temp"; mkdir "$own_temp"; chown 65533:65533 "$own_temp"; chmod 755 "$own_temp"
            at_exit 'rm -rf "/tmp/norva-v-$e2e_uid"' ;;
    esac
    log1="$out/lost_lock_${name}_1.log"; log2="$out/lost_lock_${name}_2.log"
    e2e_launch "$home" "$log1"
    copy1=$started
    "$tool" wait "Norva V" 120 > /dev/null || { cat "$log1"; fail "$name: copy 1's window did not appear"; }
    e2e_load_slot 1 3 || problem "$name: copy 1's bank slot was not drawn"
    [ "$how" = writable-between ] && chmod 755 "$home/.config"
    second=()
    [ "$how" = private-tmp ] && second=("${private_tmp[@]}")
    e2e_launch "$home" "$log2" "${second[@]}"
    copy2=$started
    ran=1
    if wait_exit "$copy2" 120; then ran=0; fi
    running=$(( $(e2e_copies) ))
    if [ "$ran" -eq 1 ]; then
        # Two copies: copy 1 quits first (SIGTERM saves bankIndex 3), then copy 2 loads slot 2 and quits.
        kill -TERM "$copy1"; wait_exit "$copy1" 120
        e2e_load_slot 1 1 > /dev/null
        quit_window "$copy2" "$log2"
        problem "$name: two copies ran"
    else
        quit_window "$copy1" "$log1" || problem "$name: copy 1 did not quit"
    fi
    saved=$(e2e_bank_index "$home/.config/Norva V.settings")
    line2=$(grep -v '^startup ' "$log2" | head -n 2 | tr '\n' ' ')
    echo "$name: copies running $running; copy 2: $([ "$ran" -eq 1 ] && echo "ran" || echo "status $rc: $line2"); S bankIndex after both quit: $saved; alerts: $(tr '\n' ' ' < "$home/alerts.txt")"
    [ "$ran" -eq 0 ] && [ "$rc" -eq 0 ] && echo "$line2" | grep -q "already running.*brought to the front" \
        || problem "$name: copy 2 did not end in one line raising copy 1"
    [ "$saved" = 3 ] || problem "$name: S's bankIndex is $saved, not copy 1's 3"
    case "$name" in
        lock-a-folder) [ -d "$lock" ] || problem "$name: the folder at the lock's place changed" ;;
        lock-a-dangling-link) [ -L "$lock" ] && [ ! -e "$base/nowhere" ] || problem "$name: something was made at the link's end" ;;
        lock-roots-file) [ "$(stat -c %u:%a "$lock")" = 0:600 ] && [ ! -s "$lock" ] || problem "$name: root's file changed" ;;
        read-only-config) [ -z "$(ls -A "$own_temp")" ] || problem "$name: the guard wrote into the other user's folder"
            rm -rf "$own_temp" ;;
    esac
done

# --- 2. the socket name another user's, no lock beside S: said, not silent ------------
if e2e_stranger "the unguarded case" "$base"; then
    home=$(e2e_new_home unsure)
    lock="$home/.config/.Norva V.settings.lock"
    rm -f "$lock"; mkdir "$lock"; e2e_own "$lock"
    first_name=$(python3 "$here/guard_stranger.py" names "$e2e_uid" "$home/.config/Norva V.settings" | sed -n 1p)
    "${stranger_user[@]}" "$stranger_python" "$base/guard_stranger.py" squat "$first_name" > "$base/stranger.out" 2>&1 &
    stranger_pid=$!
    at_exit 'signal_ours TERM "$stranger_pid"'
    holding() { grep -q '^held' "$base/stranger.out"; }
    wait_until 30 holding || fail "unsure: the other user holds nothing"
    log1="$out/lost_lock_unsure_1.log"
    e2e_launch "$home" "$log1"
    copy1=$started
    title="Norva V Cannot Guard Its Settings"
    if "$tool" wait "$title" 120 > /dev/null; then
        echo "unsure: alert \"$title\": $(grep -A3 "^$title" "$home/alerts.txt" | tail -n +2 | tr '\n' ' ')"
        grep -q "is a folder" "$home/alerts.txt" && grep -q "Remove it" "$home/alerts.txt" \
            || problem "unsure: the alert does not say what stands in the way and what to do"
        "$tool" act "$title" focus 30 key Return > /dev/null
    else
        problem "unsure: no alert that the copy cannot make sure it is the only one"
    fi
    grep -q "cannot make sure that it is the only copy" "$log1" || problem "unsure: nothing said on stderr"
    grep -q "^Norva V: Norva V" "$log1" && problem "unsure: the line on stderr names the program twice"
    grep -q "another user of this computer holds the name that would stand in for it" "$home/alerts.txt" \
        || problem "unsure: the alert does not give the cause found"
    e2e_load_slot 1 3 || problem "unsure: copy 1's bank slot was not drawn"
    e2e_launch "$home" "$base/unsure_2.log"
    copy2=$started
    if wait_exit "$copy2" 120; then
        echo "unsure: a second start in the same /tmp: status $rc: $(grep -v '^startup ' "$base/unsure_2.log")"
        [ "$rc" -eq 0 ] || problem "unsure: the second start was not raised"
    else
        problem "unsure: a second start ran beside the first"; signal_ours KILL "$copy2"
    fi
    quit_window "$copy1" "$log1" || problem "unsure: copy 1 did not quit"
    echo "unsure: S bankIndex after the quit: $(e2e_bank_index "$home/.config/Norva V.settings")"
    signal_ours TERM "$stranger_pid"; wait "$stranger_pid" 2> /dev/null
fi

# --- 3. a folder on the settings' way that leads nowhere ------------------------------
link_cases=(
    "config-dangling .config"
    "editor-folder-dangling .config/Norva_V"
    "editor-folder-a-file .config/Norva_V"
)
for entry in "${link_cases[@]}"; do
    read -r name at <<< "$entry"
    at="${at//_/ }"
    home=$(e2e_new_home "$name")
    drive="$home/media/usb/dotfiles/config"
    rm -rf "${home:?}/$at"
    case "$name" in
        *-dangling) ln -s "$drive" "$home/$at" ;;
        *-a-file) echo "the user's" > "$home/$at" ;;
    esac
    e2e_own "$home"
    log="$out/lost_lock_$name.log"
    e2e_launch "$home" "$log"
    copy=$started
    "$tool" wait "Norva V" 120 > /dev/null || { cat "$log"; fail "$name: the window did not appear"; }
    # E is not read: the first-run dialog comes, the alert after it.
    e2e_close_dialog "Audio/MIDI Settings" > /dev/null
    # Nothing is kept there, and the title says so.
    if "$tool" wait "Settings File Not Used" 120 > /dev/null; then
        start_says=$(sed -n 2p "$home/alerts.txt")
        "$tool" act "Settings File Not Used" focus 30 key Return > /dev/null
    else
        start_says="(no alert)"
    fi
    made=$(e2e_made_under "$home/media" "$home")
    echo "$name: start alert: \"$start_says\"; made at the link's end: ${made:-nothing}"
    case "$name" in
        *-dangling) echo "$start_says" | grep -q "$at is a link to ~/media/usb/dotfiles/config, which is not there.*Make that folder (mount the disk it is on), or remove the link" \
                        || problem "$name: the start does not say what the link is and what to do" ;;
        *-a-file) echo "$start_says" | grep -q "$at is a file, not a folder.*Move or rename it" \
                      || problem "$name: the start does not say what is in the way and what to do" ;;
    esac
    [ -z "$made" ] || problem "$name: made at the link's end: $made"
    e2e_load_slot 1 3 || problem "$name: the bank slot was not drawn"
    # The quit cannot save: said, and the program stays.
    "$tool" close "Norva V" 5 > /dev/null
    if "$tool" wait "Settings Not Saved" 120 > /dev/null; then
        quit_says=$(grep -A4 "^Settings Not Saved" "$home/alerts.txt" | tail -n +2 | tr '\n' ' ')
        "$tool" act "Settings Not Saved" focus 30 key Escape > /dev/null
        "$tool" gone "Settings Not Saved" 60 > /dev/null
        alive "$copy" || problem "$name: the program ended at a quit that could not save"
    else
        quit_says="(no alert)"; problem "$name: the quit did not say that the settings are not saved"
    fi
    echo "$name: quit alert: \"$quit_says\""
    # The drive mounted (the folder made) or the file moved: the next quit saves there.
    case "$name" in
        *-dangling) mkdir -p "$drive"; e2e_own "$home/media" ;;
        *-a-file) rm "$home/$at" ;;
    esac
    quit_window "$copy" "$log" || problem "$name: no quit after the folder was made"
    case "$name" in
        config-dangling) saved=$(e2e_bank_index "$drive/Norva V.settings") ;;
        *) saved=$(e2e_bank_index "$home/.config/Norva V.settings") ;;
    esac
    echo "$name: once the way was there: status $rc, S bankIndex $saved; made: $(e2e_made_under "$home/media" "$home")"
    [ "$rc" -eq 0 ] || problem "$name: status $rc at the quit"
    [ "$saved" = 3 ] || problem "$name: S's bankIndex is $saved, not 3"
done

if [ "${#failures[@]}" -gt 0 ]; then
    printf 'FAIL: %s\n' "${failures[@]}"
    exit 1
fi
echo "lost lock check passed"
exit 0
