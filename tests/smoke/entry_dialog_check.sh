#!/usr/bin/env bash
# The entry dialogs on the real standalone, on an Xvfb display of its own.
#  1. The toolbar's tempo dialog: 0 entered with Return shows "Invalid Tempo"
#     above the still open "Internal Tempo" dialog with the editor dimmed;
#     Return on the alert leaves the dialog up, still dimming the editor; a
#     second try of 140 closes it and the editor is sharp again; the dialog
#     opened again with 77 typed and closed by Escape changes nothing: the
#     quit saves 140 BPM.
#  2. TUNING > TUN1 > "12edo with reference tone (A4)...": 16000 is refused
#     with "Invalid Frequency" above the still open dialog; 432 is taken.
#  The app says nothing on the terminal. Screenshots are left in OUT to look at.
#   entry_dialog_check.sh STANDALONE OUT
. "$(dirname "$0")/e2e_lib.sh"
e2e_script "$1" "$2" convert python3
e2e_window_script
e2e_start_app norva_entry_none

act() { "$tool" act "$@" > /dev/null || fail "input to the window failed: $*"; }
shot() { import -window root "$out/entry_dialog_$1.png" 2> /dev/null; }
titled() { "$tool" wait "$1" 0 > /dev/null 2>&1; }
untitled() { ! titled "$1"; }
act "Norva V" drawn 0 20 40 40 120 focus 60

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

# --- 1. Tempo ---------------------------------------------------------------
open_dialog "Internal Tempo" "${tempo_menu[@]}"
step "the \"Internal Tempo\" dialog is open"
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

close_and_wait_gone "Norva V" 180 || fail "the app did not quit"
wait_exit "$app_pid" 60 || fail "the app did not end"
app_pid=""
[ "$rc" -eq 0 ] || { cat "$home/log"; fail "the app exited with status $rc"; }
[ -s "$home/log" ] && { cat "$home/log"; fail "the app wrote on the terminal"; }
python3 "$here/saved_state.py" check "$home/.config/Norva V.settings" internalClockTempo=140 \
    || fail "the saved tempo is not 140 BPM"
step "the quit saved 140 BPM; nothing on the terminal; screenshots: $out/entry_dialog_*.png"
