#!/usr/bin/env bash
# Times the standalone's start-up on a private Xvfb display (no window
# manager), each launch with a fresh HOME; prints the load average before and
# after, since a busy machine stretches every figure.
#   tools/startup_time/run.sh [build dir] [launches]
set -eu
cd "$(dirname "$0")/../.."
build="${1:-build}"; count="${2:-10}"
app="$build/NorvaV_artefacts/RelWithDebInfo/Standalone/Norva V"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
xvfb-run -a -s "-screen 0 1280x800x24 -noreset" "$build/tools/startup_time/startup_time" "$app" "$count"
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"
