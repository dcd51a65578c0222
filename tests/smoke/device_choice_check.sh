#!/usr/bin/env bash
# The audio device the user chose is the one saved and the one the next
# start opens, on the real standalone with a JACK server (jackd's dummy
# back-end) on an Xvfb display of its own.
#  1. A first start: its Audio/MIDI settings show JACK in use; JACK is picked
#     in the device type list (the type already in use), the dialog closed,
#     the program plays through JACK; Ctrl+Q: the saved setup names JACK and
#     the server's device.
#  2. The next start opens JACK without a dialog; after Ctrl+Q the saved
#     setup is the same.
#  3. A saved JACK device that is not there: the program plays through the
#     server's own device instead; the settings opened with Ctrl+, and
#     closed unchanged, Ctrl+Q: the saved setup still names the device chosen.
#   device_choice_check.sh STANDALONE OUT
. "$(dirname "$0")/e2e_lib.sh"
e2e_script "$1" "$2" python3 import jackd jack_lsp flock
e2e_window_script
e2e_jack_server norva_choice "$out/device_choice_jackd.log" \
    || { cat "$out/device_choice_jackd.log"; skip "jackd -d dummy did not start under any of the names norva_choice_0 to 7"; }
settings="$home/.config/Norva V.settings"

start_app() { # log
    mkdir -p "$home/empty"
    env -i HOME="$home" DISPLAY="$DISPLAY" PATH="$home/empty" NORVA_SOFTWARE_RENDERER=1 \
        JACK_DEFAULT_SERVER="$JACK_DEFAULT_SERVER" JACK_NO_START_SERVER=1 JACK_NO_AUDIO_RESERVATION=1 \
        "${e2e_sanitizer_env[@]}" "$app" > "$1" 2>&1 &
    app_pid=$!
    "$tool" wait "Norva V" 120 > /dev/null || { cat "$1"; fail "the Norva V window did not appear within 120 s"; }
}
quit_by_key() { # log
    "$tool" act "Norva V" focus 60 key ctrl+q > /dev/null || fail "Ctrl+Q could not be given to the window"
    wait_exit "$app_pid" 180 || { cat "$1"; fail "the app did not quit within 180 s of Ctrl+Q"; }
    app_pid=""
    [ "$rc" -eq 0 ] || { cat "$1"; fail "the app exited with $rc"; }
}
# The program's JACK output port, once it has opened the device.
plays_through_jack() { jack_lsp 2> /dev/null | grep -q '^Norva V:out_1$'; }
# The saved setup as TYPE/OUTPUT ("nothing" when none is saved).
saved_setup() {
    python3 - "$settings" << 'PY'
import sys, xml.etree.ElementTree as ET
for value in ET.parse(sys.argv[1]).getroot().iter("VALUE"):
    if value.get("name") == "audioSetup":
        setup = value.find("DEVICESETUP")
        if setup is None and value.get("val"):
            setup = ET.fromstring(value.get("val"))
        if setup is not None:
            print("%s/%s" % (setup.get("deviceType"), setup.get("audioOutputDeviceName")))
            sys.exit(0)
print("nothing")
PY
}
expect_saved() { # TYPE/OUTPUT what
    local got; got=$(saved_setup) || fail "cannot read $settings"
    echo "saved setup $2: $got"
    [ "$got" = "$1" ] || fail "the saved setup $2 is \"$got\", not \"$1\""
}

step "1. first start: JACK picked in the Audio/MIDI settings, Ctrl+Q"
start_app "$out/device_choice_1.log"
"$tool" wait "Audio/MIDI Settings" 120 > /dev/null || fail "the first start did not open the Audio/MIDI settings"
"$tool" act "Audio/MIDI Settings" drawn 0 0 300 200 60 > /dev/null || fail "the Audio/MIDI settings were not drawn"
wait_until 60 plays_through_jack || { cat "$out/device_choice_1.log"; fail "the first start did not open JACK within 60 s"; }
# The device type list (the dialog's own title bar above it) and its item
# JACK, the type in use. JUCE's menu takes no pick in its first moments: a
# pick it did not act on is made again, in a menu opened again.
pick_jack() {
    "$tool" act "Audio/MIDI Settings" popups click 326 89 menus +1 60 click 250 142 menus 0 10 > /dev/null 2>&1 \
        && return 0
    "$tool" act "Audio/MIDI Settings" menus 0 0 > /dev/null 2>&1 \
        || "$tool" act "Audio/MIDI Settings" key Escape menus 0 10 > /dev/null 2>&1
    return 1
}
import -window root "$out/device_choice_dialog.png" 2> /dev/null
wait_until 60 pick_jack || fail "JACK could not be picked in the device type list"
close_and_wait_gone "Audio/MIDI Settings" 60 || fail "the Audio/MIDI settings did not close"
plays_through_jack || fail "the program no longer plays through JACK after the dialog"
quit_by_key "$out/device_choice_1.log"
expect_saved "JACK/system" "after the first start"

step "2. the next start opens it"
start_app "$out/device_choice_2.log"
wait_until 60 plays_through_jack || { cat "$out/device_choice_2.log"; fail "the next start did not open JACK within 60 s"; }
"$tool" wait "Audio/MIDI Settings" 0 > /dev/null 2>&1 && fail "the Audio/MIDI settings opened again after the first start"
quit_by_key "$out/device_choice_2.log"
expect_saved "JACK/system" "after the next start"

step "3. a chosen device that is not there: the fallback plays, the choice stays"
python3 "$here/saved_state.py" setting "$settings" audioSetup \
    '<DEVICESETUP deviceType="JACK" audioOutputDeviceName="norva_absent" audioInputDeviceName=""/>' \
    || fail "cannot write the saved setup"
start_app "$out/device_choice_3.log"
wait_until 60 plays_through_jack || { cat "$out/device_choice_3.log"; fail "the start did not fall back to the server's device within 60 s"; }
"$tool" act "Norva V" focus 60 key ctrl+comma > /dev/null || fail "Ctrl+, could not be given to the window"
"$tool" wait "Audio/MIDI Settings" 60 > /dev/null || fail "Ctrl+, did not open the Audio/MIDI settings"
close_and_wait_gone "Audio/MIDI Settings" 60 || fail "the Audio/MIDI settings did not close"
quit_by_key "$out/device_choice_3.log"
expect_saved "JACK/norva_absent" "after a start that fell back"
[ -s "$out/device_choice_3.log" ] && { cat "$out/device_choice_3.log"; fail "the app printed while it played the fallback"; }
echo "device choice check passed"
exit 0
