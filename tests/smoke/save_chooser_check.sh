#!/usr/bin/env bash
# The save choosers on the real standalone take a typed name with Return, on
# an Xvfb display of its own without a window manager, with no click in the
# chooser (the keys reach its name field as soon as it is up):
#  1. Ctrl+Shift+E, Ctrl+A, "mybank", Return: mybank.norvaoxe-bank.
#  2. Ctrl+Shift+S, "zzz", Return (typed over the proposed name, selected):
#     zzz.norvaoxe-patch.
#  3. Ctrl+Shift+E, "mybank" again: "File already exists" for the name with
#     its extension; Escape (Cancel) opens the chooser again on "mybank";
#     "other", Return: other.norvaoxe-bank, and mybank.norvaoxe-bank as it was.
#  4. Ctrl+Shift+S with the focus handed back to the editor's window, as a
#     window closing just then does: "y", "y" typed there, the focus handed
#     back again, "y", Return: yyy.norvaoxe-patch (no key lost, what was
#     typed kept).
#  5. Escape cancels each chooser (Export Bank, Export Patch, Import Patch)
#     with the name field holding the keys: the chooser goes, the editor is
#     sharp again, nothing is written. Ctrl+Shift+E, Escape, Escape, then
#     Ctrl+Shift+E, "after", Return: after.norvaoxe-bank.
#  Nothing else is written in the folder; the app says nothing on the
#  terminal. Screenshots are left in OUT to look at.
#   save_chooser_check.sh STANDALONE OUT
. "$(dirname "$0")/e2e_lib.sh"
e2e_script "$1" "$2" convert python3
e2e_window_script
# The choosers start in ~/Documents when it exists.
docs="$home/Documents"
mkdir -p "$docs"
e2e_start_app norva_chooser_none

act() { "$tool" act "$@" > /dev/null || fail "input to the window failed: $*"; }
shot() { import -window root "$out/save_chooser_$1.png" 2> /dev/null; }
titled() { "$tool" wait "$1" 0 > /dev/null 2>&1; }
untitled() { ! titled "$1"; }
written() { [ -s "$docs/$1" ]; }
act "Norva V" drawn 0 20 40 40 120 focus 60

# open_chooser KEY TITLE SHOT : the chooser a key opens, up and taking keys.
open_chooser() {
    act "Norva V" focus 60 key "$1"
    wait_until 60 titled "$2" || fail "$1 opened no \"$2\" chooser"
    # Up is not yet taking keys: the name field takes the focus once the
    # window is on screen. Without it the keys stay with the editor's window.
    "$tool" act "$2" focused 30 > /dev/null || { shot "$3_no_focus"; fail "the \"$2\" chooser does not take the keys ($1)"; }
}
# type_name TITLE NAME SHOT : types the name and Return into the chooser.
type_name() {
    "$tool" type "$1" "$2" > /dev/null || fail "could not type into the \"$1\" chooser"
    shot "$3"
}

# --- 1. Export Bank, the name replaced with Ctrl+A --------------------------------
open_chooser ctrl+shift+e "Export bank" bank
act "Export bank" key ctrl+a
type_name "Export bank" mybank bank
wait_until 60 untitled "Export bank" || fail "Return did not close the \"Export bank\" chooser"
wait_until 60 written mybank.norvaoxe-bank || fail "the bank was not written as mybank.norvaoxe-bank: $(ls "$docs")"
step "Export Bank: Ctrl+A, mybank, Return: $(ls "$docs")"

# --- 2. Export Patch, typed over the selected proposal ---------------------------
open_chooser ctrl+shift+s "Export patch" patch
type_name "Export patch" zzz patch
wait_until 60 untitled "Export patch" || fail "Return did not close the \"Export patch\" chooser"
wait_until 60 written zzz.norvaoxe-patch || fail "the patch was not written as zzz.norvaoxe-patch: $(ls "$docs")"
step "Export Patch: zzz, Return: $(ls "$docs")"

# --- 3. The chooser the overwrite question's Cancel opens again -------------------
before=$(cksum < "$docs/mybank.norvaoxe-bank")
open_chooser ctrl+shift+e "Export bank" again
act "Export bank" key ctrl+a
type_name "Export bank" mybank asked
wait_until 60 titled "File already exists" || fail "mybank again: no \"File already exists\" question"
act "File already exists" focus 30 key Escape
wait_until 60 untitled "File already exists" || fail "Escape did not close the question"
wait_until 60 titled "Export bank" || fail "Cancel did not open the \"Export bank\" chooser again"
"$tool" act "Export bank" focused 30 > /dev/null || { shot again_no_focus; fail "the chooser opened again does not take the keys"; }
type_name "Export bank" other again
wait_until 60 untitled "Export bank" || fail "Return did not close the chooser opened again"
wait_until 60 written other.norvaoxe-bank || fail "the bank was not written as other.norvaoxe-bank: $(ls "$docs")"
[ "$(cksum < "$docs/mybank.norvaoxe-bank")" = "$before" ] || fail "Cancel wrote over mybank.norvaoxe-bank"
step "the chooser opened again by Cancel: other, Return: $(ls "$docs")"

# --- 4. Keys typed while the window behind holds the focus -------------------------
open_chooser ctrl+shift+s "Export patch" behind
act "Norva V" give key y key y give
type_name "Export patch" y behind
wait_until 60 untitled "Export patch" || fail "Return did not close the \"Export patch\" chooser (focus behind)"
wait_until 60 written yyy.norvaoxe-patch || fail "the patch typed with the focus behind was not written as yyy.norvaoxe-patch: $(ls "$docs")"
step "Export Patch, the focus handed back to the editor's window between the keys: yyy, Return: $(ls "$docs")"

# --- 5. Escape cancels each chooser ------------------------------------------------
before=$(cd "$docs" && ls -A | tr '\n' ' ')
for chooser in "ctrl+shift+e:Export bank" "ctrl+shift+s:Export patch" "ctrl+o:Import patch"; do
    key=${chooser%%:*}
    title=${chooser#*:}
    open_chooser "$key" "$title" escape
    act "$title" key Escape
    wait_until 60 untitled "$title" || { shot escape_still_open; fail "Escape did not close the \"$title\" chooser"; }
    wait_until 60 editor_sharp "$home/editor.png" || fail "the editor stays dimmed after Escape closed \"$title\""
    [ "$(cd "$docs" && ls -A | tr '\n' ' ')" = "$before" ] || fail "Escape in \"$title\" wrote: $(ls -A "$docs")"
    step "$key, Escape: the \"$title\" chooser closed, nothing written"
done
open_chooser ctrl+shift+e "Export bank" twice
act "Export bank" key Escape key Escape
wait_until 60 untitled "Export bank" || fail "Escape, Escape did not close the \"Export bank\" chooser"
open_chooser ctrl+shift+e "Export bank" after
type_name "Export bank" after after
wait_until 60 untitled "Export bank" || fail "Return did not close the \"Export bank\" chooser (after Escape)"
wait_until 60 written after.norvaoxe-bank || fail "the bank was not written as after.norvaoxe-bank: $(ls "$docs")"
step "Ctrl+Shift+E, Escape, Escape; Ctrl+Shift+E, after, Return: $(ls "$docs")"

listing=$(cd "$docs" && ls -A | tr '\n' ' ')
[ "$listing" = "after.norvaoxe-bank mybank.norvaoxe-bank other.norvaoxe-bank yyy.norvaoxe-patch zzz.norvaoxe-patch " ] \
    || fail "the folder holds something else than the files typed: $listing"

close_and_wait_gone "Norva V" 180 || fail "the app did not quit"
wait_exit "$app_pid" 60 || fail "the app did not end"
app_pid=""
[ "$rc" -eq 0 ] || { cat "$home/log"; fail "the app exited with status $rc"; }
[ -s "$home/log" ] && { cat "$home/log"; fail "the app wrote on the terminal"; }
step "the save choosers took the names typed, Escape cancelled each; nothing on the terminal; screenshots: $out/save_chooser_*.png"
