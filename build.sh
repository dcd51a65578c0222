#!/usr/bin/env bash
# One entry point for building, running and testing Norva V on Debian 12.
#   ./build.sh run          install packages, build the standalone app and the offline renderer, start the app
#   ./build.sh test         install packages, build, run every test
#   ./build.sh bench        build and run the benchmarks
#   ./build.sh test-asan    every test with AddressSanitizer + UBSan
#   ./build.sh test-tsan    every test with ThreadSanitizer
#   ./build.sh fuzz NAME [SECONDS]   run one libFuzzer target (clang, ASan + UBSan)
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev
    juce-modules-source libsamplerate0-dev libgtest-dev libgmock-dev libbenchmark-dev
    libasound2-dev libjack-jackd2-dev jackd2 libxtst-dev libfreetype-dev libfontconfig1-dev libpng-dev libjpeg-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev libgl-dev
    fonts-lato fonts-font-awesome xvfb xauth x11-utils imagemagick libxml2-utils python3 python3-markdown)

install_packages() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

jobs() { nproc; }

configure() { # dir [cmake args...]
    local dir="$1"; shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
}

run_tests() { # dir
    ctest --test-dir "$1" --output-on-failure -j "$(jobs)"
}

cmd="${1:-test}"
case "$cmd" in
    run)
        install_packages
        # The option is passed every time: "test" switches it off in the same folder.
        configure build -DNORVA_BUILD_BENCH=ON
        # The offline renderer too: the README's render example uses it.
        cmake --build build --target NorvaV_Standalone norva_render -j "$(jobs)"
        exec "build/NorvaV_artefacts/RelWithDebInfo/Standalone/Norva V"
        ;;
    test)
        install_packages
        configure build -DNORVA_BUILD_BENCH=OFF
        cmake --build build -j "$(jobs)"
        run_tests build
        ;;
    bench)
        install_packages
        # The option is passed every time: "test" switches it off in the same folder.
        configure build -DNORVA_BUILD_BENCH=ON
        cmake --build build --target norva_bench -j "$(jobs)"
        build/bench/norva_bench "${@:2}"
        ;;
    test-asan)
        install_packages
        configure build-asan -DNORVA_SANITIZE=address -DNORVA_BUILD_BENCH=OFF
        cmake --build build-asan -j "$(jobs)"
        ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_tests build-asan
        ;;
    test-tsan)
        install_packages
        configure build-tsan -DNORVA_SANITIZE=thread -DNORVA_BUILD_BENCH=OFF
        cmake --build build-tsan -j "$(jobs)"
        TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/tsan.supp" run_tests build-tsan
        ;;
    fuzz)
        name="${2:?usage: ./build.sh fuzz NAME [SECONDS]}"; seconds="${3:-600}"
        install_packages
        # Only targets that link the processor or the UI need JUCE built with the fuzzer.
        juce=OFF
        head -n 1 "tests/fuzz/fuzz_$name.cpp" | grep -q "fuzz-link:.*norva_\(processor\|ui\)" && juce=ON
        configure build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
            -DNORVA_FUZZ=ON -DNORVA_BUILD_BENCH=OFF -DNORVA_WITH_JUCE=$juce
        cmake --build build-fuzz --target "fuzz_$name" -j "$(jobs)"
        mkdir -p "build-fuzz/corpus/$name"
        # A target on the UI opens a display: a private one, so no other X server's end stops the run.
        display=()
        head -n 1 "tests/fuzz/fuzz_$name.cpp" | grep -q "fuzz-link:.*norva_ui" && display=(xvfb-run -a)
        # UBSan's reports halt the run with a stack (the build makes them non-recoverable too).
        UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
            "${display[@]}" "build-fuzz/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
            "build-fuzz/corpus/$name" "tests/fuzz/corpus/$name"
        ;;
    *)
        sed -n '2,9p' "$0"; exit 2 ;;
esac
