#!/usr/bin/env bash
# The entry dialogs on the real standalone, on an Xvfb display of its own.
#  1. The toolbar's tempo dialog: 0 entered with Return shows "Invalid Tempo"
#     above the still open "Internal Tempo" dialog with the editor dimmed;
#     Return on the alert leaves the dialog up, still dimming the editor; a
#     second try of 140 closes it and the editor is sharp again; the dialog
#     opened again with 77 typed and closed by Escape changes nothing: the
#     tempo stays 140 BPM. After the A4 dialog, 99.5 typed takes the whole
#     number before its point: the quit saves 99 BPM.
#  2. TUNING > TUN1 > "12edo with reference tone (A4)...": 16000 is refused
#     with "Invalid Frequency" above the still open dialog; 432 is taken, then
#     432.5, saved as "A4=432.5Hz".
#  3. Ctrl+R opens "Rename Patch #1"; a name typed with Return closes it.
#  With each dialog open (Internal Tempo, A4, rename), another program's
#  window takes the keyboard focus and keeps it while the dialog's keeper
#  ticks 50 times (5 s of its timer; the time it took is printed); once that
#  window goes, the focus is back in the dialog.
#  The window starts whole on the screen. The app says nothing on the
#  terminal. Screenshots are left in OUT to look at.
#   entry_dialog_check.sh STANDALONE OUT
. "$(dirname "$0")/e2e_lib.sh"
e2e_script "$1" "$2" convert python3
e2e_window_script
# Each time a keeper asks who holds the focus, a line: "away" or "front".
focus_log="$home/focus.log"
: > "$focus_log"
e2e_app_env=(NORVA_FOCUS_LOG="$focus_log")
hold_pid=""
at_exit 'signal_ours TERM "$hold_pid"'
e2e_start_app norva_entry_none

act() { "$tool" act "$@" > /dev/null || fail "input to the window failed: $*"; }
shot() { import -window root "$out/entry_dialog_$1.png" 2> /dev/null; }
titled() { "$tool" wait "$1" 0 > /dev/null 2>&1; }
untitled() { ! titled "$1"; }
act "Norva V" drawn 0 20 40 40 120 focus 60
# The window at start: on the 1280 x 800 screen whole, its bottom edge and
# corner grip included.
read -r wx wy ww wh sw sh <<< "$("$tool" place "Norva V")"
[ "$wx" -ge 0 ] && [ "$wy" -ge 0 ] && [ $((wx + ww)) -le "$sw" ] && [ $((wy + wh)) -le "$sh" ] \
    || fail "the window (${ww}x${wh} at $wx,$wy) does not fit the ${sw}x${sh} screen"
step "the window: ${ww}x${wh} at $wx,$wy on the ${sw}x${sh} screen"

# Coordinates from the editor's top-left corner: the toolbar's TEMPO button
# and the first item of its menu, "Set Internal Tempo (... BPM)..."; the
# TUNING button, its first item TUN1 and the way into TUN1's submenu to its
# item "12edo with reference tone (A4)...".
tempo_menu=(click 672 40 menus +1 60 click 750 69)
a4_menu=(click 608 40 menus +1 60 move 640 62 menus +2 60 move 760 64 move 800 154 click 800 154)
open_dialog() { # title, the clicks that open it
    local title="$1" attempt; shift
    for attempt in 1 2 3 4; do
        untitled "$title" || return 0
        # JUCE's menu takes no pick in its first moments: a pick it did not
        # act on is made again, in a menu opened again when it closed.
        act "Norva V" popups "$@"
        wait_until 20 titled "$title" && return 0
        act "Norva V" key Escape key Escape
    done
    fail "the menu did not open the \"$title\" dialog"
}

away_ticks() { grep -c '^away$' "$focus_log"; }
ticks_at_least() { [ "$(away_ticks)" -ge "$1" ]; }
holding() { grep -q '^holding' "$home/hold.out"; }
# focus_stays_away TITLE SHOT : with the dialog TITLE open and holding the
# keys, another program's window takes the keyboard focus (as a window
# manager gives it on a click there) and keeps it while the keeper ticks 50
# times; when that window goes, the focus comes back to the dialog.
focus_stays_away() {
    local title="$1" base t0 held
    "$tool" act "$title" focused 30 > /dev/null || fail "the \"$title\" dialog does not hold the keys"
    "$tool" hold "Other Program" 900 > "$home/hold.out" 2>&1 &
    hold_pid=$!
    wait_until 60 holding || fail "the other program's window did not take the focus"
    base=$(away_ticks)
    t0=$(now_ms)
    wait_until 300 ticks_at_least $((base + 50)) \
        || fail "the keeper did not tick 50 times while another program held the focus ($(away_ticks) in all)"
    held=$(( $(now_ms) - t0 ))
    grep -q '^lost' "$home/hold.out" \
        && { shot "$2_away"; fail "with \"$title\" open the focus left the other program's window: $(tr '\n' ' ' < "$home/hold.out")"; }
    "$tool" act "Other Program" focused 0 > /dev/null || fail "the other program's window does not hold the focus"
    shot "$2_away"
    signal_ours TERM "$hold_pid"
    wait "$hold_pid" 2> /dev/null
    hold_pid=""
    "$tool" act "$title" focused 60 > /dev/null \
        || { shot "$2_back"; fail "the focus did not come back to the \"$title\" dialog once the other window went"; }
    step "\"$title\": the focus stayed with another program's window for $held ms (50 ticks of the keeper), then came back to the dialog"
}

# --- 1. Tempo ---------------------------------------------------------------
open_dialog "Internal Tempo" "${tempo_menu[@]}"
step "the \"Internal Tempo\" dialog is open"
focus_stays_away "Internal Tempo" tempo
# Typed over the selected field, then Return.
"$tool" type "Internal Tempo" 0 > /dev/null || fail "could not type into the dialog"
wait_until 60 titled "Invalid Tempo" || fail "0 with Return showed no \"Invalid Tempo\" alert"
titled "Internal Tempo" || fail "the \"Invalid Tempo\" alert closed the \"Internal Tempo\" dialog"
shot refused
editor_sharp "$home/editor.png" && fail "the editor is not dimmed under the alert"
step "0: \"Invalid Tempo\" above the still open dialog, the editor dimmed"

act "Invalid Tempo" key Return
wait_until 60 untitled "Invalid Tempo" || fail "Return did not close the \"Invalid Tempo\" alert"
titled "Internal Tempo" || fail "the dialog went with the alert"
shot second_try
editor_sharp "$home/editor.png" && fail "the editor is not dimmed under the dialog"
step "the alert's Return: the dialog still open, the editor still dimmed"

"$tool" type "Internal Tempo" 140 > /dev/null || fail "could not type into the dialog"
wait_until 60 untitled "Internal Tempo" || fail "140 with Return did not close the dialog"
wait_until 60 editor_sharp "$home/editor.png" || fail "the editor stays dimmed after the dialog closed"
shot taken
step "140: the dialog closed, the editor sharp again"

open_dialog "Internal Tempo" "${tempo_menu[@]}"
"$tool" act "Internal Tempo" key BackSpace key 7 key 7 key Escape > /dev/null || fail "could not type into the dialog"
wait_until 60 untitled "Internal Tempo" || fail "Escape did not close the dialog"
wait_until 60 editor_sharp "$home/editor.png" || fail "the editor stays dimmed after Escape"
step "77 and Escape: the dialog closed"

# --- 2. A4 reference ----------------------------------------------------------
a4="12edo with reference tone"
open_dialog "$a4" "${a4_menu[@]}"
focus_stays_away "$a4" a4
"$tool" type "$a4" 16000 > /dev/null || fail "could not type into the A4 dialog"
wait_until 60 titled "Invalid Frequency" || fail "16000 with Return showed no \"Invalid Frequency\" alert"
titled "$a4" || fail "the \"Invalid Frequency\" alert closed the A4 dialog"
shot a4_refused
act "Invalid Frequency" key Return
wait_until 60 untitled "Invalid Frequency" || fail "Return did not close the \"Invalid Frequency\" alert"
titled "$a4" || fail "the A4 dialog went with the alert"
"$tool" type "$a4" 432 > /dev/null || fail "could not type into the A4 dialog"
wait_until 60 untitled "$a4" || fail "432 with Return did not close the A4 dialog"
wait_until 60 editor_sharp "$home/editor.png" || fail "the editor stays dimmed after the A4 dialog closed"
shot a4_taken
step "A4 16000: \"Invalid Frequency\" above the still open dialog; 432 taken"
# A point typed is a point: 432.5 Hz, not 4325.
open_dialog "$a4" "${a4_menu[@]}"
"$tool" type "$a4" 432.5 > /dev/null || fail "could not type into the A4 dialog"
wait_until 60 untitled "$a4" || { shot a4_fraction; fail "432.5 with Return did not close the A4 dialog"; }
step "A4 432.5: taken"
open_dialog "Internal Tempo" "${tempo_menu[@]}"
"$tool" type "Internal Tempo" 99.5 > /dev/null || fail "could not type into the tempo dialog"
wait_until 60 untitled "Internal Tempo" || { shot tempo_fraction; fail "99.5 with Return did not close the tempo dialog"; }
step "tempo 99.5: taken"

# --- 3. Rename ------------------------------------------------------------------
act "Norva V" focus 60 key ctrl+r
wait_until 60 titled "Rename Patch #1" || fail "Ctrl+R opened no \"Rename Patch #1\" dialog"
focus_stays_away "Rename Patch #1" rename
"$tool" type "Rename Patch #1" "Held" > /dev/null || fail "could not type into the rename dialog"
wait_until 60 untitled "Rename Patch #1" || fail "Held with Return did not close the rename dialog"
wait_until 60 editor_sharp "$home/editor.png" || fail "the editor stays dimmed after the rename dialog closed"
step "rename: Held, Return: the dialog closed"

close_and_wait_gone "Norva V" 180 || fail "the app did not quit"
wait_exit "$app_pid" 60 || fail "the app did not end"
app_pid=""
[ "$rc" -eq 0 ] || { cat "$home/log"; fail "the app exited with status $rc"; }
[ -s "$home/log" ] && { cat "$home/log"; fail "the app wrote on the terminal"; }
python3 "$here/saved_state.py" check "$home/.config/Norva V.settings" internalClockTempo=99 \
    || fail "the saved tempo is not 99 BPM (99.5 typed)"
python3 "$here/saved_state.py" check "$home/.config/Norva V.settings" "Tunings/Tuning.name=A4=432.5Hz" \
    || fail "TUN1 is not saved as A4=432.5Hz"
step "the quit saved 99 BPM and TUN1 \"A4=432.5Hz\"; nothing on the terminal; screenshots: $out/entry_dialog_*.png"
