#!/usr/bin/env bash
# The toolbar's tempo dialog on the real standalone, on an Xvfb display of its
# own: 0 entered with Return shows "Invalid Tempo" above the still open
# "Internal Tempo" dialog with the editor dimmed; Return on the alert leaves
# the dialog up, still dimming the editor; a second try of 140 closes it and
# the editor is sharp again; the dialog opened again with 77 typed and closed
# by Escape changes nothing: the quit saves 140 BPM. The app says nothing on
# the terminal. Screenshots are left in OUT to look at.
#   entry_dialog_check.sh STANDALONE OUT
set -u
app="$1"; out="$2"
tool="${XWINDOW_TOOL:?}"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/e2e_lib.sh"
need import convert python3
e2e_need_xtest
e2e_display -noreset
"$tool" atoms || fail "no X display"
home=$(mktemp -d)
at_exit 'rm -rf "$home"'
app_pid=""
at_exit 'signal_ours KILL "$app_pid"'

mkdir -p "$home/.config/Norva V" "$home/empty"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="DidFirstRun" val="1"/>\n</PROPERTIES>\n' \
    > "$home/.config/Norva V/NorvaV.xml"
env -i HOME="$home" DISPLAY="$DISPLAY" PATH="$home/empty" NORVA_SOFTWARE_RENDERER=1 \
    JACK_DEFAULT_SERVER="norva_entry_none_$$" JACK_NO_START_SERVER=1 "$app" > "$home/log" 2>&1 &
app_pid=$!
"$tool" wait "Norva V" 120 > /dev/null || { cat "$home/log"; fail "the Norva V window did not appear within 120 s"; }

act() { "$tool" act "$@" > /dev/null || fail "input to the window failed: $*"; }
shot() { import -window root "$out/entry_dialog_$1.png" 2> /dev/null; }
titled() { "$tool" wait "$1" 0 > /dev/null 2>&1; }
untitled() { ! titled "$1"; }
act "Norva V" drawn 0 20 40 40 120 focus 60

# Coordinates from the editor's top-left corner: the toolbar's TEMPO button
# and the first item of its menu, "Set Internal Tempo (... BPM)...".
tempo_button="672 40"; tempo_item="750 69"
open_dialog() {
    local attempt
    for attempt in 1 2 3 4; do
        untitled "Internal Tempo" || return 0
        # JUCE's menu takes no pick in its first moments: a pick it did not
        # act on is made again, in a menu opened again when it closed.
        act "Norva V" popups click $tempo_button menus +1 60 click $tempo_item
        wait_until 20 titled "Internal Tempo" && return 0
        act "Norva V" key Escape
    done
    fail "the tempo menu's first item did not open the \"Internal Tempo\" dialog"
}

open_dialog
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

open_dialog
"$tool" act "Internal Tempo" key BackSpace key 7 key 7 key Escape > /dev/null || fail "could not type into the dialog"
wait_until 60 untitled "Internal Tempo" || fail "Escape did not close the dialog"
wait_until 60 editor_sharp "$home/editor.png" || fail "the editor stays dimmed after Escape"
step "77 and Escape: the dialog closed"

close_and_wait_gone "Norva V" 180 || fail "the app did not quit"
wait_exit "$app_pid" 60 || fail "the app did not end"
app_pid=""
[ "$rc" -eq 0 ] || { cat "$home/log"; fail "the app exited with status $rc"; }
[ -s "$home/log" ] && { cat "$home/log"; fail "the app wrote on the terminal"; }
python3 "$here/saved_state.py" check "$home/.config/Norva V.settings" internalClockTempo=140 \
    || fail "the saved tempo is not 140 BPM"
step "the quit saved 140 BPM; nothing on the terminal; screenshots: $out/entry_dialog_*.png"
