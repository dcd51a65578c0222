#!/usr/bin/env bash
# run_on_own_display.sh COMMAND [ARGS...] : runs COMMAND on an Xvfb display of
# its own and exits with its status. Xvfb picks a free display number itself
# and says which (-displayfd), so entries started side by side never race for
# one, as `xvfb-run -a` can. The screen is larger than the editor's largest
# default window, so the tests of its edges can place it.
set -u

numfile=$(mktemp) || exit 1
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3> "$numfile" 2> "$numfile.log" &
xvfb=$!
stop_display() {
    kill "$xvfb" 2> /dev/null
    wait "$xvfb" 2> /dev/null
    rm -f "$numfile" "$numfile.log"
}
trap 'stop_display; exit 143' TERM
trap 'stop_display; exit 130' INT

# Until Xvfb names its display, or ends without one.
while [ -z "$(head -n1 "$numfile" 2> /dev/null)" ]; do
    if ! kill -0 "$xvfb" 2> /dev/null; then
        echo "Xvfb ended before it opened a display:" >&2
        cat "$numfile.log" >&2
        rm -f "$numfile" "$numfile.log"
        exit 1
    fi
    sleep 0.05
done
export DISPLAY=":$(head -n1 "$numfile")"
unset XAUTHORITY

# In the background, so that a signal to this script reaches the trap at once.
"$@" &
child=$!
trap 'kill -TERM "$child" 2> /dev/null; wait "$child"; stop_display; exit 143' TERM
trap 'kill -INT "$child" 2> /dev/null; wait "$child"; stop_display; exit 130' INT
wait "$child"
rc=$?
stop_display
exit "$rc"
