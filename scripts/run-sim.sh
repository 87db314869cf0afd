#!/usr/bin/env bash
# The station against a simulated cloud and vehicle on this machine (what
# "scripts/run.sh --sim" runs once it has built): starts skyhold-simvehicle
# on TCP, skyhold-simcloud with its demo account on 127.0.0.1 and
# skyhold-simbootloader (a board in its bootloader, plugged in with
# "touch WORKDIR/simboard.plug"), points the station's cloud, probe, installer
# and link settings in the working folder at them, runs the station there and
# stops the peers when it ends. The demo drone's firmware is signed with a
# key pair kept in the working folder, which the vehicle checks "Verify Sign"
# with. SKYHOLD_SIM_ANNOUNCE_BUILD=V makes the cloud announce station build V
# (a newer one brings the update offer after sign-in).
#
#   scripts/run-sim.sh BUILD_DIR WORKDIR [station arguments]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$1"
workdir="$2"
shift 2
mkdir -p "$workdir"
cd "$workdir"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: running offscreen."
  export QT_QPA_PLATFORM=offscreen
fi

# The simulated peers. The station's settings store goes into the working
# folder too, so that the operator's own link settings stay as they were.
export XDG_CONFIG_HOME="$workdir/config"
mkdir -p "$XDG_CONFIG_HOME"
peers=()
stop_peers() {
  for pid in "${peers[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
}
trap stop_peers EXIT
trap 'exit 130' INT TERM

# Waits until the peer printed a line matching the pattern; prints that line.
wait_for_line() {
  local file="$1" pattern="$2" line=""
  for _ in $(seq 1 100); do
    line="$(grep -m1 -E "$pattern" "$file" || true)"
    if [ -n "$line" ]; then
      echo "$line"
      return 0
    fi
    sleep 0.1
  done
  echo "A simulated peer did not start; see $file" >&2
  return 1
}

params=()
# A full vehicle's parameters and logs come from the test data beside the
# clone (../shared/testdata), or from SKYHOLD_SIM_PARAMS and SKYHOLD_SIM_LOGS.
# A clone alone has neither: said plainly, never served as a full vehicle
# without a word.
testdata="${SKYHOLD_SIM_PARAMS:-$top/../shared/testdata/params/copter-defaults.param}"
if [ -f "$testdata" ]; then
  params=(--params "$testdata")
else
  echo "No parameter file at $testdata: the simulated vehicle serves only its few built-in" \
       "parameters (FRAME_CLASS, FRAME_TYPE, Q_ENABLE, SYSID_THISMAV). Set SKYHOLD_SIM_PARAMS" \
       "to a NAME,VALUE file for a full vehicle." >&2
fi
# The real DataFlash logs as the vehicle's onboard logs (the log analyser's
# "Download Log File"); without them the vehicle has none.
logs="${SKYHOLD_SIM_LOGS:-$top/../shared/testdata/dataflash}"
if [ -d "$logs" ]; then
  params+=(--logs "$logs")
else
  echo "No log folder at $logs: the simulated vehicle has no onboard logs. Set SKYHOLD_SIM_LOGS" \
       "to a folder of .bin logs to serve them." >&2
fi
# Calibration, radio (16 channels: the gimbal's tilt and pan ride on 9 and
# 10), gimbal and obstacles too, so that every page an operator opens has a
# live peer.
# The maker's firmware key, a stand-in made once per working folder.
key="$workdir/sim-firmware-key.pem"
if [ ! -s "$key" ] || [ ! -s "$key.pub" ]; then
  openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$key" 2>/dev/null
  openssl pkey -in "$key" -pubout -out "$key.pub"
fi
# What the vehicle copies to its SD card when asked for a firmware backup.
backup="$workdir/sim-backup-images"
if [ ! -s "$backup/main_firm.bin" ] || [ ! -s "$backup/tesk_fram.bin" ]; then
  mkdir -p "$backup"
  head -c 262144 /dev/urandom >"$backup/main_firm.bin"
  head -c 32768 /dev/urandom >"$backup/tesk_fram.bin"
fi
"$build/tests/support/simvehicle/skyhold-simvehicle" --tcp 0 --radio 16 --calibration --gimbal --obstacles --batteries 2 \
  --firmware-key "$key.pub" --backup "$backup" --log-signature SIM-LOG-SIGNATURE-0001 "${params[@]}" >"$workdir/simvehicle.log" 2>&1 &
peers+=($!)
vehicle_port="$(wait_for_line "$workdir/simvehicle.log" '^tcp 127\.0\.0\.1 [0-9]+' | awk '{print $3}')"

announce=()
[ -n "${SKYHOLD_SIM_ANNOUNCE_BUILD:-}" ] && announce=(--announce-build "$SKYHOLD_SIM_ANNOUNCE_BUILD")
"$build/tests/support/simcloud/skyhold-simcloud" --port 0 --station-folder "$workdir" \
  --vehicle-tcp "$vehicle_port" --firmware-signing-key "$key" "${announce[@]}" >"$workdir/simcloud.log" 2>&1 &
peers+=($!)
wait_for_line "$workdir/simcloud.log" '^Demo account' >/dev/null
cat "$workdir/simcloud.log"
echo "Simulated vehicle on TCP 127.0.0.1:$vehicle_port (log: $workdir/simvehicle.log)"
echo "One-time passwords appear in $workdir/simcloud.log"

"$build/tests/support/simbootloader/skyhold-simbootloader" --link "$workdir/simboard" \
  >"$workdir/simbootloader.log" 2>&1 &
peers+=($!)
wait_for_line "$workdir/simbootloader.log" '^unplugged' >/dev/null
echo "Simulated board in its bootloader: open Firmware Upgrade, then plug it in with"
echo "  touch $workdir/simboard.plug"
echo "(it unplugs itself once the flashed firmware boots; log: $workdir/simbootloader.log)"

# shellcheck source=scripts/station-messages.sh
. "$top/scripts/station-messages.sh"
keep_station_messages "$workdir"
"$build/SkyholdConfig" --sim-board "$workdir/simboard" "$@"
