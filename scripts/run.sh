#!/usr/bin/env bash
# Installs what is missing, builds the station and starts it.
# The station writes its files (generalSettings.json, SkyholdLogs.txt, ...) into
# its working folder: SKYHOLD_WORKDIR, by default ~/SkyholdStation.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
bash "$top/scripts/deps.sh"
bash "$top/scripts/deps-run.sh"
bash "$top/scripts/build.sh" --target SkyholdConfig
workdir="${SKYHOLD_WORKDIR:-$HOME/SkyholdStation}"
mkdir -p "$workdir"
cd "$workdir"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: running offscreen."
  export QT_QPA_PLATFORM=offscreen
fi
exec "$top/build/SkyholdConfig" "$@"
