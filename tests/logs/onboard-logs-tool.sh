#!/usr/bin/env bash
# The onboard-logs tool against the simulated vehicle program over TCP with a
# mask: list, download (byte for byte), an unknown log (exit 1), erase, and
# the empty list after it.
set -euo pipefail
sim="$1"
tool="$2"
work="$(mktemp -d)"
simpid=""
trap 'kill "$simpid" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/logs"
head -c 100 /dev/urandom >"$work/logs/a.bin"
head -c 50000 /dev/urandom >"$work/logs/b.bin"
touch -d "2024-05-06 07:08:09 UTC" "$work/logs/a.bin" "$work/logs/b.bin"
# The log exists before the vehicle's shell opens it: the wait below reads it
# from the first moment.
: >"$work/sim.log"
"$sim" --tcp 0 --mask 77 --telemetry-hz 0 --logs "$work/logs" >"$work/sim.log" 2>&1 &
simpid=$!
for _ in $(seq 1 100); do
  port="$(awk '/^tcp /{print $3}' "$work/sim.log")"
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "the vehicle did not start"; exit 1; }
export TZ=UTC
listed="$("$tool" --tcp "127.0.0.1:$port" --mask 77)"
expected=$'1 1 100 2024-05-06 07:08:09\n2 2 50000 2024-05-06 07:08:09'
[ "$listed" = "$expected" ] || { echo "listed: $listed"; exit 1; }
path="$("$tool" --tcp "127.0.0.1:$port" --mask 77 --download 2 --to "$work/out" 2>"$work/download-err.txt")"
[ "$path" = "$work/out/2_LogFile.bin" ] || { echo "path: $path"; exit 1; }
# A download that succeeded says only that: nothing of a failure on the way.
[ ! -s "$work/download-err.txt" ] || { echo "a success said:"; cat "$work/download-err.txt"; exit 1; }
cmp "$work/logs/b.bin" "$work/out/2_LogFile.bin"
# Downloaded again (log numbers start again after every erase: another
# vehicle's log 2 may have that name): the earlier file stays, the new one
# takes the next free name, and the name printed is the one taken.
printf 'kept' >"$work/out/2_LogFile.bin"
path="$("$tool" --tcp "127.0.0.1:$port" --mask 77 --download 2 --to "$work/out")"
[ "$path" = "$work/out/2_LogFile (2).bin" ] || { echo "second path: $path"; exit 1; }
cmp "$work/logs/b.bin" "$work/out/2_LogFile (2).bin"
[ "$(cat "$work/out/2_LogFile.bin")" = "kept" ] || { echo "the earlier log was written over"; exit 1; }
if "$tool" --tcp "127.0.0.1:$port" --mask 77 --download 3 --to "$work/out" 2>"$work/err.txt"; then
  echo "log 3 does not exist"; exit 1
fi
grep -q "no log 3" "$work/err.txt"
erased="$("$tool" --tcp "127.0.0.1:$port" --mask 77 --erase)"
[ -z "$erased" ] || { echo "after erase: $erased"; exit 1; }
echo "onboard-logs: list, download, download again, unknown log, erase: ok"
