#!/usr/bin/env bash
# The Help commands on the real standalone, under Xvfb:
#  1. With no opener on the app's PATH, the toolbar's manual button prints
#     nothing on the terminal and shows the alert "Unable to open the manual"
#     with the installed guide's path; its "Copy Path" puts that path on the
#     clipboard (read back through Tk when python3 has it).
#  2. With a stub opener that is as noisy as xdg-open without a browser, the
#     manual button hands it the installed guide as one argument, the about
#     dialog's address opens the same file, and the terminal stays quiet.
#  Screenshots (light, dark, about dialog, alert) are left in OUT to look at.
#   help_commands_check.sh STANDALONE OUT
set -u
app="$1"; out="$2"
tool="${XWINDOW_TOOL:?}"
home=$(mktemp -d)
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null
    rm -rf "$home"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

manual="$(realpath -m "$(dirname "$app")/resources/norvav-v1.2.2-manual.html")"
[ -f "$manual" ] || fail "the guide is not installed beside the program: $manual"
mkdir -p "$home/.config/Norva V" "$home/empty" "$home/bin"
cat > "$home/bin/xdg-open" <<'EOF'
#!/bin/sh
# As noisy as xdg-open without a browser: eight lines on the terminal.
for n in 1 2 3 4; do echo "/bin/sh: 1: browser$n: not found"; echo "xdg-open: no method available" >&2; done
printf '%s' "$1" > "$0.tmp" && /bin/mv "$0.tmp" "$0.opened"
EOF
chmod +x "$home/bin/xdg-open"
"$tool" atoms > /dev/null

start_app() { # appearance (1 light, 2 dark), PATH for the app, log file
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="DidFirstRun" val="1"/>\n  <VALUE name="Appearance" val="%s"/>\n</PROPERTIES>\n' \
        "$1" > "$home/.config/Norva V/NorvaV.xml"
    # Only what the app needs: the display (and its key, under xvfb-run) and the PATH under test.
    env -i HOME="$home" DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" PATH="$2" NORVA_SOFTWARE_RENDERER=1 "$app" > "$3" 2>&1 &
    app_pid=$!
    "$tool" wait "Norva V" 60 > /dev/null || { cat "$3"; fail "the Norva V window did not appear"; }
    sleep 1
}
act() { "$tool" act "$@" > /dev/null || fail "input to the window failed: $*"; }
shot() { command -v import > /dev/null && import -window root "$out/$1.png" 2>/dev/null; }
quit_app() { # log file
    act "Norva V" key ctrl+q
    for _ in $(seq 1 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$app_pid" 2>/dev/null && { kill -9 "$app_pid"; fail "the app did not quit"; }
    wait "$app_pid"; app_pid=""
    [ -s "$1" ] && { cat "$1"; fail "the app wrote on the terminal"; }
    return 0
}
# Coordinates from the editor's top-left corner: the toolbar's manual button,
# the Help menu and its first item, the about dialog's address.
manual_button="848 41"; help_menu="209 12"; about_item="240 37"; about_address="640 425"
opened="$home/bin/xdg-open.opened"
wait_opened() {
    for _ in $(seq 1 100); do [ -f "$opened" ] && break; sleep 0.1; done
    [ -f "$opened" ] && cat "$opened"
    rm -f "$opened"
}

# 1. No opener at all.
start_app 1 "$home/empty" "$home/log1"
shot help_light_matrix
act "Norva V" key ctrl+e sleep 0.8
shot help_light_editor
act "Norva V" click $manual_button sleep 1
"$tool" wait "Unable to open the manual" 10 > /dev/null || fail "no alert after the manual command without an opener"
shot help_manual_alert
if python3 -c "import tkinter" 2> /dev/null; then
    read -r w h < <("$tool" size "Unable to open the manual")
    # "OK" and "Copy Path" sit centred in the bottom row.
    act "Unable to open the manual" click $(( w / 2 + 45 )) $(( h - 27 )) sleep 0.5
    copied=$(timeout 10 python3 -c "import tkinter; r = tkinter.Tk(); r.withdraw(); print(r.clipboard_get())")
    [ "$copied" = "$manual" ] || fail "Copy Path put \"$copied\" on the clipboard, not \"$manual\""
    echo "Copy Path copied: $copied"
else
    act "Unable to open the manual" key Return sleep 0.5
    echo "no Tk: the clipboard is not read back here (the GUI tests read it)"
fi
quit_app "$home/log1"
echo "no opener: an alert with the path, nothing on the terminal"

# 2. A noisy opener.
start_app 2 "$home/bin" "$home/log2"
act "Norva V" key ctrl+e sleep 0.8
shot help_dark_editor
act "Norva V" click $manual_button
got=$(wait_opened)
[ "$got" = "$manual" ] || fail "the manual button opened \"$got\", not \"$manual\""
act "Norva V" click $help_menu sleep 0.5 click $about_item sleep 1
shot help_about_dark
act "Norva V" click $about_address
got=$(wait_opened)
[ "$got" = "$manual" ] || fail "the about dialog's address opened \"$got\", not \"$manual\""
act "Norva V" key Return sleep 0.5
quit_app "$home/log2"
echo "noisy opener: it got the guide's path from the manual button and the about dialog; nothing on the terminal"
echo "screenshots: $out/help_*.png"
