#!/usr/bin/env bash
# The tile store suite under AddressSanitizer and UndefinedBehaviorSanitizer:
# tiles handed to a reader stay valid while the loader replaces and prunes.
# Then the offline download suite on the whole map kit: a map closed while
# its download runs never leaves the download on a gone loader core.
# Builds its own small project (a few files) with the default compiler.
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$top"
build="${MAP_ASAN_BUILD_DIR:-build/map-asan}"

cmake -S tests/map/asan -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_LOGGING_RULES="*.debug=false"
export QT_QPA_PLATFORM=offscreen
"$build/tst_tilestore_asan"
# The offscreen platform's screen lives to the end of the process; with full
# stacks its allocations are told apart from the suite's.
ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0" \
  LSAN_OPTIONS="suppressions=$top/tests/map/asan/lsan-offscreen.supp" \
  "$build/tst_mapripper_asan"
