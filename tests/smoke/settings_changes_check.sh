#!/usr/bin/env bash
# The settings files when what stands on their way changes between the start
# and a save, end to end with the real standalone on a display of its own (no
# window manager), run as an ordinary user (as root: a uid of its own through
# setpriv). S is ~/.config/Norva V.settings holding the user's bank
# (bankIndex 6), E is ~/.config/Norva V/NorvaV.xml. A table of cases, each a
# state at the start, a change while the copy runs, maybe a second start, and
# what the user does when the quit cannot save; copy 1 loads bank slot 4
# (bankIndex 3). Each case prints its figures: copies running, S's bankIndex
# after both quit, the files kept (with their bankIndex), the alerts' words.
#  - ~/.config mode 000 (S in it): the start reads nothing and says so; the
#    quit cannot save; the folder given back, the quit moves S aside unchanged
#    before it writes, names it, and ends with status 0. The same with the
#    folder given back while the copy runs: the autosave keeps S aside first.
#    An empty ~/.config of mode 000: the start describes no file.
#  - ~/.config a link to a drive not mounted; the drive mounted while copy 1
#    runs; copy 2 raises copy 1 and ends (status 0); S holds copy 1's bank.
#    The same with ~/.config replaced by a copy of itself while copy 1 runs.
#  - S (and E) a link to a file on a drive not mounted: the start says so,
#    nothing is made at the link's end, the quit cannot save; the drive
#    mounted, the quit writes at the link's end.
#  - S of 64 MiB - 1: read; the quit refuses to write a file its next start
#    would refuse and says so (SIGTERM: status 1, one line); S stays as it was
#    and the next start reads it.
#  - ~/.config a link into another user's closed folder, or to that folder
#    itself (root only): the alerts say that it cannot be reached, not that it
#    is not there.
# Then: twelve files kept by an earlier run are all named in one alert and
# every marker goes; forty starts at once with no copy running make one copy,
# and every other start raises it (status 0).
# E2E_REPORT=1 reports what is not met and goes on (for a build before the change).
. "$(dirname "$0")/e2e_lib.sh"
e2e_script "$1" "$2" python3 import convert xtest

failures=()
check() { # condition message
    eval "$1" && return 0
    echo "    NOT MET: $2"
    failures+=("$2")
    return 1
}

e2e_users_base 58000

titles='Damaged File Kept|Damaged File Left in Place|Settings File Not Used|Settings File Kept|Settings Not Saved|Norva V Cannot Guard Its Settings|Audio/MIDI Settings'
# The window of that title that is up now, and whether another (or none) is.
window_of() { "$tool" wait "$1" 0 2> /dev/null | sed -n 's/^window //p'; }
not_window() { [ "$(window_of "$1")" != "$2" ]; }
# Closes the window of that title that is up now, and waits until it has
# gone (another of the same title may follow it at once).
close_this() { # title
    local id; id=$(window_of "$1")
    "$tool" close "$1" 5 > /dev/null && wait_until 60 not_window "$1" "$id"
}
# The words of the last alert titled TITLE in the log, on one line.
words_of() { # alerts title
    awk -v t="$2" -v re="^($titles)\$" '$0 == t { s = ""; on = 1; next } on && $0 ~ re { on = 0 } on { s = s " " $0 } END { print s }' "$1" \
        | sed 's/  */ /g; s/^ //'
}
said=()
# Closes the dialogs and alerts of the start, noting each, until the editor takes input.
settle() { # home seconds-for-a-first-alert
    local t
    wait_until "$2" open_title > /dev/null
    while t=$(open_title); do
        said+=("start: $t: $(words_of "$1/alerts.txt" "$t")")
        close_this "$t" || break
        wait_until 5 open_title > /dev/null
    done
    wait_until 120 editor_sharp "$base/sharp.png" || echo "    (the editor was not drawn sharp)"
}
# Closes the window and goes through what the quit says: a kept file's alert
# is closed; "Settings Not Saved" runs FIX (then Cancel and close again), or
# without one SIGTERM ends the copy. Sets rc.
quit_through() { # pid home log fix
    local pid="$1" home="$2" log="$3" fix="$4" t rounds=0
    "$tool" close "Norva V" 5 > /dev/null
    quit_or_alert() { ended "$pid" || open_title > /dev/null; }
    while [ $((rounds += 1)) -le 8 ]; do
        wait_until 180 quit_or_alert || break
        ended "$pid" && break
        t=$(open_title) || continue
        said+=("quit: $t: $(words_of "$home/alerts.txt" "$t")")
        if [ "$t" = "Settings Not Saved" ]; then
            if [ "$fix" != - ]; then
                "fix_$fix" "$home"; fix=-
                "$tool" act "$t" focus 30 key Escape > /dev/null
                "$tool" gone "$t" 60 > /dev/null
                "$tool" close "Norva V" 5 > /dev/null
            else
                kill -TERM "$pid"
                break
            fi
        else
            close_this "$t"
        fi
    done
    wait_exit "$pid" 180 || { cat "$log"; rc=timeout; }
}
kept_files() { find "$1" -name '*.unreadable-*' ! -name '.*' 2> /dev/null | sort; }
markers() { find "$1" -name '.*.untold' 2> /dev/null | wc -l; }

# --- a prepared settings folder: the first run's dialog done once; S the user's bank ---
e2e_prepared "$out/changes_0.log"
S0="$prepared/.config/Norva V.settings"
python3 "$here/saved_state.py" edit "$S0" bankIndex=6 > /dev/null || fail "could not give S the user's bank"
[ "$(e2e_bank_index "$S0")" = 6 ] || fail "S does not hold the user's bank"

# --- the states at the start, the changes while running, the fixes at the quit ------
start_config-000() { chmod 000 "$1/.config"; }
start_config-000-empty() { rm -rf "${1:?}/.config"; mkdir "$1/.config"; e2e_own "$1/.config"; chmod 000 "$1/.config"; }
start_config-dangling() { rm -rf "${1:?}/.config"; ln -s "$1/media/usb/config" "$1/.config"; e2e_own "$1"; }
start_normal() { :; }
start_settings-dangling() {
    local s="$1/.config/Norva V.settings"
    rm -f "$s"; ln -s "$1/media/usb/dotfiles/norva.settings" "$s"; e2e_own "$1"
}
start_editor-dangling() {
    local e="$1/.config/Norva V/NorvaV.xml"
    rm -f "$e"; ln -s "$1/media/usb/dotfiles/norva.xml" "$e"; e2e_own "$1"
}
# 64 MiB - 1 bytes: the user's S with a value under a key of a newer version.
start_settings-64mib() {
    python3 - "$1/.config/Norva V.settings" << 'EOF'
import re, sys
path = sys.argv[1]
text = open(path, encoding="utf-8").read()
text = re.sub(r' check="[^"]*"', "", text, count=1)
pad = '  <VALUE name="newerVersionData" val=""/>\n'
head, tail = text.rsplit("</PROPERTIES>", 1)
fill = 64 * 1024 * 1024 - 1 - len((head + pad + "</PROPERTIES>" + tail).encode("utf-8"))
open(path, "w", encoding="utf-8").write(head + pad.replace('val=""', 'val="' + "x" * fill + '"') + "</PROPERTIES>" + tail)
EOF
    e2e_own "$1"
}
start_config-other-user() {
    mkdir -p "$base/other/closed/config"
    cp -a "$1/.config/." "$base/other/closed/config/"
    chown -R 65533:65533 "$base/other"; chmod 700 "$base/other/closed"
    rm -rf "${1:?}/.config"; ln -s "$base/other/closed/config" "$1/.config"; e2e_own "$1/.config"
}
# ~/.config a link to another user's closed folder itself.
start_config-users-folder() {
    mkdir -p "$base/other2/config"
    cp -a "$1/.config/." "$base/other2/config/"
    chown -R 65533:65533 "$base/other2/config"; chmod 700 "$base/other2/config"
    rm -rf "${1:?}/.config"; ln -s "$base/other2/config" "$1/.config"; e2e_own "$1/.config"
}
during_-() { :; }
during_give-back() { chmod 755 "$1/.config"; }
during_mount-config() { mkdir -p "$1/media/usb/config"; e2e_own "$1/media"; }
during_replace-config() {
    cp -a "$1/.config" "$1/.config.copy"
    mv "$1/.config" "$1/.config.old"; mv "$1/.config.copy" "$1/.config"
}
fix_give-back() { chmod 755 "$1/.config"; }
fix_mount-dotfiles() { mkdir -p "$1/media/usb/dotfiles"; e2e_own "$1/media"; }

# name | at start | while running | second start | at the failed quit
rows=(
    "config-000-quit        config-000          -               no   give-back"
    "config-000-autosave    config-000          give-back       no   -"
    "config-000-empty       config-000-empty    -               no   give-back"
    "config-link-mounted    config-dangling     mount-config    yes  -"
    "config-replaced        normal              replace-config  yes  -"
    "settings-link-dangling settings-dangling   -               no   mount-dotfiles"
    "editor-link-dangling   editor-dangling     -               no   mount-dotfiles"
    "settings-64mib         settings-64mib      -               no   -"
    "config-other-user      config-other-user   -               no   -"
    "config-users-folder    config-users-folder -               no   -"
)
for row in "${rows[@]}"; do
    read -r name at_start during second fix <<< "$row"
    case "$name" in config-other-user|config-users-folder)
        [ "$root" -eq 1 ] || { echo "SKIP: $name: another user's folder needs root"; continue; } ;;
    esac
    echo "--- $name: at the start $at_start; while running: $during; a second start: $second; when the quit cannot save: $fix"
    home=$(e2e_new_home "$name")
    S="$home/.config/Norva V.settings"
    cp "$S0" "$base/$name.S.orig"
    "start_$at_start" "$home"
    [ "$at_start" = settings-64mib ] && cp "$S" "$base/$name.S.orig"
    said=(); second_said=""; kept_now=""
    log1="$out/changes_${name}_1.log"
    e2e_launch "$home" "$log1"
    copy1=$started
    "$tool" wait "Norva V" 120 > /dev/null || { cat "$log1"; fail "$name: copy 1's window did not appear"; }
    settle "$home" 60
    "during_$during" "$home"
    e2e_load_slot 1 3 || echo "    (copy 1's bank slot was not drawn)"
    if [ "$during" = give-back ]; then
        # The autosave comes about two seconds after the edit.
        changed() { ! cmp -s "$S" "$base/$name.S.orig"; }
        wait_until 60 changed && autosaved="S written $waited_ms ms after the edit" || autosaved="S not written within 60 s"
        kept_now=$(kept_files "$home" | tr '\n' ' ')
        echo "  $autosaved; kept then: ${kept_now:-none}"
    fi
    ran=0
    if [ "$second" = yes ]; then
        log2="$out/changes_${name}_2.log"
        e2e_launch "$home" "$log2"
        copy2=$started
        wait_exit "$copy2" 120 || ran=1
        running=$(e2e_copies)
        if [ "$ran" -eq 1 ]; then
            second_said="ran beside copy 1"
            # Copy 1's autosave and quit come first, then copy 2 loads slot 2 and quits.
            kill -TERM "$copy1"; wait_exit "$copy1" 120
            settle "$home" 5
            e2e_load_slot 1 1 > /dev/null
            quit_through "$copy2" "$home" "$log2" -
        else
            second_said="status $rc: $(grep -v '^startup ' "$log2" | head -n 2 | tr '\n' ' ')"
            quit_through "$copy1" "$home" "$log1" "$fix"
        fi
    else
        running=$(e2e_copies)
        quit_through "$copy1" "$home" "$log1" "$fix"
    fi
    status=$rc
    saved=$(e2e_bank_index "$S")
    kept=()
    while read -r k; do [ -n "$k" ] && kept+=("$k"); done < <(kept_files "$home")
    kept_said=""
    for k in "${kept[@]}"; do
        kept_said+="${k#"$home"/} (bankIndex $(e2e_bank_index "$k")$(cmp -s "$k" "$base/$name.S.orig" && echo ", S as it was")); "
    done
    echo "  copies running: $running${second_said:+; copy 2: $second_said}"
    echo "  status $status; S's bankIndex after the quit: ${saved:-none}; kept: ${kept_said:-none}; made under ~/media: $(e2e_made_under "$home/media" "$home")"
    grep -v '^startup \|^autosave ' "$log1" | sed 's/^/  stderr: /'
    for s in "${said[@]}"; do echo "  $s"; done
    case "$name" in
        config-000-quit|config-000-autosave)
            # S and E, neither read, each kept aside unchanged and named.
            kept_s=$(printf '%s\n' "${kept[@]}" | grep -F "/.config/Norva V.settings.unreadable-")
            kept_e=$(printf '%s\n' "${kept[@]}" | grep -F "/.config/Norva V/NorvaV.xml.unreadable-")
            check '[ "${#kept[@]}" -eq 2 ] && cmp -s "$kept_s" "$base/$name.S.orig" && cmp -s "$kept_e" "$prepared/.config/Norva V/NorvaV.xml"' "$name: S and E were not kept aside unchanged"
            check '[ "$saved" = 3 ]' "$name: S does not hold this run's bank"
            check '[ "$status" = 0 ]' "$name: status $status"
            check 'printf "%s\n" "${said[@]}" | grep "^quit: Settings File Kept: " | grep -qF "$kept_s"' "$name: the kept S was not named at the quit"
            check 'printf "%s\n" "${said[@]}" | grep "^quit: Settings File Kept: " | grep -qF "$kept_e"' "$name: the kept E was not named at the quit"
            check '[ "$(markers "$home")" -eq 0 ]' "$name: a marker stays"
            check '! printf "%s\n" "${said[@]}" | grep -q "^start: .*is left as it is"' "$name: the start describes a file it could not see"
            [ "$name" = config-000-autosave ] && check '[ -n "$kept_now" ]' "$name: the autosave wrote S before keeping it aside"
            ;;
        config-000-empty)
            check '! printf "%s\n" "${said[@]}" | grep -q "^start: .*\(left as it is\|is kept\)"' "$name: the start describes files that are not there"
            check 'printf "%s\n" "${said[@]}" | grep -q "^start: .*no permission"' "$name: the start does not say why nothing was read"
            check '[ "${#kept[@]}" -eq 0 ] && [ "$saved" = 3 ] && [ "$status" = 0 ]' "$name: the quit did not save this run's bank alone"
            ;;
        config-link-mounted|config-replaced)
            check '[ "$ran" -eq 0 ] && [ "$running" -eq 1 ]' "$name: two copies ran"
            check 'echo "$second_said" | grep -q "status 0: .*already running.*brought to the front"' "$name: copy 2 did not raise copy 1 in one line"
            check '[ "$saved" = 3 ]' "$name: S's bankIndex is $saved, not copy 1's 3"
            check '[ "${#kept[@]}" -eq 0 ]' "$name: a file was kept aside"
            ;;
        settings-link-dangling|editor-link-dangling)
            check 'printf "%s\n" "${said[@]}" | grep -q "^start: Settings File Not Used: .* is a link to ~/media/usb/dotfiles/norva\.[a-z]*, .*not there"' "$name: the start does not name the link that leads nowhere"
            check 'printf "%s\n" "${said[@]}" | grep -q "^quit: Settings Not Saved:"' "$name: the quit did not say that it cannot save"
            check '[ "$status" = 0 ]' "$name: status $status once the drive was there"
            if [ "$name" = settings-link-dangling ]; then
                check '[ -L "$S" ] && [ "$(e2e_bank_index "$home/media/usb/dotfiles/norva.settings")" = 3 ]' "$name: this run's bank is not at the link's end"
            else
                check '[ -L "$home/.config/Norva V/NorvaV.xml" ] && grep -q DidFirstRun "$home/media/usb/dotfiles/norva.xml"' "$name: E is not at the link's end"
            fi
            ;;
        settings-64mib)
            check 'printf "%s\n" "${said[@]}" | grep -q "^quit: Settings Not Saved: .*64 MB"' "$name: the quit did not say that the settings are too large to be read back"
            check 'cmp -s "$S" "$base/$name.S.orig"' "$name: S was written (now $(stat -c %s "$S") bytes)"
            check '[ "$status" = 1 ] && grep -q "^Norva V: quit on a signal without saving" "$log1"' "$name: SIGTERM did not end it with status 1 and its line"
            # The next start reads what is there.
            : > "$home/alerts.txt"
            e2e_launch "$home" "$out/changes_${name}_next.log"
            next=$started
            "$tool" wait "Norva V" 120 > /dev/null || fail "$name: the next start's window did not appear"
            settle "$home" 20
            signal_ours KILL "$next"; wait "$next" 2> /dev/null
            kept=()
            while read -r k; do [ -n "$k" ] && kept+=("$k"); done < <(kept_files "$home")
            echo "  the next start: alerts: $(grep -xcE "$titles" "$home/alerts.txt"); kept: ${#kept[@]}"
            check '[ "${#kept[@]}" -eq 0 ] && [ ! -s "$home/alerts.txt" ]' "$name: the next start refused S"
            ;;
        config-other-user|config-users-folder)
            check '! printf "%s\n" "${said[@]}" | grep -q "not there\|mount the disk"' "$name: the alerts say that the folder is not there"
            check 'printf "%s\n" "${said[@]}" | grep -q "^start: .*no permission.*another user'"'"'s folder"' "$name: the start does not say that it cannot be reached"
            check '[ "$saved" = 6 ]' "$name: the other user's S changed"
            ;;
    esac
done

# --- twelve files kept by an earlier run: each named, every marker gone --------------
home=$(e2e_new_home many-kept)
for n in $(seq -w 1 12); do
    k="$home/.config/Norva V.settings.unreadable-2026-01-01-0000$n"
    echo "kept $n" > "$k"; : > "$home/.config/.Norva V.settings.unreadable-2026-01-01-0000$n.untold"
done
e2e_own "$home"
said=()
e2e_launch "$home" "$out/changes_many.log"
copy=$started
"$tool" wait "Norva V" 120 > /dev/null || fail "many-kept: the window did not appear"
settle "$home" 120
named=0
for n in $(seq -w 1 12); do grep -qxF "$home/.config/Norva V.settings.unreadable-2026-01-01-0000$n" "$home/alerts.txt" && named=$((named + 1)); done
echo "many-kept: alerts: $(grep -xcE "$titles" "$home/alerts.txt"); kept files named $named of 12; markers left $(markers "$home")"
check '[ "$named" -eq 12 ] && [ "$(markers "$home")" -eq 0 ]' "many-kept: not every kept file was named with its marker gone"
quit_through "$copy" "$home" "$out/changes_many.log" -

# --- forty starts at once, no copy running: one copy, the others raise it -------------
home=$(e2e_new_home forty)
gate="$base/gate"
starts=()
for n in $(seq 1 40); do
    "${as_user[@]}" env HOME="$home" GATE="$gate" APP="$app" bash -c \
        'while [ ! -e "$GATE" ]; do sleep 0.01; done; exec "$APP"' > "$base/forty-$n.log" 2>&1 &
    starts+=("$!"); pids+=("$!")
done
touch "$gate"
one_left() { local n=0 p; for p in "${starts[@]}"; do alive "$p" && n=$((n + 1)); done; [ "$n" -le 1 ]; }
wait_until 600 one_left || echo "    (more than one start still runs after 600 s)"
raised=0; other=0; runner=""
for p in "${starts[@]}"; do
    if alive "$p"; then runner=$p; continue; fi
    wait "$p"; s=$?
    if [ "$s" -eq 0 ]; then raised=$((raised + 1)); else other=$((other + 1)); fi
done
echo "forty starts: copies running $(e2e_copies); raised and ended with status 0: $raised; ended otherwise: $other"
grep -h "does not answer\|cannot" "$base"/forty-*.log | sort | uniq -c | head -n 3
check '[ "$raised" -eq 39 ] && [ -n "$runner" ]' "forty starts: not one copy with 39 raises"
[ -n "$runner" ] && { signal_ours TERM "$runner"; wait "$runner" 2> /dev/null; }

e2e_finish "settings changes check"
