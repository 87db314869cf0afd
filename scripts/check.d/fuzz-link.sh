#!/usr/bin/env bash
# A short fuzzing run of the vehicle link's receive path (libFuzzer, clang,
# ASan + UBSan): unmask, parse and dispatch to the handlers of every subsystem,
# with no link open. Two runs side by side, one with link mask 0 and one with a
# non-zero mask (the mask is read once per process). Seeds: slices of the
# MAVLink captures of the test data and of node-mavlink, and the target's
# earlier findings.
set -euo pipefail
shopt -s nullglob
top="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$top"
build="$(realpath -m "${FUZZ_LINK_BUILD_DIR:-build/fuzz-link}")"
seconds="${FUZZ_LINK_SECONDS:-60}"
masks=(0 165)

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz-link: clang++ not found (scripts/deps.sh installs it)" >&2
  exit 1
fi
# The station's own build, every library instrumented; only the target is built.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DSKYHOLD_BUILD_LINK_FUZZ=ON \
  -DSKYHOLD_BUILD_TESTS=OFF -DSKYHOLD_BUILD_BENCH=OFF -DSKYHOLD_BUILD_TOOLS=OFF >/dev/null
if ! cmake --build "$build" -j"$(nproc)" --target fuzz_linkreceive >"$build/build.log" 2>&1; then
  tail -n 60 "$build/build.log"
  exit 1
fi
target="$build/fuzz/link/fuzz_linkreceive"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
captures=()
testdata="${SKYHOLD_TESTDATA_DIR:-$top/../shared/testdata}/tlog"
captures+=("$testdata"/*.tlog)
# node-mavlink (scripts/setup.d/node-mavlink.sh) ships captures with its examples.
examples="$top/tests/node_modules/node-mavlink/examples"
captures+=("$examples"/*.bin "$examples"/*.tlog)
python3 fuzz/link/seeds.py "$work/seeds" "${captures[@]}"

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_LOGGING_RULES="*.debug=false"
mkdir -p "$build/artifacts"
pids=()
for mask in "${masks[@]}"; do
  # Each run in a scratch folder of its own: the station writes its settings
  # file and logs into the working folder.
  mkdir -p "$work/mask$mask/corpus"
  (cd "$work/mask$mask" && SKYHOLD_FUZZ_LINK_MASK="$mask" "$target" \
    -max_total_time="$seconds" -max_len=8192 -timeout=20 -rss_limit_mb=2048 \
    -print_final_stats=1 -dict="$top/fuzz/link/receive.dict" \
    -artifact_prefix="$build/artifacts/mask$mask-" corpus "$work/seeds" \
    >"$work/mask$mask.log" 2>&1) &
  pids+=($!)
done
rc=0
for pid in "${pids[@]}"; do
  wait "$pid" || rc=1
done
for mask in "${masks[@]}"; do
  echo "-- link mask $mask"
  grep -v -e '^#' -e '^"' -e 'NEW_FUNC' -e 'ecommended dictionary' "$work/mask$mask.log" | tail -n 25
done
exit "$rc"
