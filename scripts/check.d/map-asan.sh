#!/usr/bin/env bash
# The tile store suite under AddressSanitizer and UndefinedBehaviorSanitizer:
# tiles handed to a reader stay valid while the loader replaces and prunes.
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
