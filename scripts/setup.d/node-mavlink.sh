#!/usr/bin/env bash
# Installs node-mavlink (pinned by tests/package-lock.json) into tests/node_modules
# for the MAVLink cross-check. Without node/npm the cross-check skips itself.
set -euo pipefail
cd "$(dirname "$0")/../../tests"
if ! command -v npm >/dev/null 2>&1; then
  echo "npm not found: the node-mavlink cross-check will be skipped"
  exit 0
fi
if [ -f node_modules/node-mavlink/package.json ] && [ node_modules/.package-lock.json -nt package-lock.json ]; then
  exit 0
fi
npm ci --no-audit --no-fund --loglevel=error
