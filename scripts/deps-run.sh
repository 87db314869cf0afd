#!/usr/bin/env bash
# Packages only the running station needs (tests never use them).
set -euo pipefail
PACKAGES=(qtspeech5-flite-plugin)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" || echo "warning: could not install ${missing[*]}"
fi
