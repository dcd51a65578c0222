#!/usr/bin/env bash
# Runs every end-to-end test N times in a row through ctest and tables the
# outcomes per test: runs passed, failed and skipped, and the slowest run.
# The speed of the machine must not decide a result: run it on an idle
# machine, with every core busy (--busy), and on the sanitizer builds.
#
#   tests/smoke/repeat_e2e.sh [-n N] [--busy] [-R REGEX] [BUILD_DIR]
#
#   -n N       rounds (default 5)
#   --busy     keeps every core busy with busy loops of its own, started
#              before the first round and stopped after the last
#   -R REGEX   only the end-to-end tests whose names match
#   BUILD_DIR  a configured and built folder (default build; build-asan and
#              build-tsan get the sanitizer options ./build.sh gives them)
#
# The end-to-end tests are those labelled e2e, and any other that declares
# SKIP_RETURN_CODE 77 and RUN_SERIAL (as every end-to-end script must). The
# ctest output of every round with a failure is kept in
# BUILD_DIR/repeat_e2e/. Exit status 1 when any run failed.
set -u
cd "$(dirname "$0")/../.."
rounds=5 busy=no regex="" dir=build
while [ $# -gt 0 ]; do
    case "$1" in
        -n) rounds="$2"; shift 2 ;;
        --busy) busy=yes; shift ;;
        -R) regex="$2"; shift 2 ;;
        -h|--help) sed -n '2,20p' "$0"; exit 0 ;;
        -*) echo "unknown option $1" >&2; exit 2 ;;
        *) dir="$1"; shift ;;
    esac
done
[ -f "$dir/CTestTestfile.cmake" ] || { echo "no configured build in $dir" >&2; exit 2; }
case "$rounds" in ''|*[!0-9]*) echo "-n needs a number" >&2; exit 2 ;; esac

# The same options ./build.sh test-asan and test-tsan give.
export ASAN_OPTIONS="${ASAN_OPTIONS-detect_leaks=1}" UBSAN_OPTIONS="${UBSAN_OPTIONS-print_stacktrace=1}"
export TSAN_OPTIONS="${TSAN_OPTIONS-halt_on_error=1 suppressions=$PWD/tests/tsan.supp}"

tests=$(ctest --test-dir "$dir" --show-only=json-v1 | python3 -c '
import json, re, sys
regex = sys.argv[1]
for t in json.load(sys.stdin)["tests"]:
    p = {q["name"]: q["value"] for q in t.get("properties", [])}
    e2e = "e2e" in p.get("LABELS", []) or (p.get("SKIP_RETURN_CODE") == 77 and p.get("RUN_SERIAL"))
    if e2e and re.search(regex, t["name"]):
        print(t["name"])
' "$regex")
[ -n "$tests" ] || { echo "no end-to-end tests in $dir" >&2; exit 2; }
pattern="^($(echo $tests | tr ' ' '|'))\$"

busy_pids=()
stop_busy() { [ ${#busy_pids[@]} -gt 0 ] && kill "${busy_pids[@]}" 2> /dev/null; busy_pids=(); }
trap stop_busy EXIT
if [ "$busy" = yes ]; then
    for _ in $(seq 1 "$(nproc)"); do
        ( while :; do :; done ) &
        busy_pids+=($!)
    done
fi

logs="$dir/repeat_e2e"
mkdir -p "$logs"
results="$logs/results.txt"
: > "$results"
echo "$(echo $tests | wc -w) end-to-end tests, $rounds rounds$([ "$busy" = yes ] && echo ", $(nproc) busy loops") in $dir"
for round in $(seq 1 "$rounds"); do
    log="$logs/round-$round.log"
    ctest --test-dir "$dir" -R "$pattern" --output-on-failure > "$log" 2>&1
    # "1/7 Test #864: standalone_smoke ....   Passed  119.90 sec" (or ***Failed,
    # ***Skipped, ***Timeout, ***Exception: ...); a test missing counts as failed.
    python3 - "$log" $tests > "$logs/round-$round.txt" <<'PARSE'
import re, sys
seen = {}
for line in open(sys.argv[1], errors="replace"):
    m = re.match(r"\s*\d+/\d+ Test +#\d+: (\S+) \.+[ *]*(.*?)\s+([\d.]+) sec", line)
    if m:
        status = {"Passed": "passed", "Skipped": "skipped"}.get(m.group(2), "failed")
        seen[m.group(1)] = (status, m.group(3))
for name in sys.argv[2:]:
    status, seconds = seen.get(name, ("failed", "0"))
    print(name, status, seconds)
PARSE
    cat "$logs/round-$round.txt" >> "$results"
    summary=$(awk '{ n[$2]++ }
                   END { printf "%d passed, %d failed, %d skipped", n["passed"], n["failed"], n["skipped"] }' "$logs/round-$round.txt")
    echo "round $round: $summary"
    if grep -q ' failed ' "$logs/round-$round.txt"; then
        echo "  kept: $log"
    else
        rm -f "$log"
    fi
done
stop_busy

printf '\n%-34s %7s %7s %8s %12s\n' test passed failed skipped "slowest (s)"
for t in $tests; do
    awk -v t="$t" '$1 == t {
            if ($2 == "passed") p++; else if ($2 == "skipped") s++; else f++
            if ($NF + 0 > slow) slow = $NF + 0 }
        END { printf "%-34s %7d %7d %8d %12.1f\n", t, p, f, s, slow }' "$results"
done
! grep -q ' failed ' "$results"
