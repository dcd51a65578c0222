#!/usr/bin/env bash
# The Help commands on the real standalone, on an Xvfb display of its own:
#  1. With no opener on the app's PATH, the toolbar's manual button prints
#     nothing on the terminal and shows the alert "Unable to open the manual"
#     with the installed guide's path; its "Copy Path" puts that path on the
#     clipboard (read back from the clipboard's owner, the app).
#  2. With a stub opener that is as noisy as xdg-open without a browser, the
#     manual button hands it the installed guide as one argument, the about
#     dialog's address opens the same file, and the terminal stays quiet.
#  Screenshots (light, dark, about dialog, alert) are left in OUT to look at.
#   help_commands_check.sh STANDALONE OUT
. "$(dirname "$0")/e2e_lib.sh"
e2e_script "$1" "$2"
e2e_window_script

manual="$(realpath -m "$(dirname "$app")/resources/norvav-v1.2.2-manual.html")"
[ -f "$manual" ] || fail "the guide is not installed beside the program: $manual"
mkdir -p "$home/.config/Norva V" "$home/empty" "$home/bin"
cat > "$home/bin/xdg-open" <<'OPENER'
#!/bin/sh
# As noisy as xdg-open without a browser: eight lines on the terminal.
for n in 1 2 3 4; do echo "/bin/sh: 1: browser$n: not found"; echo "xdg-open: no method available" >&2; done
printf '%s' "$1" > "$0.tmp" && /bin/mv "$0.tmp" "$0.opened"
OPENER
chmod +x "$home/bin/xdg-open"

act() { "$tool" act "$@" > /dev/null || fail "input to the window failed: $*"; }
start_app() { # appearance (1 light, 2 dark), PATH for the app, log file
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="DidFirstRun" val="1"/>\n  <VALUE name="Appearance" val="%s"/>\n</PROPERTIES>\n' \
        "$1" > "$home/.config/Norva V/NorvaV.xml"
    # Only what the app needs: the display and the PATH under test.
    env -i HOME="$home" DISPLAY="$DISPLAY" PATH="$2" NORVA_SOFTWARE_RENDERER=1 "${e2e_sanitizer_env[@]}" "$app" > "$3" 2>&1 &
    app_pid=$!
    "$tool" wait "Norva V" 120 > /dev/null || { cat "$3"; fail "the Norva V window did not appear within 120 s"; }
    # Drawn (the toolbar's knob), and keys reach it.
    act "Norva V" drawn 0 20 40 40 120 focus 60
}
# Ctrl+E: the editor view, once the view area has been drawn anew.
editor_view() { act "Norva V" focus 60 snap 400 300 600 300 key ctrl+e changed 60; }
shot() { import -window root "$out/$1.png" 2> /dev/null; }
quit_app() { # log file
    act "Norva V" focus 60 key ctrl+q
    # A quit writes the settings with fsync: generous for a busy machine.
    wait_until 180 ended "$app_pid" || { kill -9 "$app_pid"; fail "the app did not quit within 180 s of Ctrl+Q"; }
    wait "$app_pid"; app_pid=""
    [ -s "$1" ] && { cat "$1"; fail "the app wrote on the terminal"; }
    return 0
}
# Coordinates from the editor's top-left corner: the toolbar's manual button
# and the Help menu with its first item; from the about dialog's: its address.
manual_button="848 41"; help_menu="209 12"; about_item="240 37"; about_address="250 201"
opened="$home/bin/xdg-open.opened"
# What the stub opener was given, once it has run.
wait_opened() { # what
    wait_until 60 test -f "$opened" || fail "$1 started no opener within 60 s"
    got=$(cat "$opened")
    rm -f "$opened"
}
clipboard_holds() { [ "$("$tool" clipboard 10 2> /dev/null)" = "$1" ]; }

# 1. No opener at all.
start_app 1 "$home/empty" "$home/log1"
shot help_light_matrix
editor_view
shot help_light_editor
act "Norva V" click $manual_button
"$tool" wait "Unable to open the manual" 120 > /dev/null || fail "no alert after the manual command without an opener"
read -r w h < <("$tool" size "Unable to open the manual")
# Drawn, its buttons too ("OK" and "Copy Path" sit centred in the bottom row).
act "Unable to open the manual" drawn 0 $(( h - 40 )) "$w" 30 60
shot help_manual_alert
act "Unable to open the manual" click $(( w / 2 + 45 )) $(( h - 27 ))
wait_until 60 clipboard_holds "$manual" \
    || fail "Copy Path put \"$("$tool" clipboard 10 2> /dev/null)\" on the clipboard, not \"$manual\""
echo "Copy Path copied: $manual"
"$tool" gone "Unable to open the manual" 60 > /dev/null || fail "the alert stayed after Copy Path"
quit_app "$home/log1"
echo "no opener: an alert with the path, nothing on the terminal"

# 2. A noisy opener.
start_app 2 "$home/bin" "$home/log2"
# The first run's quit saved the editor view with the document.
shot help_dark_editor
act "Norva V" click $manual_button
wait_opened "the manual button"
[ "$got" = "$manual" ] || fail "the manual button opened \"$got\", not \"$manual\""
# Help > About: each click once the menu is open (or closed again).
act "Norva V" click $help_menu menus 1 60 click $about_item menus 0 60
"$tool" wait "" 120 > /dev/null || fail "the about dialog did not open"
# The address is drawn before it is clicked.
act "" drawn 160 190 180 20 60
shot help_about_dark
act "" click $about_address
wait_opened "the about dialog's address"
[ "$got" = "$manual" ] || fail "the about dialog's address opened \"$got\", not \"$manual\""
# Opening the manual from the address closes the dialog, as the manual command's answer.
"$tool" gone "" 60 > /dev/null || fail "the about dialog did not close once its address opened the manual"
quit_app "$home/log2"
echo "noisy opener: it got the guide's path from the manual button and the about dialog; nothing on the terminal"
echo "screenshots: $out/help_*.png"
