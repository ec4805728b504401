#!/usr/bin/env bash
# Builds the Linux suite with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs it, then builds the store's tests with ThreadSanitizer and runs
# them (the store copies its write-ahead log on a thread of its own).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
jobs=$(nproc)

# A debug build, so that Q_ASSERT checks the invariants it states, optimised
# a little and with line tables only, so that it runs at a speed the tests
# can bear. clang compiles it instrumented in a little over half of gcc's
# time; the suite's own build stays with gcc, so both compilers see the code.
configure() {  # build folder, sanitizers
    cmake -S "$root" -B "$1" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
        -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DORVANE_BUILD_TESTS=ON \
        -DORVANE_BUILD_GUIDE=OFF -DORVANE_WERROR=ON -DORVANE_SANITIZE="$2" -DCMAKE_UNITY_BUILD=ON \
        -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache
}

export QT_QPA_PLATFORM=offscreen
# Leaks are reported by the leak checker; what Qt's and the fonts' libraries
# keep for the life of the process is not ours to free.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitizer-suppressions/lsan.txt:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

asan="$root/build/asan"
configure "$asan" address,undefined
cmake --build "$asan" -j "$jobs"
# Left out: end-to-end tests whose time goes into other programs (the
# spreadsheet readers, killing and starting processes over and over, long
# waits for a busy file). The code they drive runs sanitized in the others.
slow_elsewhere='^(export_readers|export_xlsx_batch|p3link_batch_integrity|workbook_update_race|export_replaces_whole)$'
(cd "$asan" && ctest --output-on-failure -j "$jobs" -E "$slow_elsewhere")

tsan="$root/build/tsan"
configure "$tsan" thread
cmake --build "$tsan" -j "$jobs" --target store_tests
(cd "$tsan/tests/store" && ./store_tests)
