#!/usr/bin/env bash
# Configures and builds the station into build/ (Release with debug info).
# Extra arguments are passed to the build step (for example a target name).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${SKYHOLD_CMAKE_ARGS:-} >/dev/null
cmake --build build -j"$(nproc)" "$@"
