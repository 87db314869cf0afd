#!/usr/bin/env bash
# Installs what is missing, builds the station and starts it.
# The station writes its files (generalSettings.json, SkyholdLogs.txt, ...) into
# its working folder: SKYHOLD_WORKDIR, by default ~/SkyholdStation (only this
# script reads the variable). The station's standard error, where its
# messages go, is kept in SkyholdMessages.txt there as well as shown.
#
#   scripts/run.sh          the station against the maker's cloud (production)
#   scripts/run.sh --sim    the station against a simulated cloud and vehicle on
#                           this machine, in a working folder of its own
#                           (SKYHOLD_WORKDIR, by default ~/SkyholdStation-sim):
#                           sign in with the demo account that skyhold-simcloud
#                           prints, then "Connect" (TCP, already filled in).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"

sim=0
if [ "${1:-}" = "--sim" ]; then
  sim=1
  shift
fi

bash "$top/scripts/deps.sh"
bash "$top/scripts/deps-run.sh"
if [ "$sim" = 1 ]; then
  bash "$top/scripts/build.sh" --target SkyholdConfig skyhold-simcloud skyhold-simvehicle skyhold-simbootloader
  workdir="${SKYHOLD_WORKDIR:-$HOME/SkyholdStation-sim}"
else
  bash "$top/scripts/build.sh" --target SkyholdConfig
  workdir="${SKYHOLD_WORKDIR:-$HOME/SkyholdStation}"
fi
mkdir -p "$workdir"
cd "$workdir"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: running offscreen."
  export QT_QPA_PLATFORM=offscreen
fi

if [ "$sim" = 0 ]; then
  # shellcheck source=scripts/station-messages.sh
  . "$top/scripts/station-messages.sh"
  keep_station_messages "$workdir"
  exec "$top/build/SkyholdConfig" "$@"
fi

exec bash "$top/scripts/run-sim.sh" "$top/build" "$workdir" "$@"
