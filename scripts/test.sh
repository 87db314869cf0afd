#!/usr/bin/env bash
# Installs what is missing, builds the station with its tests, tools and
# benchmarks, and runs every test headless.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
bash scripts/deps.sh
# Preparation steps of single test groups (for example installing npm packages).
for f in scripts/setup.d/*.sh; do
  [ -e "$f" ] || continue
  echo "== setup: $f"
  bash "$f"
done
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
(cd build && ctest --output-on-failure -j"$(nproc)" --timeout 900)
# Checks that run outside CTest (for example a short fuzzing run with clang).
for f in scripts/check.d/*.sh; do
  [ -e "$f" ] || continue
  echo "== check: $f"
  bash "$f"
done
