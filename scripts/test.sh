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

ctest_log="build/ctest-summary.log"
ctest_rc=0
(cd build && ctest --output-on-failure -j"$(nproc)" --timeout 900) | tee "$ctest_log" || ctest_rc=$?

# Checks that run outside CTest (for example a short fuzzing run with clang).
# Each builds into a folder of its own, so they run side by side; their
# outputs are shown one after the other.
checks_passed=0
checks_failed=0
check_logs="$(mktemp -d)"
trap 'rm -rf "$check_logs"' EXIT
check_names=()
check_pids=()
for f in scripts/check.d/*.sh; do
  [ -e "$f" ] || continue
  name="$(basename "$f" .sh)"
  bash "$f" >"$check_logs/$name.log" 2>&1 &
  check_names+=("$f")
  check_pids+=($!)
done
for i in "${!check_pids[@]}"; do
  f="${check_names[$i]}"
  rc=0
  wait "${check_pids[$i]}" || rc=$?
  echo "== check: $f"
  cat "$check_logs/$(basename "$f" .sh).log"
  if [ "$rc" -eq 0 ]; then
    checks_passed=$((checks_passed + 1))
  else
    checks_failed=$((checks_failed + 1))
    echo "== check failed: $f"
  fi
done

# One closing line for the whole run: CTest's suites plus the extra checks.
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$ctest_log" | tail -n 1 || true)
total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
failed=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$summary")
total=${total:-0}
failed=${failed:-0}
passed=$((total - failed + checks_passed))
failed=$((failed + checks_failed))
echo "tests: ${passed} passed, ${failed} failed"
if [ "$ctest_rc" -ne 0 ] || [ "$checks_failed" -ne 0 ] || [ "$total" -eq 0 ]; then
  exit 1
fi
