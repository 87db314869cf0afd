#!/usr/bin/env bash
# Configures and builds the station into build/: optimised, without debug
# information, which would make the ~170 test programs several gigabytes.
# A developer who needs a debugger passes
# SKYHOLD_CMAKE_ARGS=-DCMAKE_BUILD_TYPE=RelWithDebInfo.
# Extra arguments are passed to the build step (for example a target name).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
  "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" \
  ${SKYHOLD_CMAKE_ARGS:-} >/dev/null
cmake --build build -j"$(nproc)" "$@"
