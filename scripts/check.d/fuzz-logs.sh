#!/usr/bin/env bash
# A short fuzzing run of the DataFlash parser (libFuzzer, clang, ASan + UBSan).
# Builds its own small project; seeds from the real logs when they are present.
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$top"
build="${FUZZ_LOGS_BUILD_DIR:-build/fuzz-logs}"
seconds="${FUZZ_LOGS_SECONDS:-60}"

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz-logs: clang++ not found (scripts/deps.sh installs it)" >&2
  exit 1
fi
cmake -S fuzz/logs -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j"$(nproc)"

corpus="$(mktemp -d)"
trap 'rm -rf "$corpus" "$corpus.log"' EXIT
testdata="${SKYHOLD_TESTDATA_DIR:-$top/../shared/testdata}/dataflash"
if [ -d "$testdata" ]; then
  # Slices of the real logs: format records, unit records and data of every kind.
  for f in "$testdata"/*.bin; do
    name="$(basename "$f" .bin)"
    head -c 32768 "$f" > "$corpus/$name-head"
    tail -c 16384 "$f" > "$corpus/$name-tail"
  done
fi

# Inputs that once broke the parser start every run.
cp "$top"/fuzz/logs/findings/* "$corpus"/ 2>/dev/null || true

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_LOGGING_RULES="*.debug=false"
rc=0
"$build/fuzz_dflogparser" -max_total_time="$seconds" -max_len=65536 -timeout=20 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/" "$corpus" >"$corpus.log" 2>&1 || rc=$?
if [ "$rc" -ne 0 ]; then
  # What the target printed about the failing input, before the stack.
  grep -v -e '^#[0-9]' -e 'NEW_FUNC' "$corpus.log" | tail -n 80
else
  tail -n 25 "$corpus.log"
fi
rm -f "$corpus.log"
exit "$rc"
