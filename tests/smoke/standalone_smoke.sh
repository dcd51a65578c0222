#!/usr/bin/env bash
# Starts the standalone app on the Xvfb display, waits for its window, takes a
# screenshot, closes the window as a window manager would and expects a clean exit.
set -u
app="$1"; out="$2"
tool="${XWINDOW_TOOL:?}"
home=$(mktemp -d)
export HOME="$home" XDG_CONFIG_HOME="$home/.config"
trap 'rm -rf "$home"' EXIT

"$tool" atoms
"$app" > "$out/standalone_smoke.log" 2>&1 &
pid=$!

if ! "$tool" wait "Norva V" 60; then
    echo "FAIL: the Norva V window did not appear"; cat "$out/standalone_smoke.log"
    kill -9 "$pid" 2>/dev/null; exit 1
fi
sleep 2
if command -v import >/dev/null 2>&1; then
    import -window root "$out/standalone_smoke.png" 2>/dev/null && echo "screenshot: $out/standalone_smoke.png"
fi
"$tool" close "Norva V" 5 || { kill -9 "$pid"; exit 1; }

for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: the app did not quit after its window was closed"; kill -9 "$pid"; exit 1
fi
wait "$pid"; rc=$?
echo "app exited with $rc"
exit $rc
