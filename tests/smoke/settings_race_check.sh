#!/usr/bin/env bash
# Another program writes ~/.config/Norva V.settings as a sync tool does (a
# new file renamed over it: settings_writer.py, at random intervals of
# 0.2-0.8 s from a fixed seed) while the real standalone saves edit after
# edit, as an ordinary user on a display of its own (no window manager).
# None of the other program's files is lost: each stands in place at the end
# or is kept aside byte for byte, every kept file is named before the
# program ends (every marker gone), and the program ends with status 0. It
# prints the figures: files written, kept, in place, lost; edits and saves.
#   settings_race_check.sh APP OUT [SECONDS]
# SECONDS (60 when not given) is how long the other program writes; CTest
# runs a short one. NORVA_RACE_SEED changes the seed (93).
# E2E_REPORT=1 reports a loss and exits 0 (for a build before the change).
. "$(dirname "$0")/e2e_lib.sh"
e2e_script "$1" "$2" python3 import convert xtest
seconds="${3:-60}"
seed="${NORVA_RACE_SEED:-93}"

e2e_users_base 61000
# The system's python: one under root's home is out of the user's reach.
python=$(command -v /usr/bin/python3 || command -v python3)
cp "$here/settings_writer.py" "$base/"
chmod 755 "$base/settings_writer.py"
e2e_prepared "$out/race_0.log"
home=$(e2e_new_home race)
S="$home/.config/Norva V.settings"
record="$base/written"
mkdir -p "$record"; e2e_own "$record"

log="$out/race_1.log"
e2e_launch "$home" "$log" env NORVA_STARTUP_TRACE=1
app_pid=$started
"$tool" wait "Norva V" 120 > /dev/null || { cat "$log"; fail "the window did not appear within 120 s"; }
wait_until 120 editor_sharp "$base/sharp.png" || fail "the editor was not drawn sharp within 120 s"
e2e_load_slot 1 1 || fail "the bank list did not take the first edit"
saves() { grep -c '^autosave ' "$log"; }
more_saves() { [ "$(saves)" -gt "$1" ]; }
wait_until 60 more_saves 0 || fail "the first edit was not saved within 60 s"

step "another program writes S for $seconds s (seed $seed) while edits are saved"
"${as_user[@]}" "$python" "$base/settings_writer.py" "$S" "$record" "$seed" "$seconds" > "$base/writer.out" 2>&1 &
writer=$!
pids+=("$writer")
edits=0; key=Down
# An edit, then its save, over and over while the other program writes.
while alive "$writer"; do
    n=$(saves)
    "$tool" act "Norva V" snap 0 40 200 300 key "ctrl+$key" changed 60 > /dev/null || fail "the bank list did not move"
    edits=$((edits + 1))
    [ "$key" = Down ] && key=Up || key=Down
    wait_until 60 more_saves "$n" || fail "an edit was not saved within 60 s"
done
wait "$writer" || { cat "$base/writer.out"; fail "the other program failed"; }
written=$(cat "$base/writer.out")

# The quit: every alert closed (the kept files are named there) until it ends.
titles='Settings File Kept|Damaged File Kept|Settings Not Saved|Settings File Not Used'
quit_or_alert() { ended "$app_pid" || open_title > /dev/null; }
"$tool" close "Norva V" 5 > /dev/null || fail "could not close the window"
for round in 1 2 3 4 5 6 7 8; do
    wait_until 180 quit_or_alert || break
    ended "$app_pid" && break
    t=$(open_title) || continue
    close_and_wait_gone "$t" 60 || fail "\"$t\" did not close"
done
wait_exit "$app_pid" 180 || { cat "$log"; fail "the program did not end after its window was closed"; }
status=$rc

# Every file of the other program: in place, kept aside, or lost.
figures=$("$python" - "$S" "$record" "$home/alerts.txt" << 'EOF'
import glob, os, sys
place, record, alerts = sys.argv[1:]
def data(p):
    with open(p, "rb") as f:
        return f.read()
kept = sorted(p for p in glob.glob(glob.escape(place) + ".unreadable-*") if os.path.isfile(p))
kept_bytes = {p: data(p) for p in kept}
said = data(alerts).decode("utf-8", "replace").splitlines() if os.path.exists(alerts) else []
in_place = data(place) if os.path.isfile(place) else None
placed = found = lost = 0
for n in sorted(int(os.path.basename(p)[:-4]) for p in glob.glob(os.path.join(record, "*.bin"))):
    b = data(os.path.join(record, "%d.bin" % n))
    if b == in_place:
        placed += 1
    elif b in kept_bytes.values():
        found += 1
    else:
        lost += 1
        print("lost: file %d" % n, file=sys.stderr)
others = sum(1 for b in kept_bytes.values() if not any(b == data(p) for p in glob.glob(os.path.join(record, "*.bin"))))
unnamed = sum(1 for p in kept if p not in said)
print(placed, found, lost, len(kept), others, unnamed)
EOF
)
read -r placed found lost kept others unnamed <<< "$figures"
markers=$(find "$home" -name '.*.untold' | wc -l)
lines=$(grep -v '^startup \|^autosave ' "$log" | wc -l)
echo "another program wrote $written files in $seconds s; $edits edits, $(saves) saves ($(grep -c '^autosave failed' "$log") failed)"
echo "its files: kept aside $found, in place $placed, lost $lost; kept files $kept ($others not its own, $unnamed not named in an alert); markers left $markers; status $status; other lines on stderr $lines"
failures=()
[ "$lost" -eq 0 ] || failures+=("$lost of the other program's $written files lost")
[ "$unnamed" -eq 0 ] && [ "$markers" -eq 0 ] || failures+=("kept files not named ($unnamed) or markers left ($markers)")
[ "$others" -eq 0 ] || failures+=("$others kept files hold no file of the other program")
[ "$status" -eq 0 ] && [ "$lines" -eq 0 ] || { grep -v '^startup \|^autosave ' "$log"; failures+=("status $status, $lines lines on stderr"); }
[ "$written" -gt 0 ] && [ "$found" -gt 0 ] || failures+=("nothing was raced (written $written, kept $found)")
e2e_finish "settings race check"
