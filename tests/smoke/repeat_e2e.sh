#!/usr/bin/env bash
# Runs every end-to-end test N times in a row through ctest and tables the
# outcomes per test: runs passed, failed and skipped, and the slowest run.
# The speed of the machine must not decide a result: run it on an idle
# machine, with every core busy, and on the sanitizer builds.
#
#   tests/smoke/repeat_e2e.sh [-n N] [-b M] [--busy] [-R REGEX] [BUILD_DIR]
#
#   -n N       idle rounds (default 5)
#   -b M       then M rounds with every core busy (default 0)
#   --busy     every round with every core busy (as -n 0 -b N)
#   -R REGEX   only the end-to-end tests whose names match
#   BUILD_DIR  a configured and built folder (default build; build-asan and
#              build-tsan get the sanitizer options ./build.sh gives them)
#
#   e.g. tests/smoke/repeat_e2e.sh -n 20 -b 20 build
#
# Busy rounds run one busy loop per core (nproc), started before the round
# and stopped after it. The end-to-end tests are those labelled e2e, and any
# other that declares SKIP_RETURN_CODE 77 and RUN_SERIAL (as every
# end-to-end script must). The ctest output of every round with a failure is
# kept in BUILD_DIR/repeat_e2e/. Exit status 1 when any run failed or skipped.
set -u
cd "$(dirname "$0")/../.."
idle=5 busy=0 all_busy=no regex="" dir=build
while [ $# -gt 0 ]; do
    case "$1" in
        -n) idle="$2"; shift 2 ;;
        -b) busy="$2"; shift 2 ;;
        --busy) all_busy=yes; shift ;;
        -R) regex="$2"; shift 2 ;;
        -h|--help) sed -n '2,22p' "$0"; exit 0 ;;
        -*) echo "unknown option $1" >&2; exit 2 ;;
        *) dir="$1"; shift ;;
    esac
done
[ -f "$dir/CTestTestfile.cmake" ] || { echo "no configured build in $dir" >&2; exit 2; }
for n in "$idle" "$busy"; do
    case "$n" in ''|*[!0-9]*) echo "-n and -b need a number" >&2; exit 2 ;; esac
done
[ "$all_busy" = yes ] && { busy=$(( idle + busy )); idle=0; }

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
start_busy() {
    local _
    for _ in $(seq 1 "$(nproc)"); do
        ( while :; do :; done ) &
        busy_pids+=($!)
    done
}
stop_busy() {
    [ ${#busy_pids[@]} -gt 0 ] || return 0
    kill "${busy_pids[@]}" 2> /dev/null
    wait "${busy_pids[@]}" 2> /dev/null
    busy_pids=()
}
trap stop_busy EXIT

logs="$dir/repeat_e2e"
mkdir -p "$logs"
rm -f "$logs"/round-*
: > "$logs/idle.txt"; : > "$logs/busy.txt"
echo "$(echo $tests | wc -w) end-to-end tests in $dir: $idle idle rounds, then $busy rounds with $(nproc) busy loops"

round=0
run_round() { # idle|busy
    round=$(( round + 1 ))
    local log="$logs/round-$round.log" t0=$SECONDS
    [ "$1" = busy ] && start_busy
    ctest --test-dir "$dir" -R "$pattern" --output-on-failure > "$log" 2>&1
    stop_busy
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
    cat "$logs/round-$round.txt" >> "$logs/$1.txt"
    local summary
    summary=$(awk '{ n[$2]++ }
                   END { printf "%d passed, %d failed, %d skipped", n["passed"], n["failed"], n["skipped"] }' "$logs/round-$round.txt")
    echo "round $round ($1): $summary in $(( SECONDS - t0 )) s"
    if grep -q ' failed \| skipped ' "$logs/round-$round.txt"; then
        grep ' failed \| skipped ' "$logs/round-$round.txt" | sed 's/^/  /'
        echo "  kept: $log"
    else
        rm -f "$log"
    fi
}
for _ in $(seq 1 "$idle"); do run_round idle; done
for _ in $(seq 1 "$busy"); do run_round busy; done

table() { # idle|busy rounds
    [ "$2" -gt 0 ] || return 0
    printf '\n%s: %d rounds\n%-30s %7s %7s %8s %12s\n' "$1" "$2" test passed failed skipped "slowest (s)"
    local t
    for t in $tests; do
        awk -v t="$t" '$1 == t {
                if ($2 == "passed") p++; else if ($2 == "skipped") s++; else f++
                if ($NF + 0 > slow) slow = $NF + 0 }
            END { printf "%-30s %7d %7d %8d %12.1f\n", t, p, f, s, slow }' "$logs/$1.txt"
    done
}
table idle "$idle"
table busy "$busy"
! cat "$logs/idle.txt" "$logs/busy.txt" | grep -q ' failed \| skipped '
